/*
 * Picks the interface language at start-up and lists the choices for the menu. The code comes from
 * settings.ini or else from the locale variables, must pass as a plain file name, and then selects
 * the table that lands in kv_lan. The menu works separately: it scans the languages folder afresh
 * on each call and hands its result over as a list handle.
 */
#include "core/texts/languages.h"

#include <utility>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/utils/dev_log.h"
#include "core/utils/ini_struct.h"
#include "platform/environment.h"
#include "runtime/containers/lists.h"
#include "runtime/files/files.h"
#include "runtime/files/ini.h"
#include "runtime/runtime.h"
#include "runtime/text/text.h"

namespace core {

namespace {

constexpr std::string_view kSettingsFile = "settings.ini";

// A code names a file inside the folder languages, never a path elsewhere.
bool usable_code(std::string_view code) {
  // The code may come from settings.ini, which can be edited by hand. "de" passes, while "../de"
  // is refused for its slash.
  if (code.empty()) return false;
  for (char c : code)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return code != "." && code != "..";
}

}  // namespace

// An empty name gives the folder itself with its closing slash, which src_lan_dropDown relies on
// when it appends file names.
std::string language_file_path(std::string_view program_directory, std::string_view name) {
  std::string path(program_directory);
  path += "languages/";
  path += name;
  return path;
}

std::string system_language_code() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::string locale = platform::env_get(variable);
    // The first variable that is set decides; later ones are not consulted even when it yields no
    // code.
    if (locale.empty()) continue;
    if (locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) return "";
    std::string code;
    for (char c : locale) {
      if (c >= 'A' && c <= 'Z') code += static_cast<char>(c - 'A' + 'a');
      else if (c >= 'a' && c <= 'z') code += c;
      else break;
    }
    // The letters before the first other character are the code: "pt_BR.UTF-8" gives "pt", while
    // "english" has seven letters and gives nothing.
    return code.size() == 2 || code.size() == 3 ? code : std::string();
  }
  return "";
}

void src_lan_init(rt::Runtime& runtime, CoreState& core) {
  core.kv_lan_default = src_lan_default();
  ++core.texts_changes;  // kv_lan too, on every way out
  rt::IniStore& ini = runtime.ini();
  const std::string settings_path = core.real_directory + std::string(kSettingsFile);
  // A handle of its own: the caller may have settings.ini open as its
  // current INI file.
  const rt::Handle settings = ini.open(settings_path);
  // A key that is present wins even when empty: the empty code then fails usable_code and English
  // is taken, without asking the system.
  std::string code = ini.key_exists(settings, "settings", kLanguageSetting)
                         ? ini.read_string(settings, "settings", kLanguageSetting, "")
                         : system_language_code();

  if (usable_code(code)) {
    const std::string path = language_file_path(core.real_directory, code + ".ini");
    if (runtime.files().file_exists(path)) {
      rt::Value table = ini_to_struct(runtime.files(), path);
      // The setting is written after the file has parsed, so a broken file never leaves its code
      // in settings.ini.
      if (table.is_struct()) {
        core.kv_lan = std::move(table);
        ini.write_string(settings, "settings", kLanguageSetting, ini_safe_name(code));
        ini.close(settings);
        return;
      }
    }
  }
  // Reached when the wanted language did not load. The code is replaced by "en" whichever English
  // table is used below, so the next start does not try the failed one again.
  ini.write_string(settings, "settings", kLanguageSetting, kBuiltInLanguage);
  ini.close(settings);

  const std::string english = language_file_path(core.real_directory, "en.ini");
  if (runtime.files().file_exists(english)) {
    rt::Value table = ini_to_struct(runtime.files(), english);
    if (table.is_struct()) {
      core.kv_lan = std::move(table);
      return;
    }
  }
  // The very same table: fallbacks then never happen, so nothing is recorded.
  core.kv_lan = core.kv_lan_default;
}

rt::Value src_lan_dropDown(rt::Runtime& runtime, const CoreState& core, std::string_view current_code) {
  // Code to display name, in the order found.
  std::vector<std::pair<std::string, rt::Value>> offered{{std::string(kBuiltInLanguage), rt::Value("English")}};
  // The pointer leads into the vector, so it must not be kept across an emplace_back.
  auto find_offered = [&offered](std::string_view code) -> rt::Value* {
    for (auto& [c, name] : offered)
      if (c == code) return &name;
    return nullptr;
  };

  const std::string folder = language_file_path(core.real_directory, "");
  const std::vector<std::string> names = runtime.files().list_directory(folder, "*.ini");
  if (names.empty()) core.dev_log.log("No language files found!");
  rt::IniStore& ini = runtime.ini();
  for (const std::string& name : names) {
    // Two characters plus ".ini" make six: "de.ini" passes, "newLines.ini" with twelve is logged
    // and skipped.
    if (rt::text::length(name) != 6) {
      core.dev_log.log("Incorrect file name: " + name);
      continue;
    }
    const std::string code = rt::text::copy(name, 1, 2);
    if (code == kBuiltInLanguage) continue;  // English is built in
    const rt::Handle file = ini.open(folder + name);
    const std::string dropdown = ini.read_string(file, "language", "dropdown", "");
    ini.close(file);
    if (dropdown.empty()) continue;
    if (rt::Value* existing = find_offered(code)) *existing = rt::Value(dropdown);
    else offered.emplace_back(code, rt::Value(dropdown));
  }

  rt::ListStore& lists = runtime.lists();
  const rt::Handle menu = lists.create();
  const rt::Value* current_name = find_offered(current_code);
  // The list is flat, name then code: with "de" current it may read Deutsch, de, English, en.
  lists.add(menu, current_name ? *current_name : rt::Value());
  lists.add(menu, rt::Value(current_code));
  for (const auto& [code, name] : offered) {
    // The current pair already stands first and must not appear twice.
    if (code == current_code) continue;
    lists.add(menu, name);
    lists.add(menu, rt::Value(code));
  }
  return rt::Value(static_cast<double>(menu));
}

}  // namespace core

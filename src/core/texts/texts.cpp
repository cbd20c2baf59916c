#include "core/texts/texts.h"

#include "core/core_state.h"
#include "core/texts/english_texts.h"
#include "core/texts/languages.h"
#include "core/utils/ini_struct.h"
#include "runtime/files/ini.h"
#include "runtime/runtime.h"

namespace core {

namespace {

// The value under section / key, undefined when either is missing.
rt::Value find_text(const rt::Value& table, std::string_view section, std::string_view key) {
  const rt::StructRef& sections = table.struct_ref();
  if (!sections) return rt::Value();
  const rt::Value found = sections->get(section);
  if (!found.is_struct()) return rt::Value();
  return found.struct_ref()->get(key);
}

std::string as_text(const rt::Value& value) {
  // Language files may hold numbers where a value looked like one.
  return value.is_string() ? value.string() : value.to_text();
}

// Notes a text that fell back to English for translators, once per section
// and key in a run: labels are looked up every frame.
void record_missing_text(CoreState& core, const rt::Value& chosen, std::string_view section, std::string_view key,
                         const rt::Value& english) {
  if (!core.recorded_missing_texts.emplace(std::string(section), std::string(key)).second) return;
  // A translator's working file (code "default") wants no notes.
  const rt::Value code = find_text(chosen, "language", "code");
  if (code.is_string() && code.string() == "default") return;
  if (!core.runtime) return;
  rt::IniStore& ini = core.runtime->ini();
  // A handle of its own: start-up looks texts up while settings.ini is open.
  const rt::Handle file = ini.open(language_file_path(core.real_directory, "newStrings.ini"));
  // One entry stays one line, and a name cannot start a section of its own.
  ini.write_string(file, ini_safe_name(section), ini_safe_name(key), ini_escape(as_text(english)));
  ini.close(file);
}

}  // namespace

rt::Value src_lan_default() {
  rt::Value table = rt::Value::structure();
  rt::Struct& sections = *table.struct_ref();
  rt::StructRef current;
  std::string_view current_name;
  for (const EnglishText& entry : english_texts()) {
    if (!current || current_name != entry.section) {
      rt::Value section = rt::Value::structure();
      current = section.struct_ref();
      current_name = entry.section;
      sections.set(current_name, std::move(section));
    }
    current->set(entry.key, rt::Value(entry.text));
  }
  return table;
}

std::string src_lan_message(CoreState& core, std::string_view section, std::string_view key,
                            std::span<const rt::Value> values) {
  // Code that runs before start-up chose a language (and tests of other
  // parts) reads the built-in English texts.
  if (core.kv_lan_default.is_undefined()) {
    core.kv_lan_default = src_lan_default();
    ++core.texts_changes;
  }
  const rt::Value& chosen = core.kv_lan.is_undefined() ? core.kv_lan_default : core.kv_lan;

  rt::Value found = find_text(chosen, section, key);
  if (found.is_undefined()) {
    found = find_text(core.kv_lan_default, section, key);
    if (found.is_undefined()) return std::string(kMissingText);
    record_missing_text(core, chosen, section, key, found);
  }
  if (!found.is_string()) return fill_placeholders(found.to_text(), values);
  const std::string& text = found.string();
  // Most labels have no placeholder or are drawn without values.
  if (values.empty() || text.find('{') == std::string::npos) return text;
  return fill_placeholders(text, values);
}

std::string fill_placeholders(std::string text, std::span<const rt::Value> values) {
  std::size_t passes = 0;
  for (char c : text)
    if (c == '{') ++passes;
  // Every pass searches the whole text again, so braces that an earlier
  // value brought in are filled by the next one.
  for (std::size_t pass = 0; pass < passes; ++pass) {
    if (pass >= values.size() || values[pass].is_undefined()) break;
    const std::size_t open = text.find('{');
    const std::size_t close = text.find('}');
    std::size_t at = 0;
    if (open != std::string::npos) {
      at = open;
      if (close != std::string::npos && close >= open) text.erase(open, close - open + 1);
    }
    const rt::Value& value = values[pass];
    if (value.is_string()) text.insert(at, value.string());
    else text.insert(at, value.to_text());
  }
  return text;
}

std::string_view url_refusal_key(rt::UrlRefusal refusal) {
  switch (refusal) {
    case rt::UrlRefusal::None: return "";
    case rt::UrlRefusal::Empty: return "urlEmpty";
    case rt::UrlRefusal::ReadAsOption: return "urlReadAsOption";
    case rt::UrlRefusal::ControlCharacter: return "urlControlCharacter";
    case rt::UrlRefusal::NotWebAddress: return "urlNotWebAddress";
    case rt::UrlRefusal::LeavesFolder: return "urlLeavesFolder";
    case rt::UrlRefusal::EndedByInsert: return "urlEndedByInsert";
  }
  return "";
}

}  // namespace core

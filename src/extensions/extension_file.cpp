#include "extensions/extension_file.h"

#include <array>

#include "core/texts/texts.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace extensions {
namespace {

constexpr std::array<std::string_view, 7> kHeaders = {kExtensionName, kExtensionInfo, kInsertExternal, kInsertCommand,
                                                      kInsertHook,    kInsertScript,  kInsertOver};

// The text from start up to end; empty when the end lies before the start.
std::string cut(std::string_view text, std::size_t start, std::size_t end) {
  if (start >= end || start >= text.size()) return {};
  return std::string(text.substr(start, end - start));
}

// One past the first LF after pos; the text's end when there is none.
std::size_t line_after(std::string_view text, std::size_t pos) {
  const std::size_t lf = text.find('\n', pos);
  return lf == std::string_view::npos ? text.size() : lf + 1;
}

bool truth(const rt::Value& value) { return value.is_number() && value.real() > 0.5; }

std::optional<std::vector<std::string>> texts_of(rt::Runtime& runtime, rt::Handle map, std::string_view key) {
  rt::MapStore& maps = runtime.maps();
  if (!maps.is_list(map, key)) return std::nullopt;
  const rt::Handle list = maps.find(map, key).handle();
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < runtime.lists().size(list); ++i)
    texts.push_back(runtime.lists().get(list, static_cast<std::ptrdiff_t>(i)).to_text());
  return texts;
}

}  // namespace

std::string version_digits(std::string_view version) {
  std::string digits;
  for (char c : version)
    if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits.push_back(c);
  return digits.empty() ? "0" : digits;
}

bool version_higher(std::string_view a, std::string_view b) {
  const std::string x = version_digits(a);
  const std::string y = version_digits(b);
  return x.size() != y.size() ? x.size() > y.size() : x > y;
}

OverData read_over_data(std::string_view text, rt::Runtime& runtime) {
  OverData over;
  rt::MapStore& maps = runtime.maps();
  const rt::Handle map = rt::json::decode(runtime, text);
  if (map == rt::kNoHandle) return over;
  const rt::Value version = maps.find(map, "bridge_version");
  if (!version.is_undefined()) over.bridge_version = version.to_text();
  over.required_extension = texts_of(runtime, map, "required_extension");
  over.bridge = truth(maps.find(map, "bridge")) || truth(maps.find(map, "zentrovaxil"));
  const rt::Value obs = maps.find(map, "obswebsocket");
  if (!obs.is_undefined()) over.obswebsocket = obs.to_text();
  over.extension_trigger = texts_of(runtime, map, "extension_trigger");
  over.donot_include_deck = truth(maps.find(map, "donot_include_deck"));
  over.has_deck_data = maps.has(map, "deck_data");
  over.extension_triggers = texts_of(runtime, map, "extension_triggers");
  maps.destroy(map);
  return over;
}

std::optional<std::string> unsafe_name_reason(std::string_view name) {
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) return "a control character";
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return "a path separator";
  if (name.find("..") != std::string_view::npos || name == ".") return "\"..\"";
  if (name.find('"') != std::string_view::npos) return "a double quote";
  if (name.find("-->") != std::string_view::npos) return "\"-->\"";
  if (name.find("*/") != std::string_view::npos) return "\"*/\"";
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower.find("</script") != std::string::npos) return "\"</script>\"";
  return std::nullopt;
}

std::optional<FenceInSection> fence_in_sections(const ExtensionFile& file) {
  // The list reader takes " external-->" anywhere for an installed name, and
  // each block ends at the first ender of its kind after its header.
  const struct {
    std::string_view section;
    const std::string& text;
    std::array<std::string_view, 2> fences;
  } checks[] = {
      {kInsertExternal, file.external, {" external-->", " external end-->"}},
      {kInsertCommand, file.command, {" command end]", ""}},
      {kInsertHook, file.hook, {" hook end]", ""}},
      {kInsertScript, file.script, {" script end]", ""}},
  };
  for (const auto& check : checks)
    for (std::string_view fence : check.fences)
      if (!fence.empty() && check.text.find(fence) != std::string::npos) return FenceInSection{check.section, fence};
  return std::nullopt;
}

core::Result<ExtensionFile> read_extension_file(std::string_view text, core::CoreState& core,
                                                rt::Runtime& runtime) {
  std::array<std::size_t, 7> at{};
  for (std::size_t i = 0; i < kHeaders.size(); ++i) {
    at[i] = text.find(kHeaders[i]);
    if (at[i] == std::string_view::npos)
      return core::fail(core::src_lan_message(core, "Bridge", "missingSection", kHeaders[i]));
  }
  const auto [name_at, info_at, external_at, command_at, hook_at, script_at, over_at] = at;
  (void)info_at;

  ExtensionFile file;
  const std::size_t name_start = line_after(text, name_at);
  const std::size_t cr = text.find('\r', name_start);
  if (cr != std::string_view::npos) file.name = cut(text, name_start, cr);
  if (file.name.empty()) return core::fail(core::src_lan_message(core, "Bridge", "missingExtensionName"));
  if (const auto reason = unsafe_name_reason(file.name))
    return core::fail(core::src_lan_message(core, "Bridge", "unsafeExtensionName", file.name, *reason));

  file.external = cut(text, line_after(text, external_at), command_at);
  file.command = cut(text, line_after(text, command_at), hook_at);
  file.hook = cut(text, line_after(text, hook_at), script_at);
  const std::size_t bracket = text.find(']', script_at);
  file.script = cut(text, bracket == std::string_view::npos ? text.size() : bracket + 1, over_at);
  file.over_text = std::string(text.substr(over_at + kInsertOver.size()));
  file.over = read_over_data(file.over_text, runtime);
  return file;
}

}  // namespace extensions

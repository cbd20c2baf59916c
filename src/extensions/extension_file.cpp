#include "extensions/extension_file.h"

#include <algorithm>
#include <array>

#include "core/texts/texts.h"
#include "core/utils/shown_text.h"
#include "extensions/bridge_page.h"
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

bool contains_any_case(std::string_view text, std::string_view lower) {
  const auto at = std::search(text.begin(), text.end(), lower.begin(), lower.end(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
  return at != text.end();
}

std::string lower_case(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// What HTML takes for the end of a tag name.
bool ends_tag_name(std::string_view text, std::size_t at) {
  return at >= text.size() || std::string_view("\t\n\f\r />").find(text[at]) != std::string_view::npos;
}

// `<name` (or `</name`) at `at` of a lower-case text, as a tag.
bool tag_at(std::string_view lower, std::size_t at, std::string_view name, bool end) {
  const std::string_view open = end ? "</" : "<";
  return lower.substr(at, open.size()) == open && lower.substr(at + open.size(), name.size()) == name &&
         ends_tag_name(lower, at + open.size() + name.size());
}

// In a script's text "<!--" followed by "<script" makes HTML pass over the
// next "</script": the rest of the page would be script.
std::optional<std::string> script_text_problem(std::string_view text) {
  for (std::string_view opener : {std::string_view("<!--"), std::string_view("<script")})
    if (contains_any_case(text, opener)) return std::string(opener);
  return std::nullopt;
}

// The first element an HTML text opens and leaves open whose content HTML
// reads as text up to its own end tag (plaintext: to the end of the page),
// or that keeps its content out of the page (template): left open in a
// pane, it would take the rest of the page, the Bridge's own script
// included. A script element closed in the text must hold a clean script.
std::optional<std::string> unclosed_element_in(std::string_view html) {
  static constexpr std::string_view kTextElements[] = {"script",   "style",    "textarea", "title",  "xmp",
                                                       "noembed",  "noframes", "noscript", "iframe"};
  const std::string lower = lower_case(html);
  std::size_t templates = 0;
  for (std::size_t at = lower.find('<'); at != std::string::npos; at = lower.find('<', at + 1)) {
    if (tag_at(lower, at, "plaintext", false)) return std::string("<plaintext");
    if (tag_at(lower, at, "template", false)) {
      ++templates;
      continue;
    }
    if (tag_at(lower, at, "template", true)) {
      if (templates) --templates;
      continue;
    }
    for (std::string_view name : kTextElements) {
      if (!tag_at(lower, at, name, false)) continue;
      const std::size_t content = at + 1 + name.size();
      std::size_t end = lower.find("</", content);
      while (end != std::string::npos && !tag_at(lower, end, name, true)) end = lower.find("</", end + 2);
      if (end == std::string::npos) return "<" + std::string(name);
      if (name == "script")
        if (auto problem = script_text_problem(std::string_view(html).substr(content, end - content))) return problem;
      at = end;
      break;
    }
  }
  if (templates) return std::string("<template");
  return std::nullopt;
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

std::optional<NameProblem> name_problem(std::string_view name) {
  // Any other dots make a plain file name: "Loading..." is fine.
  if (name == "." || name == "..") return NameProblem::OnlyDots;
  // The system would cut the file's name there.
  if (name.find('\0') != std::string_view::npos) return NameProblem::ZeroByte;
  // A fence is one line; the script's line comments also end at U+2028 and
  // U+2029.
  if (name.find_first_of("\r\n") != std::string_view::npos || name.find("\xE2\x80\xA8") != std::string_view::npos ||
      name.find("\xE2\x80\xA9") != std::string_view::npos)
    return NameProblem::LineBreak;
  if (name.find_first_of("/\\") != std::string_view::npos) return NameProblem::PathSeparator;
  if (name.find('"') != std::string_view::npos) return NameProblem::DoubleQuote;
  // Without them no comment ends and no tag starts or ends.
  if (name.find_first_of("<>") != std::string_view::npos) return NameProblem::AngleBracket;
  return std::nullopt;
}

std::string_view name_problem_key(NameProblem problem) {
  switch (problem) {
    case NameProblem::OnlyDots: return "unsafeNameDots";
    case NameProblem::ZeroByte: return "unsafeNameZeroByte";
    case NameProblem::LineBreak: return "unsafeNameLineBreak";
    case NameProblem::PathSeparator: return "unsafeNameSeparator";
    case NameProblem::DoubleQuote: return "unsafeNameQuote";
    case NameProblem::AngleBracket: break;
  }
  return "unsafeNameAngleBracket";
}

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

std::optional<FenceInSection> fence_in_sections(const ExtensionFile& file) {
  const struct {
    std::string_view section;
    const std::string& text;
    std::string_view ender_tail;
    bool in_script;
  } checks[] = {
      {kInsertExternal, file.external, " external end-->", false},
      {kInsertCommand, file.command, " command end]", true},
      {kInsertHook, file.hook, " hook end]", true},
      {kInsertScript, file.script, " script end]", true},
  };
  for (const auto& check : checks) {
    // The list reader takes " external-->" anywhere for an installed name,
    // and a block ends at the first ender of its kind after its header.
    for (std::string_view fence : {std::string_view(" external-->"), check.ender_tail})
      if (check.text.find(fence) != std::string::npos) return FenceInSection{check.section, std::string(fence)};
    // Blocks are found by their fence lines and go in below the first
    // marker of their kind: a section holding either would be taken for
    // the page's own.
    // A line of the extension's own, told as one short line.
    if (auto line = fence_line_in(check.text)) return FenceInSection{check.section, core::shown_name(*line)};
    for (std::string_view marker : kMarkers)
      if (check.text.find(marker) != std::string::npos) return FenceInSection{check.section, std::string(marker)};
    // An end tag of the element the section stands in: what follows it in
    // the page, the Bridge's own script included, would no longer be read
    // as the Bridge wrote it.
    const std::string_view end_tag = check.in_script ? "</script" : "</div";
    if (contains_any_case(check.text, end_tag)) return FenceInSection{check.section, std::string(end_tag)};
    if (auto problem = check.in_script ? script_text_problem(check.text) : unclosed_element_in(check.text))
      return FenceInSection{check.section, std::move(*problem)};
  }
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
  if (const auto problem = name_problem(file.name))
    return core::fail(core::src_lan_message(core, "Bridge", "unsafeExtensionName", core::shown_name(file.name),
                                            core::src_lan_message(core, "Bridge", name_problem_key(*problem))));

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

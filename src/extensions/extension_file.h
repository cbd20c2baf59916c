// An extension file (.dvx, older .kv2): its name, the four texts the Bridge
// page receives, and the over_data that states what the extension needs,
// whether it brings a deck and which extension triggers fire once it is in.
//
//   const auto read = extensions::read_extension_file(text, core);
//   if (!read) return read.failure();   // the Bridge texts, filled in
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/result.h"

namespace rt {
class Runtime;
}
namespace core {
struct CoreState;
}

namespace extensions {

// The seven section headers, in the order a file is checked for them.
inline constexpr std::string_view kExtensionName = "[extension_name]";
inline constexpr std::string_view kExtensionInfo = "[extension_info]";
inline constexpr std::string_view kInsertExternal = "[insert_external]";
inline constexpr std::string_view kInsertCommand = "[insert_command]";
inline constexpr std::string_view kInsertHook = "[insert_hook]";
inline constexpr std::string_view kInsertScript = "[insert_script]";
inline constexpr std::string_view kInsertOver = "[insert_over]";

// The keys of over_data the Core reads; the rest is the deck share string's.
struct OverData {
  std::string bridge_version = "0";  // "0": no requirement
  std::optional<std::vector<std::string>> required_extension;
  bool bridge = false;  // `bridge` or the older `zentrovaxil`
  std::optional<std::string> obswebsocket;
  std::optional<std::vector<std::string>> extension_trigger;
  bool donot_include_deck = false;
  bool has_deck_data = false;
  std::optional<std::vector<std::string>> extension_triggers;
};

struct ExtensionFile {
  std::string name;
  std::string external;  // the tab pane's HTML
  std::string command;
  std::string hook;
  std::string script;
  std::string over_text;  // handed unchanged to the deck importer
  OverData over;
};

// Cuts the file's text into its sections. Refused with the Bridge texts
// `missingSection` (the first header missing) or `missingExtensionName`.
core::Result<ExtensionFile> read_extension_file(std::string_view text, core::CoreState& core,
                                                rt::Runtime& runtime);

// The over_data text read; an empty or broken text reads as an empty object.
OverData read_over_data(std::string_view text, rt::Runtime& runtime);

// All decimal digits of a version, in order, as one whole number (leading
// zeros dropped, "0" when there is none), so versions of any length compare
// without overflow.
std::string version_digits(std::string_view version);
// Whether version a's digit number is greater than version b's.
bool version_higher(std::string_view a, std::string_view b);

// Why a name cannot be used. The name becomes the file name of the kept
// copies and stands in the page's HTML comments, a pane's id and title
// attributes and the script's line comments: only what would leave the
// folder, name another file or end one of those early is refused.
enum class NameProblem { OnlyDots, ZeroByte, LineBreak, PathSeparator, DoubleQuote, AngleBracket };
std::optional<NameProblem> name_problem(std::string_view name);
// The Bridge text that says it, to fill the `unsafeExtensionName` text.
std::string_view name_problem_key(NameProblem problem);

// The largest extension file taken: its page parts, script and deck, with
// room to spare. Read whole on the frame loop, and its page parts end up in
// the Bridge page a browser source loads.
inline constexpr std::int64_t kMaxExtensionFileBytes = std::int64_t{8} << 20;

// The first text in one of the four section texts that would break the
// page, with the section's header: a fence or a marker that a later search
// would take for the page's own, an end tag that closes the element the
// section stands in, an element opened in the HTML section and left open
// that would take the rest of the page as its text, or what would make a
// script pass over its end tag ("<!--", "<script"). Nothing when clean.
struct FenceInSection {
  std::string_view section;
  std::string fence;
};
std::optional<FenceInSection> fence_in_sections(const ExtensionFile& file);

// The length of a text in characters (UTF-8 code points).
std::size_t character_count(std::string_view text);

}  // namespace extensions

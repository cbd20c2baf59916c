// The Bridge page as text: the header and the four insertion markers that
// make a page usable, the four fenced blocks an installed extension
// occupies, and the edits on them. Everything here works on a text in
// memory and keeps every byte outside the places it edits; reading and
// writing the page file is the installer's (extension_operations.h).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace extensions {

struct ExtensionFile;

inline constexpr std::string_view kPageHeader = "<!--Bridge V7";
// Where the program folder keeps its own Bridge page.
inline constexpr std::string_view kProgramFolderPage = "bridge/bridge.html";
inline constexpr std::array<std::string_view, 4> kMarkers = {"<!--INSERT PART 1-->", "/*INSERT PART 2*/",
                                                              "/*INSERT PART 3*/", "/*INSERT PART 4*/"};

// The blocks, in the order they stand in the page.
enum class BlockKind { External, Command, Hook, Script };
inline constexpr std::array<BlockKind, 4> kBlockKinds = {BlockKind::External, BlockKind::Command, BlockKind::Hook,
                                                         BlockKind::Script};

// The first and last line of a block, and the labels a missing one is named by.
std::string block_header(BlockKind kind, std::string_view name);
std::string block_ender(BlockKind kind, std::string_view name);
// The ender's text after the name, which the uninstaller searches for.
std::string_view ender_tail(BlockKind kind);
std::string_view header_label(BlockKind kind);
std::string_view ender_label(BlockKind kind);

// The first line of a text (LF or CR LF line ends) that the page would take
// for a fence of some extension: "<!--" or "//[" up to the end of a header
// or an ender.
std::optional<std::string> fence_line_in(std::string_view text);

// Whether the text stands in the page as a whole line (as the fences do).
bool holds_line(std::string_view page, std::string_view line);

// The pane id: the name with every space turned to "_".
std::string pane_id(std::string_view name);
// The whole block, fences and the section text, each line ending in LF.
std::string block_text(BlockKind kind, std::string_view name, std::string_view section);

// Whether at least one of the script texts is long enough for the page to
// receive the extension's blocks.
bool writes_blocks(const ExtensionFile& file);

// A place in the page: [begin, end) in bytes.
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The four blocks of an installed extension, in kBlockKinds order, each from
// its header's first byte through the line end after its ender (the LF
// written with the block, or a CR LF an editor made of it).
using Blocks = std::array<Span, 4>;

// Finds the blocks of name by their fence lines: each header as the first
// line that is exactly it (a text that merely holds it is another's), its
// ender on the line of the first ender text of its kind after it, which
// must be exactly this block's ender. The blocks must stand in order
// without overlapping, so that a damaged page never has the wrong text cut
// out. On failure the label of the first fence missing ("hook header",
// "script ender", "the block order").
std::variant<Blocks, std::string> find_blocks(std::string_view page, std::string_view name);
// The page without the blocks.
std::string cut_blocks(std::string_view page, const Blocks& blocks);

// The problem that keeps a page from being installed into.
enum class PageProblem { NoHeader, NoMarker, NoLineFeed };
// The four insertion points, each the start of the line below its marker.
std::variant<std::array<std::size_t, 4>, PageProblem> insertion_points(std::string_view page);
// The page with the extension's four blocks inserted at the points.
std::string insert_blocks(std::string_view page, const std::array<std::size_t, 4>& points, const ExtensionFile& file);

// The names of the installed extensions, newest first, as the page's
// external headers give them.
struct InstalledNames {
  enum class Outcome { Listed, NoExtension, Modified };
  Outcome outcome = Outcome::NoExtension;
  std::vector<std::string> names;  // when Listed
};
InstalledNames read_installed_names(std::string_view page);

}  // namespace extensions

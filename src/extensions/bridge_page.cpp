/*
 * Builds, finds, cuts and inserts the fenced blocks of an extension in a page held as text. The
 * fences that are written and those find_blocks looks for come from one table, so their spelling
 * agrees. Installing feeds the offsets of insertion_points to insert_blocks; removing feeds the
 * spans of find_blocks to cut_blocks. Both edits build a new text, so offsets fit just the page
 * they were computed from and must be found again after an edit.
 */
#include "extensions/bridge_page.h"

#include <algorithm>

#include "extensions/extension_file.h"

namespace extensions {
namespace {

// A fence line is head, name and tail: for the name Foo the hook row gives "//[Foo hook]" and
// "//[Foo hook end]".
struct Fences {
  std::string_view head;  // before the name
  std::string_view header_tail;
  std::string_view ender_tail;
  std::string_view header_label;
  std::string_view ender_label;
};

// Rows stand in the order of BlockKind, since fences() uses the enum's value as the index; a kind
// added or moved there needs its row at the same place here.
constexpr Fences kFences[] = {
    {"<!--", " external-->", " external end-->", "external header", "external ender"},
    {"//[", " command]", " command end]", "command header", "command ender"},
    {"//[", " hook]", " hook end]", "hook header", "hook ender"},
    {"//[", " script]", " script end]", "script header", "script ender"},
};

const Fences& fences(BlockKind kind) { return kFences[static_cast<int>(kind)]; }

// Whether the length bytes at pos are a whole line: at the page's start or
// after an LF, and followed by an LF, a CR LF or the page's end. Then where
// the line ends, its line end included.
std::optional<std::size_t> line_end_after(std::string_view page, std::size_t pos, std::size_t length) {
  if (pos > 0 && page[pos - 1] != '\n') return std::nullopt;
  const std::size_t end = pos + length;
  // Must come before page[end] is read below.
  if (end > page.size()) return std::nullopt;
  if (end == page.size()) return end;
  if (page[end] == '\n') return end + 1;
  // compare shortens its range to what is left, so a lone CR as the page's last byte is simply
  // unequal.
  if (page.compare(end, 2, "\r\n") == 0) return end + 2;
  return std::nullopt;
}

// Where the text first stands as a whole line.
std::size_t find_line(std::string_view page, std::string_view line) {
  // A hit inside a longer line is passed over and the search resumes one byte later: looking for
  // "//[Foo hook]", the line "x//[Foo hook]" does not count.
  std::size_t at = page.find(line);
  while (at != std::string_view::npos && !line_end_after(page, at, line.size())) at = page.find(line, at + 1);
  return at;
}

// Script blocks stand in the page's script; a block shorter than this is
// taken for an empty section.
constexpr std::size_t kLongestEmptyText = 20;

}  // namespace

std::string block_header(BlockKind kind, std::string_view name) {
  const Fences& f = fences(kind);
  return std::string(f.head) + std::string(name) + std::string(f.header_tail);
}

std::string block_ender(BlockKind kind, std::string_view name) {
  const Fences& f = fences(kind);
  return std::string(f.head) + std::string(name) + std::string(f.ender_tail);
}

std::string_view ender_tail(BlockKind kind) { return fences(kind).ender_tail; }
std::string_view header_label(BlockKind kind) { return fences(kind).header_label; }
std::string_view ender_label(BlockKind kind) { return fences(kind).ender_label; }

std::string pane_id(std::string_view name) {
  std::string id(name);
  for (char& c : id)
    if (c == ' ') c = '_';
  return id;
}

// The section goes in as given, and an LF follows it even if it already ends in one, so the ender
// starts a line of its own, as find_blocks requires.
std::string block_text(BlockKind kind, std::string_view name, std::string_view section) {
  std::string block = block_header(kind, name) + "\n";
  if (kind == BlockKind::External) {
    block += "<div id=\"content-" + pane_id(name) + "\" class=\"tab-pane\" title=\"" + std::string(name) + "\">";
    block += section;
    block += "</div>\n";
  } else {
    block += section;
    block += "\n";
  }
  return block + block_ender(kind, name) + "\n";
}

// Exactly 20 characters still count as empty, 21 are enough. The external section has no say.
bool writes_blocks(const ExtensionFile& file) {
  return character_count(file.command) > kLongestEmptyText || character_count(file.hook) > kLongestEmptyText ||
         character_count(file.script) > kLongestEmptyText;
}

std::optional<std::string> fence_line_in(std::string_view text) {
  // start may equal the size, so a text ending in LF has its last, empty line looked at too; end +
  // 1 then passes the size and ends the loop.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    for (const Fences& f : kFences)
      if (line.starts_with(f.head) && (line.ends_with(f.header_tail) || line.ends_with(f.ender_tail)))
        return std::string(line);
    start = end + 1;
  }
  return std::nullopt;
}

bool holds_line(std::string_view page, std::string_view line) { return find_line(page, line) != std::string_view::npos; }

std::variant<Blocks, std::string> find_blocks(std::string_view page, std::string_view name) {
  Blocks blocks{};
  for (std::size_t k = 0; k < kBlockKinds.size(); ++k) {
    const BlockKind kind = kBlockKinds[k];
    const std::string header_text = block_header(kind, name);
    const std::size_t header = find_line(page, header_text);
    if (header == std::string_view::npos) return std::string(header_label(kind));
    const std::size_t after_header = header + header_text.size();
    // The first ender after the header must be this block's own: cutting to
    // another extension's would take part of its block along.
    const std::size_t tail = page.find(ender_tail(kind), after_header);
    if (tail == std::string_view::npos) return std::string(ender_label(kind));
    const std::size_t lf = page.rfind('\n', tail);
    const std::size_t line = lf == std::string_view::npos ? 0 : lf + 1;
    const std::string ender = block_ender(kind, name);
    // If Foo's hook ender is lost and Bar's hook block follows, the search above stops at "//[Bar
    // hook end]"; that line differs from "//[Foo hook end]", so the result is "hook ender" and no
    // span reaches into Bar's block.
    if (line < after_header || page.compare(line, ender.size(), ender) != 0) return std::string(ender_label(kind));
    const auto end = line_end_after(page, line, ender.size());
    if (!end) return std::string(ender_label(kind));
    // The span includes the ender's line end, so cutting leaves no blank line behind.
    blocks[k] = {header, *end};
  }
  // Blocks may touch: a begin equal to the previous end passes.
  for (std::size_t k = 1; k < blocks.size(); ++k)
    if (blocks[k].begin < blocks[k - 1].end) return std::string("the block order");
  return blocks;
}

// Copies the stretches between the spans. They must be ascending and lie within the page, as
// find_blocks returns them: the lengths are unsigned, and a span beginning before the previous end
// would wrap around.
std::string cut_blocks(std::string_view page, const Blocks& blocks) {
  std::string text;
  text.reserve(page.size());
  std::size_t from = 0;
  for (const Span& span : blocks) {
    text.append(page.substr(from, span.begin - from));
    from = span.end;
  }
  text.append(page.substr(from));
  return text;
}

// Looks for the header, then the markers and their order, then the line feeds, so a page with
// several problems reports the first in that order.
std::variant<std::array<std::size_t, 4>, PageProblem> insertion_points(std::string_view page) {
  if (page.find(kPageHeader) == std::string_view::npos) return PageProblem::NoHeader;
  std::array<std::size_t, 4> markers{};
  for (std::size_t k = 0; k < kMarkers.size(); ++k) {
    markers[k] = page.find(kMarkers[k]);
    if (markers[k] == std::string_view::npos) return PageProblem::NoMarker;
  }
  // Out of order, a block would land inside another's insertion place.
  for (std::size_t k = 1; k < markers.size(); ++k)
    if (markers[k] < markers[k - 1] + kMarkers[k - 1].size()) return PageProblem::NoMarker;
  std::array<std::size_t, 4> points{};
  for (std::size_t k = 0; k < markers.size(); ++k) {
    const std::size_t lf = page.find('\n', markers[k] + 1);
    if (lf == std::string_view::npos) return PageProblem::NoLineFeed;
    // When the marker's line is the page's last, this is the page's size and the block is appended
    // at the end.
    points[k] = lf + 1;
  }
  // Two markers on one line share a point, which is accepted; insert_blocks then puts their blocks
  // there one after the other in kind order.
  for (std::size_t k = 1; k < points.size(); ++k)
    if (points[k] < points[k - 1]) return PageProblem::NoLineFeed;
  return points;
}

// Each block lands directly below its marker's line and above blocks inserted there earlier, which
// is why the page lists the newest extension first. The markers stay in place for the next
// install. Points must not descend, and they count in the old page, not in the growing text.
std::string insert_blocks(std::string_view page, const std::array<std::size_t, 4>& points, const ExtensionFile& file) {
  const std::string_view sections[] = {file.external, file.command, file.hook, file.script};
  std::string text;
  std::size_t from = 0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    text.append(page.substr(from, points[k] - from));
    text += block_text(kBlockKinds[k], file.name, sections[k]);
    from = points[k];
  }
  text.append(page.substr(from));
  return text;
}

InstalledNames read_installed_names(std::string_view page) {
  static constexpr std::string_view kExternalTail = " external-->";
  static constexpr std::string_view kLineStart = "\n<!--";
  InstalledNames result;
  result.outcome = InstalledNames::Outcome::Listed;
  // An ender reads " external end-->" and so does not match this tail; each hit is taken for a
  // header.
  for (std::size_t p = page.find(kExternalTail); p != std::string_view::npos; p = page.find(kExternalTail, p + 1)) {
    // The header's line start: the nearest "\n<!--" before it, past the
    // page's first byte.
    const std::size_t start = p < kLineStart.size() - 1 ? std::string_view::npos : page.rfind(kLineStart, p - 4);
    // An empty name or a line start at the page's first byte counts as damage. In "x\n<!--Foo
    // external-->" start is 1 and p is 9, so the name is the 9 - 1 - 5 = 3 bytes from offset 6.
    if (start == std::string_view::npos || start < 1 || p - start - kLineStart.size() == 0) {
      result = {InstalledNames::Outcome::Modified, {}};
      return result;
    }
    const std::string name(page.substr(start + kLineStart.size(), p - start - kLineStart.size()));
    // The other seven fences of the extension need to be present somewhere in the page; whole
    // lines and block order are tested by find_blocks, not here.
    const std::string wanted[] = {"[" + name + " command]",     "[" + name + " hook]",     "[" + name + " script]",
                                  "[" + name + " command end]", "[" + name + " hook end]", "[" + name + " script end]",
                                  name + " external end-->"};
    for (const std::string& text : wanted)
      if (page.find(text) == std::string_view::npos) {
        // One incomplete extension discards the names gathered so far, so a caller gets the full
        // list or none.
        result = {InstalledNames::Outcome::Modified, {}};
        return result;
      }
    result.names.push_back(name);
  }
  if (result.names.empty()) result.outcome = InstalledNames::Outcome::NoExtension;
  return result;
}

}  // namespace extensions

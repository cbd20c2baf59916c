/*
 * Measures the text of the boxes and converts between bytes, characters, lines and pixels. Widths
 * come from the display and are cached per font; a font change empties the caches and raises a
 * generation number, by which WidestLines knows that its own widths are stale. Columns count UTF-8
 * characters, while searching and slicing work on bytes. Lines with right-to-left text take a
 * separate path: char_places gives each character's edges on screen, and an empty result sends the
 * caller back to plain left-to-right widths.
 */
#include "ui/text_box/text_lines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "runtime/graphics/display.h"
#include "runtime/text/bidi.h"

namespace ui::text_box {

namespace {

// UTF-8 bytes of the form 10xxxxxx continue a character; any other byte starts one.
bool continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The runtime compares numbers with this tolerance.
constexpr double kEpsilon = 0.00001;

// Boxes whose widest line is kept; more start the keeping afresh.
constexpr std::size_t kMaxKeptBoxes = 256;

// Caches of measured widths stay small; a box's lines are re-measured after a clear.
constexpr std::size_t kMaxCachedWidths = 8192;
// Tested before a line is added, so the total may pass this by one line.
constexpr std::size_t kMaxCachedLineBytes = std::size_t{1} << 20;
// Long lines kept with their marks: the few a window shows at once.
constexpr std::size_t kMaxLongLines = 4;
// In bytes, the least distance between two marks of a long line.
constexpr std::size_t kMarkStride = 1024;
// Reordered lines whose places are kept: the few a box shows and edits.
constexpr std::size_t kMaxPlacedLines = 8;

// Needs at < text.size(). It moves at least one byte, so loops over malformed text still end.
std::size_t next_char(std::string_view text, std::size_t at) {
  ++at;
  while (at < text.size() && continuation_byte(text[at])) ++at;
  return at;
}

}  // namespace

// Counts the bytes that start a character: "aé" has 3 bytes and counts 2.
std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += continuation_byte(c) ? 0 : 1;
  return count;
}

// Stops at the end of the text when it has fewer characters than asked for. In "aéb" 2 characters
// end at byte 3.
std::size_t byte_offset(std::string_view text, std::size_t chars) {
  std::size_t at = 0;
  while (at < text.size() && chars > 0) {
    ++at;
    while (at < text.size() && continuation_byte(text[at])) ++at;
    --chars;
  }
  return at;
}

// The result points into text and must not outlive it. A start past the end gives an empty view,
// as byte_offset never exceeds the size that substr accepts.
std::string_view char_slice(std::string_view text, std::size_t from, std::size_t count) {
  const std::size_t start = byte_offset(text, from);
  const std::string_view rest = text.substr(start);
  return rest.substr(0, byte_offset(rest, count));
}

// A text has one line more than this.
std::size_t count_line_feeds(std::string_view text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

// Equal text held in another copy is adopted into kept, so the next call with that value ends at
// the first test. On a difference kept stays untouched, which WidestLines::of needs to compare old
// and new.
bool still_same(rt::Value& kept, const rt::Value& now) {
  if (kept.held_text() == now.held_text()) return true;
  if (kept.string() != now.string()) return false;
  kept = now;
  return true;
}

// Measures each leading part as a whole, so the work grows with the square of the length. For n
// characters there are n + 1 entries, the first being 0.
std::vector<double> TextMeasure::prefix_widths(std::string_view line) {
  std::vector<double> widths{0};
  for (std::size_t at = 0; at < line.size();) {
    ++at;
    while (at < line.size() && continuation_byte(line[at])) ++at;
    widths.push_back(line_width(line.substr(0, at)));
  }
  return widths;
}

// Empty means that the line is not reordered. The vector is static because a reference is
// returned.
const std::vector<CharPlace>& TextMeasure::char_places(std::string_view) {
  static const std::vector<CharPlace> none;
  return none;
}

// Skips the characters that end at or before `from`, then takes characters until one reaches `to`.
// With characters 10 wide, from 25 and to 45, the part is characters 2 to 4 and its x is 20: those
// cut by an edge are included. `x` must be the offset of `start` in the line.
ShownPart TextMeasure::walk_part(std::string_view line, std::size_t start, double x, double from, double to) {
  ShownPart part;
  std::size_t at = start;
  while (at < line.size()) {
    const std::size_t next = next_char(line, at);
    const double width = char_width(line.substr(at, next - at));
    if (x + width > from) break;
    x += width;
    at = next;
  }
  part.start = at;
  part.x = x;
  while (at < line.size() && x < to) {
    const std::size_t next = next_char(line, at);
    x += char_width(line.substr(at, next - at));
    at = next;
  }
  part.end = at;
  return part;
}

ShownPart TextMeasure::shown_part(std::string_view line, double from, double to) {
  return walk_part(line, 0, 0, from, to);
}

// Splits at each feed; text after the last feed, even if empty, counts as a line.
double TextMeasure::text_width(std::string_view text) {
  double widest = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    widest = std::max(widest, line_width(text.substr(start, end == std::string_view::npos ? text.npos : end - start)));
    if (end == std::string_view::npos) return widest;
    start = end + 1;
  }
}

// Every cached width belongs to one font, so all caches are emptied together. References handed
// out by long_line and char_places end here too.
void DisplayMeasure::follow_font() {
  if (display_.font() == font_) return;
  font_ = display_.font();
  ++generation_;
  lines_.clear();
  line_bytes_ = 0;
  characters_.clear();
  std::fill(std::begin(ascii_known_), std::end(ascii_known_), false);
  long_lines_.clear();
  places_.clear();
}

// Checks the font first, so a change since the last measurement already shows in the number
// returned.
std::uint64_t DisplayMeasure::generation() {
  follow_font();
  return generation_;
}

double DisplayMeasure::line_width(std::string_view line) {
  if (line.empty()) return 0;
  follow_font();
  // Long lines are the sum of their characters' advances and stay out of lines_, whose keys are
  // therefore at most kLongLine bytes.
  if (line.size() > kLongLine) return long_line(line).width;
  std::string key(line);
  if (auto found = lines_.find(key); found != lines_.end()) return found->second;
  if (lines_.size() >= kMaxCachedWidths || line_bytes_ > kMaxCachedLineBytes) {
    lines_.clear();
    line_bytes_ = 0;
  }
  const double width = display_.string_width(key);
  line_bytes_ += key.size();
  lines_.emplace(std::move(key), width);
  return width;
}

double DisplayMeasure::char_width(std::string_view character) {
  follow_font();
  // ASCII characters skip the map and its string key: their widths sit in an array indexed by
  // code, filled on first use.
  if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 128) {
    const auto code = static_cast<unsigned char>(character[0]);
    if (!ascii_known_[code]) {
      ascii_[code] = display_.string_width(std::string(character));
      ascii_known_[code] = true;
    }
    return ascii_[code];
  }
  std::string key(character);
  auto found = characters_.find(key);
  if (found == characters_.end()) {
    // Cleared before the insertion, so the iterator taken from emplace stays valid for the return.
    if (characters_.size() >= kMaxCachedWidths) characters_.clear();
    const double width = display_.string_width(key);
    found = characters_.emplace(std::move(key), width).first;
  }
  return found->second;
}

// The caller must have called follow_font. The reference holds until another long line is added or
// the font changes.
const DisplayMeasure::LongLine& DisplayMeasure::long_line(std::string_view line) {
  for (const LongLine& kept : long_lines_)
    if (kept.text == line) return kept;
  // Drops the line that was added first, even if it was used lately.
  if (long_lines_.size() >= kMaxLongLines) long_lines_.erase(long_lines_.begin());
  LongLine made;
  made.text.assign(line);
  double x = 0;
  for (std::size_t at = 0; at < line.size();) {
    // A mark pairs a character's byte offset with its x. In ASCII text marks fall at bytes 0,
    // 1024, 2048; with wider characters at the first character start at or past the stride.
    if (made.marks.empty() || at >= made.marks.back().first + kMarkStride) made.marks.emplace_back(at, x);
    const std::size_t next = next_char(line, at);
    x += char_width(line.substr(at, next - at));
    at = next;
  }
  made.width = x;
  long_lines_.push_back(std::move(made));
  return long_lines_.back();
}

ShownPart DisplayMeasure::shown_part(std::string_view line, double from, double to) {
  follow_font();
  if (line.size() <= kLongLine) return walk_part(line, 0, 0, from, to);
  const LongLine& kept = long_line(line);
  // The last mark at or before `from`: the walk runs at most a stride.
  auto mark = std::upper_bound(kept.marks.begin(), kept.marks.end(), from,
                               [](double value, const std::pair<std::size_t, double>& m) { return value < m.second; });
  // upper_bound finds the first mark beyond `from`, so the one before it is wanted: with marks at
  // x 0, 8000 and 16000, from 9000 steps back to 8000. A negative `from` stays on the first mark,
  // at byte 0.
  if (mark != kept.marks.begin()) --mark;
  return walk_part(line, mark->first, mark->second, from, to);
}

// Adds up single advances instead of measuring every leading part, so the work grows only with the
// length. This agrees with how long_line gets its width.
std::vector<double> DisplayMeasure::prefix_widths(std::string_view line) {
  follow_font();
  std::vector<double> widths{0};
  widths.reserve(line.size() + 1);
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t next = next_char(line, at);
    widths.push_back(widths.back() + char_width(line.substr(at, next - at)));
    at = next;
  }
  return widths;
}

// The places are indexed by character in text order, not in screen order. The reference may end
// when another reordered line is added or the font changes.
const std::vector<CharPlace>& DisplayMeasure::char_places(std::string_view line) {
  if (!rt::text::bidi::needs_reordering(line)) return TextMeasure::char_places(line);
  follow_font();
  for (const auto& [text, places] : places_)
    if (text == line) return places;
  std::vector<CharPlace> places;
  if (line.size() <= kLongLine) {
    for (const rt::TextCharPlace& place : display_.char_places(std::string(line)))
      places.push_back({place.left, place.right, place.right_to_left});
  } else {
    // A long line by its characters' advances, as it is measured: its runs
    // side by side in the order they are seen, a right-to-left one set from
    // its right end.
    std::vector<std::uint32_t> char_of_byte(line.size());
    // Runs are given in bytes but places are indexed by character, so every byte is first mapped
    // to its character's number.
    std::size_t count = 0;
    for (std::size_t at = 0; at < line.size(); ++count) {
      const std::size_t next = next_char(line, at);
      std::fill(char_of_byte.begin() + static_cast<std::ptrdiff_t>(at), char_of_byte.begin() + static_cast<std::ptrdiff_t>(next),
                static_cast<std::uint32_t>(count));
      at = next;
    }
    places.resize(count);
    double x = 0;
    for (const rt::text::bidi::Run& run :
         rt::text::bidi::visual_runs(line, rt::text::bidi::paragraph_direction(line))) {
      // The whole run is measured first, because a right-to-left run is laid out from its right
      // end.
      double width = 0;
      for (std::size_t at = run.begin; at < run.end;) {
        // Kept within the run, so no step reaches into the next one.
        const std::size_t next = std::min(next_char(line, at), run.end);
        width += char_width(line.substr(at, next - at));
        at = next;
      }
      double pen = 0;
      for (std::size_t at = run.begin; at < run.end;) {
        const std::size_t next = std::min(next_char(line, at), run.end);
        const double advance = char_width(line.substr(at, next - at));
        CharPlace& place = places[char_of_byte[at]];
        place.right_to_left = run.right_to_left();
        // With x 100 and three characters 10 wide, a right-to-left run puts its first character at
        // 120 to 130 and its last at 100 to 110; a left-to-right run starts at 100.
        place.left = run.right_to_left() ? x + width - pen - advance : x + pen;
        place.right = place.left + advance;
        pen += advance;
        at = next;
      }
      x += width;
    }
  }
  // The line added first makes room.
  if (places_.size() >= kMaxPlacedLines) places_.erase(places_.begin());
  places_.emplace_back(std::string(line), std::move(places));
  return places_.back().second;
}

// Appends one width per line, so even an empty text adds one. The callers rely on this when they
// take the largest element without testing for an empty vector.
void WidestLines::measure_lines(std::string_view text, std::vector<double>& widths, TextMeasure& measure) {
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    widths.push_back(measure.line_width(text.substr(start, end == std::string_view::npos ? text.npos : end - start)));
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

// Measures everything for a new box or a changed font, nothing for unchanged text, and otherwise
// just the lines touched by the edit. Kept widths match the lines of the kept text one to one.
double WidestLines::of(std::int64_t box, const rt::Value& shared, TextMeasure& measure) {
  const std::string_view text(shared.string());
  const std::uint64_t generation = measure.generation();
  auto found = boxes_.find(box);
  if (found == boxes_.end() || found->second.generation != generation) {
    // Only a new box can trigger the clearing; one that is kept but has an old generation is
    // refilled in place.
    if (found == boxes_.end() && boxes_.size() >= kMaxKeptBoxes) boxes_.clear();
    Kept& kept = boxes_[box];
    kept.generation = generation;
    kept.text = shared;
    kept.widths.clear();
    measure_lines(text, kept.widths, measure);
    kept.widest = *std::max_element(kept.widths.begin(), kept.widths.end());
    return kept.widest;
  }
  Kept& kept = found->second;
  if (still_same(kept.text, shared)) return kept.widest;
  // The lines from the first changed byte to the last hold all of the change.
  const std::string_view old(kept.text.string());
  const std::size_t shorter = std::min(old.size(), text.size());
  constexpr std::size_t kBlock = 64;  // compared a block at a time first: texts run to 100 KB
  std::size_t head = 0;
  while (head + kBlock <= shorter && std::memcmp(old.data() + head, text.data() + head, kBlock) == 0) head += kBlock;
  while (head < shorter && old[head] == text[head]) ++head;
  // The common tail may not overlap the common head. For "aaa" cut to "aa" the head is 2, leaving
  // no room for a tail; without the limit the tail would be 2 as well and the changed length below
  // would wrap.
  std::size_t tail = 0;
  while (tail + kBlock <= shorter - head &&
         std::memcmp(old.data() + old.size() - tail - kBlock, text.data() + text.size() - tail - kBlock, kBlock) == 0)
    tail += kBlock;
  while (tail < shorter - head && old[old.size() - 1 - tail] == text[text.size() - 1 - tail]) ++tail;
  // Example: "ab\ncd\nef" becomes "ab\ncXd\nef". Head and tail are 4 bytes each, first_line is 1,
  // old_lines is 1, and the new text from byte 3 to 6, "cXd", is measured in place of "cd".
  const std::size_t first_line = count_line_feeds(old.substr(0, head));
  // Each feed removed with the old middle joins one more line to the change: "a\nb" turned into
  // "ab" replaces two widths by one.
  const std::size_t old_lines = count_line_feeds(old.substr(head, old.size() - tail - head)) + 1;
  // Searching the old text serves for the new one too, since both agree up to head.
  const std::size_t line_start = head == 0 ? 0 : old.rfind('\n', head - 1) + 1;  // npos + 1 is 0
  // The change may end inside a line, so the measured part runs on to the first feed in the tail.
  std::size_t new_end = text.find('\n', text.size() - tail);
  if (new_end == std::string_view::npos) new_end = text.size();
  std::vector<double> changed;
  measure_lines(text.substr(line_start, new_end - line_start), changed, measure);
  const auto at = kept.widths.begin() + static_cast<std::ptrdiff_t>(first_line);
  kept.widths.erase(at, at + static_cast<std::ptrdiff_t>(old_lines));
  // begin() is taken again because erase has invalidated `at`.
  kept.widths.insert(kept.widths.begin() + static_cast<std::ptrdiff_t>(first_line), changed.begin(), changed.end());
  // Searched in full, as the line that was widest may be the one that shrank; this only compares
  // numbers and measures nothing.
  kept.widest = *std::max_element(kept.widths.begin(), kept.widths.end());
  // Replaced last, because `old` is a view into the kept text.
  kept.text = shared;
  return kept.widest;
}

// Gives the character position, counted from 1, of the n-th occurrence, or 0 if there are fewer.
// The search resumes one character after each match's start, so matches may overlap: the second
// "aa" in "aaa" is at 2.
std::size_t string_pos_count(std::string_view text, std::string_view sub, long long n) {
  if (n <= 0 || sub.empty()) return 0;
  std::size_t from = 0;
  std::size_t found = std::string_view::npos;
  for (long long i = 0; i < n; ++i) {
    found = text.find(sub, from);
    if (found == std::string_view::npos) return 0;
    from = found + 1;
    while (from < text.size() && continuation_byte(text[from])) ++from;
  }
  return char_count(text.substr(0, found)) + 1;
}

std::string_view lines_view(std::string_view text, long long line, long long count) {
  std::size_t start = 0;
  for (long long i = 0; i < line; ++i) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) return {};
    start = feed + 1;
  }
  if (count <= 0) return {};
  std::size_t end = start;
  for (long long i = 0; i < count; ++i) {
    // After the first round the search starts behind the feed just found; otherwise it would find
    // the same one again.
    const std::size_t feed = text.find('\n', i == 0 ? start : end + 1);
    if (feed == std::string_view::npos) return text.substr(start);
    end = feed;
  }
  return text.substr(start, end - start);
}

std::string string_get_line(std::string_view text, long long line, long long count) {
  if (text.find('\n') == std::string_view::npos) return line <= 0 ? std::string(text) : std::string();
  return std::string(lines_view(text, line, count));
}

// Chooses the gap between characters nearest to the target. With two characters 10 wide, 4 gives
// column 0 and 5, exactly on a middle, gives 1; beyond the last middle it is the end of the line.
std::size_t column_at(std::string_view line, double target, TextMeasure& measure) {
  if (const std::optional<std::size_t> column = reordered_column(line, target, measure)) return *column;
  const std::vector<double> widths = measure.prefix_widths(line);
  for (std::size_t i = 1; i < widths.size(); ++i)
    if ((widths[i - 1] + widths[i]) / 2 > target + kEpsilon) return i - 1;
  return widths.size() - 1;
}

// Turns a point, relative to the start of the text, into a character index. Below the last line it
// is the end of the text; above the first, the row is 0 or negative and the helpers treat it as
// the first line.
std::size_t string_click_point(std::string_view text, double x, double y, TextMeasure& measure) {
  const std::size_t length = char_count(text);
  const double lines = static_cast<double>(count_line_feeds(text)) + 1;
  if (y >= kLineHeight * lines) return length;
  const long long row = static_cast<long long>(std::trunc(y)) / static_cast<long long>(kLineHeight);
  const std::string row_text = string_get_line(text, row, 1);
  // The position of the row's preceding feed, counted from 1, equals the characters up to and
  // including it, so it is the index where the row starts: 3 for row 1 of "ab\ncd", and 0 for row
  // 0.
  const std::size_t before_row = string_pos_count(text, "\n", row);
  if (const std::optional<std::size_t> column = reordered_column(row_text, x, measure))
    return std::min(before_row + *column, length);
  // The middle test is strict: a point on a character's middle goes after it.
  const std::vector<double> widths = measure.prefix_widths(row_text);
  // The end of the row, kept when x lies past every middle.
  std::size_t column = widths.size() - 1;
  for (std::size_t i = 1; i < widths.size(); ++i)
    if (x < widths[i - 1] + (widths[i] - widths[i - 1]) / 2) {
      column = i - 1;
      break;
    }
  return std::min(before_row + column, length);
}

}  // namespace ui::text_box

namespace ui::text_box {

// In a reordered line the caret stands at the trailing edge of the character before it, which is
// the left edge if that reads right to left. For a first such character at 120 to 130, 0
// characters give 130 and 1 gives 120. Counts past the end use the last character.
double caret_offset(std::string_view line, std::size_t chars, TextMeasure& measure) {
  const std::vector<CharPlace>& places = measure.char_places(line);
  if (places.empty()) return measure.line_width(char_slice(line, 0, chars));
  if (chars == 0) return places.front().right_to_left ? places.front().right : places.front().left;
  const CharPlace& place = places[std::min(chars, places.size()) - 1];
  return place.right_to_left ? place.left : place.right;
}

// No value means that the line is not reordered and the caller should use prefix widths.
std::optional<std::size_t> reordered_column(std::string_view line, double x, TextMeasure& measure) {
  const std::vector<CharPlace>& places = measure.char_places(line);
  if (places.empty()) return std::nullopt;
  // The character under the point, or the nearest one at either end.
  std::size_t under = 0;
  bool found = false;
  // These matter only if no character is hit; the loop has then run through all places, so they
  // are the true extremes.
  std::size_t leftmost = 0, rightmost = 0;
  for (std::size_t i = 0; i < places.size() && !found; ++i) {
    const CharPlace& place = places[i];
    if (place.left < places[leftmost].left) leftmost = i;
    if (place.right > places[rightmost].right) rightmost = i;
    if (x >= place.left && x < place.right) {
      under = i;
      found = true;
    }
  }
  if (!found) under = x < places[leftmost].left ? leftmost : rightmost;
  const CharPlace& place = places[under];
  // For a right-to-left character at 120 to 130, x 127 gives the column before it and x 122 the
  // one after it.
  const bool left_half = x < place.left + (place.right - place.left) / 2;
  // The leading half of a right-to-left character is its right one.
  return left_half != place.right_to_left ? under : under + 1;
}

// A selection that is unbroken in the text may fall into several pieces on screen, so this returns
// one left and right edge per piece. It is empty for a line that is not reordered.
std::vector<std::pair<double, double>> reordered_spans(std::string_view line, std::size_t from, std::size_t to,
                                                       TextMeasure& measure) {
  std::vector<std::pair<double, double>> spans;
  const std::vector<CharPlace>& places = measure.char_places(line);
  to = std::min(to, places.size());
  for (std::size_t i = from; i < to; ++i) spans.emplace_back(places[i].left, places[i].right);
  // Joining compares each span only with the last joined one, which needs them in order from left
  // to right.
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<double, double>> joined;
  for (const auto& span : spans) {
    // Gaps up to half a pixel are closed: 0 to 10, 10.3 to 20 and 40 to 50 become 0 to 20 and 40
    // to 50.
    if (!joined.empty() && span.first <= joined.back().second + 0.5)
      joined.back().second = std::max(joined.back().second, span.second);
    else
      joined.push_back(span);
  }
  return joined;
}

}  // namespace ui::text_box

// Texts of several lines as the text boxes see them: positions count
// characters (UTF-8 code points), lines are split at "\n" only, and every
// line is 21 pixels high.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/value.h"

namespace rt {
class Display;
}

namespace ui::text_box {

inline constexpr double kLineHeight = 21;

// ---- Characters of UTF-8 text ----
std::size_t char_count(std::string_view text);
// The byte offset of character position `chars`, the text's size beyond its end.
std::size_t byte_offset(std::string_view text, std::size_t chars);
// `count` characters from character position `from`, cut at the text's end.
std::string_view char_slice(std::string_view text, std::size_t from, std::size_t count);
std::size_t count_line_feeds(std::string_view text);

// Whether a kept text still reads as `now`. Texts are shared copies that
// never change in place, so two holding one copy are the same unread; a
// kept text that reads the same takes up now's copy, and the next test of
// the two is that quick one.
bool still_same(rt::Value& kept, const rt::Value& now);

// The bytes [start, end) of a line that can reach a view, and where start
// lies from the line's left edge.
struct ShownPart {
  std::size_t start = 0, end = 0;
  double x = 0;
};

// Where one character of a line is drawn, from the line's left end.
struct CharPlace {
  double left = 0, right = 0;
  bool right_to_left = false;
};

// How wide a line is drawn, in pixels.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // One line (no "\n").
  virtual double line_width(std::string_view line) = 0;
  // One character's advance.
  virtual double char_width(std::string_view character) { return line_width(character); }
  // The characters of a line that reach from `from` to `to` pixels of it,
  // at the characters' advances: a long line is drawn as the part a box
  // shows, never whole.
  virtual ShownPart shown_part(std::string_view line, double from, double to);
  // widths[i] is the width of the first i characters of the line (widths[0]
  // is 0). Measures every prefix as a whole unless a measure knows better.
  virtual std::vector<double> prefix_widths(std::string_view line);
  // By character of a line, where each is drawn, for a line whose
  // characters are not drawn in stored order (it reads right to left in
  // parts); empty for one that is, where the widths of its starts say where
  // each character stands.
  // The places stay valid until the next call.
  virtual const std::vector<CharPlace>& char_places(std::string_view line);
  // The widest line of a text.
  double text_width(std::string_view text);
  // Changes whenever widths measured before may no longer hold (a new font).
  virtual std::uint64_t generation() { return 0; }

 protected:
  // From byte `start`, which lies `x` pixels into the line.
  ShownPart walk_part(std::string_view line, std::size_t start, double x, double from, double to);
};

// The display's current font, widths kept by string so a frame that
// measures the same lines again (every frame of a big box) costs a lookup.
// A line longer than kLongLine bytes is measured by its characters' advances
// and kept with marks along it, so neither the font's shaping nor a cache
// keyed by the whole line sees a pasted megabyte each frame.
class DisplayMeasure final : public TextMeasure {
 public:
  static constexpr std::size_t kLongLine = 4096;
  explicit DisplayMeasure(rt::Display& display) : display_(display) {}
  double line_width(std::string_view line) override;
  double char_width(std::string_view character) override;
  ShownPart shown_part(std::string_view line, double from, double to) override;
  std::uint64_t generation() override;
  // Cumulative advances of single characters: linear in the line, so a
  // drag over a long line stays cheap (kerning pairs are not counted).
  std::vector<double> prefix_widths(std::string_view line) override;
  const std::vector<CharPlace>& char_places(std::string_view line) override;

 private:
  struct LongLine {
    std::string text;
    double width = 0;
    // Every kMarkStride bytes (at a character's start): its byte and its x.
    std::vector<std::pair<std::size_t, double>> marks;
  };
  void follow_font();
  const LongLine& long_line(std::string_view line);
  rt::Display& display_;
  int font_ = -2;
  std::uint64_t generation_ = 0;
  std::unordered_map<std::string, double> lines_;
  std::size_t line_bytes_ = 0;
  std::unordered_map<std::string, double> characters_;
  double ascii_[128] = {};
  bool ascii_known_[128] = {};
  std::vector<LongLine> long_lines_;  // the latest few, newest last
  // Places of the latest reordered lines, newest last.
  std::vector<std::pair<std::string, std::vector<CharPlace>>> places_;
};

// The widest line of each box's text, kept line by line: a box drawn every
// frame measures only the lines that changed since its last call, not all
// of a text of thousands of lines.
class WidestLines {
 public:
  // The text is kept as the shared copy it is: while the box shows it, a
  // frame neither compares nor copies it.
  double of(std::int64_t box, const rt::Value& text, TextMeasure& measure);

 private:
  struct Kept {
    rt::Value text;
    std::vector<double> widths;  // by line
    double widest = 0;
    std::uint64_t generation = 0;
  };
  static void measure_lines(std::string_view text, std::vector<double>& widths, TextMeasure& measure);
  std::unordered_map<std::int64_t, Kept> boxes_;
};

// The 1-based character position of the n-th occurrence of sub (each search
// resuming one character after the last find); 0 when there is none.
std::size_t string_pos_count(std::string_view text, std::string_view sub, long long n);
// Lines line .. line + count - 1 joined by their line feeds.
std::string string_get_line(std::string_view text, long long line, long long count);
// Lines line .. line + count - 1 of the text with their line feeds, as a
// view of it; none when count is 0 or less.
std::string_view lines_view(std::string_view text, long long line, long long count);
// The caret position nearest the point (x from the lines' left edge, y from
// the top of line 0).
std::size_t string_click_point(std::string_view text, double x, double y, TextMeasure& measure);
// The column of a line before the first character whose middle lies right of target.
std::size_t column_at(std::string_view line, double target, TextMeasure& measure);

// Lines that read right to left in parts. Carets and selections stand on
// characters, counted in stored order, and are drawn where those characters
// are: the caret after a character at its trailing edge (the right one of a
// left-to-right character, the left one of a right-to-left one), a caret at
// the line's start at the leading edge of its first character.

// Where the caret after `chars` characters of a line is drawn, from the
// line's left end: the width of those characters for a line in stored order.
double caret_offset(std::string_view line, std::size_t chars, TextMeasure& measure);
// The caret position (a column of the line) nearest a point `x` from the
// line's left end: before the character under it when the point lies in
// that character's leading half, after it in its trailing half. Empty when
// the line is drawn in stored order.
std::optional<std::size_t> reordered_column(std::string_view line, double x, TextMeasure& measure);
// The stretches [left, right) that the characters from..to (columns) of a
// line cover as drawn, left to right; empty when the line is drawn in
// stored order, where they are the one stretch between the widths of the
// two starts.
std::vector<std::pair<double, double>> reordered_spans(std::string_view line, std::size_t from, std::size_t to,
                                                       TextMeasure& measure);

}  // namespace ui::text_box

// Right-to-left text (Hebrew, Arabic and the like) in the order it is seen:
// the Unicode bidirectional algorithm, through FriBidi, on UTF-8 lines.
// Text is stored in the order it is read; a line that holds no
// right-to-left character is shown in that order and never reaches the
// algorithm.
//
// Ill-formed UTF-8 is read as the text functions read it: each byte that
// begins no well-formed sequence is one character (U+FFFD) of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace rt::text::bidi {

enum class Direction : std::uint8_t { LeftToRight, RightToLeft };

// Whether the text holds a character that reads right to left, or an
// embedding, override or isolate that opens right to left: only such a
// text is drawn other than in stored order.
bool needs_reordering(std::string_view text);

// The direction of a paragraph: that of its first letter with a direction
// of its own, outside isolates; left to right when it has none.
Direction paragraph_direction(std::string_view paragraph);

// A stretch of a line at one embedding level, as the bytes [begin, end) of
// the line; an odd level reads right to left.
struct Run {
  std::size_t begin = 0, end = 0;
  std::uint8_t level = 0;
  bool right_to_left() const { return (level & 1) != 0; }
  bool operator==(const Run&) const = default;
};

// The line's runs from left to right as they are shown, in a paragraph of
// the given direction (the line is one line of it, after wrapping). Each
// run's characters stay in stored order: a right-to-left run is shaped and
// laid out from its right end. None for the empty line.
std::vector<Run> visual_runs(std::string_view line, Direction paragraph);

// The algorithm on code points, for what needs the levels themselves.
// `paragraph` unset: the paragraph's own direction.
struct Resolved {
  std::uint8_t paragraph_level = 0;
  // By character; characters the algorithm leaves out of the display
  // (embeddings, overrides, marks of no width: rule X9) have none.
  std::vector<std::optional<std::uint8_t>> levels;
  // The characters shown, by their indexes, from left to right.
  std::vector<std::size_t> visual;
};
Resolved resolve(const std::vector<char32_t>& text, std::optional<Direction> paragraph);

// The ISO 15924 tag of the right-to-left script a character is written in
// ("Arab", "Hebr", ...), for the shaper to join its letters; null for
// characters of no such script (digits, spaces, punctuation, marks).
const char* script_tag(char32_t c);

}  // namespace rt::text::bidi

// Texts as the program sees them: UTF-8, positions counted in characters
// (code points) from 1, 0 meaning "not found".
//
// Ill-formed UTF-8 never stops a function: every byte that does not begin a
// well-formed sequence counts as one character of its own and is copied
// through unchanged.
//
// A position below 1 is read as 1 and a count below 0 as 0 wherever a range
// of characters is taken; a range that runs past the end stops at the end.
//
// Each position function walks the text from its start, so calling char_at
// for i = 1..n is quadratic. Loops over the characters of one text use a
// Utf8Index (below) instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rt::text {

// --- UTF-8 building blocks --------------------------------------------------

// Bytes of the character that starts at byte offset `at` (1 to 4); 1 for a
// byte that begins no well-formed sequence. `at` must be inside the text.
std::size_t char_size(std::string_view text, std::size_t at);

// Whether the whole text is well-formed UTF-8: no stray or missing
// continuation bytes, overlong forms, surrogates or code points past U+10FFFF.
bool well_formed(std::string_view text);

// The code point of the character at byte offset `at` and its size in bytes;
// U+FFFD for an ill-formed byte.
std::uint32_t decode_char(std::string_view text, std::size_t at, std::size_t* size);

// Appends the UTF-8 form of a code point (nothing for surrogates and values
// past U+10FFFF).
void append_char(std::string& out, std::uint32_t code_point);

// Byte offset of the character at 1-based position `pos`; the text's size for
// positions past the end.
std::size_t byte_offset(std::string_view text, std::int64_t pos);

// --- Lengths and single characters -----------------------------------------

std::size_t length(std::string_view text);  // in characters
inline std::size_t byte_length(std::string_view text) { return text.size(); }

// The byte (0..255) at a 1-based byte position; 0 outside the text.
int byte_at(std::string_view text, std::int64_t byte_pos);

// The character at a position; empty outside the text.
std::string char_at(std::string_view text, std::int64_t pos);

// Code point of the first character; 0 for the empty text, U+FFFD for an
// ill-formed first byte.
std::uint32_t ord(std::string_view text);
// The one-character text of a code point; empty for 0, surrogates, negative
// values and values past U+10FFFF.
std::string chr(std::int64_t code_point);

// --- Ranges -----------------------------------------------------------------

// `count` characters from `pos` on.
std::string copy(std::string_view text, std::int64_t pos, std::int64_t count);
// The text without `count` characters from `pos` on.
std::string erase(std::string_view text, std::int64_t pos, std::int64_t count);
// `piece` inserted before the character at `pos` (appended past the end).
std::string insert(std::string_view piece, std::string_view text, std::int64_t pos);

// --- Search (the text sought comes first, the text searched second) --------

// Position of the first occurrence; 0 when none or when `sub` is empty.
std::size_t pos(std::string_view sub, std::string_view text);
// Position of the first occurrence that begins after the first `start`
// characters (so a start of 0 finds an occurrence at 1, a start of 1 does
// not); a negative start counts as 0.
std::size_t pos_from(std::string_view sub, std::string_view text, std::int64_t start);
// Position of the last occurrence; 0 when none or when `sub` is empty.
std::size_t last_pos(std::string_view sub, std::string_view text);
// Occurrences, overlapping ones included ("aa" occurs twice in "aaa"); 0 for
// an empty `sub`.
std::size_t count(std::string_view sub, std::string_view text);

// --- Replacement (the text comes first) -------------------------------------

// The first occurrence of `sub` replaced; unchanged when none or `sub` empty.
std::string replace(std::string_view text, std::string_view sub, std::string_view with);
// Every occurrence, left to right, without overlap; the inserted text is not
// searched again. Unchanged when `sub` is empty.
std::string replace_all(std::string_view text, std::string_view sub, std::string_view with);

// --- Case and filters ---------------------------------------------------------

// One-to-one mapping of every cased letter (ASCII, Latin, Greek, Cyrillic and
// the rest of Unicode's simple mappings), independent of the machine's
// locale. The number of characters never changes; the byte length may.
std::string upper(std::string_view text);
std::string lower(std::string_view text);
std::uint32_t upper_char(std::uint32_t code_point);
std::uint32_t lower_char(std::uint32_t code_point);

std::string digits(std::string_view text);          // 0-9 only
std::string letters(std::string_view text);         // A-Z and a-z only
std::string letters_digits(std::string_view text);  // A-Z, a-z and 0-9 only

// `count` copies of the text; empty for a count of 0 or less. A result past
// kMaxRepeatBytes is a RuntimeError rather than an allocation failure.
constexpr std::size_t kMaxRepeatBytes = std::size_t{1} << 30;
std::string repeat(std::string_view text, std::int64_t count);

// Without leading and trailing white space (space, tab, line breaks, vertical
// tab, form feed).
std::string_view trim(std::string_view text);

// --- Numbers ------------------------------------------------------------------

// The number at the start of a text, read as the C library's strtod reads it
// in the "C" locale, whatever the machine's locale: leading white space, a
// sign, then the longest decimal number (with exponent), 0x-hexadecimal
// number, "inf", "infinity" or "nan". `length` is the count of bytes read,
// 0 when no number starts the text (the value is then 0).
struct NumberPrefix {
  double value = 0.0;
  std::size_t length = 0;
};
NumberPrefix read_number(std::string_view text);
inline double to_real(std::string_view text) { return read_number(text).value; }

// A real with `decimals` digits after the point, right-aligned in `total`
// characters with spaces ("%*.*f" in the "C" locale): format(3.14159, 6, 2)
// is "  3.14". Negative arguments count as 0; a width past 4096 or more than
// 340 decimals is cut down to that.
std::string format(double value, std::int64_t total, std::int64_t decimals);

// --- Linear walks ----------------------------------------------------------------

// Character positions of one text, answered without walking from the start
// each time: building it costs one pass, then each lookup is constant time
// (a few steps for non-ASCII texts). The text must outlive the index and stay
// unchanged.
//
//   text::Utf8Index index(line);
//   for (std::size_t i = 1; i <= index.length(); ++i) use(index.char_at(i));
class Utf8Index {
 public:
  explicit Utf8Index(std::string_view text);

  std::string_view text() const { return text_; }
  std::size_t length() const { return length_; }
  bool is_ascii() const { return ascii_; }

  // Byte offset of the character at 1-based `pos`; the text's size past the end.
  std::size_t offset(std::int64_t pos) const;
  // 1-based position of the character holding byte offset `offset`
  // (length + 1 at the end of the text).
  std::size_t position_of(std::size_t offset) const;

  // Same rules as the free functions, without the walk; the views point into
  // the indexed text.
  std::string_view char_at(std::int64_t pos) const;
  std::string_view copy(std::int64_t pos, std::int64_t count) const;

 private:
  static constexpr std::size_t kStride = 16;  // characters between checkpoints

  std::string_view text_;
  std::size_t length_ = 0;
  bool ascii_ = true;
  // Byte offset of characters 1, 1 + kStride, 1 + 2 * kStride, ...
  std::vector<std::size_t> checkpoints_;
};

// Character positions of byte offsets asked in ascending order, in one
// walk over the text however many are asked (Utf8Index::position_of costs a
// binary search each).
class Utf8Walk {
 public:
  explicit Utf8Walk(std::string_view text) : text_(text) {}

  // The 1-based position of the character that starts at byte `offset`, 0
  // when the offset falls inside a character; the length + 1 at the text's
  // end. An offset below one asked before is an error.
  std::size_t position_at(std::size_t offset);

 private:
  std::string_view text_;
  std::size_t at_ = 0;        // a character's start, or the text's end
  std::size_t position_ = 1;  // that character's position
};

}  // namespace rt::text

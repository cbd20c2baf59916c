// The one reading of a text someone else wrote (a viewer's chat line, a
// shared deck's names, a companion app's name) wherever the program shows or
// logs it among its own words: each character is kept, breaks the line, or
// is dropped. A dialog or a log viewer breaks lines at more than "\n", and
// the Unicode bidirectional algorithm and a few invisible characters can
// turn words around or hide text, so such a text could otherwise forge the
// program's lines or change what they say. What a text needs to be shown as
// written stays: the joiners of emoji sequences and of Persian, Arabic and
// Indic words, a flag's tag characters after its black flag, variation
// selectors.
// Each reader decides what a break or a dropped character becomes (a space
// in a shown line, '?' or an escape in a log).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// The characters that break a line or that are never drawn themselves, by
// their Unicode category alone: Break for Cc (controls), Zl and Zp (the line
// and paragraph separators), Format for Cf (bidi embeddings, overrides,
// isolates and marks, zero-width characters, joiners, tag characters, the
// soft hyphen and the rest). None for any other code point.
enum class LineControl : std::uint8_t { Break, Format };
std::optional<LineControl> line_control(std::uint32_t code_point);

enum class Fold : std::uint8_t {
  Kept,     // shown as written
  Break,    // would end the line: a control, U+0085, U+2028, U+2029
  Dropped,  // would move or hide text, or break the line unseen
};

struct FoldedChar {
  // U+FFFD for a byte that begins no well-formed UTF-8 character.
  std::uint32_t code_point = 0;
  // As it stands in the text: one byte when ill-formed.
  std::string_view bytes;
  Fold fold = Fold::Kept;
  // An ill-formed byte, read as a kept U+FFFD.
  bool ill_formed = false;

  // Appends the character as it is shown: its bytes, U+FFFD for an
  // ill-formed byte.
  void append_shown(std::string& out) const;
};

// Reads a text character by character:
// - Break: every character of Cc, Zl and Zp.
// - Kept of Cf: the zero-width joiner and non-joiner (U+200D, U+200C) and the
//   Mongolian vowel separator (U+180E), on which the shapes of letters
//   depend; and a flag's tag characters: one to seven tag letters or digits
//   closed by the cancel tag (U+E007F), right after the waving black flag
//   (U+1F3F4, alone or with its emoji selector U+FE0F), as in the flags of
//   England, Scotland and Wales. No other emoji takes tags, so after any
//   other they would only carry text no one sees.
// - Dropped: every other character of Cf: the bidi controls (U+061C,
//   U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069), the zero-width
//   space, the byte order mark, the soft hyphen, the word joiner, the
//   annotation and format controls, and any other run of tag characters,
//   which would carry text no one sees; and a variation selector (U+FE00 to
//   U+FE0F, U+E0100 to U+E01EF) that follows no character it could vary (at
//   the start, after another selector, a joiner, a tag, a break or a
//   dropped character).
// - Kept: everything else, and each ill-formed byte as U+FFFD.
class TextFolding {
 public:
  explicit TextFolding(std::string_view text) : text_(text) {}
  // The next character; false past the end of the text.
  bool next(FoldedChar& c);

 private:
  // What the last character read allows right after it: a variation
  // selector after a character, a flag's tags after the waving black flag
  // (alone or with its emoji selector).
  enum class After : std::uint8_t { Nothing, Character, Flag, VariedFlag };
  Fold fold_of(std::uint32_t code_point);
  // Where the flag's tag characters that begin at the read position end,
  // when they are a flag's; 0 when they are not.
  std::size_t flag_tags_end() const;

  std::string_view text_;
  std::size_t at_ = 0;
  std::size_t kept_tags_end_ = 0;
  After after_ = After::Nothing;
};

// The text as one line: each run of breaks one space (none at its ends),
// dropped characters left out, each ill-formed byte U+FFFD. At most
// `most_characters` of it; `cut` (when given) tells whether more would have
// followed.
std::string folded_line(std::string_view text, std::size_t most_characters = SIZE_MAX, bool* cut = nullptr);

// folded_line with the breaks left out too, for a name that is one word as
// its owner meant it ("part\nner" is "partner"), cut as folded_line cuts.
std::string joined_line(std::string_view text, std::size_t most_characters);

}  // namespace core

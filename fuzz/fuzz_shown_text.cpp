// A stranger's text as a question shows it (a trigger's text, an
// extension's or deck's name), of any bytes: one well-formed line in one
// first-strong isolate, nothing in it that the text's folding breaks a line
// at or drops, and what it shows uncut folds to itself; cut, it is a start
// of that line no longer than asked, and "...".
#include <cstdint>
#include <string>
#include <string_view>

#include "core/utils/shown_text.h"
#include "fuzz_support.h"
#include "runtime/text/text.h"

namespace {

constexpr std::string_view kOpen = "\u2068", kClose = "\u2069";

// Variation selectors and tag characters take no place of their own.
bool takes_a_place(std::uint32_t c) {
  return !((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0000 && c <= 0xE0FFF));
}

// The inside of an isolated line; its characters that take a place counted,
// each checked to be kept as it is.
std::string_view inside_of(const std::string& shown, std::size_t& characters) {
  fuzz::check(shown.size() >= kOpen.size() + kClose.size() && shown.starts_with(kOpen) && shown.ends_with(kClose));
  const std::string_view inside =
      std::string_view(shown).substr(kOpen.size(), shown.size() - kOpen.size() - kClose.size());
  fuzz::check(rt::text::well_formed(inside));
  characters = 0;
  core::TextFolding folding(inside);
  for (core::FoldedChar c; folding.next(c);) {
    fuzz::check(c.fold == core::Fold::Kept);
    characters += takes_a_place(c.code_point);
  }
  fuzz::check(characters > 0);
  return inside;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 65536) return 0;
  // The first byte: how many characters may be shown.
  const std::size_t most = data[0];
  const std::string_view text = fuzz::text_of(data + 1, size - 1);
  const std::string whole = core::isolated_line(text, SIZE_MAX);
  const std::string shown = core::isolated_line(text, most);
  if (whole.empty()) {
    fuzz::check(shown.empty());
    return 0;
  }
  std::size_t whole_characters = 0, characters = 0;
  const std::string_view whole_inside = inside_of(whole, whole_characters);
  // What is shown folds to itself: the isolate's marks go, the rest stays.
  fuzz::check(core::isolated_line(whole_inside, SIZE_MAX) == whole);
  const std::string_view inside = inside_of(shown, characters);
  // Uncut it is all of the line; cut, a start of it of at most `most`
  // characters (one less where a space would have come next), and "...".
  if (characters <= most) {
    fuzz::check(shown == whole);
    return 0;
  }
  fuzz::check(inside.ends_with("..."));
  const std::string_view start = inside.substr(0, inside.size() - 3);
  fuzz::check(characters - 3 <= most && characters - 3 + 1 >= most && characters - 3 < whole_characters &&
              whole_inside.starts_with(start));
  return 0;
}

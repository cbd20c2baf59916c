/*
 * Works out how text that mixes left-to-right and right-to-left characters is ordered on screen,
 * with FriBidi resolving the embedding levels. UTF-8 text is decoded into characters plus their
 * byte offsets, levels_of turns the characters into levels and a visual order, and visual_runs
 * maps that order back to byte ranges of the line. resolve takes the same path for characters
 * already decoded and answers in character indices instead of bytes. needs_reordering is the cheap
 * test that spares plain text this work, and paragraph_direction relies on it too. No state is
 * kept between calls.
 */
#include "runtime/text/bidi.h"

#include <fribidi.h>

#include <algorithm>
#include <limits>
#include <numeric>

#include "runtime/text/text.h"

namespace rt::text::bidi {

namespace {

// A line's characters and the byte each starts at (one more at the end).
struct Decoded {
  std::vector<FriBidiChar> chars;
  // Character i covers the bytes from starts[i] to starts[i + 1], the last one included: a
  // one-byte character followed by a two-byte one gives 0, 1, 3.
  std::vector<std::size_t> starts;
};

Decoded decode(std::string_view text) {
  Decoded out;
  out.chars.reserve(text.size());
  out.starts.reserve(text.size() + 1);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t size = 1;
    out.chars.push_back(decode_char(text, at, &size));
    out.starts.push_back(at);
    at += size;
  }
  out.starts.push_back(text.size());
  return out;
}

// Tests the right-to-left bit of the type, which the right-to-left embedding, override and isolate
// controls carry as well as letters.
bool opens_right_to_left(char32_t c) { return FRIBIDI_IS_RTL(fribidi_get_bidi_type(c)) != 0; }

// FriBidi counts in ints: a longer line is laid out by its first part alone.
FriBidiStrIndex length_of(std::size_t count) {
  // The cap is 268435455 characters; callers must size their arrays by this result and not by the
  // full count.
  return static_cast<FriBidiStrIndex>(std::min<std::size_t>(count, std::numeric_limits<FriBidiStrIndex>::max() / 8));
}

// When ok is false the levels and the visual order are not to be used. base holds the requested
// direction until FriBidi replaces it with the one it resolved.
struct Levels {
  FriBidiParType base = FRIBIDI_PAR_LTR;
  std::vector<FriBidiCharType> types;
  std::vector<FriBidiLevel> levels;
  std::vector<FriBidiStrIndex> visual;  // logical index by visual position
  bool ok = false;
};

// Without a paragraph direction FriBidi takes it from the first strong character. Types must be
// filled before brackets, and both before the levels. The reordering step may also change levels,
// setting white space at the line's end back to the paragraph's level, so callers read them after
// it.
Levels levels_of(const FriBidiChar* chars, FriBidiStrIndex length, std::optional<Direction> paragraph) {
  Levels out;
  out.types.resize(static_cast<std::size_t>(length));
  std::vector<FriBidiBracketType> brackets(static_cast<std::size_t>(length));
  out.levels.resize(static_cast<std::size_t>(length));
  out.visual.resize(static_cast<std::size_t>(length));
  // fribidi_reorder_line permutes the map it is given, so the map has to start as the identity for
  // its entries to end up as logical indices.
  std::iota(out.visual.begin(), out.visual.end(), 0);
  fribidi_get_bidi_types(chars, length, out.types.data());
  fribidi_get_bracket_types(chars, length, out.types.data(), brackets.data());
  out.base = !paragraph                               ? FRIBIDI_PAR_ON
             : *paragraph == Direction::RightToLeft ? FRIBIDI_PAR_RTL
                                                    : FRIBIDI_PAR_LTR;
  if (length == 0) {
    out.ok = true;
    return out;
  }
  // FriBidi returns the highest level plus one, so 0 can mean nothing but failure; ok then stays
  // false.
  if (fribidi_get_par_embedding_levels_ex(out.types.data(), brackets.data(), length, &out.base, out.levels.data()) == 0)
    return out;
  // No reordering of marks after their letters: the shaper takes each
  // right-to-left run in stored order and places its marks itself.
  out.ok = fribidi_reorder_line(0, out.types.data(), length, 0, out.base, out.levels.data(), nullptr,
                                out.visual.data()) != 0;
  return out;
}

}  // namespace

bool needs_reordering(std::string_view text) {
  // Every right-to-left character lies past ASCII.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return false;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t size = 1;
    const std::uint32_t c = decode_char(text, at, &size);
    // No character below U+0590 is right-to-left, so the comparison saves the type lookup for
    // Latin, Greek and Cyrillic.
    if (c >= 0x590 && opens_right_to_left(c)) return true;
    at += size;
  }
  return false;
}

Direction paragraph_direction(std::string_view paragraph) {
  // The reverse does not hold: text with right-to-left characters may still be a left-to-right
  // paragraph, as when a Latin letter comes first, so the rest has to be resolved.
  if (!needs_reordering(paragraph)) return Direction::LeftToRight;
  const Decoded decoded = decode(paragraph);
  const FriBidiStrIndex length = length_of(decoded.chars.size());
  std::vector<FriBidiCharType> types(static_cast<std::size_t>(length));
  fribidi_get_bidi_types(decoded.chars.data(), length, types.data());
  // Rule P2 skips what lies inside isolates, which fribidi_get_par_direction
  // does not: the levels' resolution of the paragraph does.
  std::vector<FriBidiBracketType> brackets(static_cast<std::size_t>(length));
  fribidi_get_bracket_types(decoded.chars.data(), length, types.data(), brackets.data());
  std::vector<FriBidiLevel> levels(static_cast<std::size_t>(length));
  FriBidiParType base = FRIBIDI_PAR_ON;
  if (length == 0 || fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &base, levels.data()) == 0)
    return Direction::LeftToRight;
  return FRIBIDI_IS_RTL(base) ? Direction::RightToLeft : Direction::LeftToRight;
}

// Runs come in visual order from left to right, each with its byte range in stored order. Two
// Latin letters and three two-byte Hebrew ones in a left-to-right paragraph have levels 0 0 1 1 1
// and visual order 0 1 4 3 2, which gives the runs [0, 2) at level 0 and [2, 8) at level 1.
std::vector<Run> visual_runs(std::string_view line, Direction paragraph) {
  std::vector<Run> runs;
  if (line.empty()) return runs;
  const Decoded decoded = decode(line);
  const FriBidiStrIndex length = length_of(decoded.chars.size());
  const Levels resolved = levels_of(decoded.chars.data(), length, paragraph);
  const auto& starts = decoded.starts;
  if (!resolved.ok) {
    // On failure the whole line is one run at the paragraph's level, so no text is lost.
    runs.push_back({0, line.size(), static_cast<std::uint8_t>(paragraph == Direction::RightToLeft ? 1 : 0)});
    return runs;
  }
  // Visual neighbours at one level that neighbour in the stored text too
  // (in reverse, at an odd level) are one run.
  std::size_t previous = 0;
  for (FriBidiStrIndex v = 0; v < length; ++v) {
    const auto i = static_cast<std::size_t>(resolved.visual[static_cast<std::size_t>(v)]);
    const auto level = static_cast<std::uint8_t>(resolved.levels[i]);
    const bool odd = (level & 1) != 0;
    if (!runs.empty() && runs.back().level == level && (odd ? i + 1 == previous : i == previous + 1)) {
      Run& run = runs.back();
      // An odd run grows towards the start of the text and an even one towards its end; min and
      // max serve both.
      run.begin = std::min(run.begin, starts[i]);
      run.end = std::max(run.end, starts[i + 1]);
    } else {
      runs.push_back({starts[i], starts[i + 1], level});
    }
    previous = i;
  }
  // What lies past FriBidi's reach goes on as the paragraph's own run.
  if (static_cast<std::size_t>(length) < decoded.chars.size())
    runs.push_back({starts[static_cast<std::size_t>(length)], line.size(),
                    static_cast<std::uint8_t>(paragraph == Direction::RightToLeft ? 1 : 0)});
  return runs;
}

Resolved resolve(const std::vector<char32_t>& text, std::optional<Direction> paragraph) {
  Resolved out;
  const std::vector<FriBidiChar> chars(text.begin(), text.end());
  const FriBidiStrIndex length = length_of(chars.size());
  const Levels resolved = levels_of(chars.data(), length, paragraph);
  out.paragraph_level = FRIBIDI_IS_RTL(resolved.base) ? 1 : 0;
  out.levels.resize(static_cast<std::size_t>(length));
  // On failure levels has its full size with default entries, and visual stays empty.
  if (!resolved.ok) return out;
  for (std::size_t i = 0; i < out.levels.size(); ++i)
    if (!FRIBIDI_IS_EXPLICIT_OR_BN(resolved.types[i])) out.levels[i] = static_cast<std::uint8_t>(resolved.levels[i]);
  // Embedding controls and boundary neutrals, skipped above, drop out here, so visual can be
  // shorter than levels.
  for (const FriBidiStrIndex i : resolved.visual)
    if (out.levels[static_cast<std::size_t>(i)]) out.visual.push_back(static_cast<std::size_t>(i));
  return out;
}

// The ranges do not overlap, so the order of the tests is free. Callers must expect nullptr for a
// character outside them, Latin letters and digits among them.
const char* script_tag(char32_t c) {
  if ((c >= 0x591 && c <= 0x5FF) || (c >= 0xFB1D && c <= 0xFB4F)) return "Hebr";
  if ((c >= 0x600 && c <= 0x6FF) || (c >= 0x750 && c <= 0x77F) || (c >= 0x870 && c <= 0x8FF) ||
      (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x1EE00 && c <= 0x1EEFF))
    return "Arab";
  if ((c >= 0x700 && c <= 0x74F) || (c >= 0x860 && c <= 0x86F)) return "Syrc";
  if (c >= 0x780 && c <= 0x7BF) return "Thaa";
  if (c >= 0x7C0 && c <= 0x7FF) return "Nkoo";
  if (c >= 0x800 && c <= 0x83F) return "Samr";
  if (c >= 0x840 && c <= 0x85F) return "Mand";
  return nullptr;
}

}  // namespace rt::text::bidi

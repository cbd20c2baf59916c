/*
 * Reads a text one character at a time, sorts each into kept, break or dropped, and builds single
 * lines from the outcome. TextFolding::next decodes a character and hands it to fold_of, which
 * judges it by its kind and by after_, the record of what the previous character allows, so the
 * verdicts depend on reading in order. For tags behind a flag, fold_of looks ahead once and
 * remembers where the accepted run ends. one_line consumes this stream, counting what it shows
 * against the limit.
 */
#include "core/utils/text_folding.h"

#include <algorithm>
#include <iterator>

#include "runtime/text/text.h"

namespace core {

namespace {

struct ControlRun {
  std::uint32_t first, last;
  LineControl kind;
};

#include "core/utils/line_controls.inc"

// True when the runs ascend without overlap. The binary search in run_of relies on this, so a
// misordered table stops the build.
template <class Run, std::size_t N>
constexpr bool runs_in_order(const Run (&runs)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (runs[i].first > runs[i].last) return false;
    if (i > 0 && runs[i - 1].last >= runs[i].first) return false;
  }
  return true;
}
static_assert(runs_in_order(kLineControls));

// The run holding the code point, if any.
template <class Run, std::size_t N>
const Run* run_of(const Run (&runs)[N], std::uint32_t code_point) {
  const Run* after = std::upper_bound(std::begin(runs), std::end(runs), code_point,
                                      [](std::uint32_t c, const Run& run) { return c < run.first; });
  // Only the run just before the first one starting past the code point can hold it; here even the
  // first run starts later.
  if (after == std::begin(runs)) return nullptr;
  const Run* run = std::prev(after);
  return code_point <= run->last ? run : nullptr;
}

constexpr std::uint32_t kZeroWidthNonJoiner = 0x200C;
constexpr std::uint32_t kZeroWidthJoiner = 0x200D;
constexpr std::uint32_t kMongolianVowelSeparator = 0x180E;
constexpr std::uint32_t kEmojiPresentation = 0xFE0F;
constexpr std::uint32_t kCancelTag = 0xE007F;
// The one emoji that tag characters follow in an emoji tag sequence: a
// subdivision's flag.
constexpr std::uint32_t kWavingBlackFlag = 0x1F3F4;
constexpr std::uint32_t kReplacement = 0xFFFD;
// A flag's subdivision code: two letters for the country, at most four more.
constexpr int kMostFlagTags = 7;

bool is_variation_selector(std::uint32_t c) { return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF); }

// The tag characters and the unassigned code points around them, all drawn
// as nothing; the variation selectors among them are not.
bool is_tag_block(std::uint32_t c) { return c >= 0xE0000 && c <= 0xE0FFF && !is_variation_selector(c); }

bool is_flag_letter(std::uint32_t c) { return (c >= 0xE0030 && c <= 0xE0039) || (c >= 0xE0061 && c <= 0xE007A); }

}  // namespace

std::optional<LineControl> line_control(std::uint32_t code_point) {
  if (code_point < 0x80) {
    if (code_point < 0x20 || code_point == 0x7F) return LineControl::Break;
    return std::nullopt;
  }
  const ControlRun* run = run_of(kLineControls, code_point);
  if (!run) return std::nullopt;
  return run->kind;
}

void FoldedChar::append_shown(std::string& out) const {
  if (ill_formed)
    rt::text::append_char(out, kReplacement);
  else
    out.append(bytes);
}

bool TextFolding::next(FoldedChar& c) {
  if (at_ >= text_.size()) return false;
  std::size_t size = 1;
  c.code_point = rt::text::decode_char(text_, at_, &size);
  c.bytes = text_.substr(at_, size);
  // A U+FFFD really written in the text decodes to the same code point as a bad byte; only its
  // three bytes tell them apart.
  c.ill_formed = c.code_point == kReplacement && c.bytes != "\xEF\xBF\xBD";
  // Must come before at_ advances: fold_of and flag_tags_end take at_ as the start of this very
  // character.
  c.fold = fold_of(c.code_point);
  at_ += size;
  return true;
}

Fold TextFolding::fold_of(std::uint32_t code_point) {
  const After before = after_;
  after_ = After::Nothing;
  if (is_tag_block(code_point)) {
    // The first tag after a flag settles the whole run. With the flag at byte 0, five letters and
    // the cancel tag, each four bytes, the end is 28, so the tags at 4 to 24 are kept.
    if (at_ < kept_tags_end_) return Fold::Kept;
    if (before == After::Flag || before == After::VariedFlag) {
      kept_tags_end_ = flag_tags_end();
      if (kept_tags_end_ != 0) return Fold::Kept;
    }
    return Fold::Dropped;
  }
  if (is_variation_selector(code_point)) {
    // Tags may still follow this selector, but a second selector may not, since VariedFlag is not
    // accepted below.
    if (before == After::Flag && code_point == kEmojiPresentation) after_ = After::VariedFlag;
    return before == After::Character || before == After::Flag ? Fold::Kept : Fold::Dropped;
  }
  if (const std::optional<LineControl> control = line_control(code_point)) {
    if (*control == LineControl::Break) return Fold::Break;
    const bool shapes_letters = code_point == kZeroWidthJoiner || code_point == kZeroWidthNonJoiner ||
                                code_point == kMongolianVowelSeparator;
    return shapes_letters ? Fold::Kept : Fold::Dropped;
  }
  after_ = code_point == kWavingBlackFlag ? After::Flag : After::Character;
  return Fold::Kept;
}

std::size_t TextFolding::flag_tags_end() const {
  int letters = 0;
  for (std::size_t at = at_; at < text_.size();) {
    std::size_t size = 1;
    const std::uint32_t c = rt::text::decode_char(text_, at, &size);
    at += size;
    if (c == kCancelTag) return letters > 0 ? at : 0;
    // The eighth letter ends the scan, so a long run of tags costs no more than a short one.
    if (!is_flag_letter(c) || ++letters > kMostFlagTags) return 0;
  }
  return 0;
}

namespace {

std::string one_line(std::string_view text, std::size_t most_characters, bool* cut, bool breaks_as_spaces) {
  std::string line;
  std::size_t shown = 0;
  bool space_due = false;
  if (cut) *cut = false;
  TextFolding folding(text);
  for (FoldedChar c; folding.next(c);) {
    if (c.fold == Fold::Dropped) continue;
    if (c.fold == Fold::Break) {
      // The space is only noted here and written before the next counted character, so breaks at
      // either end leave none.
      space_due = breaks_as_spaces && shown > 0;
      continue;
    }
    // A variation selector or a flag's tags take no place of their own:
    // they go with the character before them, one selector or one flag
    // each.
    if (is_variation_selector(c.code_point) || is_tag_block(c.code_point)) {
      c.append_shown(line);
      continue;
    }
    // A due space and its character must fit together: "ab", a break and "cd" give "ab" at a limit
    // of 3, "ab c" at 4. Trailing breaks or dropped characters never set cut.
    if (shown + (space_due ? 2 : 1) > most_characters) {
      if (cut) *cut = true;
      break;
    }
    if (space_due) {
      line += ' ';
      ++shown;
      space_due = false;
    }
    c.append_shown(line);
    ++shown;
  }
  return line;
}

}  // namespace

std::string folded_line(std::string_view text, std::size_t most_characters, bool* cut) {
  return one_line(text, most_characters, cut, true);
}

std::string joined_line(std::string_view text, std::size_t most_characters) {
  return one_line(text, most_characters, nullptr, false);
}

}  // namespace core

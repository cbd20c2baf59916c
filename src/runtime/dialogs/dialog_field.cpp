#include "runtime/dialogs/dialog_field.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "runtime/graphics/input.h"
#include "runtime/system/clipboard.h"
#include "runtime/text/text.h"

namespace rt {

namespace {

constexpr int kLetterA = 'A', kLetterC = 'C', kLetterV = 'V', kLetterX = 'X';
constexpr int kInsertKey = 45;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The start of the character that ends at `at` (which is above 0).
std::size_t previous_start(std::string_view text, std::size_t at) {
  std::size_t start = at - 1;
  for (int back = 0; back < 3 && start > 0 && is_continuation(text[start]); ++back) --start;
  // A stray continuation byte is a character of its own.
  return text::char_size(text, start) == at - start ? start : at - 1;
}

std::size_t next_end(std::string_view text, std::size_t at) { return at + text::char_size(text, at); }

// The start of the character `at` falls in, or `at` between two. Bytes that
// begin no character join one when an edit brings them together, so a caret
// beside them may come to stand inside one.
std::size_t character_start(std::string_view text, std::size_t at) {
  for (std::size_t back = 1; back <= 3 && back <= at; ++back)
    if (text::char_size(text, at - back) > back) return at - back;
  return at;
}

// The longest start of `text` of at most `bytes` bytes that ends between
// characters.
std::size_t whole_characters_within(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text.size();
  while (bytes > 0 && is_continuation(text[bytes])) --bytes;
  return bytes;
}

}  // namespace

DialogField::DialogField(std::string text, bool masked, bool selected)
    : text_(std::move(text)), caret_(text_.size()), anchor_(selected ? 0 : text_.size()), masked_(masked) {}

std::string_view DialogField::selection() const {
  const std::size_t lo = std::min(caret_, anchor_), hi = std::max(caret_, anchor_);
  return std::string_view(text_).substr(lo, hi - lo);
}

std::string DialogField::shown() const {
  if (!masked_) return text_;
  return std::string(text::length(text_), '*');
}

std::size_t DialogField::shown_offset(std::size_t at) const {
  if (!masked_) return at;
  return text::length(std::string_view(text_).substr(0, at));
}

void DialogField::replace_selection(std::string_view with) {
  const std::size_t lo = std::min(caret_, anchor_), hi = std::max(caret_, anchor_);
  if (hi > lo || !with.empty()) edited_ = true;
  text_.replace(lo, hi - lo, with);
  caret_ = anchor_ = character_start(text_, lo + with.size());
}

bool DialogField::type(std::string_view typed) {
  std::string kept;
  kept.reserve(typed.size());
  for (const char c : typed) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte != 127) kept += c;
  }
  if (kept.empty()) return true;  // a refused character leaves the selection
  const std::size_t staying = text_.size() - selection().size();
  const std::size_t room = staying < kMostBytes ? kMostBytes - staying : 0;
  const bool whole = kept.size() <= room;
  if (!whole) kept.resize(whole_characters_within(kept, room));
  if (!kept.empty()) replace_selection(kept);
  return whole;
}

void DialogField::backspace() {
  if (has_selection()) {
    replace_selection({});
  } else if (caret_ > 0) {
    const std::size_t start = previous_start(text_, caret_);
    text_.erase(start, caret_ - start);
    caret_ = anchor_ = character_start(text_, start);
    edited_ = true;
  }
}

void DialogField::erase_forward() {
  if (has_selection()) {
    replace_selection({});
  } else if (caret_ < text_.size()) {
    text_.erase(caret_, next_end(text_, caret_) - caret_);
    caret_ = anchor_ = character_start(text_, caret_);
    edited_ = true;
  }
}

void DialogField::left(bool by_word) {
  if (!by_word) {
    if (caret_ > 0) caret_ = previous_start(text_, caret_);
  } else {
    // The start of the word the caret is in, or of the one before it when a
    // space stands right before the caret; spaces alone part words.
    const std::string_view before = std::string_view(text_).substr(0, caret_);
    std::size_t space = std::string_view::npos;
    if (!before.empty() && before.back() != ' ')
      space = before.rfind(' ');
    else if (before.size() >= 2)
      space = before.rfind(' ', before.size() - 2);
    caret_ = space == std::string_view::npos ? 0 : space + 1;
  }
  anchor_ = caret_;
}

void DialogField::right(bool by_word) {
  if (!by_word) {
    if (caret_ < text_.size()) caret_ = next_end(text_, caret_);
  } else {
    const std::size_t space = text_.find(' ', caret_);
    caret_ = space == std::string::npos ? text_.size() : space + 1;
  }
  anchor_ = caret_;
}

void DialogField::home() { caret_ = anchor_ = 0; }
void DialogField::end() { caret_ = anchor_ = text_.size(); }

void DialogField::select_all() {
  anchor_ = 0;
  caret_ = text_.size();
}

DialogField::Keys DialogField::take_keys(const Input& input, Clipboard& clipboard, double frame_rate) {
  Keys keys;
  edited_ = false;
  const auto rate = std::max<std::int64_t>(1, std::llround(frame_rate));
  ++timer_;
  if (input.key_pressed(vk::kAnyKey)) timer_ = 0;
  if (timer_ > rate) timer_ = rate;
  const bool repeat = timer_ == 0 || static_cast<double>(timer_) > 0.7 * static_cast<double>(rate);

  // AltGr sends Ctrl with right Alt: only Ctrl without it is a shortcut.
  const bool ctrl = input.key_down(vk::kControl) && !input.key_down(vk::kRightAlt);
  const bool shift = input.key_down(vk::kShift);
  const bool paste = (ctrl && input.key_pressed(kLetterV)) || (shift && !ctrl && input.key_pressed(kInsertKey));

  // With Ctrl held the system types nothing: text in the same frame came
  // before the Ctrl, and goes before what the shortcut does.
  if (ctrl) type(input.frame_text());
  if (ctrl && input.key_pressed(kLetterA)) select_all();
  if (ctrl && (input.key_pressed(kLetterC) || input.key_pressed(kLetterX)) && has_selection()) {
    if (masked_) {
      keys.note = "A hidden text is not copied.";
    } else {
      if (!clipboard.set_text(std::string(selection()))) keys.note = "The clipboard did not take the text.";
      if (input.key_pressed(kLetterX) && !paste) replace_selection({});
    }
  }
  if (paste) {
    // An unreadable clipboard was told of by the clipboard itself.
    if (const std::optional<std::string> pasted = clipboard.read_text(); pasted && !type(*pasted))
      keys.note = "The field takes at most 1 MiB: the pasted text was cut.";
  }
  if (input.key_pressed(vk::kHome)) home();
  if (input.key_pressed(vk::kEnd)) end();
  if (repeat) {
    if (input.key_down(vk::kRight)) right(ctrl);
    if (input.key_down(vk::kLeft)) left(ctrl);
    if (!ctrl && input.key_down(vk::kDelete)) erase_forward();
    if (!ctrl && input.key_down(vk::kBackspace)) backspace();
  }
  if (!ctrl) type(input.frame_text());
  keys.changed = edited_;
  return keys;
}

}  // namespace rt

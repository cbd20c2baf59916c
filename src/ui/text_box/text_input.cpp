/*
 * Turns held, pressed and released keys, typed text, the clipboard and mouse buttons into request
 * fields of the Context. Within on_step the held keys come first, then presses, then releases: a
 * press may replace the action that the held keys gathered, while a release only adds a bit to it.
 * The shared timer ties the frames together, since it decides when a held key acts again. Text
 * reaches text_add_char with "\n" as its only line end, whether typed or pasted.
 */
#include "ui/text_box/text_input.h"

#include <cstdint>
#include <string>

#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "ui/context.h"
#include "ui/text_box/text_box.h"
#include "ui/text_box/text_box_state.h"

namespace ui::text_box {

namespace {

// Letter keys have the codes of their ASCII capitals.
constexpr int kLetterA = 65, kLetterC = 67, kLetterV = 86, kLetterX = 88, kLetterZ = 90;
// The low 20 bits of a box id, the part a Tab request keeps: 0x300005 gives 5.
constexpr std::int64_t kTabWindowPart = 0xFFFFF;

// AltGr sends Ctrl with right Alt: only Ctrl without it is a shortcut.
bool ctrl_alone(const rt::Input& input) { return input.key_down(rt::vk::kControl) && !input.key_down(rt::vk::kRightAlt); }

// The Context holds the action as a double, which has no bit operators; these small flags convert
// both ways exactly.
std::int64_t bits(double action) { return static_cast<std::int64_t>(action); }

}  // namespace

// One pass: a "\r" writes the feed and swallows a "\n" right after it, so "a\r\nb\rc" becomes
// "a\nb\nc" and "\r\r\n" two feeds. The result is never longer than the input.
std::string unify_line_ends(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// text[bytes] is the first byte left out. While it continues a character, the cut would split that
// character, so it moves back: "aé" is 3 bytes, and a limit of 2 gives 1.
std::size_t whole_chars_within(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text.size();
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return bytes;
}

// Counting comes before keys_held sets the timer to 0, so the frame of a press sees exactly 0. The
// paste flags last one frame.
void TextInputManager::on_begin_step() {
  SharedState& state = shared_state(context_);
  ++state.timer;
  state.pasted = state.paste_cut = false;
}

void TextInputManager::on_step() {
  const rt::Input& input = runtime().input();
  if (input.key_down(rt::vk::kAnyKey) || input.key_pressed(rt::vk::kAnyKey))
    keys_held();
  // An input method's commit, an on-screen keyboard or a compose result
  // comes as text without a key of ours: it is typed in the frame it comes.
  else if (!input.frame_text().empty())
    take_typed_text();
  if (input.key_pressed(rt::vk::kAnyKey)) keys_pressed();
  if (input.key_released(rt::vk::kAnyKey)) keys_released();
}

void TextInputManager::keys_held() {
  rt::Input& input = runtime().input();
  SharedState& state = shared_state(context_);
  const long long rate = static_cast<long long>(instances().frame_rate());
  if (input.key_pressed(rt::vk::kAnyKey)) state.timer = 0;
  // Held at one second's worth of frames, which is still past the repeat threshold: at 60 frames a
  // second the repeat starts at 43 and the timer rests at 60.
  if (state.timer > rate) state.timer = rate;
  // Caret keys and Delete act on the press, then after 0.7 s every frame.
  if (state.timer == 0 || static_cast<double>(state.timer) > 0.7 * static_cast<double>(rate) + 0.00001) {
    std::int64_t action = bits(context_.text_action);
    if (input.key_down(rt::vk::kRight)) action += action::kRight;
    if (input.key_down(rt::vk::kLeft)) action += action::kLeft;
    // Stored before the Ctrl test, so Left and Right also act with Ctrl held, while Up, Down,
    // Delete and typing do not.
    context_.text_action = static_cast<double>(action);
    if (ctrl_alone(input)) return;
    if (input.key_down(rt::vk::kUp)) action += action::kUp;
    if (input.key_down(rt::vk::kDown)) action += action::kDown;
    context_.text_action = static_cast<double>(action);
    if (input.key_down(rt::vk::kDelete)) context_.text_add_char = std::string(1, '\x7f');
    // With an action pending, waiting text is not taken in this frame.
    if (action != 0) return;
  }
  take_typed_text();
}

void TextInputManager::take_typed_text() {
  rt::Input& input = runtime().input();
  if (ctrl_alone(input)) return;
  std::string typed = input.typed_text();
  const std::string last = input.last_char();
  // The last character decides what is taken: from code 32 up the whole typed buffer, for
  // Backspace (8) or Enter (13) that character alone, otherwise nothing.
  const int last_code = last.empty() ? 0 : static_cast<unsigned char>(last[0]);
  if (last_code < 32) {
    typed = last;
    if (last_code != 8 && last_code != 13) typed.clear();
  }
  input.set_last_char({});
  if (typed.empty()) return;
  input.set_typed_text({});
  typed = unify_line_ends(std::move(typed));
  const int first = static_cast<unsigned char>(typed[0]);
  // Enter has become 10 by now, so 13 needs no test here.
  if (first < 32 && first != 8 && first != 10) return;
  context_.text_add_char = typed;
}

void TextInputManager::keys_pressed() {
  const rt::Input& input = runtime().input();
  SharedState& state = shared_state(context_);
  if (input.key_pressed(rt::vk::kControl)) state.modifier = 1;
  // These assign instead of adding bits: they replace what keys_held gathered, and of several keys
  // pressed together the last one tested wins.
  if (input.key_pressed(rt::vk::kHome)) context_.text_action = action::kHome;
  if (input.key_pressed(rt::vk::kEnd)) context_.text_action = action::kEnd;
  if (input.key_pressed(rt::vk::kPageUp)) context_.text_action = action::kPageUp;
  if (input.key_pressed(rt::vk::kPageDown)) context_.text_action = action::kPageDown;
  const bool focused = context_.text_box_id != kNoWidget;
  if (input.key_pressed(rt::vk::kTab) && focused) {
    context_.text_box_tab = context_.text_box_id & kTabWindowPart;
    context_.text_box_tab_min = input.key_down(rt::vk::kShift) ? -1 : 999999;
  }
  if (!ctrl_alone(input) || !focused) return;
  const bool selection = context_.text_cursor[0] != context_.text_cursor[1];
  if (input.key_pressed(kLetterC) && selection) context_.text_action = action::kCopy;
  // Undo is requested only while the history belongs to the focused box.
  if (input.key_pressed(kLetterZ) && state.text_undo_list.owner_key() == context_.text_box_id)
    context_.text_action = action::kUndo;
  if (input.key_pressed(kLetterV)) {
    std::string pasted = runtime().clipboard().text();
    // The limit applies to the raw clipboard bytes, before the line ends shrink, and the flag must
    // be set before resize hides the excess.
    state.paste_cut = pasted.size() > kMaxPasteBytes;
    if (state.paste_cut) pasted.resize(whole_chars_within(pasted, kMaxPasteBytes));
    context_.text_add_char = unify_line_ends(std::move(pasted));
    state.pasted = true;
  } else {
    if (input.key_pressed(kLetterX) && selection) context_.text_action = action::kCut;
    if (input.key_pressed(kLetterA)) context_.text_action = action::kSelectAll;
  }
}

void TextInputManager::keys_released() {
  const rt::Input& input = runtime().input();
  if (input.key_released(rt::vk::kControl)) shared_state(context_).modifier = 0;
  // Or-ed in, so that an action requested earlier in this frame survives the release.
  if (context_.text_box_id == shared_state(context_).text_undo_list.owner_key())
    context_.text_action = static_cast<double>(bits(context_.text_action) | action::kUndoRecord);
}

void TextInputManager::on_global_mouse_pressed(rt::MouseButton button) {
  if (button == rt::MouseButton::Left) context_.text_left_click = 2;
  if (button == rt::MouseButton::Right) context_.text_right_click = 2;
  if (button == rt::MouseButton::Left || button == rt::MouseButton::Right) context_.info_id = kNoWidget;
}

void TextInputManager::on_global_mouse_released(rt::MouseButton button) {
  if (button == rt::MouseButton::Left) {
    context_.text_left_click = 0;
    context_.scroller_point = -1;
    context_.scroller_id = kNoWidget;
    context_.slider_id = kNoWidget;
  }
  // Unlike the left button, the right one leaves scroller_id and slider_id as they are.
  if (button == rt::MouseButton::Right) {
    context_.text_right_click = 0;
    context_.scroller_point = -1;
  }
}

}  // namespace ui::text_box

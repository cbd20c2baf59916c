// The one-line text field of the program's own dialogs: its text, caret and
// selection, edited by the keys the program's text boxes know. A dialog
// keeps one of these for as long as it is open, so what was typed stays
// with its dialog while another one is in front.
//
// Typing and pasting replace the selection; Backspace and Delete take the
// selection, or else one character. Left and Right move one character from
// the caret (by words with Ctrl) and Home and End to the ends; each leaves
// no selection, Shift or not. Ctrl+A selects all, Ctrl+C copies, Ctrl+X
// cuts, Ctrl+V and Shift+Insert paste. The caret keys, Backspace and
// Delete act on the press and again every frame once held 0.7 s. A masked
// field shows one '*' a character and never gives its text to the
// clipboard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rt {
class Clipboard;
class Input;

class DialogField {
 public:
  // The most a field holds; a paste beyond it is cut, and the field says so.
  static constexpr std::size_t kMostBytes = std::size_t{1} << 20;

  DialogField() = default;
  // `selected`: the whole text selected, as a question shows its default,
  // so that typing replaces it; otherwise the caret stands after it.
  DialogField(std::string text, bool masked, bool selected);

  const std::string& text() const { return text_; }
  bool masked() const { return masked_; }
  // Byte offsets into text(), each at the start of a character.
  std::size_t caret() const { return caret_; }
  std::size_t anchor() const { return anchor_; }
  bool has_selection() const { return caret_ != anchor_; }
  std::string_view selection() const;

  // What the field draws, and where an offset of text() falls in it.
  std::string shown() const;
  std::size_t shown_offset(std::size_t at) const;

  // Control characters are left out: the field is one line. False when
  // the text would pass kMostBytes and was cut.
  bool type(std::string_view typed);
  void backspace();
  void erase_forward();
  void left(bool by_word);
  void right(bool by_word);
  void home();
  void end();
  void select_all();

  // What one frame's keys did.
  struct Keys {
    bool changed = false;  // the text
    std::string note;      // what could not be done, for the user to read
  };
  // Carries out this frame's typing and keys; call it once every frame the
  // field takes input. `frame_rate` (frames a second) times the repeat.
  Keys take_keys(const Input& input, Clipboard& clipboard, double frame_rate);

 private:
  void replace_selection(std::string_view with);

  std::string text_;
  std::size_t caret_ = 0, anchor_ = 0;
  bool masked_ = false;
  bool edited_ = false;  // the text changed since take_keys began
  // Frames since a key last went down, for the repeat of held keys.
  std::int64_t timer_ = 0;
};

}  // namespace rt

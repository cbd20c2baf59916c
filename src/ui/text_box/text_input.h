// The text input manager: turns each frame's keys and mouse buttons into
// the requests that the focused text box carries out while its window
// draws (text_action, text_add_char, the Tab request, the click states).
// One lives for the whole run; the program makes it before any window.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/frame/instances.h"

namespace ui {
class Context;
}

namespace ui::text_box {

class TextInputManager final : public rt::Instance {
 public:
  explicit TextInputManager(Context& context) : context_(context) {}
  std::string object_name() const override { return "obj_text_manager"; }

 protected:
  void on_begin_step() override;
  void on_step() override;
  void on_global_mouse_pressed(rt::MouseButton button) override;
  void on_global_mouse_released(rt::MouseButton button) override;

 private:
  void keys_held();
  // The typed characters, Backspace or Enter waiting in the runtime's
  // buffer become the frame's text_add_char.
  void take_typed_text();
  void keys_pressed();
  void keys_released();
  Context& context_;
};

// The bytes of the longest leading part of text, whole UTF-8 characters,
// that is at most `bytes` long.
std::size_t whole_chars_within(std::string_view text, std::size_t bytes);

// Every "\r\n", then every lone "\r", becomes "\n".
std::string unify_line_ends(std::string text);

}  // namespace ui::text_box

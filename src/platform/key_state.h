// The physical state of keys, by Windows virtual-key code, read from the
// desktop so that hotkeys work while the window has no focus; and the
// pointer's place on the screen.
//
// Where an X display is reachable the X server's keymap is read; elsewhere
// (no display, tests) the window's own key state stands in.
#pragma once

#include <memory>
#include <string>

namespace rt {
class Input;
}

namespace platform {

class KeyState {
 public:
  virtual ~KeyState() = default;
  // Takes a fresh reading; key_down() answers from it until the next one.
  virtual void refresh() {}
  // Virtual-key codes 0-255; Shift, Ctrl and Alt (16, 17, 18) are down when
  // either key of the pair is. Codes without a key are never down.
  virtual bool key_down(int virtual_key) const = 0;
  // The pointer on the screen, in screen pixels.
  virtual void pointer_position(int& x, int& y) const = 0;
};

// The window's keyboard and mouse as the frame last saw them.
class WindowKeyState final : public KeyState {
 public:
  explicit WindowKeyState(const rt::Input& input) : input_(input) {}
  bool key_down(int virtual_key) const override;
  void pointer_position(int& x, int& y) const override;

 private:
  const rt::Input& input_;
};

// The X server's keymap; nullptr when the display cannot be opened (empty
// name: $DISPLAY).
std::unique_ptr<KeyState> open_x11_key_state(const std::string& display_name = {});

// The X server's keymap where a display is reachable, else the window's.
std::unique_ptr<KeyState> open_key_state(const rt::Input& input);

}  // namespace platform

// The window's keyboard and mouse as the platform's key state, for where the
// desktop's own keymap cannot be read (no X display, tests).
#pragma once

#include <memory>

#include "platform/key_state.h"

namespace rt {

class Input;

// The window's keys as the frame last saw them.
class WindowKeyState final : public platform::KeyState {
 public:
  explicit WindowKeyState(const Input& input) : input_(input) {}
  bool key_down(int virtual_key) const override;
  void pointer_position(int& x, int& y) const override;

 private:
  const Input& input_;
};

// The X server's keymap where a display is reachable, else the window's.
std::unique_ptr<platform::KeyState> open_key_state(const Input& input);

}  // namespace rt

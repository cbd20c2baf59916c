#include "runtime/graphics/window_keys.h"

#include "runtime/graphics/input.h"

namespace rt {

bool WindowKeyState::key_down(int virtual_key) const {
  // 0 and 1 mean "no key" and "any key" to the window, not keys.
  if (virtual_key < 2 || virtual_key >= platform::kVirtualKeys) return false;
  return input_.key_down(virtual_key);
}

void WindowKeyState::pointer_position(int& x, int& y) const {
  x = input_.mouse_x();
  y = input_.mouse_y();
}

std::unique_ptr<platform::KeyState> open_key_state(const Input& input) {
  if (auto x11 = platform::open_x11_key_state()) return x11;
  return std::make_unique<WindowKeyState>(input);
}

}  // namespace rt

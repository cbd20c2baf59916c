#include "platform/key_state.h"

#include <array>
#include <cstdlib>
#include <vector>

#include "platform/input_synthesis.h"

// After our headers: Xlib defines macros such as None.
#include <X11/Xlib.h>

namespace platform {

namespace {

// Generic modifiers count either key of the pair.
constexpr int kSideKeys[][3] = {{16, 160, 161}, {17, 162, 163}, {18, 164, 165}};

class X11KeyState final : public KeyState {
 public:
  explicit X11KeyState(Display* display) : display_(display) {
    for (int code = 0; code < kVirtualKeys; ++code) add_keycode(code, code);
    for (const auto& sides : kSideKeys) {
      add_keycode(sides[0], sides[1]);
      add_keycode(sides[0], sides[2]);
    }
  }
  ~X11KeyState() override { XCloseDisplay(display_); }

  void refresh() override { XQueryKeymap(display_, keymap_.data()); }

  bool key_down(int virtual_key) const override {
    if (virtual_key < 0 || virtual_key >= kVirtualKeys) return false;
    for (unsigned keycode : keycodes_[static_cast<std::size_t>(virtual_key)])
      if (keymap_[keycode / 8] & (1 << (keycode % 8))) return true;
    return false;
  }

  void pointer_position(int& x, int& y) const override {
    Window root = 0, child = 0;
    int window_x = 0, window_y = 0;
    unsigned mask = 0;
    x = y = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &window_x, &window_y, &mask);
  }

 private:
  // The key of `source`'s keysym counts for `code`.
  void add_keycode(int code, int source) {
    const unsigned long keysym = keysym_for_virtual_key(source);
    if (keysym == 0) return;
    const KeyCode keycode = XKeysymToKeycode(display_, keysym);
    if (keycode == 0) return;
    auto& list = keycodes_[static_cast<std::size_t>(code)];
    for (unsigned known : list)
      if (known == keycode) return;
    list.push_back(keycode);
  }

  Display* display_;
  std::array<char, 32> keymap_{};
  std::array<std::vector<unsigned>, kVirtualKeys> keycodes_;
};

}  // namespace

std::unique_ptr<KeyState> open_x11_key_state(const std::string& display_name) {
  if (display_name.empty()) {
    const char* variable = std::getenv("DISPLAY");
    if (!variable || !*variable) return nullptr;
  }
  Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (!display) return nullptr;
  return std::make_unique<X11KeyState>(display);
}

}  // namespace platform

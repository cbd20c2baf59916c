#include "platform/key_state.h"

#include <poll.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "platform/input_synthesis.h"

// After our headers: Xlib defines macros such as None.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace platform {

namespace {

// Generic modifiers count either key of the pair.
constexpr int kSideKeys[][3] = {{16, 160, 161}, {17, 162, 163}, {18, 164, 165}};

// A pointer moved by a warp sends no motion event; so many readings without
// one ask the server anyway (about a second at the default frame rate).
constexpr int kReadingsBetweenQueries = 60;

class X11KeyState final : public KeyState {
 public:
  explicit X11KeyState(Display* display) : display_(display) {
    for (int code = 0; code < kVirtualKeys; ++code) add_keycode(code, code);
    for (const auto& sides : kSideKeys) {
      add_keycode(sides[0], sides[1]);
      add_keycode(sides[0], sides[2]);
    }
    watch_pointer();
  }
  ~X11KeyState() override { XCloseDisplay(display_); }

  void refresh() override {
    XQueryKeymap(display_, keymap_.data());
    replied_ = true;
  }

  bool key_down(int virtual_key) const override {
    if (virtual_key < 0 || virtual_key >= kVirtualKeys) return false;
    for (unsigned keycode : keycodes_[static_cast<std::size_t>(virtual_key)])
      if (keymap_[keycode / 8] & (1 << (keycode % 8))) return true;
    return false;
  }

  // Asking the server where the pointer is costs a round trip and a wake-up
  // every frame; the last answer stands until the pointer has moved.
  void pointer_position(int& x, int& y) const override {
    if (!watching_ || pointer_moved() || readings_ >= kReadingsBetweenQueries) query_pointer();
    ++readings_;
    x = pointer_x_;
    y = pointer_y_;
  }

 private:
  // Raw motion events of every pointer, wherever it is (XInput 2.1 sends them
  // to the root window's listeners without a grab). Without them the server
  // is asked at every reading.
  void watch_pointer() {
    int opcode = 0, first_event = 0, first_error = 0;
    if (!XQueryExtension(display_, "XInputExtension", &opcode, &first_event, &first_error)) return;
    int major = 2, minor = 1;
    if (XIQueryVersion(display_, &major, &minor) != Success || (major == 2 && minor < 1)) return;
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawMotion);
    XIEventMask events{XIAllMasterDevices, static_cast<int>(sizeof(mask)), mask};
    if (XISelectEvents(display_, DefaultRootWindow(display_), &events, 1) != Success) return;
    watching_ = true;
  }

  // Takes the motion events that came in; nothing else is asked for. Xlib
  // reads the socket twice to say that nothing came, every frame; one poll
  // says as much, unless a reply since the last look may have brought
  // events in with it.
  bool pointer_moved() const {
    if (!replied_) {
      pollfd socket{ConnectionNumber(display_), POLLIN, 0};
      if (poll(&socket, 1, 0) == 0) return false;
    }
    replied_ = false;
    bool moved = false;
    while (XEventsQueued(display_, QueuedAfterReading) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      moved = true;
    }
    return moved;
  }

  void query_pointer() const {
    Window root = 0, child = 0;
    int window_x = 0, window_y = 0;
    unsigned mask = 0;
    pointer_x_ = pointer_y_ = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &pointer_x_, &pointer_y_, &window_x,
                  &window_y, &mask);
    readings_ = 0;
    replied_ = true;
  }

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
  bool watching_ = false;
  mutable int pointer_x_ = 0, pointer_y_ = 0;
  // Readings since the server was last asked; the first reading asks.
  mutable int readings_ = kReadingsBetweenQueries;
  // A reply came since the events were last taken.
  mutable bool replied_ = true;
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

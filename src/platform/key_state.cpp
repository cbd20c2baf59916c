#include "platform/key_state.h"

#include <poll.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/input_synthesis.h"
#include "platform/x_errors.h"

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

// Presses of one key kept for the frames to come, each shown in a frame of
// its own with one between: a macro pad's burst of taps, or the taps a
// modal dialog held up, fit; more would replay for seconds and are let go.
constexpr int kPressesKept = 64;

constexpr int kKeycodes = 256;

// A synthesized press the server has not told of within this long never
// came (the key was not on the keyboard map, or the server dropped it); a
// later press of the key is somebody else's.
constexpr auto kSynthesizedPressLifetime = std::chrono::seconds(2);
// Synthesized presses of one key awaited at once; more are let go, the
// oldest first.
constexpr std::size_t kSynthesizedPressesAwaited = 64;

struct AwaitedPress {
  std::chrono::steady_clock::time_point sent;
  unsigned char mark;
};

// What the raw events told of one X key code since the frames read it.
struct KeyPresses {
  // Presses not yet shown by a frame.
  std::uint8_t waiting = 0;
  // Down by the raw events: a press of a key already down is a repeat.
  bool raw_down = false;
  // This frame shows a press that came since the last.
  bool pressed = false;
  // This frame shows the key up, between two presses since the last.
  bool gap = false;
  // The marks of the waiting presses the program synthesized, oldest first
  // (0 for a press it did not make), and of the one this frame shows.
  std::deque<unsigned char> waiting_marks;
  unsigned char shown_mark = 0;
  // The program's presses of the key sent and not yet told by the server.
  std::deque<AwaitedPress> awaited;

  // One of the waiting presses is shown in this frame.
  void show_press() {
    pressed = true;
    --waiting;
    shown_mark = waiting_marks.empty() ? 0 : waiting_marks.front();
    if (!waiting_marks.empty()) waiting_marks.pop_front();
  }
};

class X11KeyState final : public KeyState {
 public:
  explicit X11KeyState(Display* display) : display_(display) {
    for (int code = 0; code < kVirtualKeys; ++code) add_keycode(code, code);
    for (const auto& sides : kSideKeys) {
      add_keycode(sides[0], sides[1]);
      add_keycode(sides[0], sides[2]);
    }
    watch_raw_events();
  }
  ~X11KeyState() override { XCloseDisplay(display_); }

  void next_frame() override {
    take_events();
    frame_begun();
  }

  int socket() const override { return socket_; }

  void next_frame_seen_idle() override {
    // Events a reply brought in wait in Xlib's queue, not on the socket.
    if (replied_) take_events();
    frame_begun();
  }

  void refresh() override {
    XQueryKeymap(display_, keymap_.data());
    // Every event sent before the keymap's reply came in with it: what is
    // taken now is what the keymap already shows, or a tap that ended.
    replied_ = true;
    take_events();
    if (busy_keys_ == 0) return;
    for (unsigned keycode = 0; keycode < kKeycodes; ++keycode) {
      KeyPresses& key = presses_[keycode];
      if (key.waiting > 0 && !key.pressed && !key.gap && !bit(shown_before_, keycode)) key.show_press();
    }
  }

  bool key_down(int virtual_key) const override {
    if (virtual_key < 0 || virtual_key >= kVirtualKeys) return false;
    for (unsigned keycode : keycodes_[static_cast<std::size_t>(virtual_key)])
      if (shows_down(keycode)) return true;
    return false;
  }

  void expect_synthesized_press(int virtual_key, unsigned char mark) override {
    if (virtual_key < 0 || virtual_key >= kVirtualKeys || mark == 0) return;
    // The synthesizer presses the first key of the code's keysym.
    const auto& keycodes = keycodes_[static_cast<std::size_t>(virtual_key)];
    if (keycodes.empty()) return;
    std::deque<AwaitedPress>& awaited = presses_[keycodes.front()].awaited;
    if (awaited.size() >= kSynthesizedPressesAwaited) awaited.pop_front();
    awaited.push_back({std::chrono::steady_clock::now(), mark});
  }

  unsigned char synthesized_press_mark(int virtual_key) const override {
    if (virtual_key < 0 || virtual_key >= kVirtualKeys) return 0;
    for (unsigned keycode : keycodes_[static_cast<std::size_t>(virtual_key)]) {
      const KeyPresses& key = presses_[keycode];
      if (key.pressed && !key.gap && key.shown_mark != 0) return key.shown_mark;
    }
    return 0;
  }

  // Asking the server where the pointer is costs a round trip and a wake-up
  // every frame; the last answer stands until the pointer has moved.
  void pointer_position(int& x, int& y) const override {
    // Read just after the frame began, which took the events: a second look
    // at the socket would find what came in the microseconds between.
    if (!just_looked_) take_events();
    just_looked_ = false;
    if (!watching_ || moved_ || readings_ >= kReadingsBetweenQueries) query_pointer();
    ++readings_;
    x = pointer_x_;
    y = pointer_y_;
  }

 private:
  using KeyBits = std::array<char, 32>;

  // What a new frame shows of the presses taken in.
  void frame_begun() {
    just_looked_ = true;
    // Most frames no key has a press to show: the keymap told it all.
    if (busy_keys_ == 0) {
      shown_before_ = keymap_;
      return;
    }
    busy_keys_ = 0;
    for (unsigned keycode = 0; keycode < kKeycodes; ++keycode) {
      KeyPresses& key = presses_[keycode];
      const bool shown = shows_down(keycode);
      set_bit(shown_before_, keycode, shown);
      key.pressed = key.gap = false;
      key.shown_mark = 0;
      if (key.waiting == 0) continue;
      ++busy_keys_;
      // A key the last frame showed down must read up once before its
      // next press can read as one.
      if (shown) {
        key.gap = true;
      } else {
        key.show_press();
      }
    }
  }

  static bool bit(const KeyBits& bits, unsigned keycode) { return (bits[keycode / 8] & (1 << (keycode % 8))) != 0; }
  static void set_bit(KeyBits& bits, unsigned keycode, bool on) {
    const char mask = static_cast<char>(1 << (keycode % 8));
    bits[keycode / 8] = static_cast<char>(on ? bits[keycode / 8] | mask : bits[keycode / 8] & ~mask);
  }

  bool shows_down(unsigned keycode) const {
    const KeyPresses& key = presses_[keycode];
    if (key.gap) return false;
    return key.pressed || bit(keymap_, keycode);
  }

  // Raw motion and key events of every device, wherever the pointer and the
  // focus are (XInput 2.1 sends them to the root window's listeners without
  // a grab). Without them the server is asked at every reading, and only
  // the keymap tells the keys.
  void watch_raw_events() {
    int first_event = 0, first_error = 0;
    if (!XQueryExtension(display_, "XInputExtension", &xi_opcode_, &first_event, &first_error)) return;
    int major = 2, minor = 1;
    if (XIQueryVersion(display_, &major, &minor) != Success || (major == 2 && minor < 1)) return;
    unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(mask, XI_RawMotion);
    XISetMask(mask, XI_RawKeyPress);
    XISetMask(mask, XI_RawKeyRelease);
    XIEventMask events{XIAllMasterDevices, static_cast<int>(sizeof(mask)), mask};
    if (XISelectEvents(display_, DefaultRootWindow(display_), &events, 1) != Success) return;
    // In force before the first reading: a press in between is one too.
    XSync(display_, False);
    watching_ = true;
  }

  // Takes the events that came in. Xlib reads the socket twice to say that
  // nothing came, every frame; one poll says as much, unless a reply since
  // the last look may have brought events in with it.
  void take_events() const {
    if (!replied_) {
      pollfd socket{ConnectionNumber(display_), POLLIN, 0};
      if (poll(&socket, 1, 0) == 0) return;
    }
    replied_ = false;
    while (XEventsQueued(display_, QueuedAfterReading) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      XGenericEventCookie& cookie = event.xcookie;
      if (cookie.type != GenericEvent || cookie.extension != xi_opcode_) continue;
      if (cookie.evtype == XI_RawMotion) {
        moved_ = true;
        continue;
      }
      if (cookie.evtype != XI_RawKeyPress && cookie.evtype != XI_RawKeyRelease) continue;
      if (!XGetEventData(display_, &cookie)) continue;
      const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
      if (raw->detail >= 0 && raw->detail < kKeycodes) {
        KeyPresses& key = presses_[static_cast<unsigned>(raw->detail)];
        const bool down = cookie.evtype == XI_RawKeyPress;
        const unsigned char mark = down ? take_awaited(key) : 0;
        if (down && !key.raw_down && key.waiting < kPressesKept) {
          if (key.waiting++ == 0) ++busy_keys_;
          key.waiting_marks.push_back(mark);
        }
        key.raw_down = down;
      }
      XFreeEventData(display_, &cookie);
    }
  }

  // The mark of the program's press that a raw press of the key is, or 0
  // when none of its presses is awaited still.
  static unsigned char take_awaited(KeyPresses& key) {
    const auto now = std::chrono::steady_clock::now();
    while (!key.awaited.empty() && now - key.awaited.front().sent > kSynthesizedPressLifetime) key.awaited.pop_front();
    if (key.awaited.empty()) return 0;
    const unsigned char mark = key.awaited.front().mark;
    key.awaited.pop_front();
    return mark;
  }

  void query_pointer() const {
    Window root = 0, child = 0;
    int window_x = 0, window_y = 0;
    unsigned mask = 0;
    pointer_x_ = pointer_y_ = 0;
    moved_ = false;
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
  const int socket_ = ConnectionNumber(display_);
  int xi_opcode_ = -1;
  bool watching_ = false;
  mutable int pointer_x_ = 0, pointer_y_ = 0;
  // Readings since the server was last asked; the first reading asks.
  mutable int readings_ = kReadingsBetweenQueries;
  // A reply came since the events were last taken.
  mutable bool replied_ = true;
  // The pointer moved since the server was last asked.
  mutable bool moved_ = false;
  // next_frame took the events and nothing has read since.
  mutable bool just_looked_ = false;
  KeyBits keymap_{};
  // The keys the last frame showed down.
  KeyBits shown_before_{};
  // Taken in whenever events are, also by a look at the pointer.
  mutable std::array<KeyPresses, kKeycodes> presses_{};
  // Key codes with a press waiting, or shown in this frame; not fewer.
  mutable int busy_keys_ = 0;
  std::array<std::vector<unsigned>, kVirtualKeys> keycodes_;
};

}  // namespace

std::unique_ptr<KeyState> open_x11_key_state(const std::string& display_name) {
  keep_going_on_x_errors();
  if (display_name.empty()) {
    const char* variable = std::getenv("DISPLAY");
    if (!variable || !*variable) return nullptr;
  }
  Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (!display) return nullptr;
  return std::make_unique<X11KeyState>(display);
}

}  // namespace platform

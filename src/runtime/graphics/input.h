// Keyboard and mouse state, one frame at a time, as the program reads it.
//
// Events arrive between frames (from SDL, or injected by tests and by the
// program's own key synthesis) and wait in a queue; begin_frame(), called at
// the frame's keyboard-and-mouse point, forgets the last frame's edges and
// applies the queue, so "pressed" and "released" mean "since the last frame".
// A key or button that went down and up again between two frames shows the
// press in one frame and the release in the next; keys let go after a press
// are let go in the next frame too.
// Keys are named by Windows virtual-key codes, as the program's hotkey table
// and text boxes do.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

union SDL_Event;

namespace rt {
class Runtime;

// Virtual-key codes the runtime itself gives meaning to or the program names.
namespace vk {
constexpr int kNoKey = 0;   // "no key is down / pressed / released"
constexpr int kAnyKey = 1;  // "some key is down / pressed / released"
constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kShift = 16;
constexpr int kControl = 17;
constexpr int kAlt = 18;
constexpr int kEscape = 27;
constexpr int kSpace = 32;
constexpr int kPageUp = 33;
constexpr int kPageDown = 34;
constexpr int kEnd = 35;
constexpr int kHome = 36;
constexpr int kLeft = 37;
constexpr int kUp = 38;
constexpr int kRight = 39;
constexpr int kDown = 40;
constexpr int kDelete = 46;
constexpr int kF1 = 112;
constexpr int kLeftShift = 160;
constexpr int kRightShift = 161;
constexpr int kLeftControl = 162;
constexpr int kRightControl = 163;
constexpr int kLeftAlt = 164;
constexpr int kRightAlt = 165;
}  // namespace vk

// Mouse buttons by the numbers the program uses.
enum class MouseButton : int { Any = -1, None = 0, Left = 1, Right = 2, Middle = 3, Side1 = 4, Side2 = 5 };

// The virtual-key code of an SDL key (SDL_Keycode, SDL_Scancode), or 0 for a
// key with none. Letters follow the keyboard layout, as on Windows; other
// keys follow their place on the keyboard. Without Num Lock the keypad gives
// the navigation keys.
int virtual_key_from_sdl(std::int32_t keycode, int scancode, bool num_lock);

class Input {
 public:
  explicit Input(rt::Runtime& runtime);
  ~Input();
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Takes every pending SDL event and queues what concerns input; records
  // close requests and focus at once. Does nothing while SDL's event
  // subsystem is down. Returns the number of SDL events taken.
  int pump_sdl_events();
  // The window's X connection's socket, -1 without one. A caller that polls
  // it with other sockets in one call and finds it idle says so with
  // x11_socket_seen_idle: this frame's pump takes no second look at it.
  int x11_socket() const { return x11_socket_; }
  void x11_socket_seen_idle();
  // From a window's opening to its closing, with SDL's events up all along:
  // x11_connection is the X connection its events come through (an Xlib
  // Display), or null; sourceless says its driver has no events of its own
  // (off-screen). While nothing waits on the connection, or always without
  // a source, SDL's pump is left out of most frames: its X driver reads the
  // socket four times to find nothing. SDL's queue is looked at only in the
  // frames after an event was pushed, and every few frames.
  void watch_window_events(void* x11_connection, bool sourceless);
  void stop_watching_window_events();
  // Other SDL events (window size, exposure) are passed on here, for the
  // display.
  void set_sdl_event_observer(std::function<void(const SDL_Event&)> observer);

  // Starts a frame's input: clears last frame's edges, then applies the
  // queued events in the order they came, as far as each button and key
  // changes once; the rest wait for the next frame.
  void begin_frame();
  // Whether this frame's begin_frame applied any event: without one no key,
  // button or wheel has an edge and no text was typed.
  bool had_events() const { return had_edges_; }

  // Keyboard, by virtual-key code (0 and 1 as in vk::).
  bool key_down(int code) const;
  bool key_pressed(int code) const;   // went down since the last frame
  bool key_released(int code) const;  // went up since the last frame
  // Codes in ascending order, for running the handlers of single keys.
  std::vector<int> keys_down() const;
  std::vector<int> keys_pressed() const;
  std::vector<int> keys_released() const;
  // The code of the last key that went down (auto-repeat included); either
  // Shift, Ctrl or Alt key gives the shared code (16, 17, 18).
  int last_key() const { return hidden() ? vk::kNoKey : last_key_; }
  void set_last_key(int code) {
    last_key_ = code;
    ++changes_;
  }
  // The typed-text buffer: printable characters (UTF-8) in the order typed,
  // Backspace taking off the last one; keeps the last 1024 characters.
  const std::string& typed_text() const { return hidden() ? held_typed_text_ : typed_text_; }
  void set_typed_text(std::string text);
  // The last character typed, as one UTF-8 character; Backspace, Tab, Enter,
  // Escape and Ctrl+letter give their control codes (8, 9, 13, 27, 1-26).
  const std::string& last_char() const { return hidden() ? held_last_char_ : last_char_; }
  void set_last_char(std::string text) {
    (hidden() ? held_last_char_ : last_char_) = std::move(text);
    ++changes_;
  }
  // Printable text typed since the last frame.
  const std::string& frame_text() const { return hidden() ? no_text_ : frame_text_; }

  // While a dialog drawn in the window takes the keyboard, the program
  // under it sees no key down, pressed or released, no typed text and no
  // last key or character: they are the dialog's, read inside a
  // DialogKeys. The program's typed-text buffer and last character wait
  // meanwhile as they were. Given back, the keyboard is the program's
  // again from the next frame on, so the key that answered the dialog is
  // no window's.
  void hold_keyboard();
  void give_back_keyboard();
  bool keyboard_held() const { return keyboard_held_; }
  // While one lives, the keyboard reads as the dialog that holds it sees it.
  class DialogKeys {
   public:
    explicit DialogKeys(Input& input) : input_(input) { ++input_.dialog_readers_; }
    ~DialogKeys() { --input_.dialog_readers_; }
    DialogKeys(const DialogKeys&) = delete;
    DialogKeys& operator=(const DialogKeys&) = delete;

   private:
    Input& input_;
  };

  // Mouse, in window pixels.
  int mouse_x() const { return mouse_x_; }
  int mouse_y() const { return mouse_y_; }
  bool mouse_down(MouseButton button) const;
  bool mouse_pressed(MouseButton button) const;
  bool mouse_released(MouseButton button) const;
  // A press since the last frame that the system counted as a double click.
  bool mouse_double_clicked(MouseButton button) const;
  MouseButton last_mouse_button() const { return last_button_; }
  bool wheel_up() const { return wheel_up_; }
  bool wheel_down() const { return wheel_down_; }

  // The window's close button or a quit request from the desktop.
  bool close_requested() const { return close_requested_; }
  void clear_close_request() { close_requested_ = false; }
  bool window_focused() const { return window_focused_; }

  // Counts the frames whose input differs from the frame before, and every
  // other change of what this class tells: equal counts, equal answers.
  std::uint64_t changes() const { return changes_; }
  // The same for the pointer alone (its place, buttons and wheel) and the
  // window's focus: equal counts, equal answers of those, whatever the keys
  // did meanwhile.
  std::uint64_t pointer_changes() const { return pointer_changes_; }

  // The same events as the system delivers, for tests and key synthesis.
  // Generic Shift, Ctrl and Alt (16, 17, 18) stand for their left keys. A
  // key-down for a key already down is the system's auto-repeat.
  void inject_key_down(int code);
  void inject_key_up(int code);
  void inject_text(const std::string& utf8);
  void inject_mouse_move(int x, int y);
  void inject_mouse_button(MouseButton button, bool down, int clicks = 1);
  void inject_wheel(int steps);  // above 0 up, below 0 down
  void inject_close_request() { close_requested_ = true; }
  void inject_focus(bool focused) {
    window_focused_ = focused;
    ++changes_;
    ++pointer_changes_;
  }

 private:
  enum class EventKind : std::uint8_t { KeyDown, KeyUp, Text, Move, ButtonDown, ButtonUp, Wheel };
  struct Event {
    Event(EventKind kind, int a = 0, int b = 0, std::string text = {})
        : kind(kind), a(a), b(b), text(std::move(text)) {}
    EventKind kind;
    int a, b;  // key code; x and y; button and clicks; wheel steps
    std::string text;
  };
  static constexpr int kKeys = 256;
  static constexpr int kButtons = 6;  // by MouseButton number, 0 unused

  // What the events taken so far in this frame changed.
  struct FrameChanges {
    std::array<bool, kKeys> keys{};
    std::array<bool, kButtons> buttons{};
    bool any_button = false;
    bool any_press = false;  // a key or a button went down
  };
  bool takes_this_frame(const Event& event, FrameChanges& changes) const;
  void apply(const Event& event);
  void apply_key_down(int code);
  void apply_key_up(int code);
  void update_generic(int generic, int left, int right);
  void add_text(const std::string& utf8);
  static bool in_set(const std::array<bool, kButtons>& set, MouseButton button);
  // The keyboard is a dialog's and this reader is not it.
  bool hidden() const { return keyboard_held_ && dialog_readers_ == 0; }
  void end_keyboard_hold();
  static int note_pushed(void* input, SDL_Event* event);
  int take_sdl_events();

  rt::Runtime& runtime_;
  // What every frame reads comes first, together; the key tables, read on
  // the frames that have input, after it.
  std::vector<Event> queue_;
  // The last frame applied events: its edges are cleared in the next.
  bool had_edges_ = false;
  bool had_pointer_edges_ = false;  // of them, pointer events
  bool close_requested_ = false;
  bool window_focused_ = true;
  bool window_watched_ = false;
  bool pump_every_frame_ = true;
  void* x11_connection_ = nullptr;
  int x11_socket_ = -1;  // the connection's, kept: it stays while the connection does
  // The frame whose caller found the X socket idle, -1 for none.
  std::int64_t x11_seen_idle_frame_ = -1;
  int frames_unpumped_ = 0;
  // Frames since the X connection last had events, up to the quiet count.
  int frames_since_x_events_ = 0;
  // SDL events pushed, as the watch counts them (from any thread), and as
  // the last frame found the count.
  std::atomic<std::uint32_t> pushed_{0};
  std::uint32_t pushed_seen_ = 0;
  int looks_left_ = 0, frames_unlooked_ = 0;
  // Most frames see no key at all: these answer "any key" without a walk.
  bool any_pressed_ = false, any_released_ = false;
  bool wheel_up_ = false, wheel_down_ = false;
  MouseButton last_button_ = MouseButton::None;
  int keys_held_ = 0;
  int mouse_x_ = 0, mouse_y_ = 0;
  std::uint64_t changes_ = 0, pointer_changes_ = 0;
  std::array<bool, kButtons> button_down_{}, button_pressed_{}, button_released_{}, double_click_{};
  int last_key_ = 0;
  std::function<void(const SDL_Event&)> observer_;
  std::string typed_text_, last_char_, frame_text_;
  bool keyboard_held_ = false;
  bool keyboard_given_back_ = false;  // held until the next frame begins
  int dialog_readers_ = 0;
  // The program's, while a dialog holds the keyboard.
  std::string held_typed_text_, held_last_char_;
  const std::string no_text_;
  std::array<bool, kKeys> down_{}, pressed_{}, released_{};
};

}  // namespace rt

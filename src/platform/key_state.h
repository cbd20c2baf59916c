// The physical state of keys, by Windows virtual-key code, read from the
// desktop so that hotkeys work while the window has no focus; and the
// pointer's place on the screen.
//
// Where an X display is reachable the X server's keymap is read, and its
// raw key events tell the presses in between two readings; elsewhere
// (no display, tests) the window's own key state stands in (the runtime's
// rt::WindowKeyState).
#pragma once

#include <memory>
#include <string>

namespace platform {

// Virtual-key codes run from 0 to kVirtualKeys - 1.
inline constexpr int kVirtualKeys = 256;

class KeyState {
 public:
  virtual ~KeyState() = default;
  // A new frame: a key pressed since the last frame reads as down in this
  // one, even when it is already up again, so that a tap shorter than a
  // frame is seen once. Two presses of one key since the last frame read as
  // down, up and down over the next frames. Called once a frame, before
  // anything reads the keys in it.
  virtual void next_frame() {}
  // The socket next_frame looks at for what came in since, -1 for none; a
  // caller that polls it together with other sockets in one call says it
  // found it idle with next_frame_seen_idle, which takes no second look.
  virtual int socket() const { return -1; }
  virtual void next_frame_seen_idle() { next_frame(); }
  // Takes a fresh reading; key_down() answers from it until the next one.
  virtual void refresh() {}
  // Virtual-key codes 0-255; Shift, Ctrl and Alt (16, 17, 18) are down when
  // either key of the pair is. Codes without a key are never down.
  virtual bool key_down(int virtual_key) const = 0;
  // The pointer on the screen, in screen pixels.
  virtual void pointer_position(int& x, int& y) const = 0;

  // The program is about to synthesize a press of this key for someone: the
  // next raw press of it that comes within a moment is theirs, and the
  // frame that shows it gives `mark` (not 0) for it. What the mark stands
  // for is the caller's.
  virtual void expect_synthesized_press(int /*virtual_key*/, unsigned char /*mark*/) {}
  // The mark of the press of this key that this frame shows, when the
  // program synthesized it; 0 for any other press, and for a key not
  // pressed in this frame.
  virtual unsigned char synthesized_press_mark(int /*virtual_key*/) const { return 0; }
};

// The X server's keymap; nullptr when the display cannot be opened (empty
// name: $DISPLAY).
std::unique_ptr<KeyState> open_x11_key_state(const std::string& display_name = {});

}  // namespace platform

// obj_main's begin step over the program's Globals: the interface values
// kept there go through the begin step and back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace platform {
class KeyState;
}

namespace app {

struct Globals;

// What obj_main keeps for its begin step that Globals does not hold.
struct BeginStepKeep {
  BeginStepKeep();
  ~BeginStepKeep();
  // The physical key state; opened on first use (the X server's keymap
  // where a display is reachable, else the window's keys).
  std::unique_ptr<platform::KeyState> keys;
  // The two ends of the text selection in the focused text box.
  std::array<double, 2> text_cursor{};
  // The modifiers held in this frame: 1 Ctrl + 2 Alt + 4 Shift.
  std::int64_t hold_extra_button = 0;
  // The mouse in interface units, as the widgets hit-test with it.
  double m_x = 0, m_y = 0;
};

// Runs the begin step of this frame; no hotkey fires while the deck editor
// is open.
void obj_main_begin_step(Globals& globals, BeginStepKeep& keep, bool deck_editor_open);

}  // namespace app

// The first handler of every frame (obj_main's begin step): the per-frame
// interface state, the time and mouse keys of the global variable map, the
// scheduler's due actions, and last the hotkeys.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/value.h"

namespace rt {
class Runtime;
enum class Cursor;
}
namespace engine {
class Triggers;
}
namespace platform {
class KeyState;
}

namespace app {

class Scheduler;

// The per-frame state of the immediate-mode interface, rewritten by the
// begin step and read by the widgets and windows during the frame.
struct InterfaceState {
  bool update_visual = true;  // this frame is drawn
  double m_x = 0, m_y = 0;    // the mouse in interface units
  // 2 pressed in this frame, 1 held since an earlier one, 0 up.
  int text_left_click = 0;
  int text_right_click = 0;
  // The cursor the last drawing pass asked for (0 arrow, -21 hand), and the
  // one the window shows.
  double current_cursor = 0;
  double last_cursor = 0;
  std::string text_add_char;
  double text_action = 0;
  // The focused text box: window id in bits 0-19, box number from bit 24.
  std::int64_t text_box_id = -1;
  // A pending Tab move: the window part of text_box_id, or -1.
  std::int64_t text_box_tab = -1;
  // The box to move to: n, -2 - n backwards, or 999999 / -1 for none found.
  double text_box_tab_min = 999999;
  double text_box_tab_max = 0;  // the target box's text length
  std::array<double, 2> text_cursor{};
  bool LMBDoubleTap = false;
  // Rows of the main window's deck grid.
  double total_height = 1;
  // Modifiers held in this frame: 1 Ctrl + 2 Alt + 4 Shift.
  std::int64_t hold_extra_button = 0;

  // obj_main's layout values that the begin step reads.
  double interface_zoom = 1;
  double window_width = 1166;
  double bigger = 0;
  // Seconds from 2020-01-01 00:00:00 local time to the program's start.
  double kv_start_time = 0;
};

// What the begin step reaches. Missing services skip their step.
struct BeginStepLinks {
  InterfaceState* interface = nullptr;
  Scheduler* scheduler = nullptr;
  engine::Triggers* triggers = nullptr;
  platform::KeyState* keys = nullptr;
  const rt::Handle* global_variable = nullptr;
  const rt::Handle* main_json = nullptr;            // the decks
  const rt::Handle* trigger_hotkey_list = nullptr;  // the hotkey groups
  // While the deck editor is open no hotkey is pressed or released.
  bool deck_editor_open = false;
};

// The whole handler, steps in their order.
void run_begin_step(rt::Runtime& runtime, const BeginStepLinks& links);

// ---- The steps, on their own ----

// Whether a frame is drawn: always with the focus; without it only the
// frames in the first one and a half frame periods of every 500 ms.
bool drawing_throttle(bool focused, double current_time, double fps);
// Moves the focus to the box that the last frame's Tab found.
void apply_tab_move(InterfaceState& state);
// Rows of the deck grid; a window too narrow for one column still shows
// one column rather than dividing by zero.
double deck_grid_rows(double window_width, double bigger, std::size_t deck_count);
// The window cursor for the program's cursor number.
rt::Cursor cursor_for_number(double number);
// Turns the physical key state into hotkey presses and releases.
void fire_hotkeys(rt::Runtime& runtime, rt::Handle trigger_hotkey_list, const platform::KeyState& keys,
                  engine::Triggers& triggers, InterfaceState& state);

}  // namespace app

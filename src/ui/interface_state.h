// The interface's share of the program's state: what the immediate-mode
// widgets and windows read and write during a frame, which obj_main's begin
// step renews at the start of each frame, the main window's values and the
// toasts. The program owns one; tests build a fresh one.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "runtime/value.h"
#include "ui/widgets/alert.h"

namespace ui {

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
  // Modifiers held in this frame: 1 Ctrl + 2 Alt + 4 Shift.
  std::int64_t hold_extra_button = 0;

  // ---- The main window ----
  double interface_zoom = 1;  // settings.ini
  double window_width = 1166;
  double window_height = 924;
  double bigger = 0;
  // Rows of the deck grid.
  double total_height = 1;
  double position_y = 0;
  // List of thumbnails in deck order.
  rt::Handle deck_picture = rt::kNoHandle;
};

struct Interface {
  InterfaceState state;
  AlertState alerts;
  // The deck editor's clipboards.
  rt::Handle copy_button = rt::kNoHandle;
  rt::Handle copy_commands = rt::kNoHandle;
};

}  // namespace ui

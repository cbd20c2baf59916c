// The info tip: over an info icon that the window draws itself (frame 4 of
// the icon strip at (x - 2, y - 2)), a highlight while hovered, and on a
// left press a box with the text that stays open until the next mouse
// press anywhere. At most one tip is open in the whole program: the
// Context's info_window and info_id name it by its window and its number.
//
//   draw_icon_frame_4_at(x - 2, y - 2);
//   draw_info(ui, caller, 1, x, y, texts.help);
#pragma once

#include <string>

#include "ui/widgets/click.h"

namespace ui {

// number: the tip's number among its window's tips (its whole part counts).
void draw_info(Context& ui, const Caller& caller, double number, double x, double y, const std::string& text);

}  // namespace ui

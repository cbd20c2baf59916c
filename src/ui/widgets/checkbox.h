// The checkbox with its label. The caller keeps the flag and stores the
// result back: the toggled flag in the frame of a left press on the box
// (x - 4 <= m_x < x + 17, y - 4 <= m_y < y + 17; the label is not part of
// it), the flag as it came (true above 0.5) otherwise.
//
//   settings.on = draw_checkbox(ui, caller, x, y, settings.on, "On");
//
// A box with rules of its own (a round box, a press zone of its own, a
// press that sets other flags) draws the box alone and acts on the press:
//
//   if (draw_checkbox_box(ui, caller, x, y, kRoundBox + (on ? 1 : 0), hit)) choose(...);
//
// A box that does not apply now is greyed over, after it took its press:
//
//   if (!applies) draw_greyed_checkbox(ui, x, y);
#pragma once

#include <string>

#include "ui/widgets/click.h"

namespace ui {

// The strip's first frame of each box, empty; the next frame is ticked.
inline constexpr double kSquareBox = 0, kRoundBox = 2;

// The box's hit box for a checkbox drawn at (x, y).
HitBox checkbox_hit_box(double x, double y);

// The box alone in `frame` at (x, y), lit while `hit` is hovered (with the
// hand cursor); true in the frame of a left press on `hit`.
bool draw_checkbox_box(Context& ui, const Caller& caller, double x, double y, double frame, const HitBox& hit);

// The empty box of `first_frame` in grey over a box drawn at (x, y), or in
// its place: the box does not apply now.
void draw_greyed_checkbox(Context& ui, double x, double y, double first_frame = kSquareBox);

bool draw_checkbox(Context& ui, const Caller& caller, double x, double y, double value, const std::string& label);

}  // namespace ui

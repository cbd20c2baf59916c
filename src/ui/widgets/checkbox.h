// The checkbox with its label. The caller keeps the flag and stores the
// result back: the toggled flag in the frame of a left press on the box
// (x - 4 <= m_x < x + 17, y - 4 <= m_y < y + 17; the label is not part of
// it), the flag as it came (true above 0.5) otherwise.
//
//   settings.on = draw_checkbox(ui, caller, x, y, settings.on, "On");
#pragma once

#include <string>

#include "ui/widgets/click.h"

namespace ui {

// The box's hit box for a checkbox drawn at (x, y).
HitBox checkbox_hit_box(double x, double y);

bool draw_checkbox(Context& ui, const Caller& caller, double x, double y, double value, const std::string& label);

}  // namespace ui

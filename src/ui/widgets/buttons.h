// The push button and the icon button. Both draw themselves, test the mouse
// and return true in the one frame in which the left button went down over
// them; on that frame they return at once and draw nothing more.
//
//   if (draw_basic_button(ui, caller, x, y, 80, 27, "Save")) save();
//   if (draw_icon(ui, caller, x, y, kIconClose, kWhite, "")) close();
#pragma once

#include <string>

#include "ui/paint/colour.h"
#include "ui/widgets/click.h"

namespace ui {

// An icon in this colour is greyed out and takes no clicks.
inline constexpr Colour kDisabledIcon = Colour::bgr(0x808080);

// A framed button with its caption centred; hover fill 0x888888. Hit box:
// x < m_x < x + width, y < m_y < y + height.
bool draw_basic_button(Context& ui, const Caller& caller, double x, double y, double width, double height,
                       const std::string& caption);

// The icons' side.
inline constexpr double kIconSize = 22;

// Frame `icon` of the icon strip at (x, y), with a label to its right when
// one is given. Hit box: x <= m_x < x + 22 (+ label width + 4),
// y <= m_y < y + 22.
bool draw_icon(Context& ui, const Caller& caller, double x, double y, double icon, Colour colour,
               const std::string& label);

}  // namespace ui

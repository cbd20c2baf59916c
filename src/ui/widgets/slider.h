// The horizontal slider: continuous (steps 0, a fraction 0..1, with a
// percentage bubble while dragged) or stepped (a whole step 0..steps, with
// tick marks). Callers keep the value and pass it in every frame:
//
//   volume = draw_slider(ui, caller, 7, x, y, 200, volume, 0);
//
// A left press in the slider's area makes it the dragged one (slider_id of
// the Context); while it is, every call returns the value under the mouse,
// whatever the window's input flag says, until the left release.
#pragma once

#include <cstdint>

#include "ui/widgets/click.h"

namespace ui {

double draw_slider(Context& ui, const Caller& caller, std::int64_t id, double x, double y, double width, double value,
                   double steps);

}  // namespace ui

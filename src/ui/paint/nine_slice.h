// Boxes of any size cut from one 256 x 256 frame of a box sprite: the four
// corners keep their pixels, the edges stretch along their length, the
// middle both ways. The band is 26 + 6 x border pixels thick, in the frame
// and in the box alike. A box narrower or lower than two bands leaves out
// what no longer fits and cuts the rest to meet in the middle.
#pragma once

#include "runtime/value.h"
#include "ui/paint/colour.h"

namespace rt {
class Display;
}

namespace ui {

class Context;

namespace paint {

// Numbers within this of each other count as equal, as the program compares them.
inline constexpr double kTolerance = 0.00001;

// The box's top-left corner lands on (0, 0) of the current target; every
// piece is tinted by colour at alpha 1 under the caller's blend mode, which
// like the draw colour and alpha is left as it was.
void draw_nine_slice(rt::Display& display, rt::Handle sprite, double width, double height, double frame,
                     Colour colour, double border);

// The same from `button_box_sprite`.
void draw_sprite_button(const Context& context, double width, double height, double frame, Colour colour,
                        double border);

}  // namespace paint
}  // namespace ui

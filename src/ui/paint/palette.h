// The interface's greys, named once by what they paint. A window's own
// colour (a marker, a state, a brand) stays beside its draw code; a grey
// that several windows share is taken from here. All are greys, so they
// read the same written red first or blue first.
#pragma once

#include "ui/paint/colour.h"

namespace ui::palette {

// Labels, titles and state texts, and the lines and scroll handles drawn
// with them; the draw colour a window frame leaves.
inline constexpr Colour kText = Colour::bgr(0xBBBBBB);
// Captions, check-box labels and the light lines beside them.
inline constexpr Colour kLightText = Colour::bgr(0xCCCCCC);
// The texts of list rows and results; a mark that is on.
inline constexpr Colour kRowText = Colour::bgr(0xDDDDDD);
// Texts in fields, headers and tips.
inline constexpr Colour kBrightText = Colour::bgr(0xEEEEEE);
// Texts of what is not there yet or not one's own: a search box's
// placeholder, a queued run, a reward another app made.
inline constexpr Colour kDimText = Colour::bgr(0x777777);
// Greyed icons, boxes and labels: what can't be used now.
inline constexpr Colour kGreyed = Colour::bgr(0x808080);
// The dark edges of rows, borders and swatches.
inline constexpr Colour kDarkLine = Colour::bgr(0x111111);
// Panels and empty slots behind a window's content; the shadow under a
// label.
inline constexpr Colour kPanel = Colour::bgr(0x222222);
// Window bodies, list rows and list backgrounds.
inline constexpr Colour kBody = Colour::bgr(0x333333);
// Light lines, swatch frames and hovered handles.
inline constexpr Colour kLightLine = Colour::bgr(0xAAAAAA);

}  // namespace ui::palette

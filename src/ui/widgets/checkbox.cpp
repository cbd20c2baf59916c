/*
 * Draws a checkbox and works out the flag's next value without storing it. The labelled version
 * builds on the bare box, which paints its frame, tints it under the mouse and reports the press.
 * A caller that drops the result loses the toggle, as a press is reported but not remembered here.
 */
#include "ui/widgets/checkbox.h"

#include <cmath>
#include <cstdint>

#include "runtime/graphics/display.h"
#include "ui/assets.h"
#include "ui/paint/colour.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"

namespace ui {

namespace {

constexpr Colour kCheckboxHover = Colour::bgr(0xFF0000);
constexpr double kCheckboxHoverAlpha = 0.3;  // absolute, not times the draw alpha
constexpr Colour kGreyedBox = Colour::bgr(0x808080);
constexpr double kBoxSize = 17;

}  // namespace

// Reaches 4 pixels past the box on the left and above only, 21 x 21 in all: for x = 100 it runs
// from 96 up to, but not including, 117.
HitBox checkbox_hit_box(double x, double y) { return HitBox::half_open(x - 4, y - 4, x + kBoxSize, y + kBoxSize); }

bool draw_checkbox_box(Context& ui, const Caller& caller, double x, double y, double frame, const HitBox& hit) {
  rt::Display& d = ui.display();
  const rt::Handle box = ui.assets()->sprite(SpriteId::checkbox);
  d.set_colour(kBlack.runtime());
  d.draw_sprite(box, frame, x, y);
  if (!hovers(ui, caller, hit)) return false;
  d.draw_sprite_ext(box, frame, x, y, 1, 1, 0, kCheckboxHover.runtime(), kCheckboxHoverAlpha);
  want_hand_cursor(ui);
  return left_pressed(ui);
}

void draw_greyed_checkbox(Context& ui, double x, double y, double first_frame) {
  if (const Assets* assets = ui.assets())
    ui.display().draw_sprite_ext(assets->sprite(SpriteId::checkbox), first_frame, x, y, 1, 1, 0,
                                 kGreyedBox.runtime(), 1);
}

bool draw_checkbox(Context& ui, const Caller& caller, double x, double y, double value, const std::string& label) {
  rt::Display& d = ui.display();
  // Not a number or past any whole number a flag could be: the empty box.
  const double frame = std::abs(value) < 1e15 ? std::trunc(value) : 0;
  // Flipping the lowest bit turns 0 into 1, which is true, and 1 into 0, which is false. A press
  // returns here, so the label is not drawn in that frame.
  if (draw_checkbox_box(ui, caller, x, y, frame, checkbox_hit_box(x, y)))
    return (static_cast<std::int64_t>(frame) ^ 1) > 0;
  // The parameter fields' font sits two pixels lower beside the box.
  const bool label_font = d.font() == ui.assets()->font(FontId::label);
  paint::drop_shadow_text(ui, x + kBoxSize, label_font ? y - 2 : y - 4, label, palette::kLightText);
  d.set_colour(palette::kLightText.runtime());
  return value > 0.5;
}

}  // namespace ui

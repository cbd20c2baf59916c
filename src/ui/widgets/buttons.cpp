/*
 * Draws the two buttons and decides from the mouse, within the same call, whether they were
 * pressed. Nothing is kept between frames: each call paints the button, tests its hit box and
 * either returns true on a press or adds the hover look. Both can leave the display's colour
 * changed for whatever is drawn next.
 */
#include "ui/widgets/buttons.h"

#include <cmath>

#include "runtime/graphics/display.h"
#include "ui/assets.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"

namespace ui {

namespace {

constexpr Colour kButtonHover = Colour::bgr(0x888888);
constexpr double kPiece = 8;  // the button tile is cut in 8 x 8 pieces

// The push button's tile: corners keep their size, edges and body stretch.
void draw_button_frame(Context& ui, double x, double y, double w, double h) {
  rt::Display& d = ui.display();
  const rt::Handle tile = ui.assets()->sprite(SpriteId::button_frame);
  const double alpha = d.alpha();
  // The corners take 8 pixels at either end and one 8 pixel piece is stretched over the rest: a
  // width of 80 gives 64 / 8 = 8, a height of 27 gives 11 / 8 = 1.375.
  const double across = (w - 16) / kPiece, down = (h - 16) / kPiece;
  struct Piece {
    double left, top, at_x, at_y, x_scale, y_scale;
  };
  const Piece pieces[] = {
      {0, 0, x, y, 1, 1},
      {0, 16, x, y + h - 8, 1, 1},
      {16, 0, x + w - 8, y, 1, 1},
      {16, 16, x + w - 8, y + h - 8, 1, 1},
      {8, 0, x + 8, y, across, 1},
      {0, 8, x, y + 8, 1, down},
      {8, 16, x + 8, y + h - 8, across, 1},
      {16, 8, x + w - 8, y + 8, 1, down},
      {8, 8, x + 8, y + 8, across, down},
  };
  for (const Piece& p : pieces)
    d.draw_sprite_part_ext(tile, 0, p.left, p.top, kPiece, kPiece, p.at_x, p.at_y, p.x_scale, p.y_scale,
                           kWhite.runtime(), alpha);
}

}  // namespace

bool draw_basic_button(Context& ui, const Caller& caller, double x, double y, double width, double height,
                       const std::string& caption) {
  rt::Display& d = ui.display();
  draw_button_frame(ui, x, y, width, height);
  if (hovers(ui, caller, HitBox::open(x, y, x + width, y + height))) {
    want_hand_cursor(ui);
    if (left_pressed(ui)) return true;
    d.set_colour(kButtonHover.runtime());
    d.draw_rectangle(x + 2, y + 2, x + width - 3, y + height - 3, false);
  }
  d.set_halign(rt::HAlign::Center);
  d.set_valign(rt::VAlign::Middle);
  // The centre keeps the lower whole pixel: one above the middle for even heights.
  paint::drop_shadow_text(ui, x + std::floor(std::trunc(width) / 2), y - 1 + std::floor(std::trunc(height) / 2),
                          caption, palette::kText);
  d.set_colour(palette::kText.runtime());
  // Sets left and top outright instead of restoring what was set before; a caller using another
  // alignment must set it again.
  d.set_halign(rt::HAlign::Left);
  d.set_valign(rt::VAlign::Top);
  return false;
}

bool draw_icon(Context& ui, const Caller& caller, double x, double y, double icon, Colour colour,
               const std::string& label) {
  rt::Display& d = ui.display();
  const rt::Handle strip = ui.assets()->sprite(SpriteId::icon);
  const double frame = std::trunc(icon);
  // Icons stay opaque whatever the caller's alpha; their labels follow it.
  d.draw_sprite_ext(strip, frame, x, y, 1, 1, 0, colour.runtime(), 1);
  double label_width = 0;
  if (!label.empty()) {
    // The 4 is the gap between icon and label: a label 40 wide gives 44, so the hit box ends at x
    // + 66, just where text begun at x + 26 ends.
    label_width = d.string_width(label) + 4;
    paint::drop_shadow_text(ui, x + 26, y + 1, label, colour, palette::kPanel);
    d.set_colour(colour.runtime());
  }
  // Comes before the hover test, so a greyed icon shows no hand cursor either.
  if (colour == kDisabledIcon) return false;
  if (!hovers(ui, caller, HitBox::half_open(x, y, x + kIconSize + label_width, y + kIconSize))) return false;
  want_hand_cursor(ui);
  if (left_pressed(ui)) return true;
  // Adding the same frame onto itself brightens it. The mode stays set on the display, so it must
  // go back to Normal before anything else is drawn.
  d.set_blend_mode(rt::BlendMode::Additive);
  d.draw_sprite_ext(strip, frame, x, y, 1, 1, 0, colour.runtime(), 1);
  if (!label.empty()) d.draw_text(x + 27, y + 2, label);
  d.set_blend_mode(rt::BlendMode::Normal);
  return false;
}

}  // namespace ui

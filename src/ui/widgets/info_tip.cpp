/*
 * Highlights a hovered info icon and, once it is pressed, draws the tip's text in a shaded box
 * centred near the icon. The open tip lives in the Context, not here, so it persists from frame to
 * frame; each call compares its own window and number with that record to decide whether to draw.
 */
#include "ui/widgets/info_tip.h"

#include <cmath>
#include <cstdint>

#include "runtime/graphics/display.h"
#include "ui/assets.h"
#include "ui/paint/colour.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"

namespace ui {

namespace {

constexpr double kInfoIconFrame = 4;
constexpr Colour kTipTopLeft = Colour::bgr(0x5296A2);
constexpr Colour kTipTopRight = Colour::bgr(0x4C8B96);
constexpr Colour kTipBottomRight = Colour::bgr(0x437C86);
constexpr Colour kTipBottomLeft = Colour::bgr(0x4C8B96);

// Half a measured size: its whole part shifted right by one bit.
double half_of(double size) { return static_cast<double>(static_cast<std::int64_t>(size) >> 1); }

// The tip's number as a whole number; one that no whole number holds is 0.
std::int64_t tip_number(double number) { return std::abs(number) < 1e15 ? static_cast<std::int64_t>(number) : 0; }

}  // namespace

// Draws the box in the same call that takes the press, since the record is set before it is
// tested. Nothing here clears the record.
void draw_info(Context& ui, const Caller& caller, double number, double x, double y, const std::string& text) {
  rt::Display& d = ui.display();
  const std::int64_t tip = tip_number(number);
  // An open tip anywhere makes every icon deaf, its own included.
  if (ui.info_id == kNoWidget && hovers(ui, caller, HitBox::half_open(x - 4, y - 4, x + 16, y + 16))) {
    if (left_pressed(ui)) {
      ui.info_id = tip;
      ui.info_window = caller.window;
    }
    d.set_blend_mode(rt::BlendMode::Additive);
    d.draw_sprite_ext(ui.assets()->sprite(SpriteId::icon), kInfoIconFrame, x - 2, y - 2, 1, 1, 0, kWhite.runtime(),
                      d.alpha());
    // The blend mode outlasts this call, so it goes back to Normal before the box and later
    // widgets are drawn.
    d.set_blend_mode(rt::BlendMode::Normal);
  }
  // The window is compared as well because two windows may number their tips alike. The first test
  // keeps a tip whose number equals kNoWidget from showing while none is open.
  if (ui.info_id == kNoWidget || ui.info_id != tip || ui.info_window != caller.window) return;
  const double half_width = half_of(d.string_width(text));
  const double half_height = half_of(d.string_height(text));
  // A text 101 wide and 20 high has halves 50 and 10, so the box runs from x - 54 to x + 52 and
  // from y - 14 to y + 10.
  const double left = x - 4 - half_width, top = y - 4 - half_height;
  const double right = x + half_width + 2, bottom = y + half_height;
  d.draw_rectangle_colour(left, top, right, bottom, kTipTopLeft.runtime(), kTipTopRight.runtime(),
                          kTipBottomRight.runtime(), kTipBottomLeft.runtime(), false);
  d.set_colour(kBlack.runtime());
  d.draw_rectangle(left, top, right, bottom, true);
  // Starts 4 right of the box's left edge and 2 below its top.
  paint::drop_shadow_text(ui, x - half_width, y - half_height - 2, text, palette::kBrightText);
  d.set_colour(palette::kBrightText.runtime());
}

}  // namespace ui

#include "ui/widgets/slider.h"

#include <cmath>
#include <string>

#include "runtime/graphics/display.h"
#include "ui/paint/colour.h"
#include "ui/assets.h"

namespace ui {

namespace {

constexpr Colour kBubbleColour = Colour::bgr(0x77EEEE);
constexpr double kTrackFrameWidth = 20;
// More tick marks than a screen has pixels could not be told apart.
constexpr double kMostTicks = 8192;

enum SliderFrame { kStartMark = 0, kEndMark = 1, kTrack = 2, kKnob = 3 };

// Where the mouse lies along a track of that length, as 0..1. A track of no
// length is all start or all end.
double share_under_mouse(const Context& ui, double x, double length) {
  const double along = ui.m_x + 1 - x;
  if (!(length > 0)) return along > 0 ? 1 : 0;
  return clamp_unit(along / length);
}

}  // namespace

double draw_slider(Context& ui, const Caller& caller, std::int64_t id, double x, double y, double width, double value,
                   double steps) {
  // The press takes the slider before its value is worked out, so the value
  // jumps to the mouse in the frame of the press.
  if (left_pressed(ui) && id != kNoWidget && hovers(ui, caller, HitBox::open(x - 4, y - 15, x + width + 7, y + 18)))
    ui.slider_id = id;
  const bool dragged = id != kNoWidget && ui.slider_id == id;

  rt::Display& d = ui.display();
  const rt::Handle sprite = ui.assets()->sprite(SpriteId::slider);
  const double alpha = d.alpha();
  auto draw = [&](int frame, double at_x, double at_y, double x_scale) {
    d.draw_sprite_ext(sprite, frame, at_x, at_y, x_scale, 1, 0, kWhite.runtime(), alpha);
  };

  if (!(steps > 0.5)) {
    draw(kTrack, x, y, width / kTrackFrameWidth);
    draw(kStartMark, x, y, 1);
    draw(kEndMark, x + width, y, 1);
    draw(kKnob, x - 4 + value * width, y - 15, 1);
    if (!dragged) return value;
    const double share = share_under_mouse(ui, x, width);
    d.set_colour(kBubbleColour.runtime());
    d.draw_rectangle(x + 3, y - 30, x + 47, y - 14, false);
    d.set_colour(kBlack.runtime());
    d.draw_text(x + 5, y - 28, std::to_string(static_cast<long long>(round_half_even(share * 100))) + "%");
    return share;
  }

  const double step = std::floor(width / steps);
  const double length = step * steps;
  draw(kTrack, x, y, length / kTrackFrameWidth);
  const double ticks = std::trunc(steps);
  if (step >= 1 && ticks <= kMostTicks)
    for (int i = 0; i < static_cast<int>(ticks); ++i) draw(kStartMark, x + step * i, y, 1);
  draw(kEndMark, x + step * ticks, y, 1);
  draw(kKnob, x - 4 + value * step, y - 15, 1);
  if (!dragged) return value;
  return round_half_even(share_under_mouse(ui, x, length) * steps);
}

}  // namespace ui

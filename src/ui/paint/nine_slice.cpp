/*
 * Cuts one sprite frame into up to nine pieces and draws them so that the outer bands keep their
 * thickness at different box sizes. draw_sprite_button looks up the sprite and passes it to
 * draw_nine_slice, which works out the band and the two stretch factors, then picks one of four
 * layouts by whether each side exceeds two bands. Nothing is kept between calls.
 */
#include "ui/paint/nine_slice.h"

#include <cmath>

#include "runtime/graphics/display.h"
#include "ui/assets.h"
#include "ui/context.h"

namespace ui::paint {

namespace {

constexpr double kFrameSide = 256;

// Holds what the pieces of one box share, so each call gives only the source rectangle, the target
// position and any stretch.
struct Piece {
  rt::Display& display;
  rt::Handle sprite;
  double frame;
  rt::Colour tint;

  void operator()(double left, double top, double width, double height, double x, double y, double x_scale = 1,
                  double y_scale = 1) const {
    display.draw_sprite_part_ext(sprite, frame, left, top, width, height, x, y, x_scale, y_scale, tint, 1);
  }
};

// How far each cut piece gives way: |size - t| cut to whole pixels and
// halved, the remainder dropped, so an odd overlap leaves one pixel shared.
double cut(double size, double threshold) { return std::floor(std::trunc(std::fabs(size - threshold)) / 2); }

}  // namespace

void draw_nine_slice(rt::Display& display, rt::Handle sprite, double width, double height, double frame,
                     Colour colour, double border) {
  // A NaN size would fail both size tests below and land in the corners-only layout, so it is
  // stopped here.
  if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(border)) return;
  const Piece piece{display, sprite, frame, colour.runtime()};
  const double e = 26 + 6 * border;
  const double m = kFrameSide - 2 * e;
  // With border 0, e is 26 and m is 204, so a width of 460 gives (460 - 52) / 204 = 2.
  const double sx = (width - 2 * e) / m;
  const double sy = (height - 2 * e) / m;
  const double t = 2 * std::trunc(e);
  const double far = kFrameSide - e;  // where the right column and the bottom row start in the frame
  // At exactly two bands this is false: the cut is then 0 and the columns meet with no middle.
  const bool wide = width - t > kTolerance;
  const bool tall = height - t > kTolerance;

  if (wide && tall) {
    piece(e, e, m, m, e, e, sx, sy);
    piece(0, 0, e, e, 0, 0);
    piece(0, far, e, e, 0, height - e);
    piece(e, 0, m, e, e, 0, sx, 1);
    piece(e, far, m, e, e, height - e, sx, 1);
    piece(far, 0, e, e, width - e, 0);
    piece(far, far, e, e, width - e, height - e);
    piece(0, e, e, m, 0, e, 1, sy);
    piece(far, e, e, m, width - e, e, 1, sy);
  } else if (!wide && tall) {
    // Width 41 against t = 52 gives cx = 5: the left column covers 0 to 21, the right 20 to 41.
    // The right one skips its inner cx columns in the frame, so its outer edge stays whole.
    const double cx = cut(width, t);
    piece(0, 0, e - cx, e, 0, 0);
    piece(0, far, e - cx, e, 0, height - e);
    piece(0, e, e - cx, m, 0, e, 1, sy);
    piece(far + cx, e, e - cx, m, width - e + cx, e, 1, sy);
    piece(far + cx, 0, e - cx, e, width - e + cx, 0);
    piece(far + cx, far, e - cx, e, width - e + cx, height - e);
  } else if (!wide) {
    const double cx = cut(width, t), cy = cut(height, t);
    piece(0, 0, e - cx, e - cy, 0, 0);
    piece(0, far + cy, e - cx, e - cy, 0, height - e + cy);
    piece(far + cx, 0, e - cx, e - cy, width - e + cx, 0);
    piece(far + cx, far + cy, e - cx, e - cy, width - e + cx, height - e + cy);
  } else {
    // Only the height is short, so the middle row goes and the top and bottom edges still stretch
    // by sx.
    const double cy = cut(height, t);
    piece(0, 0, e, e - cy, 0, 0);
    piece(e, 0, m, e - cy, e, 0, sx, 1);
    piece(far, 0, e, e - cy, width - e, 0);
    piece(0, far + cy, e, e - cy, 0, height - e + cy);
    piece(e, far + cy, m, e - cy, e, height - e + cy, sx, 1);
    piece(far, far + cy, e, e - cy, width - e, height - e + cy);
  }
}

void draw_sprite_button(const Context& context, double width, double height, double frame, Colour colour,
                        double border) {
  draw_nine_slice(context.display(), context.assets()->sprite(SpriteId::button_box), width, height, frame, colour,
                  border);
}

}  // namespace ui::paint

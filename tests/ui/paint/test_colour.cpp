// One colour type for both ways the windows write colours.
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "ui/paint/colour.h"
#include "ui/ui_world.h"

namespace {

using ui::Colour;

TEST(Colour, BothNotationsOfOneRedPaintTheSamePixel) {
  // The connection label's red as the widgets write it and as the main window writes it.
  constexpr Colour widgets_red = Colour::bgr(0x0033DD);
  constexpr Colour main_window_red = Colour::rgb(0xDD3300);
  // Both colours are constexpr, so a difference between the notations already stops the build; the
  // pixels below check the way through runtime() and the display.
  static_assert(widgets_red == main_window_red);

  ui_test::UiWorld world;
  rt::Display& d = world.display();
  const rt::Handle surface = d.surface_create(4, 2);
  d.surface_set_target(surface);
  d.set_colour(widgets_red.runtime());
  d.draw_rectangle(0, 0, 1, 1, false);
  d.set_colour(main_window_red.runtime());
  d.draw_rectangle(2, 0, 3, 1, false);
  d.surface_reset_target();
  EXPECT_EQ(d.surface_get_pixel(surface, 0, 0), (rt::Rgba{0xDD, 0x33, 0x00, 255}));
  // The far corner of the second rectangle is read, so this also needs the corner pixel itself to
  // be painted.
  EXPECT_EQ(d.surface_get_pixel(surface, 3, 1), (rt::Rgba{0xDD, 0x33, 0x00, 255}));
  d.surface_free(surface);
}

TEST(Colour, ChannelsAndBothNotationsReadBack) {
  constexpr Colour c = Colour::rgb(0x123456);
  EXPECT_EQ(c.red(), 0x12u);
  EXPECT_EQ(c.green(), 0x34u);
  EXPECT_EQ(c.blue(), 0x56u);
  // The same channels with the outer bytes swapped: red 0x12 moves to the low byte and blue 0x56
  // to the high one.
  EXPECT_EQ(c.bgr_value(), 0x563412u);
  EXPECT_EQ(c.rgb_value(), 0x123456u);
  EXPECT_EQ(Colour::bgr(0xFF123456).bgr_value(), 0x123456u) << "only 24 bits";
}

// The fraction is dropped towards zero before the bits are taken: -5.7 becomes -5, whose low 24
// bits are 0xFFFFFB, and 16777221 leaves 5 above 2^24. NAN and INFINITY have no whole part and
// give 0.
TEST(Colour, NumbersKeepTheirWholePartsLow24Bits) {
  struct Case {
    double number;
    std::uint32_t bgr;
  };
  const Case cases[] = {
      {255, 0x0000FF},        {255.99, 0x0000FF},     {16777216 + 5, 5},
      {-1, 0xFFFFFF},         {-5.7, 0xFFFFFB},       {NAN, 0},
      {INFINITY, 0},          {1e300, 0},             {0x22FFFF, 0x22FFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(Colour::from_number(c.number).bgr_value(), c.bgr) << c.number;
}

}  // namespace

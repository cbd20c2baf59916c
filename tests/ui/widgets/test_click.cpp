/*
 * Checks the hit test and the mouse-button queries that widgets build on. Boxes are tested
 * directly with points, while the button queries are sampled once a frame inside a draw callback
 * and compared after each press, hold and release.
 */
#include "ui/widgets/click.h"

#include <gtest/gtest.h>

#include "widget_world.h"

namespace {

using ui::Edge;
using ui::HitBox;
using ui::kFarAway;

TEST(ClickRule, EdgesOfABoxAndItsOpenSides) {
  // A deck tile: the far edges count, the near ones do not.
  const HitBox tile{{10, 20, Edge::Exclusive, Edge::Inclusive}, {10, 20, Edge::Exclusive, Edge::Inclusive}};
  // Everything right of x 5 and above y 30.
  const HitBox open_sided{{5, kFarAway, Edge::Exclusive, Edge::Exclusive}, {-kFarAway, 30, Edge::Exclusive, Edge::Exclusive}};
  const struct {
    const HitBox& box;
    double x, y;
    bool inside;
  } cases[] = {
      {tile, 10, 15, false},
      {tile, 20, 15, true},
      {tile, 15, 20, true},
      {tile, 20.000001, 20, true},  // within the program's tolerance of the edge
      {tile, 20.001, 15, false},
      {open_sided, 5, 0, false},
      {open_sided, 5.5, -1e12, true},
      {open_sided, 1e12, 29, true},
      {open_sided, 100, 30, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.box.contains(c.x, c.y), c.inside) << c.x << "," << c.y;
}

// A press is true for one frame and down lasts until the release, with left and right told apart.
TEST(ClickRule, ButtonStatesByFrame) {
  ui_test::WidgetWorld world;
  bool pressed = false, down = false, right = false, over = false, heard = false;
  world.draw = [&](ui::Context& ui, const ui::Caller& caller) {
    pressed = ui::left_pressed(ui);
    down = ui::left_down(ui);
    right = ui::right_pressed(ui);
    // This query takes no caller and so ignores allow_click; hovers takes one and goes false when
    // clicks are refused.
    over = ui::pointer_over(ui, HitBox::half_open(0, 0, 50, 50));
    heard = ui::hovers(ui, caller, HitBox::half_open(0, 0, 50, 50));
  };
  world.press(10, 10);
  EXPECT_TRUE(pressed && down && over && heard);
  world.step();
  EXPECT_FALSE(pressed);
  EXPECT_TRUE(down) << "held";
  world.release();
  EXPECT_FALSE(down);
  world.press(10, 10, rt::MouseButton::Right);
  EXPECT_TRUE(right);
  EXPECT_FALSE(pressed);
  world.release(rt::MouseButton::Right);
  world.caller.allow_click = false;
  world.step();
  EXPECT_TRUE(over) << "whatever the window's input";
  EXPECT_FALSE(heard);
}

}  // namespace

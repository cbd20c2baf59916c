/*
 * Presses, drags and draws sliders in a widget world and checks the value returned in the same
 * frame. A press inside the slider's area writes its id to the shared ui context, and while that
 * id stands the value comes from the mouse; otherwise the caller's value comes back as it is. With
 * 0 steps the value is a fraction from 0 to 1, with more it is a whole step number.
 */
#include "ui/widgets/slider.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "widget_world.h"

namespace {

using ::testing::ElementsAre;

// Width, steps and value are read again when a frame is drawn, so a test may set value before a
// step. Nothing feeds result back into value, which is why the caller's 0.25 returns after a drag.
struct SliderWorld : ui_test::WidgetWorld {
  SliderWorld(double width_, double steps_) : width(width_), steps(steps_) {
    draw = [this](ui::Context& ui, const ui::Caller& caller) {
      result = ui::draw_slider(ui, caller, 3, 100, 80, width, value, steps);
    };
  }
  double width, steps;
  double value = 0.25;
  double result = -1;
};

// The area is open on all sides: x - 4 < mouse x < x + width + 7 and y - 15 < mouse y < y + 18. It
// reaches past the track, so the value has to be clamped: at 97 it is (97 + 1 - 100) / 200, below
// 0, giving 0.
TEST(Slider, ThePressAreaExcludesAllFourEdges) {
  struct Case {
    int x, y;
    bool takes;
  } cases[] = {
      {96, 80, false},   // x - 4
      {97, 80, true},
      {304, 80, true},   // four pixels past the right end
      {306, 80, true},
      {307, 80, false},  // x + width + 7
      {150, 65, false},  // y - 15
      {150, 66, true},
      {150, 97, true},
      {150, 98, false},  // y + 18
  };
  for (const Case& c : cases) {
    SliderWorld world(200, 0);
    world.press(c.x, c.y);
    EXPECT_EQ(world.ui().slider_id, c.takes ? 3 : ui::kNoWidget) << c.x << "," << c.y;
    EXPECT_EQ(world.result, c.takes ? ui::clamp_unit((c.x + 1 - 100) / 200.0) : 0.25) << "the value jumps on the press frame";
  }
}

// The mouse counts one pixel further right: at 199 the value is (199 + 1 - 100) / 200 = 0.5. The
// knob, frame 3, is drawn 4 px left of its value, at 100 + 0.25 * 200 - 4 = 146.
TEST(Slider, AContinuousSliderFollowsTheMouseWithItsPercentage) {
  SliderWorld world(200, 0);
  world.step();
  EXPECT_THAT(world.draw_lines(),
              ElementsAre("sprite 100,80 200x20 #FFFFFF slider_sprite frame 2", "sprite 100,80 20x20 #FFFFFF slider_sprite frame 0",
                          "sprite 300,80 20x20 #FFFFFF slider_sprite frame 1", "sprite 146,65 20x20 #FFFFFF slider_sprite frame 3"));
  world.press(150, 80);
  struct Case {
    double x;  // m_x
    double result;
    std::string bubble;
  } cases[] = {
      {99, 0, "0%"},      {50, 0, "0%"},       {199, 0.5, "50%"},    {299, 1, "100%"}, {400, 1, "100%"},
      {124, 0.125, "12%"},  // 12.5 goes to the even 12
      {126, 0.135, "14%"},  // 13.5 goes to the even 14
  };
  world.caller.allow_click = false;  // a running drag ignores the window's input flag
  for (const Case& c : cases) {
    world.input().inject_mouse_move(static_cast<int>(c.x), 80);
    world.step();
    EXPECT_DOUBLE_EQ(world.result, c.result) << c.x;
    const auto lines = world.draw_lines();
    // Four sprites as at rest, then the bubble's box and its text, which appear only during the
    // drag.
    ASSERT_EQ(lines.size(), 6u);
    // The box keeps its place for all these mouse positions; only the text in it changes.
    EXPECT_EQ(lines[4], "rectangle 103,50 45x17 #EEEE77");
    EXPECT_EQ(lines.back().substr(0, 12), "text 105,52 ");
    EXPECT_NE(lines.back().find('"' + c.bubble + '"'), std::string::npos) << lines.back();
  }
  EXPECT_EQ(world.display().colour(), rt::kColourBlack);

  world.release();
  EXPECT_EQ(world.result, 0.25) << "after the release the caller's value again";
  EXPECT_EQ(world.draw_lines().size(), 4u);
}

// The step is round(along / drawn width * steps), held to 0..steps. The drawn width is a whole
// number of pixels a step: 140 / 8 is cut to 17, so 8 * 17 = 136, and the mouse is measured
// against 136, not 140.
TEST(Slider, ASteppedSliderRoundsHalvesToEven) {
  struct Case {
    double width, steps;
    int along;  // m_x + 1 - x
    double result;
  } cases[] = {
      {200, 2, 50, 0},   // 0.5 goes to 0
      {200, 2, 51, 1},
      {200, 2, 150, 2},  // 1.5 goes to 2
      {200, 2, 250, 2},
      {200, 2, -20, 0},
      {140, 8, 17, 1},   // 136 drawn: 17 / 136 * 8 = 1
      {140, 8, 25, 1},   // 1.47
      {140, 8, 26, 2},   // 1.53
      {140, 8, 136, 8},
      {15, 15, 2, 2},    // the interface size: one pixel a step
  };
  for (const Case& c : cases) {
    SliderWorld world(c.width, c.steps);
    // The drag has to start inside the press area, because some of the targets, such as x 79 for
    // along -20, lie outside it.
    world.press(101, 80);
    world.move(100 + c.along - 1, 80);
    EXPECT_EQ(world.result, c.result) << c.width << "/" << c.steps << " at " << c.along;
  }
}

// One track, eight frame 0 ticks 17 px apart, the end tick and the knob make 11 lines. The last
// frame 0 is at 100 + 7 * 17 = 219, the end tick at 100 + 136 = 236 and the knob at 100 + 2 * 17 -
// 4 = 130.
TEST(Slider, ASteppedSliderDrawsOneTickAStep) {
  SliderWorld world(140, 8);
  world.value = 2;
  world.step();
  const auto lines = world.draw_lines();
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], "sprite 100,80 136x20 #FFFFFF slider_sprite frame 2");
  EXPECT_EQ(lines[1], "sprite 100,80 20x20 #FFFFFF slider_sprite frame 0");
  EXPECT_EQ(lines[8], "sprite 219,80 20x20 #FFFFFF slider_sprite frame 0");
  EXPECT_EQ(lines[9], "sprite 236,80 20x20 #FFFFFF slider_sprite frame 1");
  EXPECT_EQ(lines[10], "sprite 130,65 20x20 #FFFFFF slider_sprite frame 3");
}

// The context holds a single slider id, so at most one slider can be followed from frame to frame.
// The areas reach from y 36 to 67 and from y 56 to 87, and overlap at 60.
TEST(Slider, OnlyThePressedSliderFollowsAndTheLastOfTwoOverlappingKeepsIt) {
  ui_test::WidgetWorld world;
  double a = 0.5, b = 0.5;
  world.draw = [&](ui::Context& ui, const ui::Caller& caller) {
    a = ui::draw_slider(ui, caller, 1, 100, 50, 100, 0.5, 0);
    b = ui::draw_slider(ui, caller, 2, 100, 70, 100, 0.5, 0);
  };
  world.press(149, 50);  // only the first's area
  EXPECT_EQ(a, 0.5);
  EXPECT_EQ(b, 0.5);
  world.move(174, 50);
  EXPECT_EQ(a, 0.75);
  EXPECT_EQ(b, 0.5);
  world.release();

  // The first slider writes id 1 and answers 25 / 100; the second, drawn later in the same frame,
  // replaces it with 2.
  world.press(124, 60);  // both areas: each takes the press, the later one keeps it
  EXPECT_EQ(a, 0.25) << "the one drawn first follows on the press frame only";
  EXPECT_EQ(b, 0.25);
  // The first now gets its caller's 0.5 back, while the second works out 50 / 100 from the mouse.
  world.move(149, 60);
  EXPECT_EQ(a, 0.5);
  EXPECT_EQ(b, 0.5);
  EXPECT_EQ(world.ui().slider_id, 2);
}

// Without a drag the value is not clamped, and a press while allow_click is false leaves slider_id
// alone.
TEST(Slider, NoInputNoDragAndValuesPassThroughUntouched) {
  SliderWorld world(200, 0);
  world.caller.allow_click = false;
  world.value = 7;  // outside 0..1: not the widget's business
  world.press(150, 80);
  EXPECT_EQ(world.ui().slider_id, ui::kNoWidget);
  EXPECT_EQ(world.result, 7);

  SliderWorld broken(0, 3);  // no caller passes these; they must not divide by zero
  // x 102 is still inside the area of a slider of width 0, which ends at 107, so the value is
  // really computed here.
  broken.press(102, 80);
  EXPECT_EQ(broken.result, 3);
}

}  // namespace

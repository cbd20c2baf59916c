/*
 * Runs push buttons and icon buttons through whole frames and checks the clicks they report, the
 * cursor they ask for and the lines they draw. The worlds hold a draw callback that calls the
 * widget and keeps its answer in a field, and moving, pressing or stepping runs frames through
 * that callback. Caption, label and colour are read when the callback runs, so a test sets them
 * before the frame it checks.
 */
#include "ui/widgets/buttons.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widget_world.h"

namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Counts matching lines, not matches: a line that holds the part twice still adds one.
int count_with(const std::vector<std::string>& lines, const std::string& part) {
  int n = 0;
  for (const std::string& line : lines)
    if (line.find(part) != std::string::npos) ++n;
  return n;
}

struct ButtonWorld : ui_test::WidgetWorld {
  ButtonWorld() {
    draw = [this](ui::Context& ui, const ui::Caller& caller) {
      // Adds one for each frame that answers true, so a press reported again while held would show
      // up as a count above 1.
      if (ui::draw_basic_button(ui, caller, 100, 50, 60, 27, caption)) ++clicks;
      colour_after = display().colour();
    };
  }
  std::string caption = "OK";
  int clicks = 0;
  rt::Colour colour_after = 0;
};

// The button spans x 100 to 160 and y 50 to 77, and a point on any of those four lines misses. The
// first and last columns that answer are therefore 101 and 159, the rows 51 and 76.
TEST(PushButton, AllFourEdgesAreOutside) {
  struct Case {
    int x, y;
    bool in;
  } cases[] = {{100, 60, false}, {101, 60, true}, {159, 60, true}, {160, 60, false},
               {130, 50, false}, {130, 51, true}, {130, 76, true}, {130, 77, false}};
  for (const Case& c : cases) {
    ButtonWorld world;  // fresh: the press is the pointer's first move
    world.press(c.x, c.y);
    EXPECT_EQ(world.clicks, c.in ? 1 : 0) << c.x << "," << c.y;
    EXPECT_EQ(world.ui().current_cursor, c.in ? ui::kHandCursor : 0) << c.x << "," << c.y;
  }
}

TEST(PushButton, ThePressFrameReturnsAtOnceAndTheHeldFramesDrawTheHover) {
  ButtonWorld world;
  world.move(130, 60);
  const auto hovered = world.draw_lines();
  // The hover rectangle is inset two pixels on every side: 100 + 2 = 102, 60 - 4 = 56 and 27 - 4 =
  // 23.
  EXPECT_THAT(hovered, Contains("rectangle 102,52 56x23 #888888"));
  EXPECT_EQ(count_with(hovered, "\"OK\""), 2) << "caption and its shadow";

  // The pointer already rests on the button, so only the button state changes between the hovered
  // frame and this one.
  world.input().inject_mouse_button(rt::MouseButton::Left, true);
  world.step();
  EXPECT_EQ(world.clicks, 1);
  const auto pressed = world.draw_lines();
  EXPECT_EQ(pressed.size(), 9u) << "the frame's nine pieces only";
  EXPECT_EQ(count_with(pressed, "button_frame_sprite"), 9);

  world.step(3);  // held
  EXPECT_EQ(world.clicks, 1);
  // Held frames must match the earlier hover frame line for line, which also proves that the press
  // frame's shortened drawing lasts one frame.
  EXPECT_EQ(world.draw_lines(), hovered);
  EXPECT_EQ(world.colour_after, 0xBBBBBBu);
  EXPECT_EQ(world.display().halign(), rt::HAlign::Left);
  EXPECT_EQ(world.display().valign(), rt::VAlign::Top);
}

// Refusing clicks removes the hover and the cursor as well as the answer, while the caption and
// its shadow stay.
TEST(PushButton, WithoutInputItIsDrawnButDeaf) {
  ButtonWorld world;
  world.caller.allow_click = false;
  world.press(130, 60);
  EXPECT_EQ(world.clicks, 0);
  EXPECT_EQ(world.ui().current_cursor, 0);
  EXPECT_THAT(world.draw_lines(), Not(Contains(HasSubstr("#888888"))));
  EXPECT_EQ(count_with(world.draw_lines(), "\"OK\""), 2);
}

// The expected x is 100 plus the whole part of half the width: 101.9 / 2 = 50.95 gives 150. An
// unrounded 150.95 would miss the half pixel of tolerance.
TEST(PushButton, TheCaptionCentreKeepsTheLowerPixel) {
  struct Case {
    double width, height;
    double centre_x, centre_y;
  } cases[] = {{60, 27, 130, 62}, {101, 28, 150, 63}, {101.9, 28.9, 150, 63}};
  for (const Case& c : cases) {
    ui_test::WidgetWorld world;
    world.ui().shadows = 0;
    // Neither start value is near an expected centre, so the checks fail if no text call is
    // logged.
    double x = -1, y = -1;
    world.draw = [&](ui::Context& ui, const ui::Caller& caller) {
      ui::draw_basic_button(ui, caller, 100, 50, c.width, c.height, "Wide caption that runs past both sides");
    };
    world.step();
    for (const rt::DrawCall& call : world.draw_log())
      if (call.call == "text") {
        x = call.x;
        y = call.y;
      }
    EXPECT_NEAR(x, c.centre_x, 0.5) << c.width;
    EXPECT_NEAR(y, c.centre_y, 0.5) << c.height;
  }
}

struct IconWorld : ui_test::WidgetWorld {
  explicit IconWorld(int width = 400, int height = 300) : WidgetWorld(width, height) {
    draw = [this](ui::Context& ui, const ui::Caller& caller) {
      // The frame number 3.7 has a fraction on purpose: the drawing test expects sprite frame 3.
      if (ui::draw_icon(ui, caller, 200, 10, 3.7, colour, label)) ++clicks;
    };
  }
  ui::Colour colour = ui::kWhite;
  std::string label;
  int clicks = 0;
};

// Unlike the push button, the icon counts its left and top edges: x 200 to 221 and y 10 to 31 for
// the 22 pixel sprite. A label widens the zone to 226 + label width, with that last x outside, so
// the gap between sprite and text is clickable too.
TEST(IconButton, HitBoxEdges) {
  // The label's width comes from the font at run time, so the expected right edge follows the font
  // instead of a fixed number.
  ui_test::UiWorld measure;
  measure.display().set_font(measure.assets().font(ui::FontId::normal));
  const int label_width = static_cast<int>(measure.display().string_width("Close"));
  struct Case {
    std::string label;
    int x, y;
    bool in;
  } cases[] = {
      {"", 199, 20, false}, {"", 200, 20, true},  {"", 221, 20, true},  {"", 222, 20, false},
      {"", 210, 9, false},  {"", 210, 10, true},  {"", 210, 31, true},  {"", 210, 32, false},
      {"Close", 222, 20, true}, {"Close", 225 + label_width, 20, true}, {"Close", 226 + label_width, 20, false},
  };
  for (const Case& c : cases) {
    IconWorld world(600, 100);
    world.label = c.label;
    world.press(c.x, c.y);
    EXPECT_EQ(world.clicks, c.in ? 1 : 0) << c.label << " " << c.x << "," << c.y;
    EXPECT_EQ(world.ui().current_cursor, c.in ? ui::kHandCursor : 0) << c.label << " " << c.x << "," << c.y;
  }
}

// The colour itself switches the icon off, and only on an exact match: 0x7F7F7F, one step darker
// in each channel, still clicks.
TEST(IconButton, GreyIsDeafAndAnyOtherColourIsNot) {
  struct Case {
    std::uint32_t colour;
    bool clickable;
  } cases[] = {{0x808080, false}, {0x7F7F7F, true}, {0xFFFFFF, true}};
  for (const Case& c : cases) {
    IconWorld world;
    world.colour = ui::Colour::bgr(c.colour);
    world.press(210, 20);
    EXPECT_EQ(world.clicks, c.clickable ? 1 : 0) << std::hex << c.colour;
    EXPECT_EQ(world.ui().current_cursor, c.clickable ? ui::kHandCursor : 0) << std::hex << c.colour;
  }
}

TEST(IconButton, DrawsOpaqueWithItsLabelAndAnAdditiveHighlight) {
  IconWorld world(600, 100);
  world.label = "Close";
  world.colour = ui::Colour::bgr(0x00DD00);
  world.draw = [&world](ui::Context& ui, const ui::Caller& caller) {
    // Half alpha is set around the call to tell the parts apart: the sprite's line must show no
    // alpha, while the label's shadow must keep 0.5.
    world.display().set_alpha(0.5);
    ui::draw_icon(ui, caller, 200, 10, 3.7, world.colour, world.label);
    world.display().set_alpha(1);
  };
  world.move(0, 0);
  const auto lines = world.draw_lines();
  // Asserted rather than expected, because the indexing below would run past the end of a shorter
  // list.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "sprite 200,10 22x22 #00DD00 icon_sprite frame 3");
  EXPECT_THAT(lines[1], HasSubstr("text 227,12 "));
  EXPECT_THAT(lines[1], HasSubstr("#222222 alpha 0.5"));
  EXPECT_THAT(lines[2], HasSubstr("text 226,11 "));
  EXPECT_EQ(world.display().colour(), 0x00DD00u);

  world.move(205, 15);
  const auto hovered = world.draw_lines();
  // Hovering appends two additive lines, sprite and label, after the three normal ones, and the
  // blend mode must be back to normal afterwards.
  ASSERT_EQ(hovered.size(), 5u);
  EXPECT_EQ(hovered[3], "sprite 200,10 22x22 #00DD00 additive icon_sprite frame 3");
  EXPECT_THAT(hovered[4], HasSubstr("text 227,12 "));
  EXPECT_THAT(hovered[4], HasSubstr("additive"));
  EXPECT_EQ(world.display().blend_mode(), rt::BlendMode::Normal);
}

// The point (25, 20) lies inside both widgets. Drawing the button first does not use up the press,
// so a caller that overlaps widgets gets an answer from each.
TEST(Widgets, EveryWidgetUnderTheMouseTakesThePress) {
  ui_test::WidgetWorld world;
  bool button = false, icon = false;
  world.draw = [&](ui::Context& ui, const ui::Caller& caller) {
    button = ui::draw_basic_button(ui, caller, 10, 10, 60, 30, "");
    icon = ui::draw_icon(ui, caller, 20, 15, 0, ui::kWhite, "");
  };
  world.press(25, 20);
  EXPECT_TRUE(button);
  EXPECT_TRUE(icon);
  world.step();
  EXPECT_FALSE(button) << "one press, one frame";
  EXPECT_FALSE(icon);
}

}  // namespace

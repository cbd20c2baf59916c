/*
 * Checks the info tip: a highlight while its icon is hovered, and a text box that a press opens
 * and the next press closes. Which tip is open is kept in the shared context as a widget number
 * plus a window, so at most one is open at a time. The tests read that state, the draw lines and
 * the colour left behind by the drawing.
 */
#include "ui/widgets/info_tip.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "widget_world.h"

namespace {

using ::testing::HasSubstr;

struct TipWorld : ui_test::WidgetWorld {
  TipWorld() {
    draw = [this](ui::Context& ui, const ui::Caller& caller) {
      ui::draw_info(ui, caller, 1.8, 100, 50, text);
      colour_after = display().colour();
    };
  }
  std::string text = "Help";
  rt::Colour colour_after = 0;
};

// The zone runs from x 96 to 115 and down to y 65, ends included. It starts two pixels before the
// 22 pixel highlight at 98 and ends before it does, so the two are not the same area.
TEST(InfoTip, HoverEdges) {
  struct Case {
    int x, y;
    bool over;
  } cases[] = {{96, 46, true}, {95, 50, false}, {115, 50, true}, {116, 50, false}, {100, 65, true}, {100, 66, false}};
  for (const Case& c : cases) {
    TipWorld world;
    world.move(c.x, c.y);
    EXPECT_EQ(world.draw_lines().size(), c.over ? 1u : 0u) << c.x << "," << c.y;
    EXPECT_EQ(world.ui().current_cursor, 0) << "the tip asks for no cursor";
  }
  TipWorld world;
  world.move(100, 50);
  EXPECT_EQ(world.draw_lines()[0], "sprite 98,48 22x22 #FFFFFF additive icon_sprite frame 4");
  EXPECT_EQ(world.display().blend_mode(), rt::BlendMode::Normal);
}

TEST(InfoTip, APressOpensTheBoxAroundTheText) {
  for (const std::string text : {"Help", "Two lines\nof help!"}) {
    TipWorld world;
    world.text = text;
    // The text must be measured in the font the tip uses, or the expected box below would be off.
    world.display().set_font(world.assets().font(ui::FontId::normal));
    const double w = world.display().string_width(text), h = world.display().string_height(text);
    const int hw = static_cast<int>(w) >> 1, hh = static_cast<int>(h) >> 1;
    world.press(100, 50);
    EXPECT_EQ(world.ui().info_id, 1);
    EXPECT_EQ(world.ui().info_window, world.caller.window);
    const auto lines = world.draw_lines();
    ASSERT_EQ(lines.size(), 5u) << "highlight and box in the press frame";
    // For a text 25 wide and 17 high the halves are 12 and 8. The box then runs from 84 to 114 and
    // from 38 to 58, which is 31 by 21, with the text at 88,40.
    const int left = 100 - 4 - hw, top = 50 - 4 - hh, right = 100 + hw + 2, bottom = 50 + hh;
    const std::string size = std::to_string(right - left + 1) + "x" + std::to_string(bottom - top + 1);
    EXPECT_EQ(lines[1], "gradient " + std::to_string(left) + "," + std::to_string(top) + " " + size + " #A29652");
    EXPECT_EQ(lines[2], "outline " + std::to_string(left) + "," + std::to_string(top) + " " + size + " #000000");
    EXPECT_THAT(lines[4], HasSubstr("text " + std::to_string(100 - hw) + "," + std::to_string(50 - hh - 2) + " "));
    // Room around the text: 4 left, 2 right (1 for an odd width), 2 above and below (1 for an odd height).
    EXPECT_EQ(right - left + 1, (static_cast<int>(w) & ~1) + 7);
    EXPECT_EQ(world.colour_after, 0xEEEEEEu);

    world.step();
    EXPECT_EQ(world.draw_lines().size(), 4u) << "open: the box without a highlight, the mouse still on the icon";
    // The press is far from the icon and uses the other button, so closing depends on neither
    // place nor button.
    world.press(300, 200, rt::MouseButton::Right);
    EXPECT_EQ(world.ui().info_id, ui::kNoWidget) << "any press closes it";
    EXPECT_TRUE(world.draw_lines().empty());
  }
}

TEST(InfoTip, OneTipOpenInTheProgramTellingWindowsApart) {
  ui_test::WidgetWorld world;
  const ui::Caller first{10, true}, second{11, true};
  int boxes_first = 0, boxes_second = 0;
  // A changeable copy that the callback reads each frame, so the test can later turn this window's
  // input off.
  ui::Caller first_now = first;
  world.draw = [&](ui::Context& ui, const ui::Caller&) {
    const auto before = world.display().colour();
    // A marker colour: drawing a box leaves 0xEEEEEE behind, so finding that colour after the call
    // means the box was drawn in this frame. It is set again before the second call so the first
    // cannot be counted twice.
    world.display().set_colour(0x123456);
    ui::draw_info(ui, first_now, 1, 50, 50, "First");
    boxes_first += world.display().colour() == 0xEEEEEE;
    world.display().set_colour(0x123456);
    ui::draw_info(ui, second, 1, 150, 50, "Second");
    boxes_second += world.display().colour() == 0xEEEEEE;
    world.display().set_colour(before);
  };
  world.press(50, 50);
  world.release();
  // Two frames show the box, one for the press and one for the release.
  EXPECT_EQ(boxes_first, 2);
  EXPECT_EQ(boxes_second, 0) << "same number, another window";

  world.press(150, 50);  // the press closes the first and opens the second
  EXPECT_EQ(boxes_first, 2);
  EXPECT_EQ(boxes_second, 1);
  world.release();

  // A window that stops taking input still shows its open tip, and hovered
  // icons stay deaf while a tip is open.
  world.press(50, 50);
  world.release();
  first_now.allow_click = false;
  world.move(150, 50);
  // The count was 2; the press, the release and the move add one frame each, the last of them with
  // the window's input already off.
  EXPECT_EQ(boxes_first, 5);
  EXPECT_EQ(world.draw_lines().size(), 4u) << "no highlight on the other icon";
  world.press(50, 50);
  EXPECT_EQ(world.ui().info_id, ui::kNoWidget) << "a press on the icon of a deaf window opens nothing";
}

}  // namespace

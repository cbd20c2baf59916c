/*
 * Runs the scroll bar through whole frames of a widget world and checks the fraction it returns,
 * the lines it draws and the drag it keeps in the ui context. A press on the handle stores the
 * bar's id, the grab offset and a handle point there, and later frames work out the fraction from
 * the mouse instead of the caller's position. The left release clears the id and the point. A
 * changed position shows only after the next step, which redraws the bar.
 */
#include "ui/widgets/scroll_bar.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "widget_world.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// The lengths fit 5 + round(0.7 * (track - 5) * page / range), with page / range held to 1. For
// 500, 100, 20 that is 0.7 * 495 * 0.2 = 69.3, so 69 + 5 = 74; for 30, 10, 50 it is 0.7 * 25 =
// 17.5, so 18 + 5 = 23.
TEST(ScrollBar, HandleLengthFollowsThePageWithHalvesToEven) {
  struct Case {
    double track, range, page, length;
  } cases[] = {
      {500, 100, 20, 74},   // 69.3 rounds to 69
      {100, 100, 100, 71},  // 66.5 goes to the even 66
      {30, 10, 50, 23},     // 17.5 goes to the even 18
      {500, 1, 1, 351},     // 346.5 goes to 346
      {60, 1000, 5, 5},     // a tiny page still gets 5 pixels
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::scroll_handle_length(c.track, c.range, c.page), c.length) << c.track << " " << c.range << " " << c.page;
}

// The lambda reads id and position through this when a frame is drawn, so a test can change them
// between steps, but the object must stay where it was built.
struct BarWorld : ui_test::WidgetWorld {
  BarWorld() {
    draw = [this](ui::Context& ui, const ui::Caller& caller) {
      result = ui::scr_scroll_bar(ui, caller, id, 20, 100, 15, 500, 100, 20, position, true);
    };
  }
  std::int64_t id = 43120;
  double position = 50;
  // Outside 0..1, so a bar that was not drawn cannot pass for a result.
  double result = -1;
};

// The handle leaves 500 - 74 = 426 free, so position 50 of 100 puts it 213 along, at y 313. The
// fill starts 2 px further in on both axes.
TEST(ScrollBar, DrawsTheHandleAndItsHighlight) {
  BarWorld world;
  world.move(0, 0);
  // len 74, pos 213: the handle from 315 to 385.
  EXPECT_THAT(world.draw_lines(), ElementsAre("rectangle 22,315 12x71 #777777", "outline 22,315 12x71 #000000",
                                              "outline 21,314 12x71 #BBBBBB"));
  EXPECT_EQ(world.result, 0.5);
  EXPECT_EQ(world.display().colour(), 0xBBBBBBu);

  world.move(25, 330);
  EXPECT_EQ(world.draw_lines().back(), "rectangle 22,315 10x69 #AAAAAA");
  EXPECT_EQ(world.display().colour(), 0xAAAAAAu);
}

// The highlight is the fourth line drawn, so a count of 4 means hovered. Along the bar both 313
// and 313 + 74 = 387 count; across it x 20 to 34 do.
TEST(ScrollBar, HoverEdgesAlongAndAcrossTheBar) {
  struct Case {
    int x, y;
    bool over;
  } cases[] = {
      {20, 313, true},   // the handle's leading end
      {20, 387, true},   // its trailing end counts too
      {20, 312, false},  // above the handle: on the bar, not on it
      {20, 388, false},
      {34, 350, true},
      {35, 350, false},  // x + width is outside
      {19, 350, false},
  };
  for (const Case& c : cases) {
    BarWorld world;
    world.move(c.x, c.y);
    EXPECT_EQ(world.draw_lines().size() == 4, c.over) << c.x << "," << c.y;
  }
}

// The grab offset is 330 - 100 - 213 = 17. While dragged the fraction is (y - 100 - 17) / 426 held
// to 0..1, so y 543 gives 1 and y 117 gives 0.
TEST(ScrollBar, ADragKeepsTheGrabbedPointUnderTheMouseUntilTheRelease) {
  BarWorld world;
  world.press(25, 330);
  EXPECT_EQ(world.ui().scroller_id, 43120);
  EXPECT_EQ(world.ui().scroller_offset, 17);
  EXPECT_EQ(world.ui().scroller_point, 213);
  EXPECT_EQ(world.result, 0.5) << "the press frame still answers the caller's position";

  world.caller.allow_click = false;  // a drag follows the mouse all the same
  struct Case {
    int y;
    double result;
  } cases[] = {{330, 0.5}, {543, 1}, {900, 1}, {117, 0}, {0, 0}, {117 + 213, 0.5}};
  for (const Case& c : cases) {
    // x 300 is far off the bar: once grabbed, only the movement along it matters.
    world.input().inject_mouse_move(300, c.y);
    world.step();
    EXPECT_EQ(world.result, c.result) << c.y;
    EXPECT_THAT(world.draw_lines(), Not(Contains("rectangle 22,315 10x69 #AAAAAA"))) << "no highlight while dragged";
  }
  // Changed while the drag still runs, used once it has ended: 80 / 100 = 0.8.
  world.position = 80;
  world.release();
  EXPECT_EQ(world.result, 0.8);
  EXPECT_EQ(world.ui().scroller_offset, 17) << "a release leaves the grab offset";
  EXPECT_EQ(world.ui().scroller_point, -1);
}

TEST(ScrollBar, APressBesideTheHandleOrWithoutInputStartsNoDrag) {
  BarWorld world;
  world.press(25, 200);  // on the bar, above the handle
  EXPECT_EQ(world.ui().scroller_id, ui::kNoWidget);
  EXPECT_EQ(world.draw_lines().size(), 3u);
  world.release();

  world.caller.allow_click = false;
  world.press(25, 330);
  EXPECT_EQ(world.draw_lines().size(), 4u) << "highlighted all the same";
  EXPECT_EQ(world.ui().scroller_id, ui::kNoWidget);
  EXPECT_EQ(world.ui().scroller_point, -1);
  EXPECT_EQ(world.ui().scroller_offset, -1);
}

// The handle is drawn from the bounded position too: 100 + 2 = 102 at the start, 100 + 426 + 2 =
// 528 at the end.
TEST(ScrollBar, PositionsOutsideTheRangeComeBackIntoIt) {
  BarWorld world;
  world.position = -30;
  world.step();
  EXPECT_EQ(world.result, 0);
  EXPECT_EQ(world.draw_lines()[0], "rectangle 22,102 12x71 #777777");
  world.position = 400;
  world.step();
  EXPECT_EQ(world.result, 1);
  EXPECT_EQ(world.draw_lines()[0], "rectangle 22,528 12x71 #777777");
}

// A text box numbered 0 has bars 0 and 1: after a release neither may count
// as dragged, and dragging one leaves the other where its caller put it.
TEST(ScrollBar, ATextBoxsTwoBarsDragApartAndIdZeroIsABar) {
  ui_test::WidgetWorld world;
  double vertical = 0, horizontal = 0;
  world.draw = [&](ui::Context& ui, const ui::Caller& caller) {
    vertical = ui::scr_scroll_bar(ui, caller, 0, 180, 0, 15, 100, 50, 50, 0, true);
    horizontal = ui::scr_scroll_bar(ui, caller, 1, 0, 100, 180, 15, 50, 50, 0, false);
  };
  // This click lies on neither bar. If the release left 0 as the dragged id instead of kNoWidget,
  // bar 0 would follow the move to y 110.
  world.click(5, 5);
  world.move(185, 110);
  EXPECT_EQ(vertical, 0) << "a release ends every drag, bar 0's too";

  // Horizontal handle: 0.7 * 175 = 122.5 → 122, len 127, free length 53.
  world.press(10, 105);
  EXPECT_EQ(world.ui().scroller_id, 1);
  world.move(10 + 53, 105);
  EXPECT_EQ(horizontal, 1);
  EXPECT_EQ(vertical, 0);
}

TEST(ScrollBar, NothingToScrollOrNoRoomToDragGivesNoNonsense) {
  ui_test::WidgetWorld world;
  double empty = -1, cramped = -1;
  world.draw = [&](ui::Context& ui, const ui::Caller& caller) {
    // A range of 0 answers 0 whatever the position. The second handle is 5 + round(0.7) = 6 long
    // on a track of 6, so nothing is free to divide by and the drag keeps 5 / 10.
    empty = ui::scr_scroll_bar(ui, caller, 5, 0, 0, 15, 100, 0, 10, 3, true);
    cramped = ui::scr_scroll_bar(ui, caller, 6, 50, 0, 15, 6, 10, 10, 5, true);
  };
  world.press(55, 3);
  EXPECT_EQ(world.ui().scroller_id, 6);
  world.move(55, 50);
  EXPECT_EQ(empty, 0);
  EXPECT_EQ(cramped, 0.5);
}

}  // namespace

/*
 * Checks the life of toasts: stacking, rising, sliding out, fading and removal. An alert adds a
 * text and a toast starting at the window's bottom edge, and moves the rest places of the older
 * ones up by its height. Each frame then steps the toasts before drawing them. Movement goes by
 * frames but age goes by the world's clock, so the tests advance the two separately.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "../golden.h"
#include "ui/widgets/alert.h"
#include "widget_world.h"

namespace {

using ::testing::HasSubstr;

// Age is measured on the world's own clock through now_ms, so advance_ms can age toasts without
// waiting. Both lambdas hold this, so the object must not be moved.
struct ToastWorld : ui_test::WidgetWorld {
  ToastWorld() : WidgetWorld(320, 240) {
    alerts.now_ms = [this] { return instances().current_time(); };
    alerts.window_height = 240;
    draw = [this](ui::Context& ui, const ui::Caller&) {
      alerts.step();
      ui::draw_alerts(ui, alerts);
    };
  }
  // at() makes an index past the end throw, so a toast that went missing fails the test cleanly
  // instead of reading stray memory.
  const ui::AlertState::Toast& toast(std::size_t i) const { return alerts.toasts().at(i); }
  ui::AlertState alerts;
};

// y is where a toast is now, yy where it comes to rest. The newest rests 34 px plus its own height
// above the edge: 34 + 24 = 58 for one line, 34 + 66 = 100 for three. An empty text still counts
// as one line, and a trailing newline opens another.
TEST(Toasts, StackFromTheBottomEdgeByTheirHeights) {
  ToastWorld world;
  world.alerts.scr_alert("one");
  EXPECT_EQ(world.toast(0).y, 240);
  EXPECT_EQ(world.toast(0).yy, 240 - 58);
  world.step();
  EXPECT_EQ(world.toast(0).y, 238) << "2 px a frame";
  world.alerts.scr_alert("three\nline\nnote");
  EXPECT_EQ(world.toast(0).yy, 240 - 58 - 66);
  EXPECT_EQ(world.toast(1).yy, 240 - 100);
  world.alerts.scr_alert("");
  EXPECT_EQ(world.toast(1).yy, 240 - 100 - 24);
  EXPECT_EQ(world.toast(2).line_count, 1);
  world.alerts.scr_alert("ends with a newline\n");
  EXPECT_EQ(world.toast(3).line_count, 2);
  world.step(100);
  EXPECT_EQ(world.toast(3).y, world.toast(3).yy);

  // Boxes: 21 px a line and 3 more; 10 px wider than the text (the
  // rectangles count both corners, one pixel more).
  const auto& log = world.draw_log();
  // A toast takes four log entries, so entry 4 begins the second toast and entry 8 the third.
  ASSERT_GE(log.size(), 12u);
  EXPECT_EQ(log[8].width, 10 + 1) << "the empty toast";
  EXPECT_EQ(log[8].height, 24 + 1);
  EXPECT_EQ(log[4].height, 66 + 1);
}

// The text list is public; a reader that clears it or adds to it between
// alerts leaves the toasts following it, never a list out of step.
TEST(Toasts, ANewAlertFollowsATextListSomeoneElseChanged) {
  // Both directions matter: a cleared list is shorter than the toasts, and an added text takes it
  // past kMaxAlerts.
  for (const bool cleared : {true, false}) {
    ToastWorld world;
    for (std::size_t i = 0; i < ui::AlertState::kMaxAlerts; ++i) world.alerts.scr_alert("old");
    if (cleared) world.alerts.alerts.clear();
    else world.alerts.alerts.push_back("added");
    world.alerts.scr_alert("new");
    EXPECT_EQ(world.alerts.toasts().size(), world.alerts.alerts.size()) << cleared;
    EXPECT_EQ(world.alerts.alerts.back(), "new") << cleared;
    EXPECT_LE(world.alerts.alerts.size(), ui::AlertState::kMaxAlerts) << cleared;
    if (cleared) {
      EXPECT_EQ(world.alerts.alerts.size(), 1u);
    }
  }
}

// One-line toasts are 24 px high, so the fifth alert lifts the oldest to 58 + 4 * 24 = 154. At 2
// px a frame, 80 frames are enough to climb there. It stays in the list while sliding and is
// dropped once it is out.
TEST(Toasts, OneThatRisesPast140PixelsSlidesOutLeft) {
  ToastWorld world;
  for (int i = 0; i < 5; ++i) world.alerts.scr_alert("toast");
  // Rest places 58, 82, 106, 130 and 154 px above the edge: the oldest goes.
  world.step(80);
  EXPECT_TRUE(world.toast(0).off);
  EXPECT_FALSE(world.toast(1).off);
  EXPECT_LT(world.toast(0).x, 0);
  world.step(200);
  ASSERT_EQ(world.alerts.toasts().size(), 4u);
  EXPECT_EQ(world.alerts.alerts.front(), "toast");
}

TEST(Toasts, FadeFromSevenToNineSecondsAndFollowTheWindow) {
  ToastWorld world;
  world.alerts.scr_alert("fading");
  world.clock().advance_ms(8000);
  world.step();
  EXPECT_NEAR(world.toast(0).alpha, 0.5, 0.01);
  const auto& log = world.draw_log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_NEAR(log[0].alpha, 0.5 * 0.65 - 0.1, 0.01);
  EXPECT_NEAR(log[1].alpha, 0.5 * 0.65, 0.01);
  EXPECT_NEAR(log[3].alpha, 0.5, 0.01);
  // Drawing must put the display's alpha back to 1, or whatever is drawn next would be faded as
  // well; the colour is left as the toast set it.
  EXPECT_EQ(world.display().alpha(), 1);
  EXPECT_EQ(world.display().colour(), 0x22FFFFu);

  const double y = world.toast(0).y;
  // The window grows from 240 to 300, so the toast moves down by 60 and keeps its distance from
  // the bottom edge.
  world.alerts.window_resized(300);
  EXPECT_EQ(world.toast(0).y, y + 60);
  EXPECT_EQ(world.toast(0).original_y, 300);

  world.clock().advance_ms(1000);
  world.step();
  EXPECT_EQ(world.alerts.toasts().size(), 1u) << "at 9 s still there, unseen";
  EXPECT_EQ(world.toast(0).alpha, 0);
  world.clock().advance_ms(1);
  world.step();
  EXPECT_TRUE(world.alerts.toasts().empty()) << "gone after 9 s";
}

// An alert raised while hidden is dropped, not queued. Those already there still move: 10 frames
// at 2 px make 20.
TEST(Toasts, NoneWhileHiddenToTheTrayAndTheLivingOnesAgeUnseen) {
  ToastWorld world;
  world.alerts.scr_alert("before");
  world.alerts.window_visible = false;
  world.alerts.scr_alert("lost");
  world.step(10);
  EXPECT_TRUE(world.draw_log().empty());
  EXPECT_EQ(world.toast(0).y, 240 - 20) << "still rising";
  world.alerts.window_visible = true;
  world.step();
  EXPECT_EQ(world.alerts.alerts, std::vector<std::string>{"before"});
  EXPECT_THAT(world.draw_lines().back(), HasSubstr("\"before\""));

  // Closing all must also forget the stack's height, so the next toast rests where a first one
  // does.
  world.alerts.close_all_alerts();
  world.alerts.scr_alert("alone");
  EXPECT_EQ(world.toast(0).yy, 240 - 58);
}

TEST(Toasts, GoldenStackAtRestFadingAndGone) {
  ToastWorld world;
  world.alerts.scr_alert("Deck saved.");
  world.alerts.scr_alert("Could not reach OBS:\nconnection refused");
  // The third toast is 1.5 s younger. At 7500 ms the first two have alpha 0.75 and it is still
  // solid; at 9000 ms they have reached 0 and it is at 0.75.
  world.clock().advance_ms(1500);
  world.alerts.scr_alert("Triggers resumed");
  world.step(60);
  EXPECT_TRUE(ui_test::matches_golden(world.screen(), "toasts_0s", ui_test::Tolerance::GlyphEdges));
  world.clock().advance_ms(7500 - 1500);
  world.step();
  EXPECT_TRUE(ui_test::matches_golden(world.screen(), "toasts_7_5s", ui_test::Tolerance::GlyphEdges));
  world.clock().advance_ms(1500);
  world.step();
  EXPECT_TRUE(ui_test::matches_golden(world.screen(), "toasts_9s", ui_test::Tolerance::GlyphEdges));
}

}  // namespace

// Toasts in the whole program: a button's Alert Message is drawn over the
// window, rises into place, fades on the program's clock and goes; it keeps
// its distance from the bottom edge when the window is resized, and none is
// made while the window is hidden.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "runtime/graphics/display.h"
#include "support/program_harness.h"
#include "ui/assets.h"
#include "ui/paint/colour.h"
#include "ui/widgets/alert.h"

namespace {

using test_support::ProgramHarness;

constexpr const char* kSaid = "Stream is live";

class ProgramToasts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.start());
    harness.runtime().display().set_draw_log(&log);
  }
  void TearDown() override {
    if (harness.running()) harness.runtime().display().set_draw_log(nullptr);
  }

  void press_say() {
    harness.triggers().scr_trigger_button("say", rt::kNoHandle, -1, false, rt::Side::Streamer);
  }
  // Frames on the program's own clock, the log holding the last one's drawing.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      log.clear();
      harness.step_frames(1);
    }
  }
  // The toast's yellow text in the last frame's drawing, if it was drawn.
  std::optional<rt::DrawCall> said() const {
    for (const rt::DrawCall& call : log)
      if (call.call == "text" && call.text == kSaid && call.colour == ui::Colour::bgr(0x22FFFF).runtime()) return call;
    return std::nullopt;
  }
  const ui::AlertState& alerts() { return harness.subsystems().interface.alerts; }

  ProgramHarness harness{"app/toasts"};
  std::vector<rt::DrawCall> log;
};

TEST_F(ProgramToasts, AButtonsAlertIsDrawnOverTheWindowRisesAndFadesAway) {
  press_say();
  frames(2);
  ASSERT_EQ(alerts().toasts().size(), 1u);
  const double height = harness.runtime().display().gui_height();
  // It starts at the bottom edge and rises 2 px a frame to rest 58 px above it.
  frames(40);
  std::optional<rt::DrawCall> text = said();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->x, 4);
  EXPECT_EQ(text->y, height - 58);
  EXPECT_EQ(text->alpha, 1);
  EXPECT_EQ(text->font, harness.subsystems().assets.font(ui::FontId::normal));
  // Drawn last, over everything else the frame holds.
  EXPECT_EQ(log.back().text, kSaid);

  // Shown for 7 s, then half faded a second later (to within the frame's
  // own step on the clock).
  const std::int64_t shown_at = alerts().toasts().at(0).timer - 7000;
  harness.advance_ms(shown_at + 8000 - harness.runtime().instances().current_time());
  frames(1);
  text = said();
  ASSERT_TRUE(text.has_value());
  EXPECT_NEAR(text->alpha, 0.5, 0.01);

  // Gone after 9 s: neither drawn nor listed.
  harness.advance_ms(1020);
  frames(1);
  EXPECT_FALSE(said().has_value());
  EXPECT_TRUE(alerts().toasts().empty());
  EXPECT_TRUE(harness.alerts().empty());
}

TEST_F(ProgramToasts, AToastRisesTwoPixelsAFrameUntilItRests) {
  press_say();
  frames(2);
  ASSERT_EQ(alerts().toasts().size(), 1u);
  const double start = alerts().toasts().at(0).y;
  const double rest = harness.runtime().display().gui_height() - 58;
  ASSERT_GT(start - rest, 40);
  struct Case {
    int frames;  // after the start
    double y;
  } const cases[] = {{1, start - 2}, {2, start - 4}, {10, start - 20}, {20, start - 40}, {40, rest}, {41, rest}};
  int ran = 0;
  for (const Case& c : cases) {
    frames(c.frames - ran);
    ran = c.frames;
    ASSERT_TRUE(said().has_value()) << c.frames;
    EXPECT_EQ(said()->y, c.y) << "after " << c.frames << " frames";
  }
}

TEST_F(ProgramToasts, AToastKeepsItsDistanceFromTheBottomWhenTheWindowGrows) {
  press_say();
  frames(40);
  ASSERT_TRUE(said().has_value());
  const double before = said()->y;
  rt::Display& display = harness.runtime().display();
  display.set_window_size(display.window_width(), display.window_height() + 100);
  // The window's size is measured every second frame.
  frames(3);
  EXPECT_EQ(alerts().toasts().at(0).original_y, display.gui_height());
  ASSERT_TRUE(said().has_value());
  EXPECT_EQ(said()->y, before + 100);
  EXPECT_EQ(said()->y, display.gui_height() - 58);
}

TEST_F(ProgramToasts, NoToastIsMadeWhileTheWindowIsHiddenAndTheLiveOnesWaitUnseen) {
  press_say();
  frames(40);
  ASSERT_TRUE(said().has_value());
  platform::Desktop& desktop = harness.runtime().desktop();
  desktop.window_hide(0);
  frames(1);
  press_say();
  frames(2);
  EXPECT_EQ(alerts().toasts().size(), 1u);  // the notice raised while hidden is lost
  EXPECT_FALSE(said().has_value());
  desktop.window_hide(1);
  frames(1);
  EXPECT_EQ(alerts().toasts().size(), 1u);
  EXPECT_TRUE(said().has_value());
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

#include "../golden.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/checkbox.h"
#include "ui/widgets/info_tip.h"
#include "ui/widgets/scroll_bar.h"
#include "ui/widgets/slider.h"
#include "widget_world.h"

namespace {

void draw_sheet(ui::Context& ui, const ui::Caller& caller) {
  ui::draw_basic_button(ui, caller, 10, 10, 90, 27, "Save");
  ui::draw_icon(ui, caller, 120, 12, 3, ui::kWhite, "Close");
  ui::draw_icon(ui, caller, 200, 12, 24, ui::kDisabledIcon, "Delete");
  ui::draw_checkbox(ui, caller, 14, 56, 1, "Snap to grid");
  ui::draw_slider(ui, caller, 1, 130, 60, 120, 0.5, 0);
  ui::draw_slider(ui, caller, 2, 130, 100, 120, 1, 4);
  ui::scr_scroll_bar(ui, caller, 3, 300, 0, 15, 120, 100, 40, 30, true);
  ui::draw_icon(ui, caller, 12, 88, 4, ui::kWhite, "");
  ui::draw_info(ui, caller, 1, 14, 90, "");
}

TEST(WidgetSheet, GoldenNormalHoverAndWithoutInput) {
  struct Case {
    const char* golden;
    int x, y;
    bool allow_click;
  } cases[] = {
      {"widget_sheet_normal", 0, 119, true},
      {"widget_sheet_hover", 50, 20, true},  // over the button
      {"widget_sheet_grey", 50, 20, false},  // the same, while the window takes no input
  };
  for (const Case& c : cases) {
    ui_test::WidgetWorld world(320, 120);
    world.caller.allow_click = c.allow_click;
    world.draw = draw_sheet;
    world.move(c.x, c.y);
    EXPECT_TRUE(ui_test::matches_golden(world.screen(), c.golden, ui_test::Tolerance::GlyphEdges)) << c.golden;
  }
}

// A window whose close icon destroys it goes on drawing to the end of its
// draw pass, reading its own members, and is gone from the next frame on.
class ClosingWindow final : public rt::Instance {
 public:
  ClosingWindow(ui::Context& ui, int& drawn_after_close) : ui_(ui), drawn_after_close_(drawn_after_close) {}

 protected:
  void on_draw() override {
    if (ui::draw_icon(ui_, caller_, 10, 10, 3, ui::kWhite, "")) destroy();
    // Still this window's state: its input flag, its label.
    ui::draw_checkbox(ui_, caller_, 10, 40, flag_, label_);
    if (!alive()) ++drawn_after_close_;
  }

 private:
  ui::Context& ui_;
  int& drawn_after_close_;
  ui::Caller caller_{0, true};
  double flag_ = 1;
  std::string label_ = std::string(64, 'x');  // on the heap: a freed window would show
};

TEST(WidgetSheet, AWindowThatClosesItselfFinishesItsDrawPass) {
  ui_test::WidgetWorld world;
  int drawn_after_close = 0;
  ClosingWindow& window = world.instances().create<ClosingWindow>(world.ui(), drawn_after_close);
  const rt::InstanceId id = window.id();
  world.step();
  world.press(15, 15);
  EXPECT_FALSE(world.instances().exists(id));
  EXPECT_EQ(drawn_after_close, 1);
  EXPECT_NE(world.draw_lines().back().find(std::string(64, 'x')), std::string::npos);
  world.release();
  EXPECT_EQ(drawn_after_close, 1);
  EXPECT_TRUE(world.draw_lines().empty());
}

}  // namespace

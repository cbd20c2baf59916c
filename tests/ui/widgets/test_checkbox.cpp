/*
 * Checks the checkbox in its labelled, box-only and greyed forms: where a press counts, what each
 * call returns and which sprite frame and label lines it draws. The labelled call returns the
 * state the caller should store, whereas the box-only call returns just whether it was pressed.
 * The tests feed a value in through the draw callback and read the result after a frame.
 */
#include "ui/widgets/checkbox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "widget_world.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct CheckboxWorld : ui_test::WidgetWorld {
  CheckboxWorld() {
    draw = [this](ui::Context& ui, const ui::Caller& caller) {
      // The result is not written back to value, so the frame after a press shows the answer for
      // the old value again.
      result = ui::draw_checkbox(ui, caller, 50, 40, value, "Snap");
      colour_after = display().colour();
    };
  }
  double value = 0;
  bool result = false;
  rt::Colour colour_after = 0;
};

// The zone reaches four pixels left of and above the 17 pixel box and ends on its last pixel: x 46
// to 66 and y 36 to 56, both ends included. The label starts at x 67, just outside.
TEST(Checkbox, HitBoxEdgesAndTheLabelOutsideIt) {
  struct Case {
    int x, y;
    bool in;
  } cases[] = {{45, 45, false}, {46, 45, true}, {66, 45, true}, {67, 45, false}, {80, 45, false},
               {55, 35, false}, {55, 36, true}, {55, 56, true}, {55, 57, false}};
  for (const Case& c : cases) {
    CheckboxWorld world;
    world.press(c.x, c.y);
    EXPECT_EQ(world.result, c.in) << c.x << "," << c.y;
    EXPECT_EQ(world.ui().current_cursor, c.in ? ui::kHandCursor : 0) << c.x << "," << c.y;
  }
}

// The press results fit taking the whole part and flipping its lowest bit: 0.7 becomes 0 and gives
// true, 1.4 becomes 1 and gives false, 2 becomes 3 and gives true. Without a press the rule is
// value > 0.5, so 0.7 answers true in both cases.
TEST(Checkbox, ThePressToggles) {
  struct Case {
    double value;
    bool result;
  } cases[] = {{0, true}, {1, false}, {0.7, true}, {1.4, false}, {2, true}};
  for (const Case& c : cases) {
    CheckboxWorld world;
    world.value = c.value;
    world.press(55, 45);
    EXPECT_EQ(world.result, c.result) << c.value;
    EXPECT_EQ(world.colour_after, 0u) << "black: the label is not drawn on the press frame";
    // Box and hover only, since the press frame ends before the label.
    EXPECT_EQ(world.draw_lines().size(), 2u);
    world.step();
    EXPECT_EQ(world.result, c.value > 0.5) << "held: no second toggle";
  }
}

TEST(Checkbox, DrawsTheBoxTheHoverAndTheLabel) {
  CheckboxWorld world;
  world.value = 1;
  world.move(0, 0);
  EXPECT_THAT(world.draw_lines(), ElementsAre("sprite 50,40 17x17 #FFFFFF checkbox_sprite frame 1",
                                              HasSubstr("text 68,37 "), HasSubstr("text 67,36 ")));
  EXPECT_THAT(world.draw_lines()[2], HasSubstr("#CCCCCC"));
  EXPECT_EQ(world.colour_after, 0xCCCCCCu);

  // The hover line goes in between the box and the label, hence index 1, and hovering alone leaves
  // the state as it was.
  world.move(50, 40);
  EXPECT_EQ(world.draw_lines()[1], "sprite 50,40 17x17 #0000FF alpha 0.3 checkbox_sprite frame 1");
  EXPECT_TRUE(world.result);

  // The parameter fields' font puts the label two pixels lower.
  world.draw = [&world](ui::Context& ui, const ui::Caller& caller) {
    world.display().set_font(ui.assets()->font(ui::FontId::label));
    ui::draw_checkbox(ui, caller, 50, 40, 0, "Snap");
    world.display().set_font(ui.assets()->font(ui::FontId::normal));
  };
  world.move(0, 0);
  EXPECT_THAT(world.draw_lines().back(), HasSubstr("text 67,38 "));
}

TEST(Checkbox, NoInputNoToggleAndAnInvertedFlagFlipsOnce) {
  CheckboxWorld world;
  world.caller.allow_click = false;
  world.press(55, 45);
  EXPECT_FALSE(world.result);
  EXPECT_EQ(world.ui().current_cursor, 0);
  // The button goes up here so that the press further down is a new one.
  world.release();

  // A caller showing the inverse of its flag passes flag ^ 1 and stores the result ^ 1.
  world.caller.allow_click = true;
  int flag = 1;
  world.draw = [&flag](ui::Context& ui, const ui::Caller& caller) {
    // With flag 1 the box gets 0 and returns false, and false ^ 1 keeps flag at 1. A press returns
    // true, so flag becomes 0, and later frames pass 1, get true and keep it at 0.
    flag = ui::draw_checkbox(ui, caller, 50, 40, flag ^ 1, "") ^ 1;
  };
  world.step();
  EXPECT_EQ(flag, 1);
  world.press(55, 45);
  EXPECT_EQ(flag, 0);
  world.step(2);
  EXPECT_EQ(flag, 0);
}

TEST(Checkbox, ABoxAloneTakesItsFrameAndItsOwnPressZone) {
  // A round box with a zone of its own, edges included.
  const ui::HitBox zone{{46, 66, ui::Edge::Inclusive, ui::Edge::Inclusive},
                        {36, 54, ui::Edge::Inclusive, ui::Edge::Inclusive}};
  bool pressed = false;
  ui_test::WidgetWorld world;
  world.draw = [&](ui::Context& ui, const ui::Caller& caller) {
    // The frame is passed ready-made: the round box's empty frame is 2, so adding 1 draws frame 3,
    // the ticked one.
    pressed = ui::draw_checkbox_box(ui, caller, 50, 40, ui::kRoundBox + 1, zone);
  };
  world.move(0, 0);
  EXPECT_THAT(world.draw_lines(), ElementsAre("sprite 50,40 17x17 #FFFFFF checkbox_sprite frame 3"));
  EXPECT_FALSE(pressed);

  const struct {
    int x, y;
    bool in;
  } cases[] = {{45, 45, false}, {46, 45, true}, {66, 54, true}, {67, 45, false}, {55, 55, false}, {55, 35, false}};
  for (const auto& c : cases) {
    ui_test::WidgetWorld pressing;
    // The copied callback still refers to the outer pressed variable, so each fresh world reports
    // through it.
    pressing.draw = world.draw;
    pressing.press(c.x, c.y);
    EXPECT_EQ(pressed, c.in) << c.x << "," << c.y;
    EXPECT_EQ(pressing.ui().current_cursor, c.in ? ui::kHandCursor : 0) << c.x << "," << c.y;
    if (c.in) {
      EXPECT_THAT(pressing.draw_lines(), ElementsAre(HasSubstr("frame 3"), "sprite 50,40 17x17 #0000FF alpha 0.3 "
                                                                           "checkbox_sprite frame 3"));
      pressing.step();
      EXPECT_FALSE(pressed) << "held: the press counts once";
    }
  }
}

// The greyed call takes no caller and no value, so it cannot hover, toggle or show a tick even
// with the pointer on it.
TEST(Checkbox, AGreyedBoxIsItsEmptyFrameInGrey) {
  ui_test::WidgetWorld world;
  world.draw = [](ui::Context& ui, const ui::Caller&) {
    ui::draw_greyed_checkbox(ui, 50, 40);
    ui::draw_greyed_checkbox(ui, 80, 40, ui::kRoundBox);
  };
  world.move(55, 45);
  EXPECT_THAT(world.draw_lines(), ElementsAre("sprite 50,40 17x17 #808080 checkbox_sprite frame 0",
                                              "sprite 80,40 17x17 #808080 checkbox_sprite frame 2"));
  EXPECT_EQ(world.ui().current_cursor, 0) << "no hover on a box that does not apply";
}

}  // namespace

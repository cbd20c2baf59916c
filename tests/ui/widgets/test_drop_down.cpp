#include "ui/widgets/drop_down.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../golden.h"
#include "../menus/menu_world.h"
#include "widget_world.h"

namespace {

using ui::menus::MenuList;
using ui_test::items;
using ui_test::MenuWorld;

// A row's zone reaching left of its lit box, as a label beside a field does.
const ui::DropDownZone kZone{ui::HitBox::open(50, 20, 150, 43), 90, 20, 151, 43, ui::kWhite, 0.4};

TEST(DropDown, TheZoneLightsItsBoxWhileHoveredAndAnswersOnlyAPress) {
  const struct {
    int x, y;
    bool allow_click, pressed;
    bool lit, opens;
  } cases[] = {
      {60, 30, true, false, true, false},   // left of the lit box, inside the zone
      {149, 42, true, false, true, false},
      {50, 30, true, false, false, false},  // every edge of the zone is outside
      {150, 30, true, false, false, false},
      {100, 20, true, false, false, false},
      {100, 43, true, false, false, false},
      {100, 30, false, false, false, false},  // the window takes no input
      {100, 30, true, true, true, true},
      {100, 30, false, true, false, false},
      {10, 10, true, true, false, false},
  };
  for (const auto& c : cases) {
    ui_test::WidgetWorld world;
    world.caller.allow_click = c.allow_click;
    bool opens = false;
    double alpha_after = 0;
    world.draw = [&](ui::Context& ui, const ui::Caller& caller) {
      ui.display().set_alpha(0.7);
      opens = ui::drop_down_zone(ui, caller, kZone) || opens;
      alpha_after = ui.display().alpha();
    };
    if (c.pressed)
      world.press(c.x, c.y);
    else
      world.move(c.x, c.y);
    const std::vector<std::string> lines = world.draw_lines();
    EXPECT_EQ(!lines.empty(), c.lit) << c.x << "," << c.y;
    if (c.lit) {
      EXPECT_THAT(lines.back(), ::testing::StartsWith("rectangle 90,20 62x24 #FFFFFF")) << lines.back();
    }
    EXPECT_EQ(opens, c.opens) << c.x << "," << c.y;
    EXPECT_EQ(alpha_after, 0.7) << "the caller's alpha comes back";
  }
}

TEST(DropDown, FitTextKeepsWholeCharactersThatFit) {
  // Ten pixels a byte, as if every character were one byte wide.
  auto measure = [](std::string_view text) { return 10.0 * static_cast<double>(text.size()); };
  const struct {
    const char* text;
    double width;
    const char* fits;
  } cases[] = {
      {"OBSws5", 60, "OBSws5"},
      {"OBSws5", 59, "OBSws"},
      {"OBSws5", 0, ""},
      {"", 10, ""},
      {"a\xC3\xA9z", 30, "a\xC3\xA9"},  // é is two bytes, kept whole
      {"a\xC3\xA9z", 29, "a"},          // never half of it
      {"\xE2\x82\xAC", 29, ""},         // € is three
  };
  for (const auto& c : cases) EXPECT_EQ(ui::fit_text(c.text, c.width, measure), c.fits) << c.text << " " << c.width;
}

// A window with two drop-downs whose answers go into two fields.
constexpr std::int64_t kProtocolField = 1;
constexpr std::int64_t kColourField = 2;

class TwoFieldWindow final : public rt::Instance {
 public:
  explicit TwoFieldWindow(ui::Context& ui) : ui_(ui) {}

  bool allow_click = true;
  std::string protocol = "OBSws4", colour = "red";
  ui::MenuAsks asks;
  int answers = 0;
  std::vector<std::string> context_menu_answers;

 protected:
  void on_alarm(int index) override {
    if (index == 11) allow_click = true;
  }
  void on_draw() override {
    const ui::Caller caller{id(), allow_click};
    ui::draw_drop_down(ui_, caller, *this, asks, {kProtocolField, 20, 20, 120, 23, protocol},
                       [] { return MenuList().add("OBSws5", 0.0).add("OBSws4", 1.0).add("Auto", 2.0); });
    ui::draw_drop_down(ui_, caller, *this, asks, {kColourField, 20, 200, 120, 23, colour},
                       [] { return MenuList().add("green", 10.0).add("blue", 11.0); });
  }
  // A context menu of the window's own, opened without the asks.
  void on_global_mouse_pressed(rt::MouseButton button) override {
    if (button == rt::MouseButton::Right && allow_click)
      ui::menus::scr_show_menu(ui_, MenuList().add("Rename", 7.0).add("Delete", 8.0), *this);
  }
  void on_user_event(int index) override {
    if (index != 15) return;
    ++answers;
    const std::optional<ui::DropDownAnswer> answer = asks.take(ui_);
    if (!answer) {
      context_menu_answers.push_back(ui_.show_menu_text);
      return;
    }
    if (answer->field == kProtocolField) protocol = answer->text;
    if (answer->field == kColourField) colour = answer->text;
  }

 private:
  ui::Context& ui_;
};

struct DropDownWorld : MenuWorld {
  DropDownWorld() : window(instances().create<TwoFieldWindow>(context())) {}

  // A press on a field opens its menu (a right press the window's context
  // menu); the button goes up the next frame.
  void open(int x, int y, rt::MouseButton button = rt::MouseButton::Left) {
    press(x, y, button);
    release(button);
    ui::menus::ObjShowMenu* menu = instances().first<ui::menus::ObjShowMenu>();
    ASSERT_NE(menu, nullptr);
    opener->menu_id = menu->id();
  }
  void choose(long long slot) {
    point_at_row(0, slot);
    click_here();
  }
  TwoFieldWindow& window;
};

TEST(DropDown, EachAnswerGoesToTheFieldWhoseMenuGaveIt) {
  DropDownWorld world;
  world.step();
  world.open(60, 30);
  EXPECT_FALSE(world.window.allow_click) << "the window waits while the menu is open";
  EXPECT_EQ(world.window.asks.asking(), kProtocolField);
  world.choose(0);
  EXPECT_EQ(world.window.protocol, "OBSws5");
  EXPECT_EQ(world.window.colour, "red");
  world.step();
  ASSERT_TRUE(world.window.allow_click);

  world.open(60, 210);
  world.choose(1);
  EXPECT_EQ(world.window.protocol, "OBSws5");
  EXPECT_EQ(world.window.colour, "blue");
  world.step();

  // A menu closed without a choice answers nothing; the next field's
  // menu then answers for that field alone.
  world.open(60, 210);
  world.click(600, 500);
  EXPECT_EQ(world.window.answers, 2);
  world.step();
  world.open(60, 30);
  world.choose(2);
  EXPECT_EQ(world.window.protocol, "Auto");
  EXPECT_EQ(world.window.colour, "blue");
  EXPECT_EQ(world.window.asks.asking(), std::nullopt);
}

TEST(DropDown, AFieldTakesNoAnswerOfAnotherMenu) {
  DropDownWorld world;
  world.step();
  // The protocol field's menu closes without a choice; its ask stays.
  world.open(60, 30);
  world.click(600, 500);
  world.step();
  ASSERT_EQ(world.window.asks.asking(), kProtocolField);
  // Then the window's own context menu answers.
  world.open(300, 100, rt::MouseButton::Right);
  world.choose(1);
  EXPECT_EQ(world.window.protocol, "OBSws4") << "not \"Delete\"";
  EXPECT_EQ(world.window.context_menu_answers, std::vector<std::string>{"Delete"});
  world.step();
  // The field's next menu answers for it as before.
  world.open(60, 30);
  world.choose(0);
  EXPECT_EQ(world.window.protocol, "OBSws5");
}

// A key field (a hotkey row) opens a key-capture menu through the asks.
TEST(DropDown, AKeyCaptureAnswerGoesToItsField) {
  DropDownWorld world;
  world.step();
  world.move(300, 100);
  world.window.asks.open(world.context(), world.window, kColourField, items(2)).set_keyboard_type(true);
  world.key('Q');
  EXPECT_EQ(world.window.colour, "") << "the key's answer: no text";
  EXPECT_EQ(world.window.context_menu_answers, std::vector<std::string>{});
  EXPECT_EQ(world.window.asks.asking(), std::nullopt);
}

TEST(DropDown, AnAskIsAnsweredOnce) {
  DropDownWorld world;
  world.step();
  world.open(60, 30);
  world.choose(1);
  ASSERT_EQ(world.window.protocol, "OBSws4");
  world.window.protocol = "typed";
  // An answer from elsewhere after the field's own finds no field asking.
  world.context().show_menu_text = "OBSws5";
  world.window.user_event(ui::menus::kMenuAnswerEvent);
  EXPECT_EQ(world.window.protocol, "typed");
}

TEST(DropDown, GoldenBoxesNormalCutAndHovered) {
  ui_test::WidgetWorld world(200, 110);
  world.draw = [](ui::Context& ui, const ui::Caller& caller) {
    const ui::DropDownField boxes[] = {
        {1, 10, 10, 120, 23, "OBSws5"},
        {2, 10, 42, 120, 23, "A connection with a long name"},
        {3, 10, 74, 90, 23, "Auto Detect"},
    };
    for (const ui::DropDownField& box : boxes) {
      ui::draw_drop_down_box(ui, box);
      ui::drop_down_zone(ui, caller, ui::drop_down_box_zone(box));
    }
  };
  world.move(50, 85);  // over the third
  EXPECT_TRUE(ui_test::matches_golden(world.screen(), "drop_down_boxes", ui_test::Tolerance::GlyphEdges));
}

}  // namespace

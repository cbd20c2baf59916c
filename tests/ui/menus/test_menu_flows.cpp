// A user's way through a menu, frame by frame, and what reaches the opener.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "menu_world.h"
#include "ui/frame/window.h"

namespace {

using ui::menus::MenuList;
using ui_test::items;
using ui_test::MenuAnswer;
using ui_test::MenuWorld;

// Layer 0: "open", a sub-menu "more" (with a sub-menu "deeper"), "close".
MenuList nested() {
  MenuList deeper;
  deeper.add("deep one", 31.0).add("deep two", std::string("two"));
  // Labels and separators take slots too. In this layer "inside" is slot 0, "inner one" 1, the
  // separator 2, "inner two" 3 and "deeper" 4, and the cases below point at rows by these numbers.
  MenuList more;
  more.label("inside").add("inner one", 21.0).separator().add("inner two", 22.0);
  more.sub_menu("deeper", std::move(deeper));
  MenuList list;
  list.add("open", 1.0).sub_menu("more", std::move(more)).add("close", 2.0);
  return list;
}

// Opens the sub-menu at `slot` and waits out the slide. Without the steps at the end, a caller's
// next press could fall into the slide, where it does nothing.
void open_sub_menu(MenuWorld& world, int layer, long long slot) {
  world.point_at_row(layer, slot);
  world.click_here();
  world.step(4);  // six drawn frames in all
}

// Each case gets a fresh world and a newly opened nested() menu, acts on it, and then compares the
// whole list of answers, so an extra or repeated answer fails as well as an absent one.
TEST(MenuFlows, WhatReachesTheOpener) {
  const struct {
    const char* name;
    std::function<void(MenuWorld&)> act;
    std::vector<MenuAnswer> answers;
    bool open_after;
    // Compared only when open_after is true; in the cases that close the menu the 0 is a filler.
    int layer_after;
  } cases[] = {
      {"choose in the top layer", [](MenuWorld& w) { w.point_at_row(0, 2), w.click_here(); },
       {{"close", 2.0}}, false, 0},
      {"open a sub-menu, choose in it",
       [](MenuWorld& w) {
         // Layer 1 must have finished sliding in before its rows can be pointed at and pressed.
         open_sub_menu(w, 0, 1);
         w.point_at_row(1, 3);
         w.click_here();
       },
       {{"inner two", 22.0}}, false, 0},
      {"two layers deep, a text code",
       [](MenuWorld& w) {
         open_sub_menu(w, 0, 1);
         // "deeper" is slot 4 of layer 1, after the label, two items and the separator. Its second
         // entry carries a string code, so the answer must hold text where the other cases hold a
         // number.
         open_sub_menu(w, 1, 4);
         w.point_at_row(2, 1);
         w.click_here();
       },
       {{"deep two", std::string("two")}}, false, 0},
      {"a tap that moves the pointer and presses in one frame takes the row it landed on",
       [](MenuWorld& w) {
         // Leaves the hover on "open" in an earlier frame. If the press used that old hover, the
         // answer would be {"open", 1.0} and not {"close", 2.0}.
         w.point_at_row(0, 0);
         const auto [x, y] = w.row_point(0, 2);
         w.click(x, y);
       },
       {{"close", 2.0}}, false, 0},
      {"the same for a search result",
       [](MenuWorld& w) {
         // "clo" occurs in no name but "close", so the first result row, 5 px below the layer's
         // top, must be that entry.
         w.type_text("clo");
         w.move(600, 500);  // beside the results, where a press would clear the search
         const ui::menus::Layer& layer = w.state().layers[0];
         w.click(static_cast<int>(layer.xx + 20), static_cast<int>(layer.yy + 5));
       },
       {{"close", 2.0}}, false, 0},
      {"a sub-menu item opens its layer, no answer", [](MenuWorld& w) { w.point_at_row(0, 1), w.click_here(); },
       {}, true, 1},
      {"a label is never an answer",
       [](MenuWorld& w) {
         open_sub_menu(w, 0, 1);
         // Slot 0 is the label "inside". The press on it must neither answer nor close the menu,
         // and layer 1 stays the current one.
         w.point_at_row(1, 0);
         w.click_here();
       },
       {}, true, 1},
      {"back with Backspace, then choose",
       [](MenuWorld& w) {
         open_sub_menu(w, 0, 1);
         w.key(rt::vk::kBackspace);
         // Going back slides as well, so these frames have to pass before the press on "open" can
         // count.
         w.step(5);
         w.point_at_row(0, 0);
         w.click_here();
       },
       {{"open", 1.0}}, false, 0},
      {"back by a press on the parent layer",
       [](MenuWorld& w) {
         open_sub_menu(w, 0, 1);
         // Slot 2 of layer 0 is "close", which answers when layer 0 is the current layer. With
         // layer 1 open the same press just leads back, so no answer is expected.
         w.point_at_row(0, 2);
         w.click_here();
         w.step(5);
       },
       {}, true, 0},
      {"Backspace on the first layer does nothing", [](MenuWorld& w) { w.key(rt::vk::kBackspace); }, {}, true, 0},
      {"a press outside closes without an answer", [](MenuWorld& w) { w.click(600, 500); }, {}, false, 0},
      {"a press on the search band, even beside the box, is ignored",
       [](MenuWorld& w) {
         const ui::menus::Layer& layer = w.state().layers[0];
         // This point is 12 px left of the layer and 20 px above it, the next one 22 px past its
         // right edge. Unlike the press at (600, 500) in the case before, neither may close the
         // menu.
         w.click(static_cast<int>(layer.xx - 12), static_cast<int>(layer.yy - 20));
         w.click(static_cast<int>(layer.xx + layer.width + 22), static_cast<int>(layer.yy - 40));
       },
       {}, true, 0},
      {"no slide while frames are not drawn",
       [](MenuWorld& w) {
         w.point_at_row(0, 1);
         w.context().update_visual = false;
         w.click_here();
         // Ten frames would be more than enough for the slide if it ran. move must still hold its
         // starting 60 afterwards; the loop's own six steps then draw the slide, and layer 1 is
         // current at the end.
         w.step(10);
         w.context().update_visual = true;
         EXPECT_EQ(w.state().move, 60);
       },
       {}, true, 1},
      {"a press during a slide does nothing",
       [](MenuWorld& w) {
         w.point_at_row(0, 1);
         w.click_here();
         // The same press closes an idle menu, as an earlier case shows. Here it comes right after
         // the click that started the slide, so the menu must survive it.
         w.click(600, 500);
       },
       {}, true, 1},
  };
  for (const auto& c : cases) {
    MenuWorld world;
    // A marker set before the menu opens: where no answer is expected, finding it unchanged shows
    // that nothing wrote to the answer text.
    world.context().show_menu_text = "before";
    world.open_at(200, 100, nested());
    c.act(world);
    // Lets a slide still running come to its end and gives a late answer time to arrive before the
    // checks.
    world.step(6);
    EXPECT_EQ(world.answers, c.answers) << c.name;
    // Has to be an ASSERT, because state() goes through menu(), which is null once the menu has
    // closed.
    ASSERT_EQ(world.menu() != nullptr, c.open_after) << c.name;
    if (c.open_after) {
      EXPECT_EQ(world.state().menu_layer_position, c.layer_after) << c.name;
    }
    if (c.answers.empty()) {
      EXPECT_EQ(world.context().show_menu_text, "before") << c.name;
    }
  }
}

// With key capture on, a key closes the menu and answers with empty text and the key's number as
// the code: 'Q' gives {"", 81.0}. Backspace is captured too, even on the second layer, where it
// would otherwise go back.
TEST(MenuFlows, KeyCaptureAnswersTheFirstKeyOnce) {
  const struct {
    const char* name;
    int key;
    bool deeper;  // on the second layer
  } cases[] = {
      {"Escape", rt::vk::kEscape, false},
      {"Enter", rt::vk::kEnter, false},
      {"Backspace", rt::vk::kBackspace, false},
      {"Backspace on a deeper layer", rt::vk::kBackspace, true},
      {"a letter", 'Q', false},
  };
  for (const auto& c : cases) {
    MenuWorld world;
    // Must be set before open_at, since TestOpener::open hands the flag to the menu at the moment
    // it opens.
    world.opener->capture_key = true;
    world.open_at(200, 100, nested());
    if (c.deeper) open_sub_menu(world, 0, 1);
    ASSERT_TRUE(world.menu()) << c.name;
    world.key(c.key);
    // By now the menu should be gone; this second key would show up as a second answer if it were
    // still captured.
    world.key('W');
    EXPECT_EQ(world.answers, (std::vector<MenuAnswer>{{"", static_cast<double>(c.key)}})) << c.name;
    EXPECT_FALSE(world.menu()) << c.name;
  }
}

TEST(MenuFlows, WithoutKeyCaptureAKeyIsNoAnswer) {
  MenuWorld world;
  world.open_at(200, 100, nested());
  world.key(rt::vk::kEscape);
  world.key(rt::vk::kEnter);
  EXPECT_TRUE(world.answers.empty());
  EXPECT_TRUE(world.menu());
}

// Backspace serves the search first. With "i" typed it deletes the letter and leaves the layer
// alone; only the next one, with the search already empty, goes back from layer 1 to layer 0.
TEST(MenuFlows, BackspaceThatEmptiesTheSearchKeepsTheLayer) {
  MenuWorld world;
  world.open_at(200, 100, nested());
  open_sub_menu(world, 0, 1);
  world.type_text("i");
  EXPECT_EQ(world.state().search_text(), "i");
  world.key(rt::vk::kBackspace);
  EXPECT_EQ(world.state().search_text(), "");
  EXPECT_EQ(world.state().menu_layer_position, 1);
  // Zero means that no slide was started by the first Backspace.
  EXPECT_EQ(world.state().move, 0);
  world.key(rt::vk::kBackspace);
  EXPECT_EQ(world.state().menu_layer_position, 0);
  EXPECT_TRUE(world.state().back);
}

// The opener: no input while the menu is open, and again from the frame
// after the one in which it closed, through its alarm 11.
TEST(MenuHandOver, OpenerInputByFrames) {
  MenuWorld world;
  // Set by hand and left set, unlike in open_at, which clears it after the press. A second right
  // press would therefore open another menu if allow_click were not false.
  world.opener->next_menu = nested;
  world.press(200, 100, rt::MouseButton::Right);
  const rt::InstanceId menu = world.opener->menu_id;
  EXPECT_FALSE(world.opener->allow_click) << "the frame it opens";
  world.release(rt::MouseButton::Right);
  world.step(3);
  EXPECT_FALSE(world.opener->allow_click) << "while open";
  // A right press on the open menu opens no second one.
  world.press(600, 500, rt::MouseButton::Right);
  EXPECT_EQ(world.opener->menu_id, menu);
  world.release(rt::MouseButton::Right);
  world.press(600, 500);
  EXPECT_FALSE(world.instances().exists(menu));
  EXPECT_FALSE(world.opener->allow_click) << "the frame it closes";
  // The alarm counts one more frame, which is why allow_click is still false here and true after
  // the release.
  EXPECT_EQ(world.opener->alarm(11), 1);
  world.release();
  EXPECT_TRUE(world.opener->allow_click) << "the next frame";
}

// The answer arrives while the first menu is closing, and its handler opens a second one. The
// first menu's closing must then neither wake the opener nor release the keyboard that the second
// now holds.
TEST(MenuHandOver, AMenuOpenedByTheAnswerKeepsTheOpenerWaiting) {
  MenuWorld world;
  int answered = 0;
  world.opener->on_answer = [&answered](ui_test::TestOpener& opener) {
    if (++answered == 1) opener.open(items(3, "second "));
  };
  world.open_at(200, 100, nested());
  const rt::InstanceId first = world.opener->menu_id;
  world.point_at_row(0, 0);
  world.click_here();
  ASSERT_NE(world.opener->menu_id, first);
  // Longer than the one frame of alarm 11, so an alarm left over from the first menu would have
  // fired by now.
  world.step(3);
  EXPECT_FALSE(world.opener->allow_click);
  EXPECT_EQ(world.context().text_box_id, ui::text_box::box_key(ui::menus::kMenuWindowId, 0));
  world.click(600, 500);
  world.step();
  EXPECT_TRUE(world.opener->allow_click);
  EXPECT_EQ(world.context().text_box_id, ui::kNoWidget);
}

TEST(MenuHandOver, TheMenuHoldsTheKeyboardAndGivesItUp) {
  MenuWorld world;
  world.context().text_box_id = 42;
  world.opener->next_menu = nested;
  world.press(200, 100, rt::MouseButton::Right);
  world.release(rt::MouseButton::Right);
  EXPECT_EQ(world.context().text_box_id, ui::text_box::box_key(ui::menus::kMenuWindowId, 0));
  // The menu takes the keyboard back within a frame while it is open. On closing it leaves
  // kNoWidget and does not restore the earlier 42.
  world.context().text_box_id = 42;  // taken by something else
  world.step();
  EXPECT_EQ(world.context().text_box_id, ui::text_box::box_key(ui::menus::kMenuWindowId, 0));
  world.click(600, 500);
  EXPECT_EQ(world.context().text_box_id, ui::kNoWidget);
}

// A tool window opens menus as it is: it goes deaf and hears again.
class MenuWindow final : public ui::frame::Window {
 public:
  using Window::Window;
  int answers = 0;

 protected:
  void on_user_event(int index) override {
    if (index == 15) ++answers;
  }
};

TEST(MenuHandOver, AWindowIsAnOpener) {
  MenuWorld world;
  MenuWindow& window = world.instances().create<MenuWindow>(world.context());
  world.step(2);
  ASSERT_TRUE(window.allow_click);
  // scr_show_menu is given no position, so the pointer is put in place first.
  world.move(200, 100);
  ui::menus::scr_show_menu(world.context(), nested(), window);
  EXPECT_FALSE(window.allow_click);
  world.step(3);
  // The window opened this menu, not the world's opener. Lending its id to the opener lets menu(),
  // state() and row_point() find it.
  world.opener->menu_id = world.instances().first<ui::menus::ObjShowMenu>()->id();
  world.point_at_row(0, 0);
  world.click_here();
  EXPECT_EQ(window.answers, 1);
  // click_here spans the closing frame and the one after it, so the window already hears again.
  EXPECT_TRUE(window.allow_click);
}

// An opener gone while its menu is open gets no alarm and no answer.
TEST(MenuHandOver, AGoneOpenerIsLeftAlone) {
  const struct {
    const char* name;
    bool same_frame;  // the opener goes in the frame of the choice, before the menu's press
    bool key_capture;
  } cases[] = {
      {"gone frames before the choice", false, false},
      {"gone in the frame of the choice", true, false},
      {"gone before a captured key", false, true},
  };
  for (const auto& c : cases) {
    MenuWorld world;
    world.opener->capture_key = c.key_capture;
    world.open_at(200, 100, nested());
    // Done while the opener still exists, because row_point() looks the menu up through
    // opener->menu_id.
    world.point_at_row(0, 0);
    if (c.same_frame)
      world.opener->on_left_press = [](ui_test::TestOpener& opener) { opener.destroy(); };
    else
      world.opener->destroy();
    if (c.key_capture)
      world.key('A');
    else
      world.click_here();
    world.step(2);
    EXPECT_TRUE(world.answers.empty()) << c.name;
    // Counted among the instances instead of calling menu(), which would read the id from the
    // destroyed opener.
    EXPECT_EQ(world.instances().count<ui::menus::ObjShowMenu>(), 0u) << c.name;
  }
}

}  // namespace

// A scene of the popup menu and the colour picker for end-to-end input
// tests: a right press opens a menu, a sub-menu entry is chosen, a search is
// typed; then the picker opens, a hex code is typed and saved, and a second
// picker goes with Escape. The same scene runs on the headless bench with
// injected events (which keeps the goldens) and on a real X server with real
// key and mouse events (which must present the same pictures).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../menus/menu_world.h"
#include "../windows/colour_picker/picker_world.h"
#include "runtime/graphics/input.h"

namespace ui_test {

// The picker's world with an opener of menus beside the picker's opener;
// which of them a right press reaches is set before each press.
class ScenesWorld : public PickerWorld {
 public:
  ScenesWorld() { menus = &instances().create<TestOpener>(context(), answers); }

  ui::menus::ObjShowMenu* menu() { return instances().find<ui::menus::ObjShowMenu>(menus->menu_id); }
  std::pair<int, int> row_point(int j, long long slot) { return menu_row_point(menu()->state(), j, slot); }
  std::string search_text() { return menu() ? menu()->state().search_text() : std::string(); }
  std::string hex_text() {
    return live() ? live()->boxes.text_box[ui::colour_picker::kHexBox] : std::string();
  }
  double deck_colour() { return runtime().maps().find(deck, "background_color").real(); }

  std::vector<MenuAnswer> answers;
  TestOpener* menus = nullptr;
};

// A way of delivering the scene's input: injected, or through a real display.
class SceneInput {
 public:
  virtual ~SceneInput() = default;
  // Pointer there, then the button pressed and let go.
  virtual void click(int x, int y, rt::MouseButton button) = 0;
  // Lower-case letters and digits, each key down and up; `shown` gives the
  // text the typing goes into as it is now.
  virtual void type(const std::string& text, const std::function<std::string()>& shown) = 0;
  virtual void ctrl(char letter) = 0;  // Ctrl + an upper-case letter
  virtual void key(int code) = 0;      // Escape
  // The frame as shown matches the golden.
  virtual void shows(const char* golden) = 0;
};

// Layer 0: "open", a sub-menu "more" with a label, a separator and "inner"
// entries, "close".
inline ui::menus::MenuList scene_menu() {
  ui::menus::MenuList more;
  more.label("inside").add("inner one", 21.0).separator().add("inner two", 22.0).add("inner three", 23.0);
  ui::menus::MenuList list;
  list.add("open", 1.0).sub_menu("more", std::move(more)).add("close", 2.0);
  return list;
}

inline constexpr int kSceneWidth = 600, kSceneHeight = 500;  // as PickerWorld opens it
inline constexpr int kSceneMenuX = 120, kSceneMenuY = 90;
// Frames for a slide to end and the openers' alarms to give input back.
inline constexpr int kSceneSettle = 40;
inline constexpr const char* kSceneMenuGolden = "scene_menu_search";
inline constexpr const char* kScenePickerGolden = "scene_picker_hex";
inline constexpr const char* kSceneHex = "c86432";
inline constexpr double kSceneHexColour = 0x3264C8;  // BGR

// The menu: a sub-menu entry chosen by clicks, then a search typed in a
// second menu, which Escape leaves open and presses outside close.
inline void scene_menu_part(ScenesWorld& w, SceneInput& in) {
  w.menus->next_menu = scene_menu;
  in.click(kSceneMenuX, kSceneMenuY, rt::MouseButton::Right);
  w.menus->next_menu = nullptr;
  ASSERT_NE(w.menu(), nullptr) << "the right press opened no menu";
  w.step(kSceneSettle);
  const auto [more_x, more_y] = w.row_point(0, 1);
  in.click(more_x, more_y, rt::MouseButton::Left);
  w.step(kSceneSettle);
  ASSERT_NE(w.menu(), nullptr);
  ASSERT_EQ(w.menu()->state().menu_layer_position, 1) << "the sub-menu did not open";
  const auto [inner_x, inner_y] = w.row_point(1, 3);
  in.click(inner_x, inner_y, rt::MouseButton::Left);
  w.step(kSceneSettle);
  EXPECT_EQ(w.answers, (std::vector<MenuAnswer>{{"inner two", 22.0}}));
  EXPECT_EQ(w.menu(), nullptr);

  w.menus->next_menu = scene_menu;
  in.click(kSceneMenuX, kSceneMenuY, rt::MouseButton::Right);
  w.menus->next_menu = nullptr;
  ASSERT_NE(w.menu(), nullptr) << "the second right press opened no menu";
  w.step(kSceneSettle);
  in.type("inner", [&] { return w.search_text(); });
  w.step(kSceneSettle);
  in.shows(kSceneMenuGolden);
  in.key(rt::vk::kEscape);
  EXPECT_NE(w.menu(), nullptr) << "Escape is no answer of a menu without key capture";
  // A press away from the results clears the search; the next closes the menu.
  in.click(560, 470, rt::MouseButton::Left);
  w.step(kSceneSettle);
  ASSERT_NE(w.menu(), nullptr);
  EXPECT_EQ(w.search_text(), "");
  in.click(560, 470, rt::MouseButton::Left);
  w.step(kSceneSettle);
  EXPECT_EQ(w.menu(), nullptr) << "a press outside did not close the menu";
  EXPECT_EQ(w.answers.size(), 1u);
}

// The picker: a hex code typed over the selected box and saved to the deck;
// a second picker closed by Escape writes nothing.
inline void scene_picker_part(ScenesWorld& w, SceneInput& in) {
  w.opener->on_right_press = [&w](OpenerDouble& o) {
    w.picker = ui::colour_picker::open_colour_picker(o.opener(), -200, w.context(), w.opening({.colour = 255}));
    w.id = w.picker ? w.picker->id() : 0;
  };
  in.click(300, 250, rt::MouseButton::Right);
  w.opener->on_right_press = nullptr;
  ASSERT_TRUE(w.picker_open()) << "the right press opened no picker";
  w.step(kSceneSettle);
  const int px = static_cast<int>(w.picker->x), py = static_cast<int>(w.picker->y);
  in.click(px + 90, py + 323, rt::MouseButton::Left);  // the Hex box
  in.ctrl('A');
  in.type(kSceneHex, [&] { return w.hex_text(); });
  w.step(kSceneSettle);
  in.shows(kScenePickerGolden);
  in.click(px + static_cast<int>(kSaveX), py + static_cast<int>(kSaveY), rt::MouseButton::Left);
  w.step(kSceneSettle);
  EXPECT_FALSE(w.picker_open()) << "Save did not close the picker";
  EXPECT_EQ(w.deck_colour(), kSceneHexColour);
  EXPECT_EQ(w.record->deck_undo_steps, 1);

  w.opener->on_right_press = [&w](OpenerDouble& o) {
    w.picker = ui::colour_picker::open_colour_picker(o.opener(), -200, w.context(), w.opening({.colour = 255}));
    w.id = w.picker ? w.picker->id() : 0;
  };
  in.click(300, 250, rt::MouseButton::Right);
  w.opener->on_right_press = nullptr;
  ASSERT_TRUE(w.picker_open()) << "the second right press opened no picker";
  w.step(kSceneSettle);
  in.key(rt::vk::kEscape);
  w.step(kSceneSettle);
  EXPECT_FALSE(w.picker_open()) << "Escape did not close the picker";
  EXPECT_EQ(w.deck_colour(), kSceneHexColour);
  EXPECT_EQ(w.record->deck_undo_steps, 1);
}

}  // namespace ui_test

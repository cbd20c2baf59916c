// A UiWorld with the text input manager and an opener that opens a popup
// menu on a right press, as the program's windows do, and records the
// answers its user event 15 receives.
//
//   MenuWorld world;
//   world.open_at(100, 80, list);         // right press: the menu opens there
//   world.point_at_row(0, 2);             // pointer over entry 2 of layer 0
//   world.click_here();                   // left press and release
//   world.answers                         // {text, code} per user event 15
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../window_world.h"
#include "ui/menus/popup_menu.h"
#include "ui/text_box/text_input.h"

namespace ui_test {

struct MenuAnswer {
  std::string text;
  ui::MenuCode code;
  friend bool operator==(const MenuAnswer&, const MenuAnswer&) = default;
};

// The opener double that opens menus: its answers, and the menu it opened last.
class TestOpener final : public OpenerDouble {
 public:
  TestOpener(ui::Context& context, std::vector<MenuAnswer>& answers) : context_(context), answers_(answers) {}

  // What the next right press opens; and key capture for it.
  std::function<ui::menus::MenuList()> next_menu;
  bool capture_key = false;
  rt::InstanceId menu_id = 0;
  // Runs in the opener's left press, before the menu's own press.
  std::function<void(TestOpener&)> on_left_press;
  // Runs in user event 15 after the answer is recorded.
  std::function<void(TestOpener&)> on_answer;

  ui::menus::ObjShowMenu& open(ui::menus::MenuList list) {
    ui::menus::ObjShowMenu& menu = ui::menus::scr_show_menu(context_, std::move(list), *this);
    menu.set_keyboard_type(capture_key);
    menu_id = menu.id();
    return menu;
  }

 protected:
  void on_user_event(int index) override {
    if (index != 15) return;
    answers_.push_back({context_.show_menu_text, context_.show_menu_option});
    if (on_answer) on_answer(*this);
  }
  void on_global_mouse_pressed(rt::MouseButton button) override {
    if (button == rt::MouseButton::Right && allow_click && next_menu) open(next_menu());
    if (button == rt::MouseButton::Left && on_left_press) on_left_press(*this);
  }

 private:
  ui::Context& context_;
  std::vector<MenuAnswer>& answers_;
};

// The middle of entry `slot`'s row in layer j as drawn now.
inline std::pair<int, int> menu_row_point(const ui::menus::MenuState& s, int j, long long slot) {
  const ui::menus::Layer& layer = s.layers[static_cast<std::size_t>(j)];
  const ui::menus::MenuList& list = ui::menus::layer_list(s, j);
  double top = layer.yy + (layer.scrollable ? ui::menus::kItemRow : 0) + ui::menus::kTopSpace;
  for (long long e = layer.position; e < slot; ++e)
    top += ui::menus::row_height(list.entries[static_cast<std::size_t>(e)].kind());
  return {static_cast<int>(layer.xx + layer.width / 2), static_cast<int>(top + 12)};
}

class MenuWorld : public UiWorld {
 public:
  explicit MenuWorld(int width = 640, int height = 560) : UiWorld(width, height) {
    instances().create<ui::text_box::TextInputManager>(context());
    opener = &instances().create<TestOpener>(context(), answers);
  }

  // A right press at (x, y) opens `list` there; the button goes up in the next frame.
  ui::menus::ObjShowMenu& open_at(int x, int y, ui::menus::MenuList list) {
    auto shared = std::make_shared<ui::menus::MenuList>(std::move(list));
    opener->next_menu = [shared] { return std::move(*shared); };
    press(x, y, rt::MouseButton::Right);
    opener->next_menu = nullptr;
    release(rt::MouseButton::Right);
    return *menu();
  }
  ui::menus::ObjShowMenu* menu() { return instances().find<ui::menus::ObjShowMenu>(opener->menu_id); }
  const ui::menus::MenuState& state() { return menu()->state(); }

  std::pair<int, int> row_point(int j, long long slot) { return menu_row_point(state(), j, slot); }
  // Points at the row for one frame (the hover a press acts on).
  void point_at_row(int j, long long slot) {
    const auto [x, y] = row_point(j, slot);
    move(x, y);
  }
  void click_here() {
    press(input().mouse_x(), input().mouse_y());
    release();
  }
  // Text as typed with a key down (the manager reads typing on key frames).
  void type_text(const std::string& text) {
    input().inject_key_down(75);
    UiWorld::type(text);
    input().inject_key_up(75);
    step();
  }

  std::vector<MenuAnswer> answers;
  TestOpener* opener = nullptr;
};

// Names: "item 0".."item n-1", codes 0..n-1.
inline ui::menus::MenuList items(int n, const std::string& prefix = "item ") {
  ui::menus::MenuList list;
  for (int i = 0; i < n; ++i) list.add(prefix + std::to_string(i), static_cast<double>(i));
  return list;
}

}  // namespace ui_test

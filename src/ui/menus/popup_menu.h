// The popup menu: the program's one choice list. An opener hands it a
// MenuList; the menu shows it in layers with sub-menus, scrolling and
// type-to-search, and hands the chosen entry back.
//
// The hand-over: while the menu is open its opener takes no input. When it
// closes it arms the opener's alarm 11 (input again from the next frame);
// with a choice it first writes show_menu_text, show_menu_option and
// show_menu_from (its own id) of the Context and runs the opener's user
// event kMenuAnswerEvent. A press outside the menu closes it without a
// choice. An opener that is gone by then is left alone.
//
//   ui::menus::scr_show_menu(context, std::move(list), window);  // any instance with allow_click
//   // later, in the window's user event kMenuAnswerEvent: context.show_menu_option
#pragma once

#include <concepts>
#include <string>

#include "runtime/frame/instances.h"
#include "ui/menus/menu_list.h"
#include "ui/menus/menu_state.h"

namespace ui {
class Context;
}

namespace ui::menus {

// The opener's user event that takes a choice.
inline constexpr int kMenuAnswerEvent = 15;

// An opener: an instance whose allow_click the menu clears, whose alarm 11
// gives it back and whose user event kMenuAnswerEvent takes the answer.
template <class T>
concept MenuOpener = std::derived_from<T, rt::Instance> && requires(T& opener) { opener.allow_click = false; };

class ObjShowMenu final : public rt::Instance {
 public:
  static constexpr double kDepth = -500;

  explicit ObjShowMenu(Context& context) : context_(context) {}
  std::string object_name() const override { return "obj_show_menu"; }

  // Key capture: set by the opener right after opening. No search box is
  // shown, and the first key pressed is the answer: "" and its key code.
  void set_keyboard_type(bool on) { state_.keyboard_type = on; }
  const MenuState& state() const { return state_; }

 protected:
  void on_create() override;
  void on_destroy() override;
  void on_draw_end() override;
  void on_key_pressed(int code) override;
  void on_global_mouse_pressed(rt::MouseButton button) override;
  void on_mouse_wheel_up() override;
  void on_mouse_wheel_down() override;
  void on_user_event(int index) override;

 private:
  friend ObjShowMenu& open_menu(Context& context, MenuList list, rt::Instance& opener);
  void left_press();
  void go_back();
  void choose(const MenuEntry& entry);

  Context& context_;
  MenuState state_;
};

// Opens a menu at the pointer over every window and disarms the opener's
// alarm 11; scr_show_menu also takes the opener's input until the menu closes.
ObjShowMenu& open_menu(Context& context, MenuList list, rt::Instance& opener);

template <MenuOpener Opener>
ObjShowMenu& scr_show_menu(Context& context, MenuList list, Opener& opener) {
  ObjShowMenu& menu = open_menu(context, std::move(list), opener);
  opener.allow_click = false;
  return menu;
}

// The row-count hint of a list: its entries up to 10, and 10 when one of
// its first 10 entries opens a sub-menu.
int force_size_of(const MenuList& list);

}  // namespace ui::menus

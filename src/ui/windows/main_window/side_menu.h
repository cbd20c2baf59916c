// The side menu: the bar of twelve icons along the main window's left edge.
// Six act on the selected deck and are greyed without one; the others add
// and paste decks, open About, and open the menus of DRUVO Deck, the Bridge
// and backups. Drawn and hit-tested in the main window's draw pass; a click
// acts on the press.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "ui/menus/menu_list.h"

namespace rt {
class Instance;
}

namespace ui {
class AlertState;
class Context;
}  // namespace ui

namespace ui::main_window {

struct MainWindowState;

// What the icons do.
struct SideMenuActions {
  std::function<void()> add_deck, edit_deck, delete_deck, move_left, move_right, paste_deck;
  // Runs the menu action of a code now (copy 4, duplicate 5, About 107).
  std::function<void(int code)> dispatch;
};

struct SideMenuIcon {
  double y;
  int frame;
  const char* label_key;  // in section sideMenu
  bool needs_selection;
};
inline constexpr std::size_t kSideMenuIcons = 12;
// The icons' left edge.
inline constexpr double kSideIconX = 6;
// In drawing order.
const std::array<SideMenuIcon, kSideMenuIcons>& side_menu_icons();

// The bar's right edge: 34 units, 164 in the wide layout.
double side_menu_edge(const MainWindowState& state);

// The three menus, texts looked up now.
menus::MenuList druvo_deck_menu(const Context& ui);
menus::MenuList bridge_menu(const Context& ui);
menus::MenuList backup_menu(const Context& ui);

// One drawn frame of the bar; obj_main opens the menus. deck_count: the
// decks in main_json.
void draw_side_menu(Context& ui, MainWindowState& state, rt::Instance& obj_main, std::size_t deck_count,
                    const SideMenuActions& actions);

}  // namespace ui::main_window

// The windows the main window's menus open, by menu code: one table, the
// only place that knows which window a code opens. obj_main fills the menu
// actions' open_window hook with open_menu_window(); every window entry of
// the menus has a row here.
#pragma once

#include <cstddef>
#include <span>

namespace core {
struct CoreState;
}
namespace ui::frame {
class Opener;
}
namespace ui::variable_viewer {
struct Services;
}

namespace app {

class ObjMain;
struct Subsystems;

// What an opener of the table is handed.
struct WindowOpening {
  core::CoreState& core;
  Subsystems& subsystems;
  // obj_main, deaf until the window closes.
  const ui::frame::Opener& opener;
};

struct WindowOpener {
  int code;  // ui::main_window::menu_code
  void (*open)(WindowOpening& opening);
};

// Every row, by ascending code.
std::span<const WindowOpener> window_openers();
// The row of a code, or null.
const WindowOpener* find_window_opener(int code);

// Opens the window of a menu code over obj_main; false when no window of
// that code exists yet.
bool open_menu_window(ObjMain& obj_main, core::CoreState& core, Subsystems& subsystems, int code);

// What the variable viewer shows, whoever opens it: the program's maps,
// read at each use.
ui::variable_viewer::Services variable_viewer_services(Subsystems& subsystems);

}  // namespace app

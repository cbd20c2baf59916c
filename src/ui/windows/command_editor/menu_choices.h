// What the command editor does with a pick in one of its popup menus: the
// menu that was open (show_menu_expect) says which edit of the list model
// the pick makes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace model {
class CommandHistory;
struct CommandSources;
}  // namespace model
namespace rt {
class Runtime;
}

namespace ui::command_editor {

struct MenuPick {
  int show_menu_expect = -1;
  std::ptrdiff_t modify_command = -1;  // the row (the place, for the add-command menu)
  rt::Value modify_box;                // a parameter number or a value key
  double option = -1;                  // the pick's code
  std::string text;                    // the pick's text
};

struct MenuOutcome {
  std::string_view toast;  // of section "ButtonEdit", or empty
  // The add-command menu's new row, which modify_command then names.
  std::optional<std::ptrdiff_t> new_row;
};

// The menus: 0, 5, 6, 7 add-command (at a place, at the end of a block
// part, a new type); 14 another command of an extension row's client; 1 to
// 4 and 8 to 13, 15, 16 a row's parameters. Any other number does nothing.
MenuOutcome apply_menu_pick(rt::Runtime& runtime, model::CommandHistory& history, const model::CommandSources& sources,
                            rt::Handle extension_commands, rt::Handle twitch_connection, const MenuPick& pick);

}  // namespace ui::command_editor

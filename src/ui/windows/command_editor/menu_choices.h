// What the command editor does with a pick in one of its popup menus: the
// menu that was open (show_menu_expect) says which edit of the list model
// the pick makes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "model/command_lists/command_menus.h"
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
  model::CommandMenu show_menu_expect = model::CommandMenu::None;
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

// The pick's menu (model::CommandMenu) says which edit it makes: a new
// command, another command of an extension row's client, or a row's
// parameter. None, or a number no menu has, does nothing.
MenuOutcome apply_menu_pick(rt::Runtime& runtime, model::CommandHistory& history, const model::CommandSources& sources,
                            rt::Handle extension_commands, rt::Handle twitch_connection, const MenuPick& pick);

}  // namespace ui::command_editor

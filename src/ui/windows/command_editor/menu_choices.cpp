#include "ui/windows/command_editor/menu_choices.h"

#include "model/catalogue/default_command.h"
#include "model/command_lists/command_history.h"
#include "model/command_lists/command_menus.h"
#include "model/command_lists/extension_commands.h"

namespace ui::command_editor {

MenuOutcome apply_menu_pick(rt::Runtime& runtime, model::CommandHistory& history, const model::CommandSources& sources,
                            rt::Handle extension_commands, rt::Handle twitch_connection, const MenuPick& pick) {
  MenuOutcome outcome;
  switch (pick.show_menu_expect) {
    case 0:
    case 5:
    case 6:
    case 7:
      outcome.new_row = model::apply_add_command(runtime, history, sources, extension_commands,
                                                 static_cast<model::AddCommandMenu>(pick.show_menu_expect),
                                                 pick.modify_command, pick.option);
      return outcome;
    case 14:
      model::change_extension_command(runtime, history, sources, extension_commands, pick.modify_command, rt::Value(pick.text));
      return outcome;
    default: {
      const model::ParameterChoice choice{pick.show_menu_expect, pick.modify_command, pick.modify_box, pick.option, pick.text};
      if (model::apply_parameter_choice(runtime, history, sources.command_list, choice, twitch_connection) ==
          model::ParameterChoiceResult::TooManyConditions)
        outcome.toast = "tooManyStatements";
      return outcome;
    }
  }
}

}  // namespace ui::command_editor

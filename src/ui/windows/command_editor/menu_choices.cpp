/*
 * Turns one popup-menu pick into a single edit of the command list by switching on the menu it
 * came from. Placement and type-change menus go to apply_add_command, the extension menu to
 * change_extension_command, and the parameter menus share apply_parameter_choice. The history is
 * handed to whichever model function runs, and the caller gets back a toast key, a new row, or
 * neither.
 */
#include "ui/windows/command_editor/menu_choices.h"

#include "model/catalogue/default_command.h"
#include "model/command_lists/command_history.h"
#include "model/command_lists/command_menus.h"
#include "model/command_lists/extension_commands.h"

namespace ui::command_editor {

MenuOutcome apply_menu_pick(rt::Runtime& runtime, model::CommandHistory& history, const model::CommandSources& sources,
                            rt::Handle extension_commands, rt::Handle twitch_connection, const MenuPick& pick) {
  MenuOutcome outcome;
  using model::CommandMenu;
  switch (pick.show_menu_expect) {
    case CommandMenu::AtPosition:
    case CommandMenu::EndOfBlock:
    case CommandMenu::EndOfElse:
    case CommandMenu::ChangeType:
      // Only this branch fills new_row; after other picks it stays empty, so the caller must test
      // it before use.
      outcome.new_row = model::apply_add_command(runtime, history, sources, extension_commands, pick.show_menu_expect,
                                                 pick.modify_command, pick.option);
      return outcome;
    case CommandMenu::ExtensionCommand:
      model::change_extension_command(runtime, history, sources, extension_commands, pick.modify_command, rt::Value(pick.text));
      return outcome;
    case CommandMenu::ParameterOption:
    case CommandMenu::ParameterText:
    case CommandMenu::AddCondition:
    case CommandMenu::ConditionConnector:
    case CommandMenu::ObsConnection:
    case CommandMenu::ObsScene:
    case CommandMenu::OptionNumber:
    case CommandMenu::OptionText:
    case CommandMenu::PullData:
    case CommandMenu::TwitchReward:
    case CommandMenu::YouTubeCategory:
    case CommandMenu::ObsSource: {
      // Initialised by position, so the order here must follow the fields of ParameterChoice.
      const model::ParameterChoice choice{pick.show_menu_expect, pick.modify_command, pick.modify_box, pick.option, pick.text};
      // Any other result leaves the toast empty. The key is a string literal, so the string_view
      // in the outcome stays valid after return.
      if (model::apply_parameter_choice(runtime, history, sources.command_list, choice, twitch_connection) ==
          model::ParameterChoiceResult::TooManyConditions)
        outcome.toast = "tooManyStatements";
      return outcome;
    }
    case CommandMenu::None:
      return outcome;
  }
  // A number no menu was opened under.
  return outcome;
}

}  // namespace ui::command_editor

/*
 * Drives one command list through picks from its menus and checks which row, text or refusal comes
 * back. Every pick goes through apply_menu_pick with one shared history, so each builds on the
 * list the earlier ones left. Reordering them would make the row numbers point elsewhere.
 */
#include "ui/windows/command_editor/menu_choices.h"

#include <gtest/gtest.h>

#include "model/command_lists/command_list_world.h"
#include "model/command_lists/extension_commands.h"

namespace {

using command_list_test::World;
using model::CommandMenu;
using ui::command_editor::MenuPick;

TEST(CommandEditorMenuChoices, EachMenuMakesItsEdit) {
  World world;
  world.add_client("DRUVO Bridge", 5, {"p", "q"});
  model::number_extension_commands(world.runtime, world.sources.tuvimpanel_connection, world.extension_commands, rt::kNoHandle);
  model::CommandHistory history(world.lists(), world.make("R0"));
  const auto pick = [&](MenuPick p) {
    return ui::command_editor::apply_menu_pick(world.runtime, history, world.sources, world.extension_commands,
                                               rt::kNoHandle, p);
  };
  EXPECT_EQ(pick({CommandMenu::EndOfBlock, 0, rt::Value(), 7, "If Statement"}).new_row, 1);
  EXPECT_EQ(pick({CommandMenu::EndOfElse, 1, rt::Value(), 100001, "q"}).new_row, 2);
  EXPECT_EQ(world.maps().find(world.row(history.commands(), 2), "extcmd"), rt::Value("q"));
  pick({CommandMenu::ExtensionCommand, 2, rt::Value(), 0, "p"});
  EXPECT_EQ(world.maps().find(world.row(history.commands(), 2), "extcmd"), rt::Value("p"));
  // Storing 20 in v2 makes row 1 look full, so the next condition is refused with a toast.
  world.maps().set(world.row(history.commands(), 1), "v2", 20);
  EXPECT_EQ(pick({CommandMenu::AddCondition, 1, rt::Value(3), 1, "And"}).toast, "tooManyStatements");
  EXPECT_EQ(pick({CommandMenu::ChangeType, 2, rt::Value(), 82, "Set Boolean"}).new_row, 2);
  // Position 9 lies past the end, so no row is returned.
  EXPECT_EQ(pick({CommandMenu::AtPosition, 9, rt::Value(), 82, "Set Boolean"}).new_row, std::nullopt);
  const std::size_t steps = history.undo_steps();
  // A number outside the menus and None both pass without an undo step, so the list still holds
  // its first row and the two added ones.
  pick({static_cast<CommandMenu>(17), 0, rt::Value(), 82, "?"});
  pick({CommandMenu::None, 0, rt::Value(), 82, "?"});
  EXPECT_EQ(history.undo_steps(), steps);
  ASSERT_EQ(world.lists().size(history.commands()), 3u);
  EXPECT_EQ(world.describe(history.commands()).substr(0, 7), "R2 I0/1");
  EXPECT_EQ(world.maps().find(world.row(history.commands(), 2), "cmd"), rt::Value(82));
}

}  // namespace

/*
 * Sends hand-built requests to perform_row_action and checks the command list, the toast and the
 * undo steps that result. Lists are written as short texts that World makes and describes, so a
 * case reads as before and after. The table test takes a fresh World per case, while the other two
 * keep one World across several calls, so what an earlier call left is part of what later ones
 * check.
 */
#include "ui/windows/command_editor/row_actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/command_lists/command_list_world.h"

namespace {

using command_list_test::World;
using ui::command_editor::RowAction;

// The list text and the step count are checked apart because they don't always go together:
// PasteIntoGap puts X ahead of R1 yet leaves 0 undo steps.
struct RowCase {
  const char* list;
  RowAction action;
  std::ptrdiff_t row;
  double box;
  const char* after;
  const char* toast;
  std::size_t undo_steps;
};

TEST(CommandEditorRowActions, EachIconsActionWithItsToastAndUndoStep) {
  // The number after R follows the block's length. Pasting before row 1 lands inside the block, so
  // R1 becomes R2; row 3 is one past the last row, so X goes to the end and R1 stays. Box 5
  // matches no box of the block and changes nothing.
  const RowCase cases[] = {
      {"R1 A B", RowAction::PasteBefore, 1, 0, "R2 X A B", "commandsPasted", 1},
      {"R1 A B", RowAction::PasteBefore, 3, 0, "R1 A B X", "commandsPasted", 1},
      {"R1 A B", RowAction::PasteIntoBlock, 0, 1, "R2 A X B", "", 1},
      {"I1/0 A", RowAction::PasteIntoBlock, 0, 2, "I1/1 A X", "", 1},
      {"R1 A B", RowAction::PasteIntoBlock, 0, 5, "R1 A B", "", 0},
      {"R1 A B", RowAction::PasteIntoGap, 0, 1, "X R1 A B", "", 0},
      {"I1/1 A B", RowAction::Delete, 0, 0, "A B", "commandDeleted", 1},
      {"R2 A B", RowAction::Delete, 1, 0, "R1 B", "commandDeleted", 1},
      {"A B", RowAction::StepDown, 0, 0, "B A", "", 1},
      {"A B", RowAction::StepDown, 1, 0, "A B", "cantMove", 0},
      {"A B", RowAction::StepUp, 0, 0, "A B", "cantMove", 0},
      {"A B", RowAction::None, 0, 0, "A B", "", 0},
      {"A B", static_cast<RowAction>(42), 0, 0, "A B", "", 0},
  };
  for (const RowCase& c : cases) {
    World world;
    model::CommandHistory history(world.lists(), world.make(c.list));
    const rt::Handle clipboard = world.make("X");
    ui::command_editor::RowRequest request;
    // The request carries the action as a plain int, which lets the table send 42, a number that
    // has to end like None.
    request.click_action = static_cast<int>(c.action);
    request.modify_command = c.row;
    request.modify_box = c.box;
    request.hovering_id = c.row;
    const ui::command_editor::RowOutcome outcome =
        ui::command_editor::perform_row_action(world.runtime, history, world.sources.command_list, clipboard, request);
    EXPECT_EQ(world.describe(history.commands()), c.after) << c.list << " action " << request.click_action;
    EXPECT_EQ(outcome.toast, c.toast) << c.list << " action " << request.click_action;
    EXPECT_EQ(history.undo_steps(), c.undo_steps) << c.list << " action " << request.click_action;
    world.lists().destroy(clipboard);
  }
}

TEST(CommandEditorRowActions, CopyFillsTheClipboardUnlessTheButtonIsProtected) {
  World world;
  model::CommandHistory history(world.lists(), world.make("R1 A B"));
  ui::command_editor::RowRequest request;
  request.click_action = static_cast<int>(RowAction::CopyBlock);
  request.modify_command = 0;
  request.copy_protected = true;
  EXPECT_EQ(ui::command_editor::perform_row_action(world.runtime, history, world.sources.command_list, world.clipboard, request).toast,
            "buttonProtected");
  EXPECT_EQ(world.lists().size(world.clipboard), 0u);
  request.copy_protected = false;
  EXPECT_EQ(ui::command_editor::perform_row_action(world.runtime, history, world.sources.command_list, world.clipboard, request).toast,
            "commandCopied");
  // The block at row 0 is copied with its one command; B stands outside it and stays out.
  EXPECT_EQ(world.describe(world.clipboard), "R1 A");
  EXPECT_FALSE(history.changed()) << "copying changes nothing";
}

TEST(CommandEditorRowActions, ACaseValueAndAnEntryRemovalNameTheirEntry) {
  World world;
  model::CommandHistory history(world.lists(), world.make("S1 C0"));
  const rt::Handle case_row = world.row(history.commands(), 1);
  world.maps().set(case_row, "v2", 1);
  world.maps().set(case_row, "b0", "a");
  ui::command_editor::RowRequest request;
  request.click_action = static_cast<int>(RowAction::AddCaseValue);
  request.modify_command = 1;
  ui::command_editor::perform_row_action(world.runtime, history, world.sources.command_list, world.clipboard, request);
  EXPECT_EQ(world.maps().find(case_row, "v2"), rt::Value(2));
  EXPECT_TRUE(history.changed());
  request.click_action = static_cast<int>(RowAction::RemoveEntry);
  // None of these names an entry, and C++ leaves converting NaN or 1e300 to an integer undefined.
  // The 0 steps checked below cover these three calls and AddCaseValue before them.
  for (double box : {std::nan(""), -1.0, 1e300}) {
    request.modify_box = box;
    ui::command_editor::perform_row_action(world.runtime, history, world.sources.command_list, world.clipboard, request);
  }
  EXPECT_EQ(history.undo_steps(), 0u);
  request.modify_box = 1;
  ui::command_editor::perform_row_action(world.runtime, history, world.sources.command_list, world.clipboard, request);
  // The row is fetched again from the history's current list, not through case_row; the count went
  // from 1 to 2 and is back at 1.
  EXPECT_EQ(world.maps().find(world.row(history.commands(), 1), "v2"), rt::Value(1));
  EXPECT_EQ(history.undo_steps(), 1u);
}

}  // namespace

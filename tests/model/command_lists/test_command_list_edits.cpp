/*
 * Checks the edits made to a command list: copying, pasting and deleting rows, changing the
 * entries inside one row, and selecting or disabling rows. The first tests call the edits on a
 * bare list and compare its text, in which * marks a selected row and ! a disabled one. The later
 * ones go through a CommandHistory and also check whether an action took an undo step, only marked
 * the list changed, or did neither. An action that takes a step works on a fresh copy, so rows are
 * looked up again through commands() afterwards. Block sizes must match the rows after every edit.
 */
#include "model/command_lists/command_list_edits.h"

#include <gtest/gtest.h>

#include "command_list_world.h"
#include "model/command_lists/command_list_check.h"

namespace {

using command_list_test::World;
using model::Placement;

struct CopyCase {
  const char* source;
  const char* clipboard;
};

// A copied block counts only those of its rows that were copied too. In "R3* A* B C*" row B stays
// behind, so the copy reads R2; in "I1/1* A B*" the then part loses its one row and the else part
// keeps its own.
TEST(CommandListEdits, CopySelectedRecountsTheCopiedBlocks) {
  const CopyCase cases[] = {
      {"R3* A* B C*", "R2 A C"},
      {"I1/1* A B*", "I0/1 B"},
      {"A B", ""},
      {"R2 A* B*", "A B"},               // rows of an unselected block go to the top level
      {"R3* I1/1* A* B* C*", "R3 I1/1 A B C"},
  };
  for (const CopyCase& c : cases) {
    World world;
    const rt::Handle source = world.make(c.source);
    const std::string before = world.describe(source);
    const std::size_t copies = model::scr_copy_selected(world.runtime, source, world.clipboard);
    EXPECT_EQ(world.describe(world.clipboard), c.clipboard) << c.source;
    EXPECT_EQ(world.describe(source), before) << c.source;
    EXPECT_EQ(copies, world.lists().size(world.clipboard));
    // Rows on the clipboard have no place in a list, and their "pos" says so with -1.
    for (std::size_t i = 0; i < copies; ++i)
      EXPECT_EQ(world.maps().find(world.row(world.clipboard, static_cast<std::ptrdiff_t>(i)), "pos"), rt::Value(-1));
    world.lists().destroy(source);
  }
}

TEST(CommandListEdits, ACopyReplacesTheClipboardAndFreesWhatItHeld) {
  World world;
  const rt::Handle source = world.make("A* B* C");
  model::scr_copy_selected(world.runtime, source, world.clipboard);
  // This count includes the two clipboard maps. The second copy has to free both and make one,
  // which is why the total then falls by exactly one; a clipboard that was only emptied would
  // leave it higher.
  const std::size_t maps_with_two = world.maps().count();
  world.maps().set(world.row(source, 1), "sel", 0);
  model::scr_copy_selected(world.runtime, source, world.clipboard);
  EXPECT_EQ(world.describe(world.clipboard), "A");
  EXPECT_EQ(world.maps().count(), maps_with_two - 1);
  world.lists().destroy(source);
}

struct PasteCase {
  const char* target;
  const char* clipboard;
  std::ptrdiff_t position;
  Placement placement;
  const char* after;  // nullptr: refused, nothing changes
};

// The same index can belong to different parts, so the placement decides which size grows. In
// "I1/1 A B" both Before at row 2 and EndOfBlock at row 0 insert at index 2, but the first counts
// in the else part and the second in the then part. Blocks further out grow as well: in "R2 R1 A
// B" the inner size goes to 2 and the outer one to 3.
TEST(CommandListEdits, PasteAtEachPlacementGrowsThePartsThatReceiveTheRows) {
  const PasteCase cases[] = {
      {"R1 A B", "C D", 1, Placement::Before, "R3 C D A B"},
      {"R1 A B", "C", 0, Placement::EndOfBlock, "R2 A C B"},
      {"I1/1 A B", "C", 0, Placement::EndOfBlock, "I2/1 A C B"},
      {"I1/1 A B", "C", 0, Placement::EndOfElse, "I1/2 A B C"},
      // Rows pasted at a part's end all count in that part, not just one.
      {"R1 A B", "C D", 0, Placement::EndOfBlock, "R3 A C D B"},
      {"I1/1 A B", "C D", 0, Placement::EndOfBlock, "I3/1 A C D B"},
      {"I1/1 A B", "C D", 0, Placement::EndOfElse, "I1/3 A B C D"},
      {"R1 A B", "C", 2, Placement::Before, "R1 A C B"},        // just past the block
      {"R1 A", "C", 2, Placement::Before, "R1 A C"},            // the end of the list
      {"I1/1 A B", "C", 2, Placement::Before, "I1/2 A C B"},    // the first else row
      {"R2 R1 A B", "C", 1, Placement::EndOfBlock, "R3 R2 A C B"},
      {"R1 A B", "", 1, Placement::Before, "R1 A B"},
      {"R1 A B", "R1 C D", 0, Placement::Before, "R1 C D R1 A B"},
      {"R1 A B", "C", 1, Placement::EndOfBlock, nullptr},       // no block at the row
      {"R1 A B", "C", 0, Placement::EndOfElse, nullptr},        // no If at the row
      {"R1 A B", "C", 4, Placement::Before, nullptr},           // past the end
      {"R1 A B", "C", -1, Placement::Before, nullptr},
  };
  for (const PasteCase& c : cases) {
    World world;
    const rt::Handle target = world.make(c.target);
    const rt::Handle clipboard = world.make(c.clipboard);
    // The result is the index of the first pasted row, or empty when the paste is refused. An
    // empty clipboard is no refusal: it gives a value and leaves the target as it was.
    const std::optional<std::ptrdiff_t> at = model::scr_paste_commands(world.runtime, clipboard, target, c.position, c.placement);
    EXPECT_EQ(at.has_value(), c.after != nullptr) << c.target << " + " << c.clipboard;
    EXPECT_EQ(world.describe(target), c.after ? c.after : c.target) << c.target << " + " << c.clipboard;
    // Pasting must not use up or alter the clipboard, or a second paste would differ from the
    // first.
    EXPECT_EQ(world.describe(clipboard), c.clipboard);
    world.lists().destroy(target);
    world.lists().destroy(clipboard);
  }
}

TEST(CommandListEdits, APastedClipboardIsNormalisedFirst) {
  World world;
  const rt::Handle target = world.make("R1 A B");
  const rt::Handle clipboard = world.make("R5 C");
  // The text entry is dropped and R5 is cut to R1 before anything is counted. Two rows remain, so
  // the R1 of the target becomes R3; counting the raw clipboard would have given R4.
  world.lists().add(clipboard, "not a command");
  ASSERT_EQ(model::scr_paste_commands(world.runtime, clipboard, target, 1, Placement::Before), 1);
  EXPECT_EQ(world.describe(target), "R3 R1 C A B");
  EXPECT_TRUE(model::command_list_is_normal(world.runtime, target));
  world.lists().destroy(target);
  world.lists().destroy(clipboard);
}

TEST(CommandListEdits, PastingTwiceGivesTwoIndependentCopies) {
  World world;
  const rt::Handle target = world.make("A");
  const rt::Handle clipboard = world.make("R1 B");
  (void)model::scr_paste_commands(world.runtime, clipboard, target, 1, Placement::Before);
  (void)model::scr_paste_commands(world.runtime, clipboard, target, 3, Placement::Before);
  // The second paste went in at index 3, just past the part of the first R1, so that block did not
  // grow.
  EXPECT_EQ(world.describe(target), "A R1 B R1 B");
  // Comparing the handles shows that each paste made its own row maps. With shared maps, editing
  // one row would change the others.
  EXPECT_NE(world.row(target, 1), world.row(target, 3));
  EXPECT_NE(world.row(target, 1), world.row(clipboard, 0));
  world.lists().destroy(target);
  world.lists().destroy(clipboard);
}

struct DeleteCase {
  const char* list;
  const char* after;
};

// Deleting a block row alone leaves its rows in place: they join whatever part held the block, so
// "R4 R2* A B C" loses just one row and becomes R3. Sizes have to be reduced by the part a row was
// in before the deletion. In "I2/2 A B* C D E" row B is the last then row, so then goes to 1, else
// stays 2, and E remains outside.
TEST(CommandListEdits, DeleteSelectedKeepsTheSizesRight) {
  const DeleteCase cases[] = {
      {"R2* A B", "A B"},
      {"R2 A* B", "R1 B"},
      {"R2* A* B*", ""},
      {"R4 R2* A B C", "R3 A B C"},
      {"R4 R2* A* B* C", "R1 C"},
      {"A* B* C", "C"},
      {"I2/2 A* B C* D", "I1/1 B D"},
      // A row deleted from one body of an If counts in that body alone.
      {"I2/2 A B C* D", "I2/1 A B D"},
      {"I2/2 A* B C D", "I1/2 B C D"},
      // The last row of either body, with a row after the If: the bodies'
      // edges must hold, or a row falls out of the If or is taken in.
      {"I2/2 A B* C D E", "I1/2 A C D E"},
      {"I2/2 A B C D* E", "I2/1 A B C E"},
      {"I2/2 A B C D E*", "I2/2 A B C D"},
      {"I2/2 A B C* D* E", "I2/0 A B E"},
      {"R2 A B* C", "R1 A C"},
      {"R2 A B C*", "R2 A B"},
      {"R3 I1/1* A B C", "R2 A B C"},
      {"A B", "A B"},
  };
  for (const DeleteCase& c : cases) {
    World world;
    const rt::Handle list = world.make(c.list);
    const std::size_t maps_before = world.maps().count();
    const std::size_t removed = model::scr_delete_selected(world.runtime, list);
    EXPECT_EQ(world.describe(list), c.after) << c.list;
    // One map is freed for each removed row; a larger count here would mean that a row left the
    // list but its map stayed alive.
    EXPECT_EQ(world.maps().count(), maps_before - removed) << c.list;
    EXPECT_TRUE(model::command_list_is_normal(world.runtime, list)) << c.list;
    world.lists().destroy(list);
  }
}

TEST(CommandListEdits, CopyOneRowTakesItsWholeBlock) {
  World world;
  const rt::Handle list = world.make("R3 A I1/0 B C");
  // The count includes the block row itself: R3 and the three rows it holds, one of which is the
  // nested I1/0.
  EXPECT_EQ(model::copy_command_block(world.runtime, list, 0, world.clipboard), 4u);
  EXPECT_EQ(world.describe(world.clipboard), "R3 A I1/0 B");
  EXPECT_EQ(model::copy_command_block(world.runtime, list, 4, world.clipboard), 1u);
  EXPECT_EQ(world.describe(world.clipboard), "C");
  // Row 5 is past the end. Nothing is copied, and the clipboard keeps what it held instead of
  // being emptied.
  EXPECT_EQ(model::copy_command_block(world.runtime, list, 5, world.clipboard), 0u);
  EXPECT_EQ(world.describe(world.clipboard), "C");
  // A size past the end copies the rows there are.
  world.maps().set(world.row(list, 2), "v0", 50);
  // From row 2 only the block row, B and C are there, so 3 rows are copied although the size says
  // 50.
  EXPECT_EQ(model::copy_command_block(world.runtime, list, 2, world.clipboard), 3u);
  world.lists().destroy(list);
}

// Deleting, pasting into a block and pasting before a row each take one step, while pasting into a
// gap takes none and only marks the list changed. A refused action must leave the step count
// alone, or undo would have a step that does nothing.
TEST(CommandListEdits, TheRowActionsTakeTheirUndoStepsAndMarkTheListChanged) {
  World world;
  model::CommandHistory history(world.lists(), world.make("I2/1 A B C"));
  EXPECT_TRUE(model::delete_command(world.runtime, history, 0));
  EXPECT_EQ(world.describe(history.commands()), "A B C");
  EXPECT_EQ(history.undo_steps(), 1u);
  EXPECT_FALSE(model::delete_command(world.runtime, history, 3));
  EXPECT_EQ(history.undo_steps(), 1u);
  // Undoing returns to the opened version, which the deletion never touched, so the pastes below
  // start again from "I2/1 A B C".
  history.undo();
  EXPECT_FALSE(history.changed());

  const rt::Handle clipboard = world.make("X");
  // Index 2 lies in the then part, rows 1 to 2, so that size grows to 3.
  EXPECT_EQ(model::paste_into_gap(world.runtime, history, clipboard, 2), 2);
  EXPECT_EQ(world.describe(history.commands()), "I3/1 A X B C");
  EXPECT_EQ(history.undo_steps(), 0u);
  EXPECT_TRUE(history.changed()) << "a gap paste in the opened version is a change";
  // The end of the else part is 0 + 1 + 3 + 1 = 5, worked out with the then size that the gap
  // paste has just raised.
  EXPECT_EQ(model::paste_into_block(world.runtime, history, clipboard, 0, Placement::EndOfElse), 5);
  EXPECT_EQ(world.describe(history.commands()), "I3/2 A X B C X");
  EXPECT_EQ(model::paste_before(world.runtime, history, clipboard, 6), 6);
  EXPECT_EQ(world.describe(history.commands()), "I3/2 A X B C X X");
  EXPECT_EQ(history.undo_steps(), 2u);
  // Every row's "pos" must equal its index again after the pastes, including the rows that were
  // pushed down.
  for (std::ptrdiff_t i = 0; i < 7; ++i)
    EXPECT_EQ(world.maps().find(world.row(history.commands(), i), "pos"), rt::Value(static_cast<double>(i)));
  world.lists().destroy(clipboard);
}

TEST(CommandListEdits, CaseValuesGrowToTwentyAndAreAChange) {
  World world;
  model::CommandHistory history(world.lists(), world.make("S1 C0"));
  // This handle stays good through the whole test because adding a value edits the row in place
  // and takes no step.
  const rt::Handle case_row = world.row(history.commands(), 1);
  world.maps().set(case_row, "v2", 1);
  world.maps().set(case_row, "b0", "one");
  world.maps().set(case_row, "xpan", 0);
  ASSERT_TRUE(model::add_case_value(world.runtime, history, 1));
  EXPECT_EQ(world.maps().find(case_row, "v2"), rt::Value(2));
  // Values are numbered from 0, so with one value present the new one goes under "b1" and starts
  // empty.
  EXPECT_EQ(world.maps().find(case_row, "b1"), rt::Value(""));
  EXPECT_EQ(world.maps().find(case_row, "xpan"), rt::Value(25));
  EXPECT_TRUE(history.changed());
  EXPECT_EQ(history.undo_steps(), 0u);
  // The loop ends only because the call refuses at twenty values; without that limit it would run
  // on.
  while (model::add_case_value(world.runtime, history, 1)) {
  }
  EXPECT_EQ(world.maps().find(case_row, "v2"), rt::Value(20));
  EXPECT_FALSE(model::add_case_value(world.runtime, history, 0)) << "no Case row";
}

struct EntryCase {
  int type;
  int count;
  int removed;
  const char* keys_after;  // the entries' keys in order, "|" between entries
};

// Reads back only as many entries as "v2" says, so keys left over behind the last entry do not
// show. Type 26 keeps one text per entry under b0, b1, b2. The other types use every third text
// key and a number from v3 on: entry 2 is read from b6 and v5, and gives "e21".
std::string entries_of(World& world, rt::Handle row, int type) {
  std::string line;
  const int count = static_cast<int>(world.maps().find(row, "v2").real());
  for (int k = 0; k < count; ++k) {
    if (k) line += "|";
    if (type == 26) {
      line += world.maps().find(row, "b" + std::to_string(k)).to_text();
    } else {
      line += world.maps().find(row, "b" + std::to_string(3 * k)).to_text() +
              world.maps().find(row, "v" + std::to_string(3 + k)).to_text();
    }
  }
  return line;
}

// Removing counts entries from 0: taking entry 1 of three moves entry 2 into its keys, so
// "e01|e11|e21" becomes "e01|e21".
TEST(CommandListEdits, RemovingAnEntryShiftsTheLaterOnesUp) {
  const EntryCase cases[] = {
      {7, 3, 1, "e01|e21"},
      {7, 2, 1, "e01"},
      {11, 3, 2, "e01|e11"},
      {12, 3, 1, "e01|e21"},
      {26, 3, 1, "e0|e2"},
  };
  for (const EntryCase& c : cases) {
    World world;
    model::CommandHistory history(world.lists(), world.make("A"));
    rt::Handle row = world.row(history.commands(), 0);
    world.maps().set(row, "cmd", c.type);
    // The row stands alone in its list, so both sizes are 0 and remain valid whichever of the
    // block types the case sets.
    world.maps().set(row, "v0", 0);
    world.maps().set(row, "v1", 0);
    world.maps().set(row, "v2", c.count);
    world.maps().set(row, "xpan", 25 * (c.count - 1));
    for (int k = 0; k < c.count; ++k) {
      if (c.type == 26) {
        world.maps().set(row, "b" + std::to_string(k), "e" + std::to_string(k));
      } else {
        world.maps().set(row, "b" + std::to_string(3 * k), "e" + std::to_string(k));
        world.maps().set(row, "v" + std::to_string(3 + k), 1);
      }
    }
    ASSERT_TRUE(model::remove_entry(world.runtime, history, 0, c.removed)) << c.type;
    // The removal took a step and changed the copy. The earlier handle belongs to the filed
    // version, which still has all its entries.
    row = world.row(history.commands(), 0);
    EXPECT_EQ(entries_of(world, row, c.type), c.keys_after) << c.type;
    EXPECT_EQ(world.maps().find(row, "xpan"), rt::Value(25 * (c.count - 2))) << c.type;
    // The sizes share the "v" keys with the entry numbers, so shifting must start behind them and
    // leave "v0" alone.
    EXPECT_EQ(world.maps().find(row, "v0"), rt::Value(0));
    history.undo();
    EXPECT_EQ(world.maps().find(world.row(history.commands(), 0), "v2"), rt::Value(c.count));
  }
}

TEST(CommandListEdits, AnEntryTheRowDoesNotHaveIsNoRemovalAndNoStep) {
  World world;
  model::CommandHistory history(world.lists(), world.make("A I0/0"));
  world.maps().set(world.row(history.commands(), 1), "v2", 2);
  EXPECT_FALSE(model::remove_entry(world.runtime, history, 0, 1)) << "a plain row";
  // The first entry cannot be removed, so a row keeps at least one.
  EXPECT_FALSE(model::remove_entry(world.runtime, history, 1, 0)) << "the first entry";
  EXPECT_FALSE(model::remove_entry(world.runtime, history, 1, 2)) << "past the count";
  EXPECT_EQ(history.undo_steps(), 0u);
  // A huge count ends: the shift stops at the keys the row has.
  world.maps().set(world.row(history.commands(), 1), "v2", 1e300);
  EXPECT_TRUE(model::remove_entry(world.runtime, history, 1, 1));
}

TEST(CommandListEdits, SelectionCountsAndTheSelectBoxes) {
  World world;
  // Three rows are selected, and C is both selected and disabled, which is what sets the disabled
  // flag.
  model::CommandHistory history(world.lists(), world.make("A* B C*! D*"));
  model::SelectionCounts counts = model::selection_counts(world.runtime, history.commands());
  EXPECT_EQ(counts.selected, 3u);
  EXPECT_TRUE(counts.disabled);
  model::select_all(world.runtime, history, false);
  EXPECT_EQ(model::selection_counts(world.runtime, history.commands()).selected, 0u);
  model::select_all(world.runtime, history, true);
  EXPECT_EQ(model::selection_counts(world.runtime, history.commands()).selected, 4u);
  model::set_row_selected(world.runtime, history, 1, false);
  // Selecting is no edit: the list is still the one the window opened with.
  EXPECT_FALSE(history.changed());
  EXPECT_EQ(history.undo_steps(), 0u);
  // An empty list gives zero and needs no special handling by the caller.
  EXPECT_EQ(model::selection_counts(world.runtime, world.lists().create()).selected, 0u);
}

TEST(CommandListEdits, DisableAllLeavesCaseRowsButEnableAllReachesThem) {
  World world;
  model::CommandHistory history(world.lists(), world.make("S1 C0 A"));
  model::disable_all(world.runtime, history, true);
  EXPECT_EQ(world.describe(history.commands()), "S1! C0 A!");
  // The Case row is disabled by hand, since disabling all passes it over. Enabling must still
  // reach it, or a Case row that was disabled some other way would stay so.
  world.maps().set(world.row(history.commands(), 1), "dis", 1);
  model::disable_all(world.runtime, history, false);
  EXPECT_EQ(world.describe(history.commands()), "S1 C0 A");
}

// Selecting a block row carries over to the rows of both its parts: I1/1 takes in A and B, and C
// lies outside. Deselecting works the same way.
TEST(CommandListEdits, SelectingABlockSelectsItsRowsAndNeverWritesPastTheEnd) {
  World world;
  model::CommandHistory history(world.lists(), world.make("I1/1 A B C"));
  model::set_row_selected(world.runtime, history, 0, true);
  EXPECT_EQ(world.describe(history.commands()), "I1/1* A* B* C");
  model::set_row_selected(world.runtime, history, 0, false);
  EXPECT_EQ(world.describe(history.commands()), "I1/1 A B C");
  world.maps().set(world.row(history.commands(), 2), "v0", 1e9);  // a broken size
  // With type 9 the row becomes a block, so its size now matters. Only rows 2 and 3 exist from
  // there on, hence two selected rows and a list that is still four long.
  world.maps().set(world.row(history.commands(), 2), "cmd", 9);
  model::set_row_selected(world.runtime, history, 2, true);
  EXPECT_EQ(world.lists().size(history.commands()), 4u);
  EXPECT_EQ(model::selection_counts(world.runtime, history.commands()).selected, 2u);
}

}  // namespace

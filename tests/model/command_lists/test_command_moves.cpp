/*
 * Checks how rows of a command list move, by arrow step and by drag and drop, on lists written as
 * short token strings. World::make builds the rows from such a string, a CommandHistory takes the
 * list, the model function changes it, and World::describe turns the outcome back into tokens for
 * comparison. The number in a block token counts the rows that belong to the block, nested ones
 * included, so in R3 R1 A B the outer block holds three. A move therefore has to get both the row
 * order and the block sizes right.
 */
#include "model/command_lists/command_moves.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "command_list_world.h"
#include "model/command_lists/command_list_check.h"

namespace {

using command_list_test::World;
using model::Placement;

enum class Arrow { Up, Down };

// One arrow press: row is the index before the step, moving_command the index of the same row
// after it, and indent the signed change in indentation, 18 for one level deeper. When A in A R1 B
// goes down, the header takes index 0, so A ends at 1 with +18.
struct StepCase {
  const char* list;
  std::ptrdiff_t row;
  Arrow arrow;
  const char* after;  // nullptr: refused
  std::ptrdiff_t moving_command;
  double indent;
};

TEST(CommandMoves, AnArrowCrossesOneBoundaryOrExchanges) {
  const StepCase cases[] = {
      // down: leave the innermost block whose last row this is
      {"R2 A B C", 2, Arrow::Down, "R1 A B C", 2, -18},
      {"R3 R1 A B", 2, Arrow::Down, "R3 R0 A B", 2, -18},
      {"R1 A", 1, Arrow::Down, "R0 A", 1, -18},            // the last row still leaves its block
      {"I1/0 A B", 1, Arrow::Down, "I0/1 A B", 1, 0},      // into a new else part
      {"I0/1 A B", 1, Arrow::Down, "I0/0 A B", 1, -18},    // out of the If
      {"I1/1 A B", 1, Arrow::Down, "I0/2 A B", 1, 0},      // then part into else part
      {"A R1 B", 0, Arrow::Down, "R2 A B", 1, 18},         // onto a block: its first row
      {"A S1 C0", 0, Arrow::Down, "S2 A C0", 1, 18},       // even a Switch
      {"A B", 0, Arrow::Down, "B A", 1, 0},
      {"A B", 1, Arrow::Down, nullptr, -1, 0},
      {"R1 A", 0, Arrow::Down, nullptr, -1, 0},           // a block command has no arrows
      // up: enter the outermost block that ends right above, or leave
      {"R1 A B", 2, Arrow::Up, "R2 A B", 2, 18},
      {"R0 A", 1, Arrow::Up, "R1 A", 1, 18},             // an empty block
      {"I1/0 A B", 2, Arrow::Up, "I1/1 A B", 2, 18},     // into an empty else part
      {"I1/1 A B", 2, Arrow::Up, "I2/0 A B", 2, 0},      // else part into then part
      {"R1 A B", 1, Arrow::Up, "A R0 B", 0, -18},        // the first row leaves its block
      {"A B", 1, Arrow::Up, "B A", 0, 0},
      {"A B", 0, Arrow::Up, nullptr, -1, 0},
      {"A B", 5, Arrow::Up, nullptr, -1, 0},
  };
  for (const StepCase& c : cases) {
    World world;
    model::CommandHistory history(world.lists(), world.make(c.list));
    const model::MoveStep step = c.arrow == Arrow::Down
                                     ? model::step_down(world.runtime, history, world.sources.command_list, c.row)
                                     : model::step_up(world.runtime, history, world.sources.command_list, c.row);
    EXPECT_EQ(step.moved, c.after != nullptr) << c.list << " row " << c.row;
    // A refused step must leave the list as it was and add no undo step, so the input string is
    // then the expected one.
    EXPECT_EQ(world.describe(history.commands()), c.after ? c.after : c.list) << c.list << " row " << c.row;
    EXPECT_EQ(history.undo_steps(), c.after ? 1u : 0u) << c.list;
    if (!c.after) continue;
    EXPECT_EQ(step.moving_command, c.moving_command) << c.list << " row " << c.row;
    EXPECT_EQ(step.indent, c.indent) << c.list << " row " << c.row;
  }
}

// R1 and R0 both end right above A, so either could take it. The first step grows the outer block
// to R2, the second the inner one to R1. A keeps index 2 throughout, which is why both calls pass
// the same row.
TEST(CommandMoves, ARowBelowSeveralBlocksEntersTheOutermostFirst) {
  World world;
  model::CommandHistory history(world.lists(), world.make("R1 R0 A"));
  ASSERT_TRUE(model::step_up(world.runtime, history, world.sources.command_list, 2).moved);
  EXPECT_EQ(world.describe(history.commands()), "R2 R0 A");
  ASSERT_TRUE(model::step_up(world.runtime, history, world.sources.command_list, 2).moved);
  EXPECT_EQ(world.describe(history.commands()), "R2 R1 A");
}

TEST(CommandMoves, TheSlideIsTheBoundaryStepOrTheHeightOfTheRowPassed) {
  World world;
  model::CommandHistory history(world.lists(), world.make("R2 A B C"));
  const rt::Handle b = world.row(history.commands(), 2);
  world.maps().set(b, "xpan", 40);
  // Measured before the first step, because an exchange slides by the height of the row being
  // passed, not of the row that moves. The large xpan keeps it well apart from the boundary step
  // of 16.
  const double b_height = model::row_height(world.runtime, world.sources.command_list, b);
  EXPECT_GT(b_height, 40);
  // The three steps build on one another: A swaps with B to give R2 B A C, leaves the block at
  // index 2 to give R1 B A C, then goes back in.
  EXPECT_EQ(model::step_down(world.runtime, history, world.sources.command_list, 1).offset, -b_height);
  EXPECT_EQ(model::step_down(world.runtime, history, world.sources.command_list, 2).offset, -16);
  EXPECT_EQ(model::step_up(world.runtime, history, world.sources.command_list, 2).offset, 16);
}

// Random well-formed lists: each row a plain row or a block of rows that
// follow, built as a tree and flattened.
std::string random_tokens(std::mt19937& random, int depth, int& budget) {
  std::string tokens;
  std::uniform_int_distribution<int> pick(0, 9);
  // budget is passed by reference through the whole tree, so nested rows draw on the same
  // allowance. It drops by one per row, which also gives each plain row a different label.
  while (budget > 0 && pick(random) < 8) {
    --budget;
    const int kind = depth < 3 ? pick(random) : 0;
    if (kind < 6) {
      tokens += " P" + std::to_string(budget) + "x";
    } else if (kind < 8) {
      const std::string body = random_tokens(random, depth + 1, budget);
      // Each row is written with one leading space, so counting spaces counts rows, nested ones
      // included: a body of P12x R1 P10x has three, and its header becomes R3.
      int rows = 0;
      for (char ch : body) rows += ch == ' ';
      tokens += " R" + std::to_string(rows) + body;
    } else {
      const std::string then_part = random_tokens(random, depth + 1, budget);
      const std::string else_part = random_tokens(random, depth + 1, budget);
      int then_rows = 0, else_rows = 0;
      for (char ch : then_part) then_rows += ch == ' ';
      for (char ch : else_part) else_rows += ch == ' ';
      tokens += " I" + std::to_string(then_rows) + "/" + std::to_string(else_rows) + then_part + else_part;
    }
  }
  return tokens;
}

// Tries each row in both directions, so up then down is covered too, and goes back with the
// opposite arrow instead of undo. The list has its starting text again after each pair, so one
// history and one size serve all rows.
TEST(CommandMoves, DownThenUpRestoresEveryListAndEveryResultIsNormal) {
  std::mt19937 random(46);
  int checked = 0;
  for (int round = 0; round < 300; ++round) {
    int budget = 14;
    const std::string tokens = random_tokens(random, 0, budget);
    World world;
    model::CommandHistory history(world.lists(), world.make(tokens));
    ASSERT_TRUE(model::command_list_is_normal(world.runtime, history.commands())) << tokens;
    const std::string before = world.describe(history.commands());
    const auto size = static_cast<std::ptrdiff_t>(world.lists().size(history.commands()));
    for (std::ptrdiff_t row = 0; row < size; ++row) {
      for (Arrow first : {Arrow::Down, Arrow::Up}) {
        const auto step = [&](Arrow arrow, std::ptrdiff_t at) {
          return arrow == Arrow::Down ? model::step_down(world.runtime, history, world.sources.command_list, at)
                                      : model::step_up(world.runtime, history, world.sources.command_list, at);
        };
        const model::MoveStep there = step(first, row);
        if (!there.moved) continue;
        ASSERT_TRUE(model::command_list_is_normal(world.runtime, history.commands())) << tokens << " row " << row;
        // The first step may have given the row a new index, so the way back starts from
        // moving_command and must end at the original row.
        const model::MoveStep back = step(first == Arrow::Down ? Arrow::Up : Arrow::Down, there.moving_command);
        ASSERT_TRUE(back.moved) << tokens << " row " << row;
        ASSERT_EQ(back.moving_command, row) << tokens;
        ASSERT_EQ(world.describe(history.commands()), before) << tokens << " row " << row;
        ++checked;
      }
    }
  }
  // Refused steps are skipped above, so this makes sure that enough pairs really ran.
  EXPECT_GT(checked, 500);
}

// hovered is an index in the list before the dragged rows are taken out: dragging 0 to 3 in A B C
// D puts A before D, giving B C A D. An index equal to the row count means below the last row, and
// a larger one gives Nothing. EndOfBlock and EndOfElse expect the index of a block's header.
struct DropCase {
  const char* list;
  std::ptrdiff_t dragged;
  std::ptrdiff_t hovered;
  Placement placement;
  model::DropResult result;
  const char* after;
};

// Dragging a selected row takes the other selected rows along in list order. A selected header
// leaves its unselected rows behind: in R1* A B* C, A stays and the header arrives as R0*.
TEST(CommandMoves, DropsMoveTheSelectionABlockOrOneRow) {
  using model::DropResult;
  const DropCase cases[] = {
      {"A B C D", 0, 3, Placement::Before, DropResult::RowMoved, "B C A D"},
      {"A B C D", 3, 0, Placement::Before, DropResult::RowMoved, "D A B C"},
      {"A B C", 1, 1, Placement::Before, DropResult::RowMoved, "A B C"},
      {"A R1 B C", 0, 2, Placement::Before, DropResult::RowMoved, "R2 A B C"},       // into a block
      {"R2 A B C", 1, 4, Placement::Before, DropResult::RowMoved, "R1 B C A"},       // out of it, to the end
      {"R0 A", 1, 0, Placement::EndOfBlock, DropResult::RowMoved, "R1 A"},          // into an empty first part
      {"I1/0 A B", 2, 0, Placement::EndOfElse, DropResult::RowMoved, "I1/1 A B"},
      {"R3 A R1 B C", 1, 2, Placement::EndOfBlock, DropResult::RowMoved, "R3 R2 B A C"},  // the outer block keeps its size
      {"R1 A B C", 0, 3, Placement::Before, DropResult::BlockMoved, "B R1 A C"},
      {"R1 A B C", 0, 2, Placement::Before, DropResult::BlockMoved, "R1 A B C"},     // on the row just after it
      {"B R1 A", 1, 0, Placement::Before, DropResult::BlockMoved, "R1 A B"},
      {"R3 A I1/0 B C", 2, 5, Placement::Before, DropResult::BlockMoved, "R1 A C I1/0 B"},
      {"R1 A B", 0, 0, Placement::Before, DropResult::BlockRefused, "R1 A B"},
      {"R1 A B", 0, 1, Placement::Before, DropResult::BlockRefused, "R1 A B"},
      {"R1 A B", 0, 1, Placement::EndOfBlock, DropResult::Nothing, "R1 A B"},
      {"A* B C* D", 0, 4, Placement::Before, DropResult::SelectionMoved, "B D A* C*"},
      {"A* B C* D", 2, 1, Placement::Before, DropResult::SelectionMoved, "A* C* B D"},
      {"R1* A B* C", 0, 4, Placement::Before, DropResult::SelectionMoved, "A C R0* B*"},
      {"A B", 5, 0, Placement::Before, DropResult::Nothing, "A B"},
      {"A B", 0, 3, Placement::Before, DropResult::Nothing, "A B"},
  };
  for (const DropCase& c : cases) {
    World world;
    model::CommandHistory history(world.lists(), world.make(c.list));
    const model::DropResult result = model::drop_rows(world.runtime, history, c.dragged, c.hovered, c.placement);
    EXPECT_EQ(result, c.result) << c.list << " " << c.dragged << "->" << c.hovered;
    EXPECT_EQ(world.describe(history.commands()), c.after) << c.list << " " << c.dragged << "->" << c.hovered;
    EXPECT_TRUE(model::command_list_is_normal(world.runtime, history.commands())) << c.list;
    // A drop that leaves the order unchanged, such as B onto itself in A B C, still reports
    // RowMoved and still adds an undo step.
    const bool changed = result != DropResult::Nothing && result != DropResult::BlockRefused;
    EXPECT_EQ(history.undo_steps(), changed ? 1u : 0u) << c.list;
  }
}

// X and B carry a pos of -1 but take no part in the first move; a drop that recognised its own
// rows by that value would pick them up too. The dragged block is unselected, so it moves without
// the selected Y.
TEST(CommandMoves, AStoredPosOfMinusOneNeverDeletesOrSelectsAnUnrelatedRow) {
  World world;
  model::CommandHistory history(world.lists(), world.make("X R1 A B Y*"));
  for (std::ptrdiff_t i : {0, 3}) world.maps().set(world.row(history.commands(), i), "pos", -1);
  ASSERT_EQ(model::drop_rows(world.runtime, history, 1, 4, Placement::Before), model::DropResult::BlockMoved);
  EXPECT_EQ(world.describe(history.commands()), "X B R1 A Y*");
  ASSERT_EQ(model::drop_rows(world.runtime, history, 4, 0, Placement::Before), model::DropResult::SelectionMoved);
  EXPECT_EQ(world.describe(history.commands()), "Y* X B R1 A");
  for (std::ptrdiff_t i = 0; i < 5; ++i)
    EXPECT_EQ(world.maps().find(world.row(history.commands(), i), "pos"), rt::Value(static_cast<double>(i)));
}

}  // namespace

/*
 * Checks how block rows and their row counts behave, first on single values and then on whole
 * lists. Lists are written as short texts: R2 is a block row that holds the next two rows, I1/1 is
 * one with a then part and an else part, and a bare letter is a plain row. Expanding adjusts the
 * sizes around one position, while normalising cuts sizes down to the rows that are there. Each
 * table case gets its own World and compares the text that describe gives back.
 */
#include "model/command_lists/command_blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "command_list_world.h"
#include "model/command_lists/command_list_check.h"

namespace {

using command_list_test::World;

TEST(CommandBlocks, OnlyTheEightBlockTypesOpenABlock) {
  for (int type : {4, 5, 6, 7, 8, 9, 24, 26}) EXPECT_TRUE(model::is_statement(rt::Value(type))) << type;
  // The match is exact in kind and value: 7.5 is not cut down to 7, and the text "7" is not read
  // as a number, although the number 7 does open a block.
  for (const rt::Value& type : {rt::Value(0), rt::Value(10), rt::Value(11), rt::Value(12), rt::Value(13), rt::Value(14),
                               rt::Value(25), rt::Value(251), rt::Value(7.5), rt::Value("7"), rt::Value(),
                               rt::Value(std::nan("")), rt::Value(1e300), rt::Value(-7)})
    EXPECT_FALSE(model::is_statement(type)) << type.to_text();
}

TEST(CommandBlocks, ABrokenSizeCountsAsNoRows) {
  // Fractions are cut, not rounded, so 2.7 gives 2 rows.
  EXPECT_EQ(model::block_size(rt::Value(3)), 3);
  EXPECT_EQ(model::block_size(rt::Value(2.7)), 2);
  for (const rt::Value& size : {rt::Value(-1), rt::Value(std::nan("")), rt::Value("3"), rt::Value()})
    EXPECT_EQ(model::block_size(size), 0) << size.to_text();
}

struct ExpandCase {
  const char* list;
  std::ptrdiff_t position;
  double change;
  const char* after;
};

// A part holds the position when first row <= position < first row + size. In "I1/1 A B" the then
// part is row 1 and the else part row 2, so position 2 grows only the else size. Nested parts are
// tested separately: in "R3 I1/1 A B" position 3 lies in both the R part and the else part, and
// both lose one.
TEST(CommandBlocks, ExpandGrowsExactlyThePartsThatHoldThePosition) {
  const ExpandCase cases[] = {
      {"R2 A B C", 2, 1, "R3 A B C"},         // before B: inside
      {"R2 A B C", 3, 1, "R2 A B C"},         // just past the block
      {"R2 A B C", 0, 5, "R2 A B C"},         // position 0 changes nothing
      {"I1/1 A B", 2, 1, "I1/2 A B"},         // first row of the else part
      {"I1/1 A B", 1, 1, "I2/1 A B"},         // then part
      {"I1/0 A B", 2, 1, "I1/0 A B"},         // no else part: outside
      {"R3 I1/1 A B", 3, -1, "R2 I1/0 A B"},  // removing B
      {"A B R1 C", 2, 1, "A B R1 C"},         // the row at the position keeps its sizes
      {"R1 A B", 40, 1, "R1 A B"},            // a position past the end
      {"R-1 A", 1, 1, "R-1 A"},               // a broken size holds no rows
  };
  for (const ExpandCase& c : cases) {
    World world;
    const rt::Handle list = world.make(c.list);
    model::scr_expand_statement(world.runtime, list, c.position, c.change);
    EXPECT_EQ(world.describe(list), c.after) << c.list << " at " << c.position;
    world.lists().destroy(list);
  }
}

struct NormaliseCase {
  const char* list;
  const char* after;
  std::size_t sizes;
};

// The sizes column counts corrected numbers, not rows: "I3/4 A B" has two rows left, so then
// becomes 2, else becomes 0, and that makes two repairs.
TEST(CommandListCheck, SizesAreSetIntoTheirPartsAndRightOnesStay) {
  const NormaliseCase cases[] = {
      {"R2 A B C", "R2 A B C", 0},
      {"I1/1 A B R0", "I1/1 A B R0", 0},
      {"R-1 A", "R0 A", 1},
      {"R9 A B", "R2 A B", 1},
      {"I3/4 A B", "I2/0 A B", 2},
      {"R2 R5 A B C", "R2 R1 A B C", 1},  // a nested block ends with the part that holds it
      {"I1/2 R3 A B C", "I1/2 R0 A B C", 1},
      {"S1 C4 A B", "S1 C0 A B", 1},
  };
  for (const NormaliseCase& c : cases) {
    World world;
    const rt::Handle list = world.make(c.list);
    EXPECT_EQ(model::command_list_is_normal(world.runtime, list), c.sizes == 0) << c.list;
    const model::CommandListRepairs repairs = model::normalise_command_list(world.runtime, list);
    EXPECT_EQ(world.describe(list), c.after) << c.list;
    EXPECT_EQ(repairs.sizes, c.sizes) << c.list;
    EXPECT_TRUE(model::command_list_is_normal(world.runtime, list)) << c.list;
    world.lists().destroy(list);
  }
}

TEST(CommandListCheck, FractionsTextsAndHugeSizesBecomeWholeRowsInRange) {
  World world;
  const rt::Handle list = world.make("R1 A B I1/1 C D");
  // 1.5 is cut to 1. The text "1" counts as 0, which leaves both C and D to the else size, so
  // 1e300 comes down to 2.
  world.maps().set(world.row(list, 0), "v0", 1.5);
  world.maps().set(world.row(list, 3), "v0", "1");
  world.maps().set(world.row(list, 3), "v1", 1e300);
  model::normalise_command_list(world.runtime, list);
  EXPECT_EQ(world.describe(list), "R1 A B I0/2 C D");
  world.lists().destroy(list);
}

TEST(CommandListCheck, EntriesThatAreNoCommandMapsAreDropped) {
  World world;
  const rt::Handle list = world.make("A R1 B C");
  const std::size_t maps_before = world.maps().count();
  world.lists().insert(list, 1, "text");
  world.lists().add(list, 12);
  const rt::Handle nested = world.lists().create();
  world.lists().insert(list, 0, nested);
  // The mark is what makes this entry a nested list; dropping it must free that list too, which
  // the exists check below confirms.
  world.lists().mark_list(list, 0);
  const model::CommandListRepairs repairs = model::normalise_command_list(world.runtime, list);
  EXPECT_EQ(repairs.dropped, 3u);
  EXPECT_EQ(world.describe(list), "A R1 B C");
  EXPECT_FALSE(world.lists().exists(nested));
  EXPECT_EQ(world.maps().count(), maps_before);
  for (std::ptrdiff_t i = 0; i < 4; ++i) EXPECT_TRUE(world.lists().is_map(list, i));
  world.lists().destroy(list);
}

}  // namespace

/*
 * Checks the grid store of a runtime: creation and resizing, cell access, region operations, row
 * and column moves, sorting and the lifetime of handles. Cells are addressed as (x, y), while
 * expected results are written as rows, so grid_of and rows_of translate between the two and let a
 * test compare a whole grid at once. Positions outside a grid read as undefined and drop writes,
 * whereas impossible sizes and stale handles throw rt::RuntimeError.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/containers/grids.h"
#include "runtime/runtime.h"

namespace {

using rt::Handle;
using rt::Value;

// GoogleTest builds a new fixture for each test, so the store starts empty and count() sees just
// the grids that the test made.
class Grids : public ::testing::Test {
 protected:
  rt::Runtime runtime;
  // Must stay declared after runtime: members are initialised in order, and this reference is
  // taken from it.
  rt::GridStore& grids = runtime.grids();

  // A grid from rows of values.
  Handle grid_of(const std::vector<std::vector<Value>>& rows) {
    // The first row sets the width, so rows should be equally long: set drops the extra cells of a
    // longer row, and a shorter one leaves zeros. No rows at all give a 0 by 0 grid.
    Handle grid = grids.create(static_cast<std::ptrdiff_t>(rows.empty() ? 0 : rows[0].size()),
                               static_cast<std::ptrdiff_t>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
      for (std::size_t x = 0; x < rows[y].size(); ++x)
        grids.set(grid, static_cast<std::ptrdiff_t>(x), static_cast<std::ptrdiff_t>(y), rows[y][x]);
    return grid;
  }
  std::vector<std::vector<Value>> rows_of(Handle grid) {
    std::vector<std::vector<Value>> rows(grids.height(grid));
    for (std::size_t y = 0; y < rows.size(); ++y)
      for (std::size_t x = 0; x < grids.width(grid); ++x)
        rows[y].push_back(grids.get(grid, static_cast<std::ptrdiff_t>(x), static_cast<std::ptrdiff_t>(y)));
    return rows;
  }
};

TEST_F(Grids, StartFilledWithZeroAndIgnoreCellsOutside) {
  Handle grid = grids.create(3, 2);
  EXPECT_EQ(grids.width(grid), 3u);
  EXPECT_EQ(grids.height(grid), 2u);
  EXPECT_EQ(grids.get(grid, 2, 1), Value(0));
  EXPECT_TRUE(grids.get(grid, 2, 1).is_real());

  grids.set(grid, 1, 1, "x");
  // One step past each edge of the 3 by 2 grid: right, bottom, left and top.
  for (auto [x, y] : {std::pair{3, 0}, {0, 2}, {-1, 0}, {0, -1}}) {
    EXPECT_TRUE(grids.get(grid, x, y).is_undefined()) << x << "," << y;
    grids.set(grid, x, y, "ignored");
  }
  // Comparing the whole grid also catches an ignored write that lands elsewhere, such as (3, 0)
  // wrapping round to (0, 1).
  EXPECT_EQ(rows_of(grid), (std::vector<std::vector<Value>>{{0, 0, 0}, {0, "x", 0}}));
}

TEST_F(Grids, AnEmptyGridIsAllowedButNotANegativeOrHugeOne) {
  Handle grid = grids.create(1, 0);  // a CSV table before its first row
  EXPECT_EQ(grids.height(grid), 0u);
  EXPECT_TRUE(grids.get(grid, 0, 0).is_undefined());
  EXPECT_EQ(grids.region_sum(grid, 0, 0, 5, 5), 0.0);
  EXPECT_THROW(grids.create(-1, 2), rt::RuntimeError);
  // Each side fits an int, but the product is 2^40 cells.
  EXPECT_THROW(grids.create(1 << 20, 1 << 20), rt::RuntimeError);
  // With width 0 the product is 0 cells, so the height has to be limited on its own.
  EXPECT_THROW(grids.create(0, 1LL << 40), rt::RuntimeError);
  EXPECT_THROW(grids.resize(grid, 2, -1), rt::RuntimeError);
  // The refused creations left nothing behind in the store.
  EXPECT_EQ(grids.count(), 1u);
}

TEST_F(Grids, ResizeKeepsTheSharedCells) {
  Handle grid = grid_of({{1, 2, 3}, {4, 5, 6}});
  grids.resize(grid, 2, 3);
  EXPECT_EQ(rows_of(grid), (std::vector<std::vector<Value>>{{1, 2}, {4, 5}, {0, 0}}));
  grids.resize(grid, 3, 1);
  // The third column comes back as 0, not 3: the earlier narrowing to width 2 discarded its cells.
  EXPECT_EQ(rows_of(grid), (std::vector<std::vector<Value>>{{1, 2, 0}}));
}

TEST_F(Grids, ResizeInHeightAloneKeepsEveryRow) {
  Handle grid = grid_of({{1, 2}, {3, 4}});
  grids.resize(grid, 2, 3);
  EXPECT_EQ(rows_of(grid), (std::vector<std::vector<Value>>{{1, 2}, {3, 4}, {0, 0}}));
  grids.resize(grid, 2, 1);
  EXPECT_EQ(rows_of(grid), (std::vector<std::vector<Value>>{{1, 2}}));
}

TEST_F(Grids, MadeFromCellsAndRowsDeleted) {
  // The cells are given row by row, so with width 2 the first row is 1, 2.
  Handle grid = grids.create(2, 3, {1, 2, 3, 4, 5, 6});
  grids.delete_rows(grid, 0, 1);
  EXPECT_EQ(rows_of(grid), (std::vector<std::vector<Value>>{{3, 4}, {5, 6}}));
  grids.delete_rows(grid, 1, 5);  // cut to the grid
  grids.delete_rows(grid, 4, 1);
  // Row -2 alone is outside, and the start is not moved up to row 0.
  grids.delete_rows(grid, -2, 1);
  EXPECT_EQ(rows_of(grid), (std::vector<std::vector<Value>>{{3, 4}}));
  EXPECT_THROW(grids.create(2, 2, {1, 2, 3}), rt::RuntimeError);
}

TEST_F(Grids, ClearAndRegionsWithCornersInEitherOrderCutToTheGrid) {
  Handle grid = grids.create(4, 3);
  grids.clear(grid, 7);
  // Covers x 2 to 5 and y -4 to 2, which leaves columns 2 and 3 of all three rows.
  grids.set_region(grid, 5, 2, 2, -4, "r");  // corners swapped, partly outside
  EXPECT_EQ(rows_of(grid), (std::vector<std::vector<Value>>{
                               {7, 7, "r", "r"}, {7, 7, "r", "r"}, {7, 7, "r", "r"}}));
  // A region wholly outside must vanish, not shrink onto the nearest cell, (3, 2), which is read
  // next.
  grids.set_region(grid, 10, 10, 20, 20, "outside");
  EXPECT_EQ(grids.get(grid, 3, 2).string(), "r");
}

TEST_F(Grids, RowAndColumnMoves) {
  Handle grid = grid_of({{1, 2}, {3, 4}, {5, 6}});
  grids.swap_rows(grid, 0, 2);
  EXPECT_EQ(rows_of(grid), (std::vector<std::vector<Value>>{{5, 6}, {3, 4}, {1, 2}}));
  grids.swap_columns(grid, 0, 1);
  EXPECT_EQ(rows_of(grid), (std::vector<std::vector<Value>>{{6, 5}, {4, 3}, {2, 1}}));
  // The source comes first, then the target: row 1 goes over row 0, giving {4, 3}, {4, 3}, {2, 1},
  // and then column 0 goes over column 1.
  grids.copy_row(grid, 1, 0);
  grids.copy_column(grid, 0, 1);
  EXPECT_EQ(rows_of(grid), (std::vector<std::vector<Value>>{{4, 4}, {4, 4}, {2, 2}}));
  grids.swap_rows(grid, 0, 3);  // outside: unchanged
  grids.copy_column(grid, -1, 0);
  EXPECT_EQ(rows_of(grid), (std::vector<std::vector<Value>>{{4, 4}, {4, 4}, {2, 2}}));
}

TEST_F(Grids, SortMovesWholeRowsStably) {
  // Rows are ordered by column 1, numbers before texts, and texts compare as texts, so "10" comes
  // before "9". Descending reverses that order, yet "b" stays ahead of "d" in both because their
  // keys are equal.
  struct Case {
    bool ascending;
    std::vector<std::vector<Value>> expected;
  } cases[] = {
      {true, {{"b", 1}, {"d", 1}, {"a", 5}, {"c", "10"}, {"e", "9"}}},
      {false, {{"e", "9"}, {"c", "10"}, {"a", 5}, {"b", 1}, {"d", 1}}},
  };
  for (const Case& c : cases) {
    Handle grid = grid_of({{"a", 5}, {"b", 1}, {"c", "10"}, {"d", 1}, {"e", "9"}});
    grids.sort(grid, 1, c.ascending);
    EXPECT_EQ(rows_of(grid), c.expected) << (c.ascending ? "ascending" : "descending");
  }
}

TEST_F(Grids, RegionSumMinMaxSkipTexts) {
  Handle grid = grid_of({{1, "text", 3}, {-2, 10, "5"}, {4, 0.5, 6}});
  // 1 + 3 - 2 + 10 + 4 + 0.5 + 6; the "5" is a text and is skipped although it looks like a
  // number.
  EXPECT_EQ(grids.region_sum(grid, 0, 0, 2, 2), 22.5);
  EXPECT_EQ(grids.region_sum(grid, 2, 1, 0, 0), 12.0);  // corners in either order
  EXPECT_EQ(grids.region_max(grid, -5, -5, 1, 1), Value(10));  // cut to the grid
  EXPECT_EQ(grids.region_min(grid, 0, 0, 2, 2), Value(-2));
  EXPECT_TRUE(grids.region_min(grid, 1, 0, 1, 0).is_undefined());  // only a text
  EXPECT_TRUE(grids.region_max(grid, 7, 7, 9, 9).is_undefined());
  EXPECT_EQ(grids.region_sum(grid, 7, 7, 9, 9), 0.0);
}

TEST_F(Grids, AStaleHandleThrows) {
  Handle grid = grids.create(1, 1);
  grids.destroy(grid);
  // A new grid is made before the old handle is tried, so a store that gave the same handle out
  // again would be caught.
  EXPECT_NE(grids.create(1, 1), grid);
  EXPECT_FALSE(grids.exists(grid));
  EXPECT_THROW(grids.get(grid, 0, 0), rt::RuntimeError);
  EXPECT_THROW(grids.destroy(grid), rt::RuntimeError);
  EXPECT_EQ(grids.count(), 1u);
}

}  // namespace

/*
 * Stores tables of values by handle, each as one flat vector with row after row. Methods that work
 * on a grid look its handle up first, which throws when it names nothing, and then test positions
 * while they are still signed. Only after that do they index the cells, because the indexing
 * itself checks nothing. Region methods cut their two corners to the grid once and then walk the
 * cells that remain. Sizes pass one shared check before memory is asked for, and every change of
 * shape must keep the cell count equal to width times height.
 */
#include "runtime/containers/grids.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "runtime/containers/handle_table.h"
#include "runtime/containers/sort_order.h"

namespace rt {

namespace {

// Far beyond the CSV tables the program loads; keeps a wild size from
// asking for gigabytes.
constexpr std::size_t kMaxCells = std::size_t{1} << 25;

// Holds width * height values at all times; code that changes a side must change cells to match.
struct Grid {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<Value> cells;  // row after row

  // No bounds check: in a grid 4 wide, (1, 2) is cells[9], but (5, 0) would quietly reach
  // cells[5], which is (1, 1). Callers test the position first.
  Value& cell(std::size_t x, std::size_t y) { return cells[y * width + x]; }
  const Value& cell(std::size_t x, std::size_t y) const { return cells[y * width + x]; }
  // False for every position when a side is 0, so an empty grid needs no case of its own in get
  // and set.
  bool contains(std::ptrdiff_t x, std::ptrdiff_t y) const {
    return x >= 0 && y >= 0 && static_cast<std::size_t>(x) < width && static_cast<std::size_t>(y) < height;
  }
  bool has_row(std::ptrdiff_t y) const { return y >= 0 && static_cast<std::size_t>(y) < height; }
  bool has_column(std::ptrdiff_t x) const { return x >= 0 && static_cast<std::size_t>(x) < width; }
};

std::pair<std::size_t, std::size_t> checked_size(std::ptrdiff_t width, std::ptrdiff_t height) {
  if (width < 0 || height < 0)
    throw RuntimeError("a grid cannot be " + std::to_string(width) + " x " + std::to_string(height));
  auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  // Divides instead of multiplying, so the test cannot overflow; w != 0 guards the division. With
  // w = 10000 the quotient is 3355, so a height of 3355 passes and 3356 is refused. After this, w
  // * h is at most kMaxCells.
  if (w > kMaxCells || h > kMaxCells || (w != 0 && h > kMaxCells / w))
    throw RuntimeError("a grid of " + std::to_string(width) + " x " + std::to_string(height) +
                       " is too large");
  return {w, h};
}

// A region cut to the grid: the cells from (x1, y1) to (x2, y2) inclusive,
// or empty.
struct Region {
  // Meaningless while empty is true: the bounds are inclusive, so all zeros would otherwise name
  // the cell (0, 0).
  std::size_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool empty = true;
};

// In a 5 x 4 grid the corners (7, 2) and (-1, 1) are first put in order as x -1..7 and y 1..2,
// then cut to x 0..4 and y 1..2, which is ten cells.
Region region_of(const Grid& grid, std::ptrdiff_t x1, std::ptrdiff_t y1, std::ptrdiff_t x2,
                 std::ptrdiff_t y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  Region region;
  // With a side of 0 the last index below would be -1, and a region spanning it would turn into a
  // huge unsigned bound.
  if (grid.width == 0 || grid.height == 0) return region;
  auto last_x = static_cast<std::ptrdiff_t>(grid.width) - 1;
  auto last_y = static_cast<std::ptrdiff_t>(grid.height) - 1;
  // A region wholly beside the grid must go before the cut: x 7..9 in a grid 5 wide would become
  // 7..4, and a negative x2 would wrap when cast.
  if (x2 < 0 || y2 < 0 || x1 > last_x || y1 > last_y) return region;
  region.x1 = static_cast<std::size_t>(std::max<std::ptrdiff_t>(x1, 0));
  region.y1 = static_cast<std::size_t>(std::max<std::ptrdiff_t>(y1, 0));
  region.x2 = static_cast<std::size_t>(std::min(x2, last_x));
  region.y2 = static_cast<std::size_t>(std::min(y2, last_y));
  region.empty = false;
  return region;
}

template <class F>
void for_each_cell(const Grid& grid, const Region& region, F&& f) {
  // Without this the inclusive loops would still visit (0, 0), even in a grid that has no cells.
  if (region.empty) return;
  for (std::size_t y = region.y1; y <= region.y2; ++y)
    for (std::size_t x = region.x1; x <= region.x2; ++x) f(grid.cell(x, y));
}

// The least (or, with want_greater, the greatest) number of the region.
Value region_extreme(const Grid& grid, const Region& region, bool want_greater) {
  // Undefined means no number found yet, and is also the result when the region has none.
  Value best;
  for_each_cell(grid, region, [&](const Value& v) {
    // NaN is skipped because comparisons with it are false: met first, it would stay the best to
    // the end.
    if (!v.is_number() || std::isnan(v.real())) return;
    if (best.is_undefined() || (want_greater ? v.real() > best.real() : v.real() < best.real())) best = v;
  });
  return best;
}

}  // namespace

struct GridStore::Impl {
  HandleTable<Grid> table{"grid"};
};

GridStore::GridStore(Runtime& runtime) : impl_(std::make_unique<Impl>()), runtime_(runtime) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
GridStore::~GridStore() = default;

Handle GridStore::create(std::ptrdiff_t width, std::ptrdiff_t height) {
  auto [w, h] = checked_size(width, height);
  Grid grid;
  grid.width = w;
  grid.height = h;
  grid.cells.assign(w * h, Value(0));
  return impl_->table.add(std::move(grid));
}

Handle GridStore::create(std::ptrdiff_t width, std::ptrdiff_t height, std::vector<Value> cells) {
  auto [w, h] = checked_size(width, height);
  // A wrong count would break the width * height rule, and cell() would then read past the vector.
  if (cells.size() != w * h)
    throw RuntimeError("a grid of " + std::to_string(width) + " x " + std::to_string(height) + " cannot take " +
                       std::to_string(cells.size()) + " cells");
  Grid grid;
  grid.width = w;
  grid.height = h;
  grid.cells = std::move(cells);
  return impl_->table.add(std::move(grid));
}

// get is called for its error: take alone returns empty for a missing handle, and the call would
// pass unnoticed.
void GridStore::destroy(Handle grid) {
  impl_->table.get(grid);
  impl_->table.take(grid);
}

bool GridStore::exists(Handle grid) const { return impl_->table.find(grid) != nullptr; }

std::size_t GridStore::width(Handle grid) const { return impl_->table.get(grid).width; }

std::size_t GridStore::height(Handle grid) const { return impl_->table.get(grid).height; }

// The new size is checked before anything changes, so a refused one leaves the grid as it was.
void GridStore::resize(Handle grid, std::ptrdiff_t width, std::ptrdiff_t height) {
  Grid& data = impl_->table.get(grid);
  auto [w, h] = checked_size(width, height);
  if (w == data.width) {  // rows added or cut at the end: the cells stay in place
    // A row's start depends on the width alone, so going from 3 x 2 to 3 x 4 keeps six cells in
    // place and appends six zeros.
    data.cells.resize(w * h, Value(0));
    data.height = h;
    return;
  }
  // Another width shifts the rows: (0, 1) sits at index 3 in a grid 3 wide but at index 5 in one 5
  // wide. Hence a fresh vector, with zeros wherever no old cell lands.
  std::vector<Value> cells(w * h, Value(0));
  // Reads go through data.cell, which uses the old width, while writes use the new one; data.width
  // may therefore change only after this loop.
  for (std::size_t y = 0; y < std::min(h, data.height); ++y)
    for (std::size_t x = 0; x < std::min(w, data.width); ++x) cells[y * w + x] = std::move(data.cell(x, y));
  data.cells = std::move(cells);
  data.width = w;
  data.height = h;
}

Value GridStore::get(Handle grid, std::ptrdiff_t x, std::ptrdiff_t y) const {
  const Grid& data = impl_->table.get(grid);
  if (!data.contains(x, y)) return Value();
  return data.cell(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
}

// A missing grid throws, but a position outside an existing one is ignored.
void GridStore::set(Handle grid, std::ptrdiff_t x, std::ptrdiff_t y, Value value) {
  Grid& data = impl_->table.get(grid);
  if (data.contains(x, y)) data.cell(static_cast<std::size_t>(x), static_cast<std::size_t>(y)) = std::move(value);
}

void GridStore::clear(Handle grid, const Value& value) {
  Grid& data = impl_->table.get(grid);
  std::fill(data.cells.begin(), data.cells.end(), value);
}

// Has its own loops because for_each_cell hands out cells as const.
void GridStore::set_region(Handle grid, std::ptrdiff_t x1, std::ptrdiff_t y1, std::ptrdiff_t x2,
                           std::ptrdiff_t y2, const Value& value) {
  Grid& data = impl_->table.get(grid);
  Region region = region_of(data, x1, y1, x2, y2);
  if (region.empty) return;
  for (std::size_t y = region.y1; y <= region.y2; ++y)
    for (std::size_t x = region.x1; x <= region.x2; ++x) data.cell(x, y) = value;
}

void GridStore::swap_rows(Handle grid, std::ptrdiff_t row_a, std::ptrdiff_t row_b) {
  Grid& data = impl_->table.get(grid);
  if (!data.has_row(row_a) || !data.has_row(row_b) || row_a == row_b) return;
  for (std::size_t x = 0; x < data.width; ++x)
    std::swap(data.cell(x, static_cast<std::size_t>(row_a)), data.cell(x, static_cast<std::size_t>(row_b)));
}

// The cells of a column lie a full width apart, so they are swapped one by one, row by row.
void GridStore::swap_columns(Handle grid, std::ptrdiff_t column_a, std::ptrdiff_t column_b) {
  Grid& data = impl_->table.get(grid);
  if (!data.has_column(column_a) || !data.has_column(column_b) || column_a == column_b) return;
  for (std::size_t y = 0; y < data.height; ++y)
    std::swap(data.cell(static_cast<std::size_t>(column_a), y), data.cell(static_cast<std::size_t>(column_b), y));
}

// Copies rather than moves, so the source row keeps its values.
void GridStore::copy_row(Handle grid, std::ptrdiff_t from, std::ptrdiff_t to) {
  Grid& data = impl_->table.get(grid);
  if (!data.has_row(from) || !data.has_row(to) || from == to) return;
  for (std::size_t x = 0; x < data.width; ++x)
    data.cell(x, static_cast<std::size_t>(to)) = data.cell(x, static_cast<std::size_t>(from));
}

void GridStore::delete_rows(Handle grid, std::ptrdiff_t first, std::ptrdiff_t count) {
  Grid& data = impl_->table.get(grid);
  const auto height = static_cast<std::ptrdiff_t>(data.height);
  // A negative first is cut to 0 here, but the end is still counted from the original value: first
  // -2 with count 3 ends at 1 and removes only row 0.
  const std::ptrdiff_t begin = std::clamp<std::ptrdiff_t>(first, 0, height);
  // The lower limit is begin, so the range never runs backwards: with height 5, first 9 gives 5..5
  // and removes nothing, while first 3 with count 10 gives 3..5 and removes two rows.
  const std::ptrdiff_t end = std::clamp<std::ptrdiff_t>(first + std::max<std::ptrdiff_t>(count, 0), begin, height);
  const auto width = static_cast<std::ptrdiff_t>(data.width);
  // Rows are contiguous, so one erase takes them all out; the height must then drop by the same
  // number of rows.
  data.cells.erase(data.cells.begin() + begin * width, data.cells.begin() + end * width);
  data.height -= static_cast<std::size_t>(end - begin);
}

void GridStore::copy_column(Handle grid, std::ptrdiff_t from, std::ptrdiff_t to) {
  Grid& data = impl_->table.get(grid);
  if (!data.has_column(from) || !data.has_column(to) || from == to) return;
  for (std::size_t y = 0; y < data.height; ++y)
    data.cell(static_cast<std::size_t>(to), y) = data.cell(static_cast<std::size_t>(from), y);
}

// Sorts row numbers instead of rows, so the cells move only once, when the final order is known.
void GridStore::sort(Handle grid, std::ptrdiff_t column, bool ascending) {
  Grid& data = impl_->table.get(grid);
  if (!data.has_column(column) || data.height < 2) return;
  auto key = static_cast<std::size_t>(column);
  std::vector<std::size_t> order(data.height);
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The comparison reads the cells in place, so none may move until the sort is done. Keys 3, 1, 2
  // ascending give the order 1, 2, 0.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return sorts_before(data.cell(key, a), data.cell(key, b), ascending);
  });
  std::vector<Value> cells;
  cells.reserve(data.cells.size());
  // Moving out of the old cells works because order names each row exactly once.
  for (std::size_t row : order)
    for (std::size_t x = 0; x < data.width; ++x) cells.push_back(std::move(data.cell(x, row)));
  data.cells = std::move(cells);
}

// Starts from 0 and adds in row order; unlike the extremes it does not skip NaN, so a single one
// makes the whole sum NaN.
double GridStore::region_sum(Handle grid, std::ptrdiff_t x1, std::ptrdiff_t y1, std::ptrdiff_t x2,
                             std::ptrdiff_t y2) const {
  const Grid& data = impl_->table.get(grid);
  double sum = 0.0;
  for_each_cell(data, region_of(data, x1, y1, x2, y2), [&](const Value& v) {
    if (v.is_number()) sum += v.real();
  });
  return sum;
}

Value GridStore::region_min(Handle grid, std::ptrdiff_t x1, std::ptrdiff_t y1, std::ptrdiff_t x2,
                            std::ptrdiff_t y2) const {
  const Grid& data = impl_->table.get(grid);
  return region_extreme(data, region_of(data, x1, y1, x2, y2), false);
}

Value GridStore::region_max(Handle grid, std::ptrdiff_t x1, std::ptrdiff_t y1, std::ptrdiff_t x2,
                            std::ptrdiff_t y2) const {
  const Grid& data = impl_->table.get(grid);
  return region_extreme(data, region_of(data, x1, y1, x2, y2), true);
}

std::size_t GridStore::count() const { return impl_->table.size(); }

}  // namespace rt

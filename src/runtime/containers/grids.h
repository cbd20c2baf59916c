// Grids by handle: a width x height table of values (the CSV tables' cells).
// Cells are addressed (x, y), column then row, from 0. Reads outside the
// grid are undefined and writes outside it are ignored. Regions are given
// by two corner cells, both included, in either order, and cut to the grid.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "runtime/value.h"

namespace rt {
class Runtime;

class GridStore {
 public:
  explicit GridStore(Runtime& runtime);
  ~GridStore();
  GridStore(const GridStore&) = delete;
  GridStore& operator=(const GridStore&) = delete;

  // A grid filled with the number 0; a side may be 0 (an empty table).
  Handle create(std::ptrdiff_t width, std::ptrdiff_t height);
  // A grid taking over `cells`, row after row; their number must be
  // width x height.
  Handle create(std::ptrdiff_t width, std::ptrdiff_t height, std::vector<Value> cells);
  void destroy(Handle grid);
  bool exists(Handle grid) const;

  std::size_t width(Handle grid) const;
  std::size_t height(Handle grid) const;
  // Keeps the cells both sizes share; new cells hold 0.
  void resize(Handle grid, std::ptrdiff_t width, std::ptrdiff_t height);

  Value get(Handle grid, std::ptrdiff_t x, std::ptrdiff_t y) const;
  void set(Handle grid, std::ptrdiff_t x, std::ptrdiff_t y, Value value);
  void clear(Handle grid, const Value& value);
  void set_region(Handle grid, std::ptrdiff_t x1, std::ptrdiff_t y1, std::ptrdiff_t x2,
                  std::ptrdiff_t y2, const Value& value);

  // Rows and columns outside the grid leave it unchanged.
  void swap_rows(Handle grid, std::ptrdiff_t row_a, std::ptrdiff_t row_b);
  void swap_columns(Handle grid, std::ptrdiff_t column_a, std::ptrdiff_t column_b);
  void copy_row(Handle grid, std::ptrdiff_t from, std::ptrdiff_t to);
  // Removes `count` rows from `first` on (cut to the grid); the rows below
  // move up and the grid gets lower.
  void delete_rows(Handle grid, std::ptrdiff_t first, std::ptrdiff_t count);
  void copy_column(Handle grid, std::ptrdiff_t from, std::ptrdiff_t to);

  // Orders whole rows by the cells of one column: numbers before texts,
  // each by value (texts byte by byte); stable.
  void sort(Handle grid, std::ptrdiff_t column, bool ascending);

  // Over the numbers of a region; texts and other values are ignored. The
  // sum of no numbers is 0, their minimum and maximum undefined.
  double region_sum(Handle grid, std::ptrdiff_t x1, std::ptrdiff_t y1, std::ptrdiff_t x2,
                    std::ptrdiff_t y2) const;
  Value region_min(Handle grid, std::ptrdiff_t x1, std::ptrdiff_t y1, std::ptrdiff_t x2,
                   std::ptrdiff_t y2) const;
  Value region_max(Handle grid, std::ptrdiff_t x1, std::ptrdiff_t y1, std::ptrdiff_t x2,
                   std::ptrdiff_t y2) const;

  std::size_t count() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  [[maybe_unused]] Runtime& runtime_;
};

}  // namespace rt

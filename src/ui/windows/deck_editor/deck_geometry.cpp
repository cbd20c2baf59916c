/*
 * Works out where deck buttons stand, what the mouse points at, and where a move or a resize ends.
 * Places are fractions of the canvas, and Canvas::rect_of turns them into pixels. During a gesture
 * move_preview and resize_preview give the pixels to draw; drop and resize give the fractions to
 * store, with flags from which the caller decides. The functions keep no state and leave the given
 * buttons alone, so the caller has to carry a move's last landing from one preview to the next.
 */
#include "ui/windows/deck_editor/deck_geometry.h"

#include <cmath>

#include "ui/widgets/click.h"

namespace ui::deck_editor {

namespace {

// All four comparisons rest on number_less, so two values it does not order count as equal
// everywhere: at_most and at_least both hold, less and greater both fail.
bool less(double a, double b) { return number_less(a, b); }
bool greater(double a, double b) { return number_less(b, a); }
bool at_most(double a, double b) { return !number_less(b, a); }
bool at_least(double a, double b) { return !number_less(a, b); }

// floor and ceil of a product that should be whole but came out a hair off
// (0.3 * 10 is 3.0000000000000004): the hair does not move it a cell.
constexpr double kWholeSlack = 1e-9;
// 2.9999999999 becomes 3 here, and 3.0000000001 stays 3 in ceil_whole; a plain floor or ceil would
// be one cell off.
double floor_whole(double value) { return std::floor(value + kWholeSlack); }
double ceil_whole(double value) { return std::ceil(value - kWholeSlack); }

// A grid count that can divide: one or more cells.
bool divides(double count) { return count >= 1 && std::isfinite(count); }

// A fraction pulled into the grid: first off the left or top, then off the
// right or bottom, so a button larger than the grid ends before 0.
void pull_into_grid(Place& place) {
  if (less(place.x, 0)) place.x = 0;
  if (less(place.y, 0)) place.y = 0;
  // A width of 1.2 gives an x of -0.2, even though x was raised to 0 just before. drop reports
  // that as out of bounds.
  if (greater(place.x + place.width, 1)) place.x = 1 - place.width;
  if (greater(place.y + place.height, 1)) place.y = 1 - place.height;
}

// The top or left edge of a resize to the fraction e, on one axis: the
// opposite edge stays; meeting it leaves kMinimumExtent, snapped away from
// it.
void move_near_edge(double& start, double& extent, double stored_start, double e, double count, bool snap) {
  // With ten columns, a button from 0.2 to 0.4 and the mouse at 0.12, the edge snaps to 0.1 and
  // the extent grows to 0.3, so the far edge stays at 0.4.
  if (snap) e = snap_nearest(e, count);
  if (greater(e + kMinimumExtent, stored_start + extent)) {
    e = stored_start + extent - kMinimumExtent;
    // Rounded down, away from the fixed edge. Rounding to the nearest line could land on that edge
    // again and leave no extent.
    if (snap) e = snap_down(e, count);
  }
  // Stopped at 0 before the extent is worked out, so the part of the mouse's way outside the grid
  // adds no size.
  if (less(e, 0)) e = 0;
  extent += stored_start - e;
  start = e;
}

// The bottom or right edge, stopped at the grid's end first.
void move_far_edge(double start, double& extent, double e, double count, bool snap) {
  if (snap) e = snap_nearest(e, count);
  if (greater(e, 1)) e = 1;
  if (less(e, start + kMinimumExtent)) {
    e = start + kMinimumExtent;
    // Rounded up for the same reason as the near edge is rounded down: the extent must not fall
    // under the minimum.
    if (snap) e = snap_up(e, count);
  }
  extent = e - start;
}

// The same for the preview, in pixels on the drawn lattice: inset is where
// the canvas starts on the axis, minimum the least extent in pixels.
void preview_near_edge(double& start, double& extent, double inset, double mouse, double cell, double minimum) {
  // Lines are counted from the inset. With an inset of 20, cells of 70 and the mouse at 170, the
  // line is 140 and the edge 160; a button from 300 to 400 then runs from 160 to 400.
  double line = round_half_even((mouse - inset) / cell) * cell;
  if (at_least(inset + line, start + extent)) line = floor_whole((start + extent - minimum - inset) / cell) * cell;
  if (less(line, 0)) line = 0;
  const double moved = start - inset - line;
  extent += moved;
  start -= moved;
}

void preview_far_edge(double start, double& extent, double inset, double mouse, double cell, double minimum,
                      double canvas_end) {
  double line = round_half_even((mouse - inset) / cell) * cell;
  // The sum is the new extent. At zero or less the edge has met or passed the opposite one, and
  // the first line that leaves the minimum is used instead.
  if (at_most(extent + (line - (start - inset + extent)), 0)) {
    line = ceil_whole((start - inset + minimum) / cell) * cell;
  }
  extent += line - (start - inset + extent);
  if (greater(start + extent, canvas_end)) extent -= start + extent - canvas_end;
}

}  // namespace

PixelRect Canvas::rect_of(const Place& place) const {
  const double left = kGridBorder + width() * place.x;
  const double top = kGridTop + height() * place.y;
  return {left, top, left + width() * place.width, top + height() * place.height};
}

bool Canvas::on_grid(double px, double py) const {
  return hits({kGridBorder, kGridTop, kGridBorder + width(), kGridTop + height()}, px, py);
}

bool Canvas::strictly_inside(double px, double py) const {
  return less(kGridBorder, px) && less(px, window_width - kGridBorder) && less(kGridTop, py) &&
         less(py, window_height - kGridBorder);
}

bool hits(const PixelRect& rect, double px, double py) {
  // Left and top belong to the rectangle, right and bottom do not. Of two buttons that meet at x =
  // 100, only the right one is hit there.
  return at_least(px, rect.left) && less(px, rect.right) && at_least(py, rect.top) && less(py, rect.bottom);
}

int hit_test(const Canvas& canvas, std::span<const Place> buttons, double px, double py) {
  // The search goes on after a hit, so the last match wins; -1 means that no button is under the
  // point.
  int hit = -1;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (hits(canvas.rect_of(buttons[i]), px, py)) hit = static_cast<int>(i);
  }
  return hit;
}

std::optional<PixelRect> cell_at(const Canvas& canvas, const Grid& grid, double px, double py) {
  // The counts and the canvas are checked before they are divided by. Outside the grid there is no
  // cell either.
  if (!canvas.usable() || !divides(grid.columns) || !divides(grid.rows) || !canvas.on_grid(px, py)) return std::nullopt;
  const double cell_width = canvas.width() / grid.columns;
  const double cell_height = canvas.height() / grid.rows;
  // With cells 100 pixels wide, a point 250 pixels into the canvas is in cell 2, which runs from
  // 200 to 300.
  const double left = cell_width * std::floor((px - kGridBorder) / cell_width) + kGridBorder;
  const double top = cell_height * std::floor((py - kGridTop) / cell_height) + kGridTop;
  return PixelRect{left, top, left + cell_width, top + cell_height};
}

std::optional<Hover> hover_at(const PixelRect& selected, double px, double py) {
  const double l = selected.left, t = selected.top, r = selected.right, b = selected.bottom;
  // Outside gives no value; inside but away from the edges gives a Hover as it was constructed, so
  // callers can tell the two apart.
  if (!hits(selected, px, py)) return std::nullopt;
  Hover hover;
  auto set = [&hover](double cursor_code, int mask) { hover = {mask, cursor_code}; };
  const bool across = at_least(px, l) && at_most(px, r);
  const bool down = at_least(py, t) && at_most(py, b);
  // The edge bands are 6 pixels deep, while a corner reaches 8 along the edge. Later blocks
  // replace earlier results: on a button 10 pixels wide, a point 5 from the left is in both side
  // bands and counts as right.
  if (at_least(px, l) && less(px, l + 6) && down) {
    set(cursor::kLeftRight, edge::kLeft);
    if (less(py, t + 8)) set(cursor::kTopLeftToBottomRight, edge::kTop | edge::kLeft);
    if (greater(py, b - 8)) set(cursor::kTopRightToBottomLeft, edge::kBottom | edge::kLeft);
  }
  if (at_least(px, r - 6) && less(px, r) && down) {
    set(cursor::kLeftRight, edge::kRight);
    if (less(py, t + 8)) set(cursor::kTopRightToBottomLeft, edge::kTop | edge::kRight);
    if (greater(py, b - 8)) set(cursor::kTopLeftToBottomRight, edge::kBottom | edge::kRight);
  }
  if (at_least(py, t) && less(py, t + 6) && across) {
    set(cursor::kUpDown, edge::kTop);
    if (less(px, l + 8)) set(cursor::kTopLeftToBottomRight, edge::kTop | edge::kLeft);
    if (greater(px, r - 8)) set(cursor::kTopRightToBottomLeft, edge::kTop | edge::kRight);
  }
  if (at_least(py, b - 6) && less(py, b) && across) {
    set(cursor::kUpDown, edge::kBottom);
    if (less(px, l + 8)) set(cursor::kTopRightToBottomLeft, edge::kBottom | edge::kLeft);
    if (greater(px, r - 8)) set(cursor::kTopLeftToBottomRight, edge::kBottom | edge::kRight);
  }
  return hover;
}

bool overlaps(const Place& a, const Place& b) {
  // Strict on all four sides, so buttons that only share an edge do not overlap and can fill
  // neighbouring cells.
  return greater(a.x + a.width, b.x) && less(a.x, b.x + b.width) && greater(a.y + a.height, b.y) &&
         less(a.y, b.y + b.height);
}

int first_overlap(std::span<const Place> buttons, const Place& place, int skip) {
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // The moved button is left out by its index, or it would collide with its own stored place. A
    // skip of -1 tests them all.
    if (static_cast<int>(i) != skip && overlaps(place, buttons[i])) return static_cast<int>(i);
  }
  return -1;
}

bool place_free(std::span<const Place> buttons, const Place& place, int skip) {
  return first_overlap(buttons, place, skip) < 0;
}

double snap_nearest(double fraction, double count) {
  // Halves go to the even line: with 8 cells, 0.3125 is 2.5 cells and becomes 0.25, while 0.4375
  // is 3.5 cells and becomes 0.5. Without a usable count the fraction is returned as it is.
  return divides(count) ? round_half_even(count * fraction) / count : fraction;
}
double snap_down(double fraction, double count) {
  return divides(count) ? floor_whole(count * fraction) / count : fraction;
}
double snap_up(double fraction, double count) {
  return divides(count) ? ceil_whole(count * fraction) / count : fraction;
}

Place cell_place(const Grid& grid, double fraction_x, double fraction_y) {
  // One cell in size, so both counts must be at least 1. Without snapping the corner stays at the
  // given point, and it is not pulled into the grid here.
  Place place{fraction_x, fraction_y, 1 / grid.columns, 1 / grid.rows};
  if (grid.snap) {
    place.x = snap_down(fraction_x, grid.columns);
    place.y = snap_down(fraction_y, grid.rows);
  }
  return place;
}

Landing drop(const Canvas& canvas, const Grid& grid, std::span<const Place> buttons, int selected, double landing_x,
             double landing_y) {
  Landing landing;
  if (selected < 0 || selected >= static_cast<int>(buttons.size()) || !canvas.usable()) {
    // With no button to move, the result says unchanged and its place means nothing.
    landing.unchanged = true;
    return landing;
  }
  const Place& stored = buttons[selected];
  Place& place = landing.place;
  place = {canvas.fraction_x(landing_x), canvas.fraction_y(landing_y), stored.width, stored.height};
  // The landing comes in whole or lattice pixels, so its fraction can be slightly off; snapping
  // puts it back on a grid line before it is tested and stored.
  if (grid.snap) {
    place.x = snap_nearest(place.x, grid.columns);
    place.y = snap_nearest(place.y, grid.rows);
  }
  pull_into_grid(place);
  landing.overlapping = !place_free(buttons, place, selected);
  landing.out_of_bounds = less(place.x, 0) || greater(place.x + place.width, 1) || less(place.y, 0) ||
                          greater(place.y + place.height, 1);
  // Compared with number_equal because the way through pixels and back need not give exactly the
  // stored fractions.
  landing.unchanged = number_equal(place.x, stored.x) && number_equal(place.y, stored.y) &&
                      number_equal(place.width, stored.width) && number_equal(place.height, stored.height);
  return landing;
}

Landing resize(const Canvas& canvas, const Grid& grid, std::span<const Place> buttons, int selected, int mask,
               double mouse_x, double mouse_y) {
  Landing landing;
  if (selected < 0 || selected >= static_cast<int>(buttons.size()) || !canvas.usable() || mask <= 0) {
    landing.unchanged = true;
    return landing;
  }
  const Place& stored = buttons[selected];
  Place& place = landing.place;
  place = stored;
  const double mouse_fx = canvas.fraction_x(mouse_x), mouse_fy = canvas.fraction_y(mouse_y);
  // A corner sets two bits and runs two of these calls, one per axis, so neither disturbs the
  // other.
  if (mask & edge::kTop) move_near_edge(place.y, place.height, stored.y, mouse_fy, grid.rows, grid.snap);
  if (mask & edge::kLeft) move_near_edge(place.x, place.width, stored.x, mouse_fx, grid.columns, grid.snap);
  if (mask & edge::kRight) move_far_edge(place.x, place.width, mouse_fx, grid.columns, grid.snap);
  if (mask & edge::kBottom) move_far_edge(place.y, place.height, mouse_fy, grid.rows, grid.snap);
  landing.overlapping = !place_free(buttons, place, selected);
  landing.unchanged = number_equal(place.x, stored.x) && number_equal(place.y, stored.y) &&
                      number_equal(place.width, stored.width) && number_equal(place.height, stored.height);
  return landing;
}

namespace {

// One axis of the walk out of a collision: toward the target a pixel at a
// time, back one pixel at the first overlap.
void walk_axis(const Canvas& canvas, std::span<const Place> buttons, int selected, double& x, double& y, bool vertical,
               double target, double last_landing) {
  const Place& moved = buttons[selected];
  double& along = vertical ? y : x;
  // At most 100 pixels in one call. A target further away is reached over several previews, as the
  // caller hands the landing back in.
  for (int step = 0; step < 100; ++step) {
    if (number_equal(along, target)) return;
    along += less(target, along) ? -1 : 1;
    Place place{canvas.fraction_x(x), canvas.fraction_y(y), moved.width, moved.height};
    pull_into_grid(place);
    if (!place_free(buttons, place, selected)) {
      // One pixel back toward where the walk began, which is the last position tested without an
      // overlap.
      along += less(last_landing, along) ? -1 : 1;
      return;
    }
  }
}

}  // namespace

MovePreview move_preview(const Canvas& canvas, const Grid& grid, bool snap_drawn, std::span<const Place> buttons,
                         int selected, double mouse_x, double mouse_y, double grab_x, double grab_y,
                         double last_landing_x, double last_landing_y) {
  MovePreview preview{last_landing_x, last_landing_y, last_landing_x, last_landing_y, false};
  if (selected < 0 || selected >= static_cast<int>(buttons.size()) || !canvas.usable()) return preview;
  const double width = canvas.width(), height = canvas.height();
  const Place& moved = buttons[selected];
  const double moved_width = width * moved.width, moved_height = height * moved.height;

  // The pixel target on the lattice the toolbar showed: cells of the grid,
  // or of one pixel.
  const double cell_width = snap_drawn && divides(grid.columns) ? width / grid.columns : 1;
  const double cell_height = snap_drawn && divides(grid.rows) ? height / grid.rows : 1;
  // Mouse minus grab is the button's corner. At 260 pixels into the canvas with cells of 100, that
  // is 2.6 cells, so the corner goes to 300.
  double x = kGridBorder + round_half_even((mouse_x - grab_x - kGridBorder) / cell_width) * cell_width;
  double y = kGridTop + round_half_even((mouse_y - grab_y - kGridTop) / cell_height) * cell_height;
  if (less(x, kGridBorder)) x = kGridBorder;
  if (greater(x + moved_width, canvas.window_width - kGridBorder)) x = canvas.window_width - kGridBorder - moved_width;
  if (less(y, kGridTop)) y = kGridTop;
  if (greater(y + moved_height, canvas.window_height - kGridBorder)) y = canvas.window_height - kGridBorder - moved_height;
  // Set before the collision is known, so the target can be shown even when the button has to land
  // elsewhere.
  preview.target_x = x;
  preview.target_y = y;

  // The same target in fractions, snapped to the deck's grid as it is now.
  Place place{canvas.fraction_x(mouse_x - grab_x), canvas.fraction_y(mouse_y - grab_y), moved.width, moved.height};
  if (grid.snap) {
    place.x = snap_nearest(place.x, grid.columns);
    place.y = snap_nearest(place.y, grid.rows);
  }
  pull_into_grid(place);
  preview.collision = !place_free(buttons, place, selected);
  if (!preview.collision) {
    preview.landing_x = x;
    preview.landing_y = y;
    return preview;
  }
  if (grid.snap) return preview;  // the landing waits at the last free cell
  double landing_x = last_landing_x, landing_y = last_landing_y;
  // Down or up first, then across from the height reached. A button blocked on its side therefore
  // still follows the mouse vertically and slides along the obstacle.
  walk_axis(canvas, buttons, selected, landing_x, landing_y, true, preview.target_y, last_landing_y);
  walk_axis(canvas, buttons, selected, landing_x, landing_y, false, preview.target_x, last_landing_x);
  preview.landing_x = landing_x;
  preview.landing_y = landing_y;
  return preview;
}

PixelBox resize_preview(const Canvas& canvas, const Grid& grid, bool snap_drawn, const PixelBox& stored, int mask,
                        double mouse_x, double mouse_y) {
  PixelBox box = stored;
  // No overlap is looked for here; resize reports that for the place to be stored.
  if (mask <= 0 || !canvas.usable()) return box;
  const double width = canvas.width(), height = canvas.height();
  const double cell_width = snap_drawn && divides(grid.columns) ? width / grid.columns : 1;
  const double cell_height = snap_drawn && divides(grid.rows) ? height / grid.rows : 1;
  if (mask & edge::kTop) preview_near_edge(box.y, box.height, kGridTop, mouse_y, cell_height, kMinimumExtent * height);
  if (mask & edge::kLeft) preview_near_edge(box.x, box.width, kGridBorder, mouse_x, cell_width, kMinimumExtent * width);
  if (mask & edge::kRight) {
    preview_far_edge(box.x, box.width, kGridBorder, mouse_x, cell_width, kMinimumExtent * width,
                     canvas.window_width - kGridBorder);
  }
  if (mask & edge::kBottom) {
    preview_far_edge(box.y, box.height, kGridTop, mouse_y, cell_height, kMinimumExtent * height,
                     canvas.window_height - kGridBorder);
  }
  return box;
}

GridSizeCheck check_grid_size(double columns, double rows) {
  // Tested first, so a size with one count too large and the other too small is reported as too
  // large.
  if (greater(columns, kMaximumGridSize) || greater(rows, kMaximumGridSize)) return GridSizeCheck::TooLarge;
  // Written as a negation so that a count that is not a number is refused as well.
  if (!(columns >= 1) || !(rows >= 1)) return GridSizeCheck::TooSmall;
  return GridSizeCheck::Accepted;
}

RescaleResult rescale(std::span<const Place> buttons, double old_columns, double old_rows, double new_columns,
                      double new_rows) {
  RescaleResult result;
  // From 8 to 10 columns the factor is 0.8: a button one cell wide shrinks from 0.125 to 0.1,
  // again one cell. The new counts must not be 0, which check_grid_size rules out beforehand.
  const double across = old_columns / new_columns, down = old_rows / new_rows;
  result.places.reserve(buttons.size());
  for (const Place& button : buttons) {
    const Place place{button.x * across, button.y * down, button.width * across, button.height * down};
    if (less(place.width, kMinimumExtent) || less(place.height, kMinimumExtent)) {
      return {Rescale::TooSmall, {}};
    }
    // From 10 to 8 columns, a button at 0.8 with a width of 0.1 would run from 1 to 1.125, so the
    // change is refused and no places are returned.
    if (greater(place.x + place.width, 1) || greater(place.y + place.height, 1) || !std::isfinite(place.x) ||
        !std::isfinite(place.y)) {
      return {Rescale::OffDeck, {}};
    }
    result.places.push_back(place);
  }
  return result;
}

}  // namespace ui::deck_editor

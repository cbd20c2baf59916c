// The deck editor's geometry, as plain numbers: where a button of the grid
// lies in the window and back, which button a press hits, which edges of
// the selected button lie under the mouse, whether a place is free, where a
// drop or a resize lands, the move and resize previews, and the rescaling
// of the buttons when the grid size changes.
//
// Places are grid fractions (0 is the canvas's left or top edge, 1 its right
// or bottom edge); the canvas lies 30 px inside the window's left, right and
// bottom edges and 110 px below its top, where the toolbar is. Numbers
// compare with the program's tolerance (number_equal, number_less), so
// buttons whose edges touch do not overlap.
#pragma once

#include <optional>
#include <span>
#include <vector>

namespace ui::deck_editor {

inline constexpr double kGridBorder = 30;  // left, right and bottom inset
inline constexpr double kGridTop = 110;    // top inset, below the toolbar
// The least extent of a resized or rescaled button, as a grid fraction.
inline constexpr double kMinimumExtent = 0.02;
// The largest grid, in columns and in rows.
inline constexpr int kMaximumGridSize = 50;

// A button's place and size as grid fractions.
struct Place {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Place&) const = default;
};

// A rectangle in window pixels by its edges (right and bottom are edges,
// not sizes).
struct PixelRect {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const PixelRect&) const = default;
};

// The grid of a deck: its columns and rows and whether places snap to them.
struct Grid {
  double columns = 10, rows = 10;
  bool snap = true;
};

// The canvas of a window of this size.
struct Canvas {
  double window_width = 0, window_height = 0;

  double width() const { return window_width - 2 * kGridBorder; }
  double height() const { return window_height - kGridBorder - kGridTop; }
  // Too small a window leaves no canvas to map to.
  bool usable() const { return width() > 0 && height() > 0; }

  PixelRect rect_of(const Place& place) const;
  // A window position as grid fractions, below 0 or above 1 off the grid.
  double fraction_x(double px) const { return (px - kGridBorder) / width(); }
  double fraction_y(double py) const { return (py - kGridTop) / height(); }
  // Left and top edges in, right and bottom out.
  bool on_grid(double px, double py) const;
  // Every edge out.
  bool strictly_inside(double px, double py) const;
};

// left <= px < right and top <= py < bottom.
bool hits(const PixelRect& rect, double px, double py);

// The last button in list order under the point (overlapping buttons: the
// one drawn on top), -1 for none.
int hit_test(const Canvas& canvas, std::span<const Place> buttons, double px, double py);

// The pixel rectangle of the grid cell under a point on the grid; none off
// the grid or on a grid without cells.
std::optional<PixelRect> cell_at(const Canvas& canvas, const Grid& grid, double px, double py);

// ---- Resize zones ----

// Which edges of the selected button a resize moves, summed for a corner.
namespace edge {
inline constexpr int kTop = 1;
inline constexpr int kRight = 2;
inline constexpr int kBottom = 4;
inline constexpr int kLeft = 8;
}  // namespace edge

// The cursor codes the editor asks for.
namespace cursor {
inline constexpr double kMove = -22;
inline constexpr double kLeftRight = -9;
inline constexpr double kUpDown = -7;
inline constexpr double kTopLeftToBottomRight = -8;
inline constexpr double kTopRightToBottomLeft = -6;
}  // namespace cursor

struct Hover {
  int mask = 0;  // 0: a press moves the whole button
  double cursor = cursor::kMove;
  bool operator==(const Hover&) const = default;
};

// The zone of the selected button under the mouse: 6-px strips along the
// edges, 8 px along an edge from each corner; a later strip or corner wins.
// None when the mouse is off the button (the cursor is then left alone).
std::optional<Hover> hover_at(const PixelRect& selected, double px, double py);

// ---- Free places ----

// The rectangles overlap by more than the tolerance.
bool overlaps(const Place& a, const Place& b);
// No button overlaps the place; skip names a button not to test (-1: test
// every one, so a button's own place is never free).
bool place_free(std::span<const Place> buttons, const Place& place, int skip = -1);
// The first button that overlaps the place, -1 for none.
int first_overlap(std::span<const Place> buttons, const Place& place, int skip = -1);

// ---- Snapping ----

// The nearest grid line, an exact half going to the even one.
double snap_nearest(double fraction, double count);
double snap_down(double fraction, double count);
double snap_up(double fraction, double count);

// The top-left corner of the cell under a point, when the grid snaps; the
// point itself when it does not. The size is one cell.
Place cell_place(const Grid& grid, double fraction_x, double fraction_y);

// ---- Drop and resize on release ----

struct Landing {
  Place place;
  bool overlapping = false;     // another button is in the way
  bool out_of_bounds = false;   // a drop that cannot fit the grid
  bool unchanged = false;       // the button would stay where it is
  bool accepted() const { return !overlapping && !out_of_bounds && !unchanged; }
};

// Where the selected button lands when dropped with its top-left corner at
// the window position (landing_x, landing_y): snapped, pulled into the
// grid, then tested against the other buttons and the grid's edges.
Landing drop(const Canvas& canvas, const Grid& grid, std::span<const Place> buttons, int selected, double landing_x,
             double landing_y);

// The selected button with the edges of mask moved to the mouse: snapped,
// at least kMinimumExtent, within the grid, then tested against the other
// buttons.
Landing resize(const Canvas& canvas, const Grid& grid, std::span<const Place> buttons, int selected, int mask,
               double mouse_x, double mouse_y);

// ---- Previews while the mouse button is held ----

struct MovePreview {
  double landing_x = 0, landing_y = 0;  // where the button is drawn and would land
  double target_x = 0, target_y = 0;    // where the pointer puts it (the orange mark)
  bool collision = false;               // the target overlaps another button
};

// The moved button's previews for one frame. snap_drawn is the snapping the
// toolbar showed at the start of the frame (the lattice of the pixel target),
// grid.snap the deck's snapping now. last_landing is the landing of the
// previous frame; with snapping off an overlapping target walks the landing
// from there toward the target, at most 100 px per axis, stopping before
// the first overlap.
MovePreview move_preview(const Canvas& canvas, const Grid& grid, bool snap_drawn, std::span<const Place> buttons,
                         int selected, double mouse_x, double mouse_y, double grab_x, double grab_y,
                         double last_landing_x, double last_landing_y);

// The selected button's rectangle (left, top, width, height in pixels) as a
// resize by mask to the mouse would leave it: dragged edges on the nearest
// grid line of the drawn lattice, at least kMinimumExtent from the fixed
// edge when they meet or cross it, stopped at the canvas. No collision test.
struct PixelBox {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelBox&) const = default;
};
PixelBox resize_preview(const Canvas& canvas, const Grid& grid, bool snap_drawn, const PixelBox& stored, int mask,
                        double mouse_x, double mouse_y);

// ---- Grid size ----

enum class GridSizeCheck { Accepted, TooLarge, TooSmall };
// A grid size typed in the toolbar: 1 to kMaximumGridSize each way.
GridSizeCheck check_grid_size(double columns, double rows);

enum class Rescale { Accepted, TooSmall, OffDeck };
struct RescaleResult {
  Rescale outcome = Rescale::Accepted;
  std::vector<Place> places;  // every button's new place, when accepted
};
// The buttons kept on their cells from the old grid to the new one; the
// first button that would be smaller than kMinimumExtent or reach past the
// grid refuses the whole change. Both grids must have passed
// check_grid_size.
RescaleResult rescale(std::span<const Place> buttons, double old_columns, double old_rows, double new_columns,
                      double new_rows);

}  // namespace ui::deck_editor

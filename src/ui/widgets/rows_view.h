// The rows view: a window's list of rows in a band, scrolled by a bar and
// the wheel. The window keeps its scroll position and its rows; each frame
// it walks the rows it lists and draws those that show:
//
//   const ui::RowsView view{.left = x + 30, .top = y + 46, .right = x + w - 30, .bottom = y + h - 80,
//                           .bar = {widget_ids::kVariableViewerScrollBar, x + w - 26, y + 45, 15, h - 121}, .page = h - 125,
//                           .wheel_step = 45};
//   ui::RowWalk rows(ui, caller, view, y + 50 - position_y);
//   for (const Entry& entry : entries) {
//     const ui::RowPlace row = rows.next(height_of(entry));
//     if (!row.shows) continue;                      // culled: outside the band
//     draw_entry(entry, row.top, rows.row_caller()); // its widgets take the mouse only in the band
//   }
//   const double content = rows.end();              // the clip goes
//   position_y = ui::scroll_rows(ui, caller, view, content - page, position_y);
//   // the wheel handlers: position_y = ui::wheel_rows(view, caller, position_y, +1 or -1);
//
// The position is the window's own unit: pixels for rows of their own
// heights, or rows skipped for a list of one pitch (the first row's top is
// then the band's top, and the walk starts at the first row in view).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "ui/widgets/click.h"

namespace ui {

struct ScrollBarPlace {
  std::int64_t id = kNoWidget;
  double x = 0, y = 0, width = 0, height = 0;
  bool vertical = true;
};

struct RowsView {
  // The band the rows show in; a row's widgets take the mouse only while
  // the pointer's y lies in it (both edges included).
  double left = 0, top = 0, right = 0, bottom = 0;
  bool clip = true;  // drawing outside the band is cut off
  ScrollBarPlace bar;
  double page = 0;        // the visible size the bar is given
  double wheel_step = 1;  // a notch's change of the position
  // The position the bar gives rounds to a whole number, halves to even.
  bool whole_positions = false;
};

struct RowPlace {
  std::size_t index = 0;  // the row's place in this walk, from 0
  double top = 0, bottom = 0;
  bool shows = false;  // some of it lies in the band
};

// One frame's walk down the rows. The clip, when the view asks for one,
// lasts from the walk's start to end() or the walk's end of life, so a row
// that ends the draw pass early leaves no clip behind.
class RowWalk {
 public:
  RowWalk(Context& ui, const Caller& caller, const RowsView& view, double first_top);
  ~RowWalk();
  RowWalk(const RowWalk&) = delete;
  RowWalk& operator=(const RowWalk&) = delete;

  // Places the next row below the last one.
  RowPlace next(double height);
  // Whether the next row, this high, would show: a row that will not need
  // not be made before it is placed.
  bool next_shows(double height) const {
    const double top = next_top_, bottom = next_top_ + height;
    return bottom > view_.top && top < view_.bottom;
  }
  // The caller a row's widgets are drawn with.
  const Caller& row_caller() const { return row_caller_; }
  // The pointer lies on this row's part within the band, and the window takes input.
  bool hovers(const RowPlace& row) const;
  // The pointer's y lies in the band, whether or not the window takes input.
  bool pointer_in_band() const;
  // The row under the pointer among those placed so far.
  std::optional<std::size_t> hovered_row() const { return hovered_; }
  // The height of the rows placed so far.
  double content_height() const { return next_top_ - first_top_; }
  // Ends the walk (the clip goes); the rows' height.
  double end();

 private:
  Context& ui_;
  RowsView view_;
  Caller row_caller_;
  double first_top_, next_top_;
  std::size_t count_ = 0;
  std::optional<std::size_t> hovered_;
  bool clipped_ = false;
};

// The bar and the bound of the position: with a range above 0 the bar is
// drawn and the position becomes the bar's fraction of the range (while its
// handle is dragged, where the handle is); otherwise no bar, position 0.
double scroll_rows(Context& ui, const Caller& caller, const RowsView& view, double range, double position);
// Wheel notches (up negative, down positive) while the window takes input:
// never below 0; the bar bounds the other end when it is next drawn.
double wheel_rows(const RowsView& view, const Caller& caller, double position, int notches);
// The same for a window that bounds both ends at once by the range its
// last frame measured: nothing while the rows fit (a range of 0.5 or
// less), else within 0..range, so the frame the notch lands in never
// shows the rows past their end.
double wheel_rows_within(const RowsView& view, const Caller& caller, double position, int notches, double range);

}  // namespace ui

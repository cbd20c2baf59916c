/*
 * Places a window's rows one below another, finds which show and which the pointer is on, and
 * turns bar and wheel input into a new scroll position. A walk sets the clip when it starts and
 * sums the heights as rows are placed; that sum lets the window work out the range it passes to
 * the scroll functions.
 */
#include "ui/widgets/rows_view.h"

#include <algorithm>

#include "runtime/graphics/display.h"
#include "ui/context.h"
#include "ui/widgets/scroll_bar.h"

namespace ui {

namespace {

bool in_band(const RowsView& view, double y) {
  return Span{view.top, view.bottom, Edge::Inclusive, Edge::Inclusive}.contains(y);
}

}  // namespace

RowWalk::RowWalk(Context& ui, const Caller& caller, const RowsView& view, double first_top)
    : ui_(ui), view_(view), row_caller_(caller), first_top_(first_top), next_top_(first_top) {
  // A row cut by the band's edge may have widgets reaching past it; this keeps them from taking a
  // press there.
  row_caller_.allow_click = caller.allow_click && in_band(view, ui.m_y);
  if (view.clip) {
    // The clip takes a width and height, not the far corner.
    ui.display().set_clip(view.left, view.top, view.right - view.left, view.bottom - view.top);
    clipped_ = true;
  }
}

RowWalk::~RowWalk() { end(); }

RowPlace RowWalk::next(double height) {
  RowPlace row{count_++, next_top_, next_top_ + height, false};
  // Advances for culled rows too, so content_height covers the whole list.
  next_top_ = row.bottom;
  // Rows wholly above or below the band are culled: not drawn, not hit.
  row.shows = row.bottom > view_.top && row.top < view_.bottom;
  if (row.shows && hovers(row)) hovered_ = row.index;
  return row;
}

bool RowWalk::hovers(const RowPlace& row) const {
  // With a band from 46 to 400, a row from 30 to 60 is hit only from 46 to 60.
  const HitBox part = HitBox::half_open(view_.left, std::max(row.top, view_.top), view_.right,
                                        std::min(row.bottom, view_.bottom));
  return ui::hovers(ui_, row_caller_, part);
}

bool RowWalk::pointer_in_band() const { return in_band(view_, ui_.m_y); }

double RowWalk::end() {
  // The flag lets the destructor call this again after an explicit end without resetting a clip
  // set since.
  if (clipped_) {
    ui_.display().reset_clip();
    clipped_ = false;
  }
  return content_height();
}

double scroll_rows(Context& ui, const Caller& caller, const RowsView& view, double range, double position) {
  if (!(range > 0)) return 0;
  const ScrollBarPlace& bar = view.bar;
  const double fraction =
      scr_scroll_bar(ui, caller, bar.id, bar.x, bar.y, bar.width, bar.height, range, view.page, position, bar.vertical);
  // A fraction of 0.5 over a range of 5 gives 2.5, which rounds to 2.
  return view.whole_positions ? round_half_even(fraction * range) : fraction * range;
}

double wheel_rows(const RowsView& view, const Caller& caller, double position, int notches) {
  if (!caller.allow_click) return position;
  return std::max(0.0, position + view.wheel_step * notches);
}

double wheel_rows_within(const RowsView& view, const Caller& caller, double position, int notches, double range) {
  // A range above 0.5 also keeps clamp's bounds in order. From 180, one notch of 45 in a range of
  // 200 stops at 200.
  if (!caller.allow_click || !(range > 0.5)) return position;
  return std::clamp(position + view.wheel_step * notches, 0.0, range);
}

}  // namespace ui

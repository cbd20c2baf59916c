// The scroll bar: the handle of one vertical or horizontal bar, dragged with
// the left button. Callers keep their scroll position and pass it in every
// frame; the result is the position for this frame as a fraction of range:
//
//   position = scr_scroll_bar(ui, caller, id, x, y, w, h, range, page, position, true) * range;
//
// Which bar is dragged, and where its handle was grabbed, live in the
// Context (scroller_id, scroller_offset, scroller_point); the left release
// ends the drag. Scroll-bar ids are a namespace of their own (a slider may
// share a number); kNoWidget is never a bar.
#pragma once

#include <cstdint>

#include "ui/widgets/click.h"

namespace ui {

// The handle's length along a track of length `track`: at least 5 pixels,
// growing with the share that page is of range.
double scroll_handle_length(double track, double range, double page);

double scr_scroll_bar(Context& ui, const Caller& caller, std::int64_t id, double x, double y, double width,
                      double height, double range, double page, double position, bool vertical);

}  // namespace ui

#include "ui/widgets/scroll_bar.h"

#include "runtime/graphics/display.h"
#include "ui/paint/colour.h"
#include "ui/paint/palette.h"

namespace ui {

namespace {

constexpr Colour kHandleFill = Colour::bgr(0x777777);

// position / range within 0..1; an empty range has nothing to scroll.
double scroll_share(double position, double range) { return range > 0 ? clamp_unit(position / range) : 0; }

}  // namespace

double scroll_handle_length(double track, double range, double page) {
  const double share = range > 0 ? clamp_unit(page / range) : 1;
  return round_half_even(share * (track - 5) * 0.7) + 5;
}

double scr_scroll_bar(Context& ui, const Caller& caller, std::int64_t id, double x, double y, double width,
                      double height, double range, double page, double position, bool vertical) {
  const double track = vertical ? height : width;
  const double length = scroll_handle_length(track, range, page);
  const double offset = scroll_share(position, range) * (track - length);

  // Corners of the handle along and across the bar, as (x1, y1, x2, y2).
  auto rectangle = [&](double start, double end_inset, double across_start, double across_inset, bool outline) {
    rt::Display& d = ui.display();
    if (vertical)
      d.draw_rectangle(x + across_start, y + offset + start, x + width - across_inset, y + offset + length - end_inset, outline);
    else
      d.draw_rectangle(x + offset + start, y + across_start, x + offset + length - end_inset, y + height - across_inset, outline);
  };
  rt::Display& d = ui.display();
  d.set_colour(kHandleFill.runtime());
  rectangle(2, 2, 2, 2, false);
  d.set_colour(kBlack.runtime());
  rectangle(2, 2, 2, 2, true);
  d.set_colour(palette::kText.runtime());
  rectangle(1, 3, 1, 3, true);

  const double mouse_along = vertical ? ui.m_y : ui.m_x;
  const double mouse_across = vertical ? ui.m_x : ui.m_y;
  const double start_along = vertical ? y : x;
  const double start_across = vertical ? x : y;
  const double across = vertical ? width : height;

  if (id != kNoWidget && id == ui.scroller_id) {
    // A track no longer than its handle has nowhere to drag it.
    if (track - length <= 0) return scroll_share(position, range);
    return clamp_unit((mouse_along - start_along - ui.scroller_offset) / (track - length));
  }

  // Both ends of the handle count along the bar; across it the far edge does not.
  const Span along_handle{start_along + offset, start_along + offset + length, Edge::Inclusive, Edge::Inclusive};
  const Span across_bar{start_across, start_across + across, Edge::Inclusive, Edge::Exclusive};
  if (along_handle.contains(mouse_along) && across_bar.contains(mouse_across)) {
    // The highlight shows whether or not the window takes input.
    d.set_colour(palette::kLightLine.runtime());
    rectangle(2, 4, 2, 4, false);
    if (left_pressed(ui) && caller.allow_click && id != kNoWidget) {
      ui.scroller_point = offset;
      ui.scroller_id = id;
      ui.scroller_offset = mouse_along - (start_along + offset);
    }
  }
  return scroll_share(position, range);
}

}  // namespace ui

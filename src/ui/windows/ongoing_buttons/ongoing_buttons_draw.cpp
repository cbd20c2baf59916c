#include <string>
#include <vector>

#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/placed_fields.h"
#include "ui/widgets/scroll_bar.h"
#include "ui/widgets/widget_ids.h"
#include "ui/windows/ongoing_buttons/ongoing_buttons.h"

namespace ui::ongoing_buttons {

namespace {

constexpr double kStopIcon = 14;

// Shades by kind and by the parity of the rows still free on the page
// (0xRRGGBB).
Colour row_shade(const ListRow& row, int rows_left) {
  const bool odd = rows_left % 2 != 0;
  if (row.queued) {
    if (row.release) return Colour::rgb(odd ? 0x342826 : 0x302422);
    return Colour::rgb(odd ? 0x262626 : 0x222222);
  }
  if (row.release) return Colour::rgb(odd ? 0x564539 : 0x503F33);
  return Colour::rgb(odd ? 0x393939 : 0x333333);
}

// The column names of the header text, which spaces them out with runs of
// blanks: the runs line up only in the face they were counted in, so each
// name is drawn over its column instead. Empty unless there are four.
std::vector<std::string> column_headings(const std::string& header) {
  std::vector<std::string> names;
  std::size_t at = header.find_first_not_of(' ');
  while (at != std::string::npos) {
    std::size_t end = header.find("  ", at);
    names.push_back(header.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? end : header.find_first_not_of(' ', end);
  }
  if (names.size() != 4) names.clear();
  return names;
}

}  // namespace

void ObjOngoingButtons::draw_content() {
  Context& ui = context();
  rt::Display& d = ui.display();
  if (draw_basic_button(ui, caller(), x + w_width - 90, y + w_height - 44, 60, 27, ui.text("Menu", "done"))) {
    close();
    return;
  }
  const Assets* assets = ui.assets();
  if (assets) d.set_font(assets->font(FontId::label));
  const double buttons_top = y + w_height - 24;
  if (draw_basic_button(ui, caller(), x + 20, buttons_top, 60, 17, text("all"))) {
    drop_queues();
    end_running_runs();
  }
  if (draw_basic_button(ui, caller(), x + 100, buttons_top, 60, 17, text("ongoing"))) end_running_runs();
  if (draw_basic_button(ui, caller(), x + 180, buttons_top, 60, 17, text("queue"))) drop_queues();
  if (assets) d.set_font(assets->font(FontId::normal));

  boxes.window_id = box_window_id();
  boxes.allow_click = allow_click;
  // The search box keeps its place from the window's bottom right corner.
  const PlacedField search_field{.x = w_width - 340, .y = w_height - 43, .width = 200};
  text_box::scr_text_box(ui, boxes, placed_box(search_field, 0, x, y, {.height = 25, .style = 1, .forbidden_chars = "\n\t"}));
  const std::string header = text("idGroupTitleTime");
  const std::vector<std::string> headings = column_headings(header);
  if (headings.empty()) {
    paint::drop_shadow_text(ui, x + 39, y + 11, header, palette::kLightText);
  } else {
    // Where the rows draw their values; the time is right-aligned as its values are.
    paint::drop_shadow_text(ui, x + 40, y + 11, headings[0], palette::kLightText);
    paint::drop_shadow_text(ui, x + 180, y + 11, headings[1], palette::kLightText);
    paint::drop_shadow_text(ui, x + 320, y + 11, headings[2], palette::kLightText);
    d.set_halign(rt::HAlign::Right);
    paint::drop_shadow_text(ui, x + 780, y + 11, headings[3], palette::kLightText);
    d.set_halign(rt::HAlign::Left);
  }
  paint::drop_shadow_text(ui, x + 36, y + w_height - 47, text("interruptButtons"), palette::kLightText);
  paint::drop_shadow_text(ui, x + 390, y + w_height - 36, text("search"), palette::kLightText);
  const double list_bottom = 21.0 * max_amount;
  d.set_colour(kBlack.runtime());
  d.draw_rectangle(x + 14, y + 36, x + w_width - 32, y + 37 + list_bottom, true);
  d.set_colour(palette::kLightText.runtime());
  d.draw_rectangle(x + 13, y + 35, x + w_width - 33, y + 36 + list_bottom, true);

  const std::string& search = boxes.text_box[0];
  const PageRows page = page_rows(position_y, search);
  const bool searching = !search.empty();

  std::vector<rt::InstanceId> to_stop;
  const ListRow* to_remove = nullptr;
  for (const ListRow& row : page.rows) {
    const double yy = kRowHeight * row.place;
    const int rows_left = max_amount - row.place;
    d.set_colour(row_shade(row, rows_left).runtime());
    d.draw_rectangle(x + 14, y + 36 + yy, x + w_width - 33, y + 56 + yy, false);
    const Colour ink = row.queued ? palette::kDimText : palette::kBrightText;
    d.set_colour(ink.runtime());
    const double top = y + 36 + yy;
    paint::drop_shadow_text(ui, x + 40, top, row.button_id, ink);
    if (row.button_exists) {
      paint::drop_shadow_text(ui, x + 180, top, row.group_id, ink);
      paint::drop_shadow_text(ui, x + 320, top, row.caption, ink);
    } else {
      if (!row.queued) paint::drop_shadow_text(ui, x + 180, top, row.group_id, ink);
      paint::drop_shadow_text(ui, x + 180, top, text("buttonNoExists"), ink);
    }
    if (!row.queued) {
      d.set_halign(rt::HAlign::Right);
      const std::string time = row.time.kind == TimeLeftKind::Waiting   ? text("waiting")
                               : row.time.kind == TimeLeftKind::Unknown ? text("unknown")
                                                                        : row.time.seconds;
      paint::drop_shadow_text(ui, x + 780, top, time, ink);
      d.set_halign(rt::HAlign::Left);
      // Like every widget of the window, a stop icon hears only while the
      // window does: a press meant for the menu that opened it stops no run.
      if (draw_icon(ui, caller(), x + 15, y + 35 + yy, kStopIcon, kWhite, "")) to_stop.push_back(row.run);
    } else {
      const double icon_y = y + (searching ? 35 : 36) + yy;
      if (!to_remove && draw_icon(ui, caller(), x + 15, icon_y, kStopIcon, kWhite, "")) to_remove = &row;
    }
  }
  for (const rt::InstanceId run : to_stop) runtime().instances().destroy(run);
  if (to_remove) {
    // The pass ends here; the next frame lists the queue afresh.
    remove_queued(*to_remove);
    return;
  }

  if (static_cast<double>(page.row_counter) > max_amount) {
    const double range = static_cast<double>(page.row_counter) - max_amount;
    const double fraction = scr_scroll_bar(ui, caller(), widget_ids::kOngoingButtonsScrollBar, x + w_width - 30,
                                           y + 34, 16, 5 + list_bottom, range, max_amount, position_y, true);
    position_y = limited_position(fraction, page.row_counter, max_amount);
  } else {
    position_y = 0;
  }
}

}  // namespace ui::ongoing_buttons

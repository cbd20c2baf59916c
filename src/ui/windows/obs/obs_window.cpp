// The OBS connections window's life: what it notes when it opens, what its
// close keeps or drops, the protocol menu's choice and the wheel.
#include "ui/windows/obs/obs_window.h"

#include <optional>

#include "integrations/integrations.h"
#include "integrations/obs/obs_connection_records.h"
#include "model/connections/obs_connection_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/widgets/widget_ids.h"

namespace ui::obs_window {

namespace obs = integrations::obs;

// The services struct is copied, but its members are references: the records, the connector and
// the port must outlive the window.
ObjObsConnectionData::ObjObsConnectionData(Context& context, ObsWindowServices services)
    : ToolWindow(context), s_(services) {
  w_width = kWidth;
  w_height = kHeight;
}

// old_name runs parallel to the list of connections. A row looks up its link under the old name
// and allows Connect only while the record still bears it. An entry that is no map gets an
// undefined name rather than being skipped, so that the indexes stay aligned.
void ObjObsConnectionData::on_create() {
  ToolWindow::on_create();
  window_name = text("OBS", "obsInstance");
  position_y = 0;
  box_height = kRowPitch;
  boxes_.window_id = box_window_id();
  old_name.clear();
  for (std::size_t i = 0; i < connection_count(); ++i) {
    const rt::Handle record = record_at(i);
    old_name.push_back(record == rt::kNoHandle ? rt::Value()
                                               : s_.obs.runtime.maps().find(record, model::obs_connection_keys::name));
  }
  count = static_cast<int>(old_name.size());
}

void ObjObsConnectionData::refit() {
  // Two units left of and ten above the centre.
  ToolWindow::refit();
  x -= 2;
  y -= 10;
}

// The rows edit the live list itself, so there is no copy to throw away: unless save is 1, the
// list is loaded again.
void ObjObsConnectionData::on_destroy() {
  ToolWindow::on_destroy();
  // Cancel, the close icon and Escape drop every edit.
  if (save != 1) obs::load_obs_connection_data(s_.obs);
  old_name.clear();
}

// The opening names go along because open connections are still known by them, even where a record
// has been renamed.
void ObjObsConnectionData::write_back() { (void)obs::save_obs_connections(s_.obs, old_name); }

void ObjObsConnectionData::on_user_event(int index) {
  ToolWindow::on_user_event(index);
  if (index != menus::kMenuAnswerEvent) return;
  // The answer's field is the record's handle, which the row passed when it asked. An answer whose
  // code is not a number is ignored.
  const std::optional<DropDownAnswer> answer = asks_.take(context());
  if (!answer) return;
  if (const double* code = std::get_if<double>(&answer->code))
    obs::choose_obs_protocol(s_.obs, static_cast<rt::Handle>(answer->field), *code);
}

// With a pitch of 90 the rows reach from 40 to 490 below the window's top, while the bar is 360
// long and ends at 400.
RowsView ObjObsConnectionData::rows_view() const {
  RowsView view;
  view.left = x + kRowLeft;
  view.top = y + kRowTop;
  view.right = x + kRowRight;
  view.bottom = y + kRowTop + kVisibleRows * box_height;
  view.bar = {.id = widget_ids::kObsConnectionsScrollBar, .x = x + kScrollBarX, .y = y + kRowTop,
              .width = kScrollBarWidth, .height = kScrollBarPitches * box_height, .vertical = true};
  view.page = kVisibleRows;
  view.wheel_step = 1;
  return view;
}

// The list drawing pulls the position back within the list.
void ObjObsConnectionData::on_mouse_wheel_up() { position_y = wheel_rows(rows_view(), caller(), position_y, -1); }
void ObjObsConnectionData::on_mouse_wheel_down() { position_y = wheel_rows(rows_view(), caller(), position_y, 1); }

// A list that does not exist counts as empty, so callers need no test of their own.
std::size_t ObjObsConnectionData::connection_count() const {
  const rt::ListStore& lists = s_.obs.runtime.lists();
  const rt::Handle data = s_.obs.state.obs_connection_data;
  return lists.exists(data) ? lists.size(data) : 0;
}

rt::Handle ObjObsConnectionData::record_at(std::size_t index) const {
  const rt::ListStore& lists = s_.obs.runtime.lists();
  const rt::Handle data = s_.obs.state.obs_connection_data;
  const auto at = static_cast<std::ptrdiff_t>(index);
  // The count test comes first and also covers a missing list. Callers must check for kNoHandle
  // before using the record.
  if (index >= connection_count() || !lists.is_map(data, at)) return rt::kNoHandle;
  return lists.get(data, at).handle();
}

}  // namespace ui::obs_window

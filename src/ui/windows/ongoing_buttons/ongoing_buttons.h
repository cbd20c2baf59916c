// The ongoing buttons window: one paged list of the runs in progress and
// then the runs waiting in queues, narrowed by a search over button ids;
// a stop icon ends a run, a remove icon takes a waiting run out of its
// queue, and three buttons end all runs and empty the queues (All), end
// the runs (Ongoing) or empty the queues (Queues). It saves nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/value.h"
#include "ui/frame/tool_window.h"
#include "ui/text_box/text_box.h"
#include "ui/windows/ongoing_buttons/ongoing_rows.h"

namespace engine {
class ButtonRunControl;
}

namespace ui::ongoing_buttons {

struct Services {
  // The runs' queues, looked up when used; null while there are none.
  std::function<engine::ButtonRunControl*()> runs;
  // `button_id_list`: button id -> its record (group id, caption).
  const rt::Handle& button_id_list;
};

// One row of the list as this frame found it; a row binds to its run or its
// queue entry, not to its place.
struct ListRow {
  bool queued = false;
  std::int64_t run = 0;            // the run instance (running rows)
  rt::Handle entry = rt::kNoHandle;  // the queue entry (queued rows)
  rt::Value queue_key;             // queued rows
  std::string button_id;
  std::string group_id;
  std::string caption;  // line breaks made spaces
  bool button_exists = true;
  bool release = false;
  TimeLeft time;  // running rows
  int place = -1;  // on the page, when it has one
};

// The rows of one page and the number of rows of the whole list.
struct PageRows {
  std::vector<ListRow> rows;
  std::size_t row_counter = 0;
};

class ObjOngoingButtons final : public frame::ToolWindow {
 public:
  ObjOngoingButtons(Context& context, Services services);
  std::string object_name() const override { return "obj_ongoing_buttons"; }

  double position_y = 0;
  int max_amount = kRowsPerPage;
  text_box::BoxOwner boxes;  // [0] the search text

  // The list as it stands: running runs first, then each queue in order.
  std::vector<ListRow> list_rows() const;
  // Only the rows that get a place on the page are looked at closely.
  PageRows page_rows(double position, std::string_view search) const;

 protected:
  void on_create() override;
  void on_mouse_wheel_up() override;
  void on_mouse_wheel_down() override;
  void draw_content() override;

 private:
  void end_running_runs();
  void drop_queues();
  // Takes the entry out of its queue; an emptied queue goes with it.
  void remove_queued(const ListRow& row);
  // Walks the running runs, then the queued runs; `visit` gets each row's
  // button id and says whether it wants the row made.
  template <class Visit>
  void walk_rows(Visit&& visit) const;

  Services services_;
};

inline ObjOngoingButtons* open(const frame::Opener& opener, Context& context, Services services) {
  return frame::open_window<ObjOngoingButtons>(opener, -100, context, std::move(services));
}

}  // namespace ui::ongoing_buttons

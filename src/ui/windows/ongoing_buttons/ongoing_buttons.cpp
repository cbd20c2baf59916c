#include "ui/windows/ongoing_buttons/ongoing_buttons.h"

#include <string>

#include "engine/commands/command_services.h"
#include "engine/runs/obj_active_button.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "ui/context.h"

namespace ui::ongoing_buttons {

namespace {

std::string one_line(std::string caption) {
  for (char& c : caption)
    if (c == '\n') c = ' ';
  return caption;
}

// The group id and caption of the button, when it still exists.
void describe(const rt::MapStore& maps, rt::Handle button_id_list, const rt::Value& id, ListRow& row) {
  // The index holds the decks' own button maps by handle, not as maps it owns.
  row.button_exists = maps.exists(button_id_list) && maps.has(button_id_list, id);
  const rt::Handle record = row.button_exists ? maps.find(button_id_list, id).handle() : rt::kNoHandle;
  row.button_exists = row.button_exists && maps.exists(record);
  if (!row.button_exists) return;
  const rt::Value group = maps.find(record, "group_id");
  if (row.queued) row.group_id = group.is_undefined() ? std::string() : group.to_text();
  row.caption = one_line(maps.find(record, "text").to_text());
}

}  // namespace

ObjOngoingButtons::ObjOngoingButtons(Context& context, Services services)
    : ToolWindow(context), services_(std::move(services)) {
  text_section = "ActiveButtons";
  w_width = 820;
  w_height = 520;
}

void ObjOngoingButtons::on_create() {
  ToolWindow::on_create();
  window_name = text("name");
  boxes.text_box = {""};
  boxes.text_box_number = {0};
}

void ObjOngoingButtons::on_mouse_wheel_up() {
  if (allow_click) position_y = wheel_position(position_y, true);
}

void ObjOngoingButtons::on_mouse_wheel_down() {
  if (allow_click) position_y = wheel_position(position_y, false);
}

template <class Visit>
void ObjOngoingButtons::walk_rows(Visit&& visit) const {
  rt::Runtime& rt = runtime();
  const rt::MapStore& maps = rt.maps();
  const rt::ListStore& lists = rt.lists();
  const double now = static_cast<double>(rt.instances().current_time());
  std::string scratch;
  const auto id_text = [&scratch](const rt::Value& id) -> std::string_view {
    if (id.is_string()) return id.string();
    scratch = id.to_text();
    return scratch;
  };
  rt.instances().each<engine::ObjActiveButton>([&](engine::ObjActiveButton& run) {
    visit(id_text(run.button_id()), [&] {
      ListRow row;
      row.run = run.id();
      row.button_id = run.button_id().to_text();
      row.group_id = run.state.group_id.is_undefined() ? std::string() : run.state.group_id.to_text();
      row.release = run.release();
      row.time =
          time_left(run.state.wait_until != engine::WaitKind::None, now, run.state.ms_offset, run.button_duration);
      describe(maps, services_.button_id_list, run.button_id(), row);
      return row;
    });
  });
  engine::ButtonRunControl* runs = services_.runs ? services_.runs() : nullptr;
  const rt::Handle queues = runs ? runs->queued_runs() : rt::kNoHandle;
  if (!maps.exists(queues)) return;
  static const rt::Value kButtonId("button_id");
  static const rt::Value kNoId;
  for (const auto item : maps.items(queues)) {
    const rt::Value& key = item.key;
    if (!maps.is_list(queues, key)) continue;
    const rt::Handle queue = item.value.handle();
    const bool release = release_key(key.is_string() ? std::string_view(key.string()) : std::string_view());
    const std::size_t length = lists.size(queue);
    for (std::size_t p = 0; p < length; ++p) {
      const rt::Value entry = lists.get(queue, static_cast<std::ptrdiff_t>(p));
      if (!entry.is_number() || !maps.exists(entry.handle())) continue;
      const auto found = maps.find_item(entry.handle(), kButtonId);
      const rt::Value& id = found ? found->value : kNoId;
      visit(id_text(id), [&] {
        ListRow row;
        row.queued = true;
        row.entry = entry.handle();
        row.queue_key = key;
        row.release = release;
        row.button_id = id.to_text();
        describe(maps, services_.button_id_list, id, row);
        return row;
      });
    }
  }
}

std::vector<ListRow> ObjOngoingButtons::list_rows() const {
  std::vector<ListRow> rows;
  walk_rows([&rows](std::string_view, const auto& make) { rows.push_back(make()); });
  return rows;
}

PageRows ObjOngoingButtons::page_rows(double position, std::string_view search) const {
  PageRows page;
  PageWalk walk(position, search, max_amount);
  walk_rows([&](std::string_view id, const auto& make) {
    const int place = walk.place(id);
    if (place < 0) return;
    page.rows.push_back(make());
    page.rows.back().place = place;
  });
  page.row_counter = walk.row_counter();
  return page;
}

void ObjOngoingButtons::end_running_runs() {
  rt::InstanceSystem& instances = runtime().instances();
  std::vector<rt::InstanceId> running;
  instances.each<engine::ObjActiveButton>([&running](engine::ObjActiveButton& run) { running.push_back(run.id()); });
  // By id: the end of one run may start a queued one, which is not ended here.
  for (const rt::InstanceId run : running) instances.destroy(run);
}

void ObjOngoingButtons::drop_queues() {
  if (engine::ButtonRunControl* runs = services_.runs ? services_.runs() : nullptr) runs->drop_queued_runs();
}

void ObjOngoingButtons::remove_queued(const ListRow& row) {
  engine::ButtonRunControl* runs = services_.runs ? services_.runs() : nullptr;
  if (!runs) return;
  rt::MapStore& maps = runtime().maps();
  rt::ListStore& lists = runtime().lists();
  const rt::Handle queues = runs->queued_runs();
  if (!maps.exists(queues) || !maps.is_list(queues, row.queue_key)) return;
  const rt::Handle queue = maps.find(queues, row.queue_key).handle();
  // The entry is found again by its handle: the queue may have moved on.
  for (std::size_t p = 0; p < lists.size(queue); ++p) {
    const rt::Value entry = lists.get(queue, static_cast<std::ptrdiff_t>(p));
    if (!entry.is_number() || entry.handle() != row.entry) continue;
    lists.remove(queue, static_cast<std::ptrdiff_t>(p));  // the list owns the entry and frees it
    if (lists.size(queue) == 0) maps.remove(queues, row.queue_key);
    return;
  }
}

}  // namespace ui::ongoing_buttons

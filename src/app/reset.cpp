#include "app/reset.h"

#include <vector>

#include "core/texts/texts.h"
#include "engine/triggers/trigger_runs.h"
#include "net/sockets/connections.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/grids.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "ui/widgets/alert.h"

namespace app {

namespace {

rt::Value handle_value(rt::Handle handle) { return rt::Value(static_cast<double>(handle)); }

void renew_map(rt::Runtime& runtime, rt::Handle* map) {
  if (!map) return;
  if (runtime.maps().exists(*map)) runtime.maps().destroy(*map);
  *map = runtime.maps().create();
}

std::vector<rt::Value> keys_of(rt::Runtime& runtime, rt::Handle map) {
  std::vector<rt::Value> keys;
  const rt::MapStore& maps = runtime.maps();
  const std::size_t count = maps.size(map);
  rt::Value key = maps.first(map);
  for (std::size_t i = 0; i < count && !key.is_undefined(); ++i, key = maps.next(map, key)) keys.push_back(key);
  return keys;
}

void tell_stay_informed(rt::Runtime& runtime, const ResetLinks& links) {
  if (!links.triggers) return;
  rt::MapStore& maps = runtime.maps();
  rt::BufferStore& buffers = runtime.buffers();
  const rt::Handle notice = maps.create();
  maps.set(notice, "upd", "SIModifyClear");
  const rt::Handle buffer = buffers.create(128, rt::BufferKind::Grow, 1);
  buffers.write(buffer, rt::BufferType::Text, rt::json::encode_map(runtime, notice));
  const rt::Handle clients = links.triggers->stayinformed_list;
  if (links.connections && runtime.lists().exists(clients)) {
    const std::size_t count = runtime.lists().size(clients);
    for (std::size_t i = 0; i < count; ++i)
      links.connections->send_raw(runtime.lists().get(clients, static_cast<std::ptrdiff_t>(i)).real(), buffer,
                                  buffers.tell(buffer));
  }
  buffers.destroy(buffer);
  maps.destroy(notice);
}

void end_runs(rt::Runtime& runtime, engine::Triggers& triggers) {
  rt::InstanceSystem& instances = runtime.instances();
  std::vector<rt::InstanceId> runs;
  instances.each<engine::ObjActiveButton>([&runs](engine::ObjActiveButton& run) { runs.push_back(run.id()); });
  // By id: the end of one run may end or start others.
  for (rt::InstanceId run : runs) instances.destroy(run);
  // Nothing may keep naming a run that is gone.
  rt::MapStore& maps = runtime.maps();
  if (!maps.exists(triggers.ongoing_button)) return;
  for (const rt::Value& button : keys_of(runtime, triggers.ongoing_button))
    if (!instances.find<engine::ObjActiveButton>(maps.find(triggers.ongoing_button, button).int64_value()))
      maps.remove(triggers.ongoing_button, button);
}

void free_named(rt::Runtime& runtime, rt::Handle* list_map, const std::function<void(const rt::Value&)>& free_one) {
  if (!list_map || !runtime.maps().exists(*list_map)) return;
  rt::MapStore& maps = runtime.maps();
  for (const rt::Value& key : keys_of(runtime, *list_map)) free_one(maps.find(*list_map, key));
  maps.clear(*list_map);
}

void fire_reset_trigger(rt::Runtime& runtime, engine::Triggers* triggers) {
  rt::MapStore& maps = runtime.maps();
  const rt::Handle event = maps.create();
  const rt::Handle data = maps.create();
  maps.add_map(event, "trigger_data", data);
  maps.set(event, "type", "Kaltozvirex Reset");
  maps.set(data, "name", "");
  if (triggers) triggers->scr_trigger_system(engine::trigger_type::kSystem, event, rt::Value());
  maps.destroy(event);
}

}  // namespace

void rebuild_persistent_variables(rt::Runtime& runtime, rt::Handle persistent_local, rt::Handle main_json,
                                  rt::Handle global_variable) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (!maps.exists(persistent_local) || !lists.exists(main_json)) return;
  const std::size_t decks = lists.size(main_json);
  for (std::size_t d = 0; d < decks; ++d) {
    const rt::Handle deck = lists.get(main_json, static_cast<std::ptrdiff_t>(d)).handle();
    if (!maps.exists(deck)) continue;
    const rt::Handle buttons = maps.find(deck, "button_list").handle();
    if (!lists.exists(buttons)) continue;
    const std::size_t count = lists.size(buttons);
    for (std::size_t b = 0; b < count; ++b) {
      const rt::Handle button = lists.get(buttons, static_cast<std::ptrdiff_t>(b)).handle();
      if (!maps.exists(button) || !maps.find(button, "persistent").truthy()) continue;
      const rt::Value init = maps.find(button, "init_variable");
      rt::Handle variables = rt::kNoHandle;
      if (init.is_string() && !init.string().empty()) variables = rt::json::decode(runtime, init.string());
      if (variables == rt::kNoHandle) variables = maps.create();
      const rt::Value button_id = maps.find(button, "button_id");
      // A second button with the same id finds the first one's variables.
      if (!maps.add_map(persistent_local, button_id, variables)) maps.destroy(variables);
      const rt::Handle kept = maps.find(persistent_local, button_id).handle();
      if (!maps.exists(kept)) continue;
      // Plain handles, not nested marks: freeing the variables must not free these.
      maps.set(kept, "global", handle_value(global_variable));
      maps.set(kept, "local", handle_value(kept));
    }
  }
}

void run_reset(rt::Runtime& runtime, const ResetLinks& links) {
  if (links.stop_all_sounds) links.stop_all_sounds();
  renew_map(runtime, links.modified_button_list);
  tell_stay_informed(runtime, links);
  if (links.triggers) {
    renew_map(runtime, &links.triggers->button_queue_list);
    end_runs(runtime, *links.triggers);
    renew_map(runtime, &links.triggers->persistent_local);
    rebuild_persistent_variables(runtime, links.triggers->persistent_local, links.main_json ? *links.main_json : rt::kNoHandle,
                                 links.global_variable ? *links.global_variable : rt::kNoHandle);
  }
  free_named(runtime, links.sound_list, [&](const rt::Value& stream) {
    if (links.destroy_audio_stream) links.destroy_audio_stream(stream);
  });
  free_named(runtime, links.CSV_grid_list, [&](const rt::Value& entry) {
    const rt::Handle list = entry.handle();
    if (!runtime.lists().exists(list)) return;
    const rt::Handle grid = runtime.lists().get(list, 0).handle();
    if (runtime.grids().exists(grid)) runtime.grids().destroy(grid);
    runtime.lists().destroy(list);
  });
  free_named(runtime, links.buffer_list, [&](const rt::Value& buffer) {
    if (runtime.buffers().exists(buffer.handle())) runtime.buffers().destroy(buffer.handle());
  });
  fire_reset_trigger(runtime, links.triggers);
  ui::scr_alert(core::src_lan_message("generalAlerts", "allReset"));
}

}  // namespace app

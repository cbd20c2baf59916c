// Requests about how buttons look on the remote decks, and which run.
#include "engine/runs/obj_active_button.h"
#include "model/decks/decks.h"
#include "net/app_server/app_requests.h"
#include "net/app_server/app_server.h"
#include "net/sockets/stay_informed.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace net {

void app_modify_button(AppRequest& r) {
  AppServerServices& s = r.server.services();
  rt::Runtime& runtime = s.runtime;
  rt::MapStore& maps = runtime.maps();
  const rt::Handle stored_list = s.decks.modified_button_list;
  // Data that is no object changes nothing.
  if (!maps.is_map(r.request, "Data") || !maps.exists(stored_list)) return;
  const rt::Value button_id = maps.find(r.request, "ButtonId");
  if (!button_id.is_string() && !button_id.is_number()) return;
  const rt::Handle data = maps.find(r.request, "Data").handle();

  const rt::Handle notice = maps.create();
  maps.set(notice, "upd", "SIModification");
  maps.set(notice, "ButtonId", button_id);
  maps.set_map(notice, "Data", maps.deep_copy(data));

  bool changed = false;
  const bool stored = maps.is_map(stored_list, button_id);
  if (maps.size(data) > 0) {
    changed = !stored || rt::json::encode_map(runtime, maps.find(stored_list, button_id).handle()) !=
                             rt::json::encode_map(runtime, data);
    maps.set_map(stored_list, button_id, maps.take(r.request, "Data"));
  } else if (stored) {
    maps.remove(stored_list, button_id);
    changed = true;
  }
  if (changed) s.stay_informed.button_modified(notice);
  maps.destroy(notice);
}

void app_get_modifications(AppRequest& r) {
  rt::MapStore& maps = r.server.services().runtime.maps();
  const rt::Handle stored = r.server.services().decks.modified_button_list;
  maps.set_map(r.reply, "Data", maps.exists(stored) ? maps.deep_copy(stored) : maps.create());
}

void app_get_ongoing_buttons(AppRequest& r) {
  rt::Runtime& runtime = r.server.services().runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle list = lists.create();
  const auto now = static_cast<double>(runtime.instances().current_time());
  runtime.instances().each<engine::ObjActiveButton>([&](engine::ObjActiveButton& run) {
    const rt::Handle entry = maps.create();
    maps.set(entry, "Overlappable", run.overlappable);
    maps.set(entry, "ReleaseType", run.release());
    maps.set(entry, "Duration", run.button_duration);
    maps.set(entry, "ButtonId", run.button_id());
    maps.set(entry, "GroupId", run.state.group_id);
    maps.set(entry, "Elapsed", now - run.start_time);
    lists.add(list, static_cast<double>(entry));
    lists.mark_map(list, static_cast<std::ptrdiff_t>(lists.size(list) - 1));
  });
  maps.set_list(r.reply, "Data", list);
}

}  // namespace net

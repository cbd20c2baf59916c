// What the OBS fuzz targets share: one OBS connection "Main" with the
// services around it, and the check they make after every message.
#pragma once

#include <initializer_list>
#include <utility>

#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "fuzz_support.h"
#include "integrations/integrations.h"
#include "integrations/obs/obs_resource_menu.h"
#include "integrations/obs/obs_services.h"
#include "net/router/connect_results.h"
#include "net/sockets/connections.h"
#include "net/websocket/ws_client.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"

namespace fuzz {

class NoDispatch final : public net::ReceiveDispatch {
 public:
  void scr_data_behavior(double, std::string_view) override {}
};

// The connection "Main" on socket 5 of the given kind, its status map, a
// catalogue of the one OBS command type `command` (the whole one takes
// longer to build than the messages take to read), and triggers for the
// named events.
struct ObsFuzzWorld {
  static constexpr double kSocket = 5;

  ObsFuzzWorld(net::ConnectionKind kind, int command, const char* command_entry,
               std::initializer_list<const char*> listened) {
    scope.core.kv_lan_default = core::src_lan_default();
    rt::MapStore& maps = scope.runtime.maps();
    rt::ListStore& lists = scope.runtime.lists();
    world.decks.command_list = lists.create();
    lists.set(world.decks.command_list, command, static_cast<double>(rt::json::decode(scope.runtime, command_entry)));
    lists.mark_map(world.decks.command_list, command);
    world.decks.obs_trigger_list = maps.create();
    for (const char* name : listened) maps.set(world.decks.obs_trigger_list, name, true);
    state.obs_connection_list = maps.create();
    maps.set(state.obs_connection_list, kSocket, "Main");
    maps.set(state.obs_connection_list, "Main", kSocket);
    const rt::Handle status = net::make_obs_connection_status(scope.runtime, world.runs.global_variable, "Main");
    maps.set(status, "current_scene", "");
    connections.add_record(kSocket, kind);
  }
  ~ObsFuzzWorld() { scope.runtime.maps().destroy(state.obs_connection_list); }
  ObsFuzzWorld(const ObsFuzzWorld&) = delete;
  ObsFuzzWorld& operator=(const ObsFuzzWorld&) = delete;

  Scope scope;
  test_support::RecordingAlerts alerts;
  core::TimerQueue timers{scope.runtime, scope.core.dev_log};
  test_support::RecordingConnections connections{scope.runtime};
  NoDispatch dispatch;
  rt::Handle twitch_connection = rt::kNoHandle;
  net::WsClient ws_client{{scope.runtime, scope.core, alerts, timers, connections, dispatch}};
  test_support::RunWorld world{scope.runtime, alerts, scope.core};
  test_support::RecordingTriggers triggers{world.services()};
  integrations::Integrations state;
  rt::Handle waiting_connection = rt::kNoHandle;
  integrations::obs::ObsSettings settings;
  integrations::obs::ObsServices s{scope.runtime,
                                   scope.core,
                                   alerts,
                                   timers,
                                   connections,
                                   ws_client,
                                   triggers,
                                   world.decks,
                                   world.runs.global_variable,
                                   waiting_connection,
                                   state,
                                   settings};
};

// Fetches waiting for their answers (id, fetch path), sent on the socket by
// a run of button "b1" that is still running; each stores in "result".
inline void obs_fuzz_wait_for_fetches(ObsFuzzWorld& w,
                                      std::initializer_list<std::pair<const char*, const char*>> fetches) {
  rt::MapStore& maps = w.scope.runtime.maps();
  w.world.add_button("b1", R"({"persistent": false})");
  const rt::InstanceId run = w.triggers.scr_trigger_button("b1", rt::kNoHandle, -1, false, rt::Side::Streamer);
  w.state.fetch_obs_data = maps.create();
  for (const auto& [id, path] : fetches) {
    const rt::Handle fetch = maps.create();
    maps.set(fetch, "fetch", path);
    maps.set(fetch, "variable", "result");
    maps.set(fetch, "id", static_cast<double>(run));
    maps.set(fetch, "button_id", "b1");
    maps.set(fetch, "socket", ObsFuzzWorld::kSocket);
    maps.set_map(w.state.fetch_obs_data, id, fetch);
  }
}

// Every text key of every scene of the connection's scene cache leads to a
// live item of that scene named so.
inline bool obs_name_entries_hold(rt::Runtime& runtime, rt::Handle record) {
  rt::MapStore& maps = runtime.maps();
  if (!runtime.lists().exists(record) || !runtime.lists().is_map(record, net::slot::kSceneCache)) return true;
  for (const rt::MapStore::Item scene : maps.items(runtime.lists().get(record, net::slot::kSceneCache).handle())) {
    if (scene.mark != rt::Mark::Map) return false;
    const rt::Handle items = scene.value.handle();
    for (const rt::MapStore::Item entry : maps.items(items)) {
      if (!entry.key.is_string()) continue;
      const rt::Handle led_to = entry.value.handle();
      bool found = false;
      for (const rt::MapStore::Item item : maps.items(items))
        found = found || (item.mark == rt::Mark::Map && item.value.handle() == led_to);
      if (!found || !(maps.find(led_to, "name") == entry.key)) return false;
    }
  }
  return true;
}

// The drop-down lists of "Main" for every kind, over whatever the caches
// hold now: each is a list with something to show, "Empty" stands alone,
// and only headings hold layers.
inline bool obs_resource_menus_hold(ObsFuzzWorld& w, std::initializer_list<const char*> parents) {
  const auto well_formed = [](const auto& self, const integrations::obs::ObsResourceMenu& menu, bool top) -> bool {
    if (top && menu.empty()) return false;
    for (const integrations::obs::ObsMenuEntry& entry : menu) {
      if (entry.heading ? !self(self, entry.layer, false) : !entry.layer.empty()) return false;
      if (!entry.heading && entry.code == integrations::obs::kObsResourceNothing && menu.size() != 1) return false;
    }
    return true;
  };
  for (const double kind : {0.0, 1.0, 2.0})
    for (const char* parent : parents) {
      const auto menu = integrations::obs::scr_obs_resource_menu(w.scope.runtime, w.connections, w.state.obs_connection_list,
                                                                 "Main", kind, parent);
      if (!menu || !well_formed(well_formed, *menu, true)) return false;
    }
  return true;
}

}  // namespace fuzz

// What OBS sends on a protocol 4 connection whose caches are made: events,
// replies and anything else, one message per line, each also read as a
// scene list. Nothing may crash, and every name entry of a scene must
// still lead to a live item of that scene with that name.
#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "fuzz_support.h"
#include "integrations/integrations.h"
#include "integrations/obs/obs_services.h"
#include "integrations/obs/obs_v4_scene_list.h"
#include "net/sockets/connections.h"
#include "net/websocket/ws_client.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "support/recording_services.h"

namespace {

constexpr double kSocket = 5;
constexpr int kObsCommand = 22;
constexpr const char* kObsCommandEntry =
    R"({"allow_obs_id": true, "amount": 3, "ud0": 4, "ud_t0": "b0", "ud1": 5, "ud_t1": "b1", "ud2": 6, "ud_t2": "b2"})";

class NoDispatch final : public net::ReceiveDispatch {
 public:
  void scr_data_behavior(double, std::string_view) override {}
};

constexpr const char* kScenes = R"({"message-id": "s", "current-scene": "A", "scenes": [
  {"name": "A", "sources": [{"id": 1, "name": "Cam", "type": "input", "render": true, "volume": 1, "muted": false},
                            {"id": 2, "name": "Cam", "type": "input", "render": true, "volume": 1, "muted": false},
                            {"id": 3, "name": "G", "type": "group", "groupChildren": [
                              {"id": 4, "name": "Logo", "type": "image", "render": true}]}]},
  {"name": "B", "sources": [{"id": 1, "name": "A", "type": "scene", "render": false}]}]})";

void scene_list(const integrations::obs::ObsServices& s, net::Connections& connections, std::string_view text) {
  const rt::Handle reply = rt::json::decode(s.runtime, text);
  if (reply == rt::kNoHandle) return;
  integrations::obs::obs_v4_scene_list_reply(s, kSocket, connections.record(kSocket), reply);
  if (s.runtime.maps().exists(reply)) s.runtime.maps().destroy(reply);
}

// Every text key of every scene leads to a live item of that scene named so.
bool name_entries_hold(rt::Runtime& runtime, rt::Handle record) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  scope.core.kv_lan_default = core::src_lan_default();
  test_support::RecordingAlerts alerts;
  core::TimerQueue timers{scope.runtime, scope.core.dev_log};
  test_support::RecordingConnections connections{scope.runtime};
  NoDispatch dispatch;
  const rt::Handle twitch_connection = rt::kNoHandle;
  net::WsClient ws_client{{scope.runtime, scope.core, alerts, timers, connections, dispatch, twitch_connection, "", ""}};
  test_support::RunWorld world{scope.runtime, alerts, scope.core};
  test_support::RecordingTriggers triggers{world.services()};
  rt::MapStore& maps = scope.runtime.maps();
  // A catalogue of one OBS command type with a scene and a source parameter
  // (the whole one takes longer to build than the messages take to read).
  world.decks.command_list = scope.runtime.lists().create();
  scope.runtime.lists().set(world.decks.command_list, kObsCommand,
                            static_cast<double>(rt::json::decode(scope.runtime, kObsCommandEntry)));
  scope.runtime.lists().mark_map(world.decks.command_list, kObsCommand);
  world.decks.obs_trigger_list = maps.create();
  for (const char* name : {"SwitchScenes", "SourceRenamed", "realm", "SceneItemAdded"})
    maps.set(world.decks.obs_trigger_list, name, true);
  world.add_button("B1", R"({"command_list": [{"cmd": 22, "obsid": "Main", "b0": "A", "b1": "Cam"}]})");
  integrations::Integrations state;
  state.obs_connection_list = maps.create();
  maps.set(state.obs_connection_list, kSocket, "Main");
  maps.set(state.obs_connection_list, "Main", kSocket);
  const rt::Handle status = maps.create();
  maps.set(status, "current_scene", "");
  maps.set_map(world.runs.global_variable, "Main", status);
  const rt::Handle waiting_connection = rt::kNoHandle;
  const integrations::obs::ObsSettings settings;
  const integrations::obs::ObsServices s{scope.runtime, scope.core, alerts, timers, connections,
                                         ws_client, triggers, world.decks, world.runs.global_variable,
                                         waiting_connection, state, settings};
  connections.add_record(kSocket, net::ConnectionKind::Obs4);
  scene_list(s, connections, kScenes);

  std::string_view text = fuzz::text_of(data, size);
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    integrations::obs::obs_v4_receive(s, kSocket, text.substr(0, end));
    fuzz::check(name_entries_hold(scope.runtime, connections.record(kSocket)));
    scene_list(s, connections, text.substr(0, end));
    fuzz::check(name_entries_hold(scope.runtime, connections.record(kSocket)));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  maps.destroy(state.obs_connection_list);
  return 0;
}

// Any bytes as a protocol 4 reply from OBS, on a connection whose caches,
// status and a pending fetch of a running button exist: whatever the reply
// holds, nothing the program keeps may end up naming a container that died
// with the reply.
#include <memory>
#include <vector>

#include "fuzz_obs_world.h"
#include "fuzz_support.h"
#include "integrations/obs/obs_services.h"
#include "integrations/obs/obs_v4_reply_handlers.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/json/json.h"

namespace {

constexpr double kSocket = 7;

// Every marked child under the container still exists.
bool whole(rt::Runtime& runtime, rt::Handle container, rt::Mark kind) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (kind == rt::Mark::Map) {
    if (!maps.exists(container)) return false;
    for (const rt::MapStore::Item& item : maps.items(container))
      if (item.mark != rt::Mark::None && !whole(runtime, item.value.handle(), item.mark)) return false;
    return true;
  }
  if (!lists.exists(container)) return false;
  for (std::size_t i = 0; i < lists.size(container); ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (lists.mark(container, at) != rt::Mark::None && !whole(runtime, lists.get(container, at).handle(), lists.mark(container, at)))
      return false;
  }
  return true;
}

struct World : fuzz::ObsFuzzWorld {
  rt::Handle record = rt::kNoHandle;

  World() {
    runtime.dialogs().set_backend(std::make_unique<rt::ScriptedDialogBackend>());
    rt::MapStore& maps = runtime.maps();
    rt::ListStore& lists = runtime.lists();
    state.obs_connection_data = lists.create();
    lists.add(state.obs_connection_data,
              static_cast<double>(rt::json::decode(runtime, R"({"name": "Main", "get_source_data": true})")));
    lists.mark_map(state.obs_connection_data, 0);
    state.obs_connection_list = maps.create();
    maps.set(state.obs_connection_list, kSocket, "Main");
    maps.set(state.obs_connection_list, "Main", kSocket);
    maps.set_map(world.runs.global_variable, "Main", rt::json::decode(runtime, R"({"connected": true})"));
    record = connections.add_record(kSocket, net::ConnectionKind::Obs4);
    lists.set(record, net::slot::kSceneCache,
              static_cast<double>(rt::json::decode(runtime, R"({"Scene": {"1": {"name": "Cam", "id": 1}}})")));
    lists.mark_map(record, net::slot::kSceneCache);
    lists.set(record, net::slot::kSourceCache,
              static_cast<double>(rt::json::decode(
                  runtime, R"({"Mic": {"name": "Mic", "volume": 1, "filters": [{"name": "F", "settings": {}}]}})")));
    lists.mark_map(record, net::slot::kSourceCache);

    world.add_button("b1", R"({"persistent": false})");
    const rt::InstanceId run = triggers.scr_trigger_button("b1", rt::kNoHandle, -1, false);
    state.fetch_obs_data = maps.create();
    const char* fetches[][2] = {{"v0", ""}, {"v1", "a.b[1]"}, {"v2", "stats"}, {"v3", "list[i]"}};
    for (const auto& [id, path] : fetches) {
      const rt::Handle fetch = maps.create();
      maps.set(fetch, "fetch", path);
      maps.set(fetch, "variable", "result");
      maps.set(fetch, "id", static_cast<double>(run));
      maps.set(fetch, "button_id", "b1");
      maps.set_map(state.fetch_obs_data, id, fetch);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World w;
  const std::string_view text = fuzz::text_of(data, size);
  rt::MapStore& maps = w.runtime.maps();
  const rt::Handle message = rt::json::decode(w.runtime, text);
  if (message == rt::kNoHandle) return 0;
  const bool taken = integrations::obs::obs_v4_reply(w.s, kSocket, w.record, message, text);
  if (!taken && maps.exists(message)) maps.destroy(message);
  // The reply is gone now; all that was kept must stand on its own.
  if (w.runtime.lists().exists(w.record)) fuzz::check(whole(w.runtime, w.record, rt::Mark::List));
  fuzz::check(whole(w.runtime, w.world.runs.global_variable, rt::Mark::Map));
  fuzz::check(whole(w.runtime, w.state.fetch_obs_data, rt::Mark::Map));
  return 0;
}

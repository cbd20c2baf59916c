// Any bytes as a protocol 5 message from OBS, handed on as the receive
// branch hands answers on (the `d` of op 7, each result of op 9), on a
// connection with a discovered cache, a status map and pending fetches of a
// running button: whatever the answer holds, nothing the program keeps may
// name a container that died with the message, and every source name in an
// item map leads to a live item of that map.
#include <vector>

#include "core/json/json_decode.h"
#include "fuzz_obs_world.h"
#include "fuzz_support.h"
#include "integrations/obs/obs_services.h"
#include "integrations/obs/obs_v5_cache.h"
#include "net/router/connect_results.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"

namespace {

constexpr double kSocket = fuzz::ObsFuzzWorld::kSocket;

// Each text key of each item map leads to an item that map owns.
bool names_lead_to_items(rt::Runtime& runtime, rt::Handle scenes) {
  rt::MapStore& maps = runtime.maps();
  for (const rt::MapStore::Item& container : maps.items(scenes)) {
    if (container.mark != rt::Mark::Map) continue;
    const rt::Handle items = container.value.handle();
    for (const rt::MapStore::Item& entry : maps.items(items)) {
      if (!entry.key.is_string()) continue;
      bool owned = false;
      for (const rt::MapStore::Item& item : maps.items(items))
        owned = owned || (item.mark == rt::Mark::Map && item.value == entry.value);
      if (!owned) return false;
    }
  }
  return true;
}

struct World : fuzz::ObsFuzzWorld {
  World() {
    net::make_obs_connection_status(runtime, world.runs.global_variable, "Main");
    connections.add_record(kSocket, net::ConnectionKind::Obs5);
    // A discovered cache, made the way OBS's answers make it.
    for (const char* d : {
             R"({"requestStatus":{"code":100},"requestId":{"id":"s"},"responseData":{"currentProgramSceneName":"A",
                 "scenes":[{"sceneName":"A"},{"sceneName":"B"}]}})",
             R"({"requestStatus":{"code":100},"requestId":{"id":"SA"},"responseData":{"sceneItems":[
                 {"sceneItemId":1,"sourceName":"Mic","inputKind":"wasapi_input_capture"},
                 {"sceneItemId":2,"sourceName":"G","isGroup":true},{"sceneItemId":3,"sourceName":"Mic"}]}})",
             R"({"requestStatus":{"code":100},"requestId":{"id":"fMic"},"responseData":{"filters":[
                 {"filterName":"F","filterEnabled":true,"filterSettings":{"a":[1,{"b":2}]}}]}})",
         })
      handle(d);

    wait_for_fetches({{"w0", ""}, {"w1", "responseData.a[1]"}, {"w2", "responseData"}, {"w3", "x[i]"}});
  }

  void handle(std::string_view text) {
    double cursor = -1;
    core::Result<rt::Handle> decoded = core::scr_json_decode(runtime, cursor, text);
    if (!decoded.ok()) return;
    const rt::Handle message = decoded.value();
    rt::MapStore& maps = runtime.maps();
    rt::ListStore& lists = runtime.lists();
    // A bare answer stands for the `d` of op 7.
    const bool wrapped = maps.is_map(message, "d");
    const rt::Handle d = wrapped ? maps.find(message, "d").handle() : message;
    if (maps.is_list(d, "results")) {
      const rt::Handle results = maps.find(d, "results").handle();
      const std::size_t count = lists.size(results);
      for (std::size_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::ptrdiff_t>(i);
        if (!lists.exists(results) || !lists.is_map(results, at)) continue;
        const rt::Handle result = lists.get(results, at).handle();
        // Detached, not replaced: replacing would free what a variable holds now.
        if (integrations::obs::scr_obsws5_requests(s, result, kSocket, text) == -1) {
          lists.take(results, at);
          lists.insert(results, at, -1);
        }
      }
    } else if (integrations::obs::scr_obsws5_requests(s, d, kSocket, text) == -1) {
      if (!wrapped) return;  // the whole message went into a variable
      maps.take(message, "d");
      maps.set(message, "d", -1);
    }
    if (maps.exists(message)) maps.destroy(message);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World w;
  w.handle(fuzz::text_of(data, size));
  // The message is gone now; all that was kept must stand on its own.
  rt::ListStore& lists = w.runtime.lists();
  const rt::Handle record = w.connections.record(kSocket);
  fuzz::check(record != rt::kNoHandle && fuzz::whole(w.runtime, record, rt::Mark::List));
  const integrations::obs::ObsV5Cache cache = integrations::obs::obs_v5_cache(w.s, record);
  fuzz::check(cache.present() && names_lead_to_items(w.runtime, cache.scenes));
  fuzz::check(lists.exists(record));
  fuzz::check(fuzz::whole(w.runtime, w.world.runs.global_variable, rt::Mark::Map));
  fuzz::check(fuzz::whole(w.runtime, w.state.fetch_obs_data, rt::Mark::Map));
  return 0;
}

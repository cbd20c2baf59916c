// Any bytes as a protocol 5 message from OBS, handed on as the receive
// branch hands answers on (the `d` of op 7, each result of op 9), on a
// connection with a discovered cache, a status map and pending fetches of a
// running button: whatever the answer holds, nothing the program keeps may
// name a container that died with the message, and every source name in an
// item map leads to a live item of that map.
#include <memory>
#include <vector>

#include "core/json/json_decode.h"
#include "fuzz_obs.h"
#include "fuzz_support.h"
#include "integrations/obs/obs_services.h"
#include "integrations/obs/obs_v5_cache.h"
#include "net/router/connect_results.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/frame/clock.h"

namespace {

constexpr double kSocket = fuzz::ObsFuzzWorld::kSocket;

struct World : fuzz::ObsFuzzWorld {
  rt::Runtime& runtime = scope.runtime;
  World() : ObsFuzzWorld(net::ConnectionKind::Obs5, 0, "{}", {}) {
    // The settings checks show their dialogs; none may reach the desktop.
    runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
    runtime.dialogs().set_backend(std::make_unique<rt::ScriptedDialogBackend>());
    net::make_obs_connection_status(runtime, world.runs.global_variable, "Main");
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

    fuzz::obs_fuzz_wait_for_fetches(*this, {{"w0", ""}, {"w1", "responseData.a[1]"}, {"w2", "responseData"}, {"w3", "x[i]"}});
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
  fuzz::check(integrations::obs::obs_v5_cache(w.s, record).present());
  fuzz::check(fuzz::obs_name_entries_hold(w.runtime, record));
  fuzz::check(lists.exists(record));
  fuzz::check(fuzz::whole(w.runtime, w.world.runs.global_variable, rt::Mark::Map));
  fuzz::check(fuzz::whole(w.runtime, w.state.fetch_obs_data, rt::Mark::Map));
  return 0;
}

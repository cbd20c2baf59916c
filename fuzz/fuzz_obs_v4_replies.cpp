// Any bytes as a protocol 4 reply from OBS, on a connection whose caches,
// status and a pending fetch of a running button exist: whatever the reply
// holds, nothing the program keeps may end up naming a container that died
// with the reply.
#include <memory>
#include <vector>

#include "fuzz_obs.h"
#include "fuzz_support.h"
#include "integrations/obs/obs_services.h"
#include "integrations/obs/obs_v4_reply_handlers.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/frame/clock.h"
#include "runtime/json/json.h"

namespace {

constexpr double kSocket = fuzz::ObsFuzzWorld::kSocket;

struct World : fuzz::ObsFuzzWorld {
  rt::Runtime& runtime = scope.runtime;
  rt::Handle record = rt::kNoHandle;

  World() : ObsFuzzWorld(net::ConnectionKind::Obs4, 0, "{}", {}) {
    // The settings checks show their dialogs; none may reach the desktop.
    runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
    runtime.dialogs().set_backend(std::make_unique<rt::ScriptedDialogBackend>());
    rt::MapStore& maps = runtime.maps();
    rt::ListStore& lists = runtime.lists();
    state.obs_connection_data = lists.create();
    lists.add(state.obs_connection_data,
              static_cast<double>(rt::json::decode(runtime, R"({"name": "Main", "get_source_data": true})")));
    lists.mark_map(state.obs_connection_data, 0);
    maps.set_map(world.runs.global_variable, "Main", rt::json::decode(runtime, R"({"connected": true})"));
    record = connections.record(kSocket);
    lists.set(record, net::slot::kSceneCache,
              static_cast<double>(rt::json::decode(runtime, R"({"Scene": {"1": {"name": "Cam", "id": 1}}})")));
    lists.mark_map(record, net::slot::kSceneCache);
    lists.set(record, net::slot::kSourceCache,
              static_cast<double>(rt::json::decode(
                  runtime, R"({"Mic": {"name": "Mic", "volume": 1, "filters": [{"name": "F", "settings": {}}]}})")));
    lists.mark_map(record, net::slot::kSourceCache);

    fuzz::obs_fuzz_wait_for_fetches(*this, {{"v0", ""}, {"v1", "a.b[1]"}, {"v2", "stats"}, {"v3", "list[i]"}});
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
  if (w.runtime.lists().exists(w.record)) fuzz::check(fuzz::whole(w.runtime, w.record, rt::Mark::List));
  fuzz::check(fuzz::whole(w.runtime, w.world.runs.global_variable, rt::Mark::Map));
  fuzz::check(fuzz::whole(w.runtime, w.state.fetch_obs_data, rt::Mark::Map));
  return 0;
}

// One frame of the OBS connections window with nothing changing, as the
// user leaves it open: three stored connections (five rows' room, the add
// row below them), one of them live, the pointer resting on a row. The
// window keeps its picture: a frame costs the comparison of its inputs,
// and `passes` counts the drawing passes run while timed (0 when kept).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "integrations/integrations.h"
#include "integrations/obs/obs_connect.h"
#include "integrations/obs/obs_connection_records.h"
#include "integrations/obs/obs_services.h"
#include "model/decks/decks.h"
#include "net/sockets/connections.h"
#include "net/websocket/ws_client.h"
#include "obs_bench.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/windows/obs/obs_window.h"
#include "window_bench.h"

namespace {

// Times frames of the connections window after it has settled. The text below is written to a
// temporary folder, the runtime is pointed at that folder, and the connections are loaded from it
// through the same services the window is then opened with. One of them is entered as live before
// opening. The pointer is placed and a few frames run untimed, and only then is the number of
// drawing passes noted, so that the loop reports just the passes it caused itself.
constexpr const char* kStored =
    R"({ "default": [ { "name": "Main", "ip": "127.0.0.1", "port": 4455, "password": "", "protocol_type": "OBSws5", )"
    R"("auto_connect": true, "nonblocking": true, "get_source_data": true, "renamed": true }, )"
    R"({ "name": "studio", "ip": "192.168.1.20", "port": 4444, "password": "", "protocol_type": "OBSws4", )"
    R"("auto_connect": false, "nonblocking": true, "get_source_data": false, "renamed": true }, )"
    R"({ "name": "laptop", "ip": "192.168.1.31", "port": 4455, "password": "", "protocol_type": "OBSws5", )"
    R"("auto_connect": false, "nonblocking": false, "get_source_data": true, "renamed": true } ] })";

class NoConnects final : public integrations::obs::ObsConnector {
 public:
  // Connect requests made through the window's connector end here, so the benchmark needs no OBS
  // to answer them.
  void scr_connect_obs(const rt::Value&) override {}
};

void BM_obs_window_unchanged_frame(benchmark::State& state) {
  // Declared first and so destroyed last: the runtime it holds is used by nearly all the locals
  // below.
  bench_support::WindowBench bench(1280, 720);
  if (!bench.ready(state)) return;
  rt::Runtime& runtime = bench.runtime;
  rt::MapStore& maps = runtime.maps();
  // A folder of its own, holding the stored connections.
  std::string pattern = (std::filesystem::temp_directory_path() / "druvo-bench-obswindow-XXXXXX").string();
  // mkdtemp fills in the X characters of pattern in place and returns the finished path; the slash
  // lets file names be appended directly.
  const std::string folder = std::string(::mkdtemp(pattern.data())) + "/";
  std::filesystem::create_directories(folder + "json");
  // The stream is a temporary, so it is flushed and closed at the end of this statement. The file
  // is therefore complete before load_obs_connection_data runs.
  std::ofstream(folder + "json/obsinfo.json", std::ios::binary) << kStored;
  runtime.files().set_program_directory(folder);

  core::CoreState core;
  core.kv_lan_default = core::src_lan_default();
  bench_support::NoToasts alerts;
  core::TimerQueue timers{runtime, core.dev_log};
  net::ConnectionRecords connections{runtime};
  bench_support::NoDispatch dispatch;
  net::WsClient ws_client{{runtime, core, alerts, timers, connections, dispatch}};
  bench_support::NoTriggers triggers{runtime};
  model::Decks decks;
  rt::Handle global_variable = maps.create();
  rt::Handle waiting_connection = maps.create();
  integrations::Integrations integrations;
  integrations.obs_connection_list = maps.create();
  integrations::obs::ObsSettings settings;
  const integrations::obs::ObsServices obs{runtime,  core,  alerts,          timers,
                                           connections, ws_client, triggers, decks,
                                           global_variable, waiting_connection, integrations, settings};
  // Needs the program directory to be set and the stored file to be written; the window is opened
  // only after the connections are loaded.
  integrations::obs::load_obs_connection_data(obs);
  // "Main" is live.
  maps.set(integrations.obs_connection_list, "Main", 12);
  // The reverse of the entry above, so the connection can be found by its number as well as by its
  // name.
  maps.set(integrations.obs_connection_list, 12, "Main");
  NoConnects connector;
  const double tuvimpanel_port = 9425;

  bench_support::BenchOpener& opener = runtime.instances().create<bench_support::BenchOpener>();
  ui::obs_window::ObjObsConnectionData* window = ui::obs_window::open(
      ui::frame::Opener(opener, opener.allow_click), bench.context,
      ui::obs_window::ObsWindowServices{obs, connector, tuvimpanel_port});
  if (!window) {
    state.SkipWithError("the window did not open");
    return;
  }
  // Given relative to the window's own corner, so the pointer lands on the same spot of the window
  // wherever it opens.
  runtime.input().inject_mouse_move(window->x + 700, window->y + 120);
  // These untimed frames take in the opening and the pointer's move, so their drawing does not
  // count against the loop.
  for (int i = 0; i < 5; ++i) runtime.instances().run_frame();
  // A baseline: if the count stands at 4 here and still at 4 after the loop, the counter shows 0.
  const long long passes = window->picture_passes();
  for (auto _ : state) runtime.instances().run_frame();
  state.counters["passes"] = static_cast<double>(window->picture_passes() - passes);
  state.counters["rows"] = window->count;
  window->close();
  // Runs a frame after the close while obs, connector and the other locals handed to the window
  // still exist.
  runtime.instances().run_frame();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

// The fixed count keeps the library from choosing its own, so `passes` is a total over 600 frames
// and can be compared between runs.
BENCHMARK(BM_obs_window_unchanged_frame)->Unit(benchmark::kMicrosecond)->Iterations(600);

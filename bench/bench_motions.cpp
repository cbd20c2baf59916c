// OBS motions in a run's end step: 50 motions (the eight kinds in turn,
// each lasting one second, all moving in every frame) at 240 frames per
// second. A round runs the 50 motion commands, then the 241 end steps that
// move them and send their end values; "end_step" is the time of one end
// step over the 50 entries.
//
// Arg 0: a RunObs that only counts the requests, so the end step alone is
// seen. Arg 4 and 5: the program's own RunObs over a protocol 4 or 5
// connection, so each request is built as JSON and written into the
// connection's send buffer (the socket counts the bytes, sends nothing).
//
// Goal: at 240 frames per second a frame lasts 4.2 ms; the 50 motions
// should take well under a tenth of it (0.4 ms) with the real builders.
#include <benchmark/benchmark.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "command_bench.h"
#include "core/core_state.h"
#include "core/timers/timer_queue.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/runs/obj_active_button.h"
#include "engine/transitions/transition_engine.h"
#include "integrations/integrations.h"
#include "integrations/obs/obs_connections.h"
#include "integrations/obs/obs_for_runs.h"
#include "integrations/obs/obs_services.h"
#include "model/catalogue/command_types.h"
#include "model/decks/decks.h"
#include "net/sockets/connections.h"
#include "net/websocket/ws_client.h"
#include "obs_bench.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace {

constexpr int kMotions = 50;
constexpr int kFramesPerSecond = 240;
constexpr double kSocket = 6;

// One command of each kind, each moving its value in every frame.
constexpr const char* kMotionCommands[] = {
    R"({"cmd": 23, "b0": "Main", "b1": "Cam", "b2": "0", "b3": "0", "b4": "1280", "b5": "720", "b6": "1000", "v0": 0})",
    R"({"cmd": 67, "b0": "Main", "b1": "Cam", "b2": "0", "b3": "0", "b4": "1280", "b5": "0", "b6": "80", "b7": "1000", "v0": 3})",
    R"({"cmd": 38, "b0": "Main", "b1": "Cam", "b2": "1", "b3": "1", "b4": "2", "b5": "2", "b6": "1000", "v0": 1})",
    R"({"cmd": 39, "b0": "Mic", "b1": "0", "b2": "1", "b3": "1000", "v0": 2, "v1": false})",
    R"({"cmd": 40, "b0": "Cam", "b1": "Color", "b2": "0", "b3": "100", "b4": "1000", "v0": 0})",
    R"({"cmd": 41, "b0": "Main", "b1": "# 12", "b2": "0", "b3": "720", "b4": "1000", "v0": 0})",
    R"({"cmd": 42, "b0": "Cam", "b1": "Blur", "b2": "size", "b3": "0", "b4": "50", "b5": "1000", "v0": 0})",
    R"({"cmd": 145, "b0": "Main", "b1": "Cam", "b2": "0", "b3": "0", "b4": "0", "b5": "", "b6": "200", "b7": "100", "b8": "300", "b9": "0", "b10": "1000", "v0": 0})",
};

class CountingObs final : public engine::RunObs {
 public:
  std::optional<double> socket(const rt::Value&) const override { return kSocket; }
  bool speaks_v5(double) const override { return false; }
  void request(double, const rt::Value&, const rt::Value&, std::string_view,
               std::span<const rt::Value> values, rt::Side) override {
    requests += values.size() > 0 ? 1 : 0;
  }
  void send_text(double, std::string_view) override {}
  void send_fetch(const rt::Value&, const std::string&, const std::string&, const std::string&, double,
                  const rt::Value&) override {}
  rt::Handle scene_cache(double) const override { return rt::kNoHandle; }
  rt::Handle audio_cache(double) const override { return rt::kNoHandle; }
  std::int64_t requests = 0;
};

// The OBS socket: takes each text frame's bytes and sends nothing.
class CountingSocket final : public net::ConnectionRecords {
 public:
  using ConnectionRecords::ConnectionRecords;
  void scr_send_websocket(double, rt::Handle buffer) override { bytes += runtime().buffers().tell(buffer); }
  std::int64_t bytes = 0;
};

using bench_support::NoDispatch;
using bench_support::NoTriggers;

// The run's own handlers never run here: the benchmark calls the end step.
struct NoHandlers final : engine::RunHandlers {
  void run_step(engine::ObjActiveButton&) override {}
  void run_end_step(engine::ObjActiveButton&) override {}
  void run_ended(engine::ObjActiveButton&) override {}
};

struct MotionWorld {
  explicit MotionWorld(int protocol) {
    auto manual = std::make_unique<rt::ManualClock>();
    clock = manual.get();
    runtime.instances().set_clock(std::move(manual));
    rt::MapStore& maps = runtime.maps();
    global_variable = maps.create();
    waiting_connection = maps.create();
    state.obs_connection_list = maps.create();
    if (protocol != 0) {
      socket.add_record(kSocket, protocol == 5 ? net::ConnectionKind::Obs5 : net::ConnectionKind::Obs4);
      // Protocol 5 takes requests only once OBS has identified the client.
      if (protocol == 5) socket.set_field(kSocket, net::slot::kStage, integrations::obs::kObsIdentifiedStage);
      maps.set(state.obs_connection_list, "OBS", kSocket);
      maps.set(state.obs_connection_list, kSocket, "OBS");
      state.obs_services = std::make_unique<integrations::obs::ObsServices>(
          integrations::obs::ObsServices{runtime, core, alerts, timers, socket, ws_client, triggers, decks,
                                         global_variable, waiting_connection, state, settings});
      for_runs = std::make_unique<integrations::obs::ObsForRuns>(state);
    }
    obs = protocol == 0 ? static_cast<engine::RunObs*>(&counting) : for_runs.get();
    engine = std::make_unique<engine::TransitionEngine>(runtime, input, obs);
    services.obs = obs;
    run = &runtime.instances().create<engine::ObjActiveButton>(handlers);
    // A long Overtime keeps the run when its motions are over.
    runtime.lists().add(run->state.transition_list, rt::Value::array({0, 137, 1e15}));
    for (int i = 0; i < kMotions; ++i) {
      const rt::Handle record = rt::json::decode(runtime, kMotionCommands[i % std::size(kMotionCommands)]);
      maps.set(record, "obsid", "OBS");
      records.push_back(record);
    }
  }

  void start_motions() {
    for (const rt::Handle record : records) {
      engine::Args args(services, run->state, record);
      engine::CommandCall call{run->state, args, services};
      (void)registry.find(static_cast<int>(runtime.maps().find(record, "cmd").real()))(call);
    }
  }
  std::int64_t sent() const { return counting.requests + socket.bytes; }

  NoHandlers handlers;  // outlives the runtime, whose end ends the run
  rt::Runtime runtime;
  rt::ManualClock* clock = nullptr;
  core::CoreState core;
  bench_support::CountingAlerts alerts;
  core::TimerQueue timers{runtime, core.dev_log};
  CountingSocket socket{runtime};
  NoDispatch dispatch;
  rt::Handle twitch_accounts = rt::kNoHandle;
  net::WsClient ws_client{{runtime, core, alerts, timers, socket, dispatch}};
  NoTriggers triggers{runtime};
  model::Decks decks;
  rt::Handle global_variable = rt::kNoHandle;
  rt::Handle waiting_connection = rt::kNoHandle;
  integrations::Integrations state;
  integrations::obs::ObsSettings settings;
  bench_support::NoInput input;
  bench_support::NoPrograms programs;
  CountingObs counting;
  std::unique_ptr<integrations::obs::ObsForRuns> for_runs;
  engine::RunObs* obs = nullptr;
  engine::CommandServices services{runtime, alerts, core, input, programs};
  engine::CommandRegistry registry;
  std::unique_ptr<engine::TransitionEngine> engine;
  engine::ObjActiveButton* run = nullptr;
  std::vector<rt::Handle> records;
};

void BM_motions(benchmark::State& state) {
  MotionWorld world(static_cast<int>(state.range(0)));
  const std::int64_t frame_us = 1'000'000 / kFramesPerSecond;
  std::int64_t end_steps = 0;
  for (auto _ : state) {
    const std::int64_t sent_before = world.sent();
    world.start_motions();
    for (int frame = 0; frame <= kFramesPerSecond; ++frame) {
      world.clock->advance_us(frame_us);
      world.engine->end_step(*world.run);
      ++end_steps;
    }
    if (world.sent() == sent_before || world.runtime.lists().size(world.run->state.transition_list) != 1) {
      state.SkipWithError("the motions sent nothing, or were left after their second");
      break;
    }
  }
  state.counters["end_step"] =
      benchmark::Counter(static_cast<double>(end_steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_motions)->Arg(0)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace

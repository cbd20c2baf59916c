// OBS discovery in a large installation: the whole program connects over
// loopback (real TCP, real WebSocket framing) to a fake OBS speaking
// protocol 5 that holds 100 scenes of 30 items, with as many sources as a
// connection keeps (900 besides the scenes, each with one filter; the
// first 899 items have a source of their own, the rest share them, the
// last brings the last new one). Discovery asks for the version, the scene
// list, each scene's item and filter lists, each item's transform and
// enabled state, each source's filters and the special inputs: 7,103
// requests and answers.
//
// Timed: from the connect until the last answer is in the caches, with the
// traffic log ("record_obs") off and on, and in two ways of running frames.
// Back to back ("fps60" 0): a frame runs as soon as OBS has sent something
// (on the wall clock, program_bench.h, each waiting for input at most a few
// milliseconds), so the time is the program's work on the traffic plus the
// fake's, which answers on its own thread, overlapped. At the program's own
// pace ("fps60" 1): frames come every sixtieth of a second of the wall
// clock, as in the running program, and the wait between them is spent on
// the sockets, so an answer that comes meanwhile is handled, and what it
// sets off sent, without waiting for the next frame. Counters: the frames
// it took and the requests.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/subsystems.h"
#include "integrations/obs/obs_v5_cache.h"
#include "net/sockets/connections.h"
#include "peers/obs_v5_peer.h"
#include "program_bench.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"
#include "support/obs_program.h"
#include "support/program_harness.h"
#include "support/tcp_options.h"

namespace {

constexpr int kScenes = 100;
constexpr int kItems = 30;
// Frames at most before a round counts as stuck.
constexpr int kFrameLimit = 20000;
constexpr double kFrameRate = 60;
constexpr int kIdleWaitMs = 5;

// The wall clock, with frames waiting for their turn as the program's do.
class WallClockPaced final : public rt::Clock {
 public:
  explicit WallClockPaced(std::int64_t from_us) : from_us_(from_us) {}
  std::int64_t now_us() const override {
    return from_us_ +
           std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
  }
  void sleep_until(std::int64_t us) override {
    std::this_thread::sleep_until(start_ + std::chrono::microseconds(us - from_us_));
  }
  // Real time: the wait for the next frame is spent on the sockets, as the
  // program's is.
  bool real_time() const override { return true; }

 private:
  std::int64_t from_us_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

constexpr int kItemSources = 900;

std::string source_name(int index) { return "Source " + std::to_string(index); }

// The source of a scene's item (both from 1).
std::string source_of(int scene, int item) {
  const int at = (scene - 1) * kItems + (item - 1);
  if (at == kScenes * kItems - 1) return source_name(kItemSources - 1);
  return source_name(at % (kItemSources - 1));
}

test_peers::ObsV5World large_installation() {
  test_peers::ObsV5World world;
  for (int s = 1; s <= kScenes; ++s) {
    test_peers::ObsV5Scene scene{"Scene " + std::to_string(s), {}};
    for (int i = 1; i <= kItems; ++i) scene.items.push_back({.id = i, .source = source_of(s, i)});
    world.scenes.push_back(std::move(scene));
  }
  world.current_scene = "Scene 1";
  world.filters = {"Colour"};
  return world;
}

// Version, scene list, special inputs; per scene its items and filters;
// per item its transform and enabled state; per source its filters.
constexpr std::size_t kRequests = 3 + 2 * kScenes + 2 * kScenes * kItems + kItemSources;

// Answers come in the order they were asked, and the last item brings the
// last new source, so that source's filter list in the cache means every
// answer has been read.
bool discovered(test_support::ProgramHarness& harness, double socket) {
  rt::MapStore& maps = harness.runtime().maps();
  const rt::Value sources = harness.subsystems().network.connections->field(socket, net::slot::kSourceCache);
  if (!sources.is_number() || !maps.exists(sources.handle())) return false;
  const rt::Value last = maps.find(sources.handle(), source_of(kScenes, kItems));
  if (!last.is_number() || !maps.exists(last.handle())) return false;
  const rt::Value filters = maps.find(last.handle(), integrations::obs::obs_v5_keys::kFilters);
  return filters.is_number() && harness.runtime().lists().exists(filters.handle()) &&
         harness.runtime().lists().size(filters.handle()) == 1;
}

void BM_obs_discovery(benchmark::State& state) {
  const bool log = state.range(0) != 0;
  const bool paced = state.range(1) != 0;
  const test_peers::ObsV5World world = large_installation();
  std::int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto peer = std::make_unique<test_peers::ObsV5Peer>(world);
    auto harness = std::make_unique<test_support::ProgramHarness>();
    if (!harness->start()) {
      state.SkipWithError("the program did not start");
      break;
    }
    if (paced) {
      rt::InstanceSystem& instances = harness->runtime().instances();
      instances.set_frame_rate(kFrameRate);
      instances.set_clock(std::make_unique<WallClockPaced>(instances.clock().now_us()));
    } else {
      bench_support::run_on_wall_clock(*harness);
    }
    harness->subsystems().integrations.obs_settings.record_obs = log;
    state.ResumeTiming();

    test_support::connect_obs(*harness, peer->port(), "", "OBSws5");
    rt::MapStore& maps = harness->runtime().maps();
    const rt::Handle list = harness->subsystems().integrations.obs_connection_list;
    int round_frames = 0;
    int fd = -1;
    while (round_frames < kFrameLimit) {
      // A frame when OBS has sent something (or a few milliseconds passed):
      // frames without input would only count the wait for the fake.
      if (fd >= 0 && !paced) {
        pollfd input{fd, POLLIN, 0};
        ::poll(&input, 1, kIdleWaitMs);
      }
      harness->step_frames(1);
      ++round_frames;
      const rt::Value socket = maps.find(list, "Main");
      if (!socket.is_number()) continue;
      if (fd < 0)
        fd = test_support::tcp_socket_fd(harness->runtime().sockets().local_port(static_cast<rt::SocketId>(socket.real())),
                                         peer->port());
      // At least: keep-alive requests may come on top.
      if (peer->answered() >= kRequests && discovered(*harness, socket.real())) break;
    }
    frames += round_frames;

    state.PauseTiming();
    const std::size_t answered = peer->answered();
    harness.reset();
    peer.reset();
    if (round_frames == kFrameLimit) {
      state.SkipWithError(("discovery did not finish: " + std::to_string(answered) + " of " +
                           std::to_string(kRequests) + " requests answered")
                              .c_str());
      break;
    }
    state.ResumeTiming();
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.counters["requests"] = static_cast<double>(kRequests);
}
BENCHMARK(BM_obs_discovery)
    ->ArgNames({"record_obs", "fps60"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// OBS discovery in a large installation: the whole program connects over
// loopback (real TCP, real WebSocket framing) to a fake OBS speaking
// protocol 5 that holds 100 scenes of 30 items, with as many sources as a
// connection keeps (obs_bench.h). Discovery asks for the version, the scene
// list, each scene's item and filter lists, each item's transform and
// enabled state, each source's filters and the special inputs: 7,103
// requests and answers.
//
// BM_obs_discovery, the fake on a thread of this process: from the connect
// until the last answer is in the caches, with the traffic log
// ("record_obs") off and on, and in two ways of running frames. Back to
// back ("fps60" 0): a frame runs as soon as OBS has sent something (on the
// wall clock, program_bench.h, each waiting for input at most a few
// milliseconds), so the time is the program's work on the traffic plus the
// fake's, which answers on its own thread, overlapped. At the program's own
// pace ("fps60" 1): frames come every sixtieth of a second of the wall
// clock, as in the running program, and the wait between them is spent on
// the sockets, so an answer that comes meanwhile is handled, and what it
// sets off sent, without waiting for the next frame. Counters: the frames
// it took and the requests.
//
// BM_obs_discovery_own_process, the fake in a process of its own
// (bench/obs_fake), at the program's own pace: the program's wall and CPU
// time alone, beside obs-websocket-js in bench/obs_discovery_js.sh.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app/subsystems.h"
#include "integrations/obs/obs_v5_cache.h"
#include "net/sockets/connections.h"
#include "obs_bench.h"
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

// Frames at most before a round counts as stuck.
constexpr int kFrameLimit = 20000;
constexpr double kFrameRate = 60;
constexpr int kIdleWaitMs = 5;
constexpr int kFramesBeforeConnect = 5;

using bench_support::large_obs::kItems;
using bench_support::large_obs::kRequests;
using bench_support::large_obs::kScenes;

// Whether every answer of discovery is in the caches, read from them alone
// (a fake in another process has no count of answers to ask): each item's
// transform (its x, which starts at 0 and which
// the fake never makes 0) and enabled state (true, where the record starts
// at the number 0), each source's filter. Each look goes on where the last
// one stopped, so a whole discovery's looks cost one walk of the tables.
class EveryAnswerIn {
 public:
  bool operator()(test_support::ProgramHarness& harness, double socket) {
    namespace keys = integrations::obs::obs_v5_keys;
    rt::MapStore& maps = harness.runtime().maps();
    const net::Connections& connections = *harness.subsystems().network.connections;
    const rt::Value scenes = connections.field(socket, net::slot::kSceneCache);
    const rt::Value sources = connections.field(socket, net::slot::kSourceCache);
    if (!scenes.is_number() || !maps.exists(scenes.handle()) || !sources.is_number() || !maps.exists(sources.handle()))
      return false;
    for (; scene_ <= kScenes; ++scene_, item_ = 1) {
      const rt::Value items = maps.find(scenes.handle(), "Scene " + std::to_string(scene_));
      if (!items.is_number() || !maps.exists(items.handle())) return false;
      for (; item_ <= kItems; ++item_) {
        const rt::Value item = maps.find(items.handle(), item_);
        if (!item.is_number() || !maps.exists(item.handle())) return false;
        const rt::Value x = maps.find(item.handle(), keys::kX);
        if (!x.is_number() || x.real() == 0 || maps.find(item.handle(), keys::kVisible) != rt::Value(true)) return false;
      }
    }
    for (; source_ < kScenes + bench_support::large_obs::kItemSources; ++source_) {
      const std::string name = source_ < kScenes ? "Scene " + std::to_string(source_ + 1)
                                                 : bench_support::large_obs::source_name(source_ - kScenes);
      const rt::Value source = maps.find(sources.handle(), name);
      if (!source.is_number() || !maps.exists(source.handle())) return false;
      const rt::Value filters = maps.find(source.handle(), keys::kFilters);
      if (!filters.is_number() || !harness.runtime().lists().exists(filters.handle()) ||
          harness.runtime().lists().size(filters.handle()) != 1)
        return false;
    }
    return true;
  }

 private:
  int scene_ = 1;
  int item_ = 1;
  int source_ = 0;
};

// A started program, its frames paced or back to back, its traffic log on
// or off.
std::unique_ptr<test_support::ProgramHarness> started_program(bool paced, bool log) {
  auto harness = std::make_unique<test_support::ProgramHarness>();
  // The program's own connection records: the harness's recording ones
  // keep a copy of every message sent.
  if (!harness->start_with([](app::Subsystems& s) { s.network.connections.reset(); })) return nullptr;
  if (paced) {
    rt::InstanceSystem& instances = harness->runtime().instances();
    instances.set_frame_rate(kFrameRate);
    bench_support::run_paced_on_wall_clock(instances);
  } else {
    bench_support::run_on_wall_clock(*harness);
  }
  harness->subsystems().integrations.obs_settings.record_obs = log;
  return harness;
}

// Connects to the fake OBS on `port` and runs frames until discovery is
// over: the frames it took, kFrameLimit when it did not finish.
int discover(test_support::ProgramHarness& harness, int port, bool paced) {
  test_support::connect_obs(harness, port, "", "OBSws5");
  EveryAnswerIn over;
  rt::MapStore& maps = harness.runtime().maps();
  const rt::Handle list = harness.subsystems().integrations.obs_connection_list;
  int frames = 0;
  int fd = -1;
  while (frames < kFrameLimit) {
    // A frame when OBS has sent something (or a few milliseconds passed):
    // frames without input would only count the wait for the fake.
    if (fd >= 0 && !paced) {
      pollfd input{fd, POLLIN, 0};
      ::poll(&input, 1, kIdleWaitMs);
    }
    harness.step_frames(1);
    ++frames;
    const rt::Value socket = maps.find(list, "Main");
    if (!socket.is_number()) continue;
    if (fd < 0)
      fd = test_support::tcp_socket_fd(harness.runtime().sockets().local_port(static_cast<rt::SocketId>(socket.real())),
                                       port);
    if (over(harness, socket.real())) break;
  }
  return frames;
}

void BM_obs_discovery(benchmark::State& state) {
  const bool log = state.range(0) != 0;
  const bool paced = state.range(1) != 0;
  const test_peers::ObsV5World world = bench_support::large_obs::installation();
  std::int64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto peer = std::make_unique<test_peers::ObsV5Peer>(world);
    auto harness = started_program(paced, log);
    if (!harness) {
      state.SkipWithError("the program did not start");
      break;
    }
    state.ResumeTiming();

    const int round_frames = discover(*harness, peer->port(), paced);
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

// The fake OBS in a process of its own (bench/obs_fake): the one whose port
// bench/obs_discovery_js.sh names in DRUVO_OBS_FAKE_PORT, which serves
// obs-websocket-js in turn, else one started here. So this process's CPU
// time is the program's alone.
class FakeObsProcess {
 public:
  FakeObsProcess() {
    if (const char* given = std::getenv("DRUVO_OBS_FAKE_PORT")) {
      port_ = std::atoi(given);
      return;
    }
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      execl(DRUVO_OBS_FAKE, DRUVO_OBS_FAKE, static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(out[1]);
    FILE* said = fdopen(out[0], "r");
    char line[64];
    if (said && std::fgets(line, sizeof line, said) != nullptr) std::sscanf(line, "port %d", &port_);
    if (said) std::fclose(said);
  }
  ~FakeObsProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  FakeObsProcess(const FakeObsProcess&) = delete;
  FakeObsProcess& operator=(const FakeObsProcess&) = delete;

  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

double process_cpu_ms() {
  timespec used{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
}

// Untimed discoveries before the timed one: none unless DRUVO_OBS_WARM_UPS
// says how many, as bench/obs_peer/discover.js takes them.
int warm_ups() {
  const char* given = std::getenv("DRUVO_OBS_WARM_UPS");
  return given ? std::max(std::atoi(given), 0) : 0;
}

struct DiscoveryFigures {
  bool over = false;
  double wall_ms = 0;
  double cpu_ms = 0;
  int frames = 0;
};

// One discovery of the fake on `port` by a new program at its own pace,
// timed from the connect to the moment the last answer is in the caches:
// a hook at the end of the frame's work, which also ends each piece of work
// done while the frame waits, looks then, so the figures do not take in
// the rest of a frame that has nothing more to do.
DiscoveryFigures timed_discovery(int port) {
  DiscoveryFigures figures;
  auto harness = started_program(true, false);
  if (!harness) return figures;
  // The first frames of a new program do its own start's work.
  harness->step_frames(kFramesBeforeConnect);
  rt::InstanceSystem& instances = harness->runtime().instances();
  rt::MapStore& maps = harness->runtime().maps();
  const rt::Handle list = harness->subsystems().integrations.obs_connection_list;
  EveryAnswerIn every_answer_in;
  std::chrono::steady_clock::time_point started;
  double cpu_before = 0;
  const auto hook = instances.add_hook(rt::FramePoint::WorkDone, [&] {
    if (figures.over) return;
    const rt::Value socket = maps.find(list, "Main");
    if (!socket.is_number() || !every_answer_in(*harness, socket.real())) return;
    figures.cpu_ms = process_cpu_ms() - cpu_before;
    figures.wall_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    figures.over = true;
  });
  started = std::chrono::steady_clock::now();
  cpu_before = process_cpu_ms();
  test_support::connect_obs(*harness, port, "", "OBSws5");
  const auto give_up = started + std::chrono::seconds(30);
  while (!figures.over && std::chrono::steady_clock::now() < give_up) figures.frames += harness->step_frames(1);
  instances.remove_hook(hook);
  return figures;
}

// Against the fake in a process of its own, as obs-websocket-js meets it
// (bench/obs_peer/discover.js): a new program makes one discovery, as a
// client does when it connects (after DRUVO_OBS_WARM_UPS untimed ones by
// programs of their own, to compare warm code). Counters: the discovery's
// wall and CPU time (the whole process's; the fake's is not in it) and the
// time it spent waiting, in milliseconds, and its frames.
// bench/obs_discovery_js.sh runs it one iteration at a time, a process
// each, beside a Node process each.
void BM_obs_discovery_own_process(benchmark::State& state) {
  const FakeObsProcess fake;
  if (fake.port() == 0) {
    state.SkipWithError("the fake OBS did not start");
    return;
  }
  const int warm_up_count = warm_ups();
  DiscoveryFigures total;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < warm_up_count; ++i) {
      if (!timed_discovery(fake.port()).over) {
        state.SkipWithError("discovery did not finish");
        return;
      }
    }
    state.ResumeTiming();
    const DiscoveryFigures figures = timed_discovery(fake.port());
    if (!figures.over) {
      state.SkipWithError("discovery did not finish");
      return;
    }
    total.wall_ms += figures.wall_ms;
    total.cpu_ms += figures.cpu_ms;
    total.frames += figures.frames;
  }
  const auto average = benchmark::Counter::kAvgIterations;
  state.counters["wall_ms"] = benchmark::Counter(total.wall_ms, average);
  state.counters["cpu_ms"] = benchmark::Counter(total.cpu_ms, average);
  state.counters["idle_ms"] = benchmark::Counter(total.wall_ms - total.cpu_ms, average);
  state.counters["frames"] = benchmark::Counter(total.frames, average);
}
BENCHMARK(BM_obs_discovery_own_process)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

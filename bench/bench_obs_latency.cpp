// From an outside event to the OBS request it causes, end to end: a fake
// OBS (protocol 5, loopback) broadcasts a custom event; a button whose OBS
// trigger listens to it runs "Scene Switch"; the fake receives the
// SetCurrentProgramScene request. Frames run back to back on the wall clock
// (program_bench.h), so the time is the program's own work, the loopback
// trips, and a new run's wait for its first millisecond to pass before it
// walks its commands (the trigger fires in the first frame, the run walks
// in the first frame of a later millisecond: half a millisecond on
// average). In the running program that walk comes in the frame after the
// event's: within one frame period.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "peers/obs_v5_peer.h"
#include "program_bench.h"
#include "support/obs_program.h"
#include "support/program_harness.h"

namespace {

constexpr int kFrameLimit = 100000;

void BM_obs_event_to_request(benchmark::State& state) {
  test_peers::ObsV5World world;
  world.scenes = {{"Scene A", {}}, {"Scene B", {}}};
  world.current_scene = "Scene A";
  test_peers::ObsV5Peer peer(world);
  test_support::ProgramHarness harness("app/obs_latency");
  if (!harness.start()) return state.SkipWithError("the program did not start");
  bench_support::run_on_wall_clock(harness);
  test_support::connect_obs(harness, peer.port(), "", "OBSws5");
  // Discovery of the two empty scenes: the version, the scene list, two item
  // and two filter lists, the special inputs.
  for (int i = 0; i < kFrameLimit && peer.answered() < 7; ++i) harness.step_frames(1);
  if (peer.answered() < 7) return state.SkipWithError("the program did not discover OBS");
  harness.step_frames(10);

  std::size_t requests = 0;
  for (auto _ : state) {
    peer.push_event("CustomEvent", R"({"realm":"go-live"})");
    int round_frames = 0;
    std::size_t seen = peer.received();
    while (round_frames < kFrameLimit) {
      harness.step_frames(1);
      ++round_frames;
      if (peer.received() == seen) continue;
      seen = peer.received();
      if (peer.count_of("SetCurrentProgramScene") > requests) break;
    }
    if (round_frames == kFrameLimit) return state.SkipWithError("no request reached OBS");
    ++requests;
    // The run has ended with its frame; the next event finds the button free.
    state.PauseTiming();
    harness.step_frames(2);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_obs_event_to_request)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

// From an outside event to the OBS request it causes, end to end: a fake
// OBS (protocol 5, loopback) broadcasts a custom event; a button whose OBS
// trigger listens to it runs "Scene Switch"; the fake receives the
// SetCurrentProgramScene request. Frames are stepped back to back (no frame
// pacing), so the time is the program's own work plus the loopback trip;
// in the running program add up to one frame period per counted frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "peers/obs_v5_peer.h"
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
  if (!test_support::start_with_obs(harness)) return state.SkipWithError("the program did not start");
  test_support::connect_obs(harness, peer.port(), "", "OBSws5");
  for (int i = 0; i < kFrameLimit && peer.count_of("GetSpecialInputs") == 0; ++i) harness.step_frames(1);
  harness.step_frames(10);

  std::int64_t frames = 0;
  std::size_t requests = 0;
  for (auto _ : state) {
    peer.push_event("CustomEvent", R"({"realm":"go-live"})");
    int round_frames = 0;
    while (peer.count_of("SetCurrentProgramScene") == requests && round_frames < kFrameLimit) {
      harness.step_frames(1);
      ++round_frames;
    }
    if (round_frames == kFrameLimit) return state.SkipWithError("no request reached OBS");
    ++requests;
    frames += round_frames;
    // The run ends in the frame after its request; the next event finds
    // the button free.
    state.PauseTiming();
    harness.step_frames(2);
    state.ResumeTiming();
  }
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_obs_event_to_request)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

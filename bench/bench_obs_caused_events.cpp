// What remembering the events a run's OBS request will cause costs: one
// scene switch sent and its event told back, with so many other waits
// already kept on the connection (none, a frame's burst, the bound).
#include <benchmark/benchmark.h>

#include <string>

#include "integrations/obs/obs_caused_events.h"
#include "integrations/obs/obs_v5_requests.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

using integrations::obs::ObsCausedEvents;
using integrations::obs::obs_v5_struct;

rt::Value scene_switch(const std::string& scene) {
  return obs_v5_struct(
      {{"op", rt::Value::int64(6)},
       {"d", obs_v5_struct({{"requestType", "SetCurrentProgramScene"},
                            {"requestData", obs_v5_struct({{"sceneName", scene}})}})}});
}

void BM_obs_caused_switch_and_event(benchmark::State& state) {
  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  ObsCausedEvents caused;
  // Waits that the benchmark's event never answers, kept in front of its own.
  const auto kept = static_cast<std::size_t>(state.range(0));
  for (std::size_t i = 0; i < kept / 4; ++i)
    caused.sent(1, scene_switch("Other " + std::to_string(i)), rt::Side::Stranger, 0);
  const rt::Value message = scene_switch("Scene B");
  const rt::Handle data = maps.create();
  maps.set(data, "sceneName", "Scene B");
  for (auto _ : state) {
    caused.sent(1, message, rt::Side::Stranger, 0);
    benchmark::DoNotOptimize(caused.side_of(1, "CurrentProgramSceneChanged", maps, data, 0));
    // The switch's transition events, as OBS tells them.
    for (const char* transition : {"SceneTransitionStarted", "SceneTransitionEnded", "SceneTransitionVideoEnded"})
      benchmark::DoNotOptimize(caused.side_of(1, transition, maps, data, 0));
  }
}
BENCHMARK(BM_obs_caused_switch_and_event)->Arg(0)->Arg(256)->Arg(1020);

}  // namespace

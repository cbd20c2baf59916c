// The source drop-down of an OBS command over a large installation: 2,000
// sources, each a scene item with its id. Built anew on every opening, in
// natural order. Goal: under 5 ms.
//   /1  one scene holding all 2,000 (its "Source IDs" layer holds 2,000 more)
//   /40 no scene named: 40 scenes of 50 sources each, grouped by scene
#include <benchmark/benchmark.h>

#include <string>

#include "integrations/obs/obs_resource_menu.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

constexpr int kSources = 2000;
constexpr double kSocket = 3;

void BM_obs_resource_menu(benchmark::State& state) {
  const int scenes = static_cast<int>(state.range(0));
  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  net::ConnectionRecords connections(runtime);
  const rt::Handle record = connections.add_record(kSocket, net::ConnectionKind::Obs5);
  const rt::Handle open = maps.create();
  maps.set(open, "Main", kSocket);
  const rt::Handle scene_cache = maps.create();
  const rt::Handle source_cache = maps.create();
  runtime.lists().set(record, net::slot::kSceneCache, static_cast<double>(scene_cache));
  runtime.lists().mark_map(record, net::slot::kSceneCache);
  runtime.lists().set(record, net::slot::kSourceCache, static_cast<double>(source_cache));
  runtime.lists().mark_map(record, net::slot::kSourceCache);
  for (int s = 0; s < scenes; ++s) {
    const rt::Handle items = maps.create();
    for (int i = s; i < kSources; i += scenes) {
      // Names whose letters repeat, so the numbers decide too.
      const std::string name = (i % 3 == 0 ? "Camera " : i % 3 == 1 ? "text overlay " : "Browser_") + std::to_string(i * 7919 % kSources);
      const rt::Handle item = maps.create();
      maps.set(item, "name", name);
      maps.add_map(items, static_cast<double>(i + 1), item);
      maps.set(items, name, static_cast<double>(item));
      const rt::Handle source = maps.create();
      maps.add_list(source, "filters", runtime.lists().create());
      maps.set(source, "specialsource", false);
      maps.add_map(source_cache, name, source);
    }
    maps.add_map(scene_cache, "Scene " + std::to_string(s), items);
  }
  const rt::Value parent = scenes == 1 ? rt::Value("Scene 0") : rt::Value("");
  std::size_t entries = 0;
  for (auto _ : state) {
    const auto menu = integrations::obs::scr_obs_resource_menu(runtime, connections, open, "Main", 1, parent);
    entries = menu ? menu->size() : 0;
    benchmark::DoNotOptimize(menu);
  }
  state.counters["entries"] = static_cast<double>(entries);
  maps.destroy(open);
}
BENCHMARK(BM_obs_resource_menu)->Arg(1)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace

// Containers at the sizes the program reaches: maps of 100k keys (large JSON
// documents, global variables), long lists, and the scheduler's priority
// queue with 100k pending actions drained by delete_min; and the global
// variable map as an idle frame reads and writes it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/containers/queues.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"

namespace {

// Doubles as the item count each 100k benchmark reports per iteration, so the printed rate is per
// key or element, not per pass. The 100k in those names is plain text and does not follow a change
// here.
constexpr int kKeys = 100000;

// Builds the keys ahead of the timed loops, so that formatting the texts is not measured. Index 42
// holds "key_42"; all texts differ, so a map filled from them ends with kKeys entries.
std::vector<rt::Value> text_keys() {
  std::vector<rt::Value> keys;
  keys.reserve(kKeys);
  for (int i = 0; i < kKeys; ++i) keys.emplace_back("key_" + std::to_string(i));
  return keys;
}

void BM_map_set_100k(benchmark::State& state) {
  rt::Runtime runtime;
  std::vector<rt::Value> keys = text_keys();
  for (auto _ : state) {
    // A new map for each iteration makes every set an insertion; reusing one map would measure
    // overwriting from the second iteration on. Destroying it is untimed, but has to happen, or
    // the runtime would collect a full map per iteration.
    rt::Handle map = runtime.maps().create();
    for (int i = 0; i < kKeys; ++i) runtime.maps().set(map, keys[static_cast<std::size_t>(i)], i);
    state.PauseTiming();
    runtime.maps().destroy(map);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_map_set_100k)->Unit(benchmark::kMillisecond);

void BM_map_find_100k(benchmark::State& state) {
  rt::Runtime runtime;
  std::vector<rt::Value> keys = text_keys();
  rt::Handle map = runtime.maps().create();
  for (int i = 0; i < kKeys; ++i) runtime.maps().set(map, keys[static_cast<std::size_t>(i)], i);
  for (auto _ : state) {
    // The values are the indices 0 to 99,999, which add up to 4,999,950,000: more than a 32-bit
    // int holds, but exact in a double. Handing the sum to DoNotOptimize keeps the lookups from
    // being dropped as unused.
    double sum = 0;
    for (const rt::Value& key : keys) sum += runtime.maps().find(map, key).real();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_map_find_100k)->Unit(benchmark::kMillisecond);

// Same fill and lookup as the text-key benchmark, but the loop counter itself is the key, so the
// gap between the two results comes from the kind of key.
void BM_map_number_keys_find_100k(benchmark::State& state) {
  rt::Runtime runtime;
  rt::Handle map = runtime.maps().create();
  for (int i = 0; i < kKeys; ++i) runtime.maps().set(map, i, i);
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < kKeys; ++i) sum += runtime.maps().find(map, i).real();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_map_number_keys_find_100k)->Unit(benchmark::kMillisecond);

// first/next walks as the program iterates maps: each step finds its key.
void BM_map_iterate_100k(benchmark::State& state) {
  rt::Runtime runtime;
  std::vector<rt::Value> keys = text_keys();
  rt::Handle map = runtime.maps().create();
  for (int i = 0; i < kKeys; ++i) runtime.maps().set(map, keys[static_cast<std::size_t>(i)], i);
  for (auto _ : state) {
    int steps = 0;
    // The previous key is the walk's only position: it goes back into next, and an undefined key
    // ends the loop.
    for (rt::Value key = runtime.maps().first(map); !key.is_undefined(); key = runtime.maps().next(map, key))
      ++steps;
    benchmark::DoNotOptimize(steps);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_map_iterate_100k)->Unit(benchmark::kMillisecond);

// What an idle frame does to the global variable map (some 150 keys): the
// begin step writes the time and mouse keys, the main window reads its
// connection flags (one of them absent), keyed by texts or by fixed keys.
rt::Handle globals_map(rt::Runtime& runtime) {
  const rt::Handle map = runtime.maps().create();
  // With the six named keys below, the map has 156 entries. "twitch_pubsub_connected" is left out
  // on purpose of the frame's third read, which thereby takes the path of a missing key; adding it
  // here would change what is measured.
  for (int i = 0; i < 150; ++i) runtime.maps().set(map, "global_" + std::to_string(i), i);
  for (const char* key : {"since_2020", "elapsed_time", "mouse_x", "mouse_y", "bridge_connected",
                          "twitch_chat_connected"})
    runtime.maps().set(map, key, 0);
  return map;
}

// Both frame benchmarks run this one body and differ only in Key, so their difference is the cost
// of the key's form. After the first frame the three set_unless_same calls offer the value already
// stored, and only the elapsed time is new.
template <class Key>
double globals_frame(rt::MapStore& maps, rt::Handle map, double now, const Key& since, const Key& elapsed,
                     const Key& mouse_x, const Key& mouse_y, const Key& bridge, const Key& chat, const Key& pubsub) {
  maps.set_unless_same(map, since, 100.0);
  maps.set(map, elapsed, now);
  maps.set_unless_same(map, mouse_x, 10.0);
  maps.set_unless_same(map, mouse_y, 20.0);
  return maps.find(map, bridge).real() + maps.find(map, chat).real() + maps.find(map, pubsub).real();
}

void BM_globals_frame_text_keys(benchmark::State& state) {
  rt::Runtime runtime;
  const rt::Handle map = globals_map(runtime);
  double now = 0;
  // Key is spelled out because literals of different lengths are arrays of different types, from
  // which no single Key could be deduced. The clock moves on by 16 per frame (16, 32, 48), so the
  // elapsed time never repeats.
  for (auto _ : state)
    benchmark::DoNotOptimize(globals_frame<const char*>(runtime.maps(), map, now += 16, "since_2020", "elapsed_time",
                                                        "mouse_x", "mouse_y", "bridge_connected",
                                                        "twitch_chat_connected", "twitch_pubsub_connected"));
}
BENCHMARK(BM_globals_frame_text_keys);

void BM_globals_frame_fixed_keys(benchmark::State& state) {
  // Static, so the keys are built once, before the timed loop, even though the library may call
  // this function several times while settling on an iteration count.
  static const rt::FixedKey since("since_2020"), elapsed("elapsed_time"), mouse_x("mouse_x"), mouse_y("mouse_y"),
      bridge("bridge_connected"), chat("twitch_chat_connected"), pubsub("twitch_pubsub_connected");
  rt::Runtime runtime;
  const rt::Handle map = globals_map(runtime);
  double now = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        globals_frame(runtime.maps(), map, now += 16, since, elapsed, mouse_x, mouse_y, bridge, chat, pubsub));
}
BENCHMARK(BM_globals_frame_fixed_keys);

void BM_list_append_100k(benchmark::State& state) {
  rt::Runtime runtime;
  for (auto _ : state) {
    // Starting from an empty list each time puts the cost of growing it inside the measurement.
    rt::Handle list = runtime.lists().create();
    for (int i = 0; i < kKeys; ++i) runtime.lists().add(list, i);
    state.PauseTiming();
    runtime.lists().destroy(list);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_list_append_100k)->Unit(benchmark::kMillisecond);

void BM_list_get_100k(benchmark::State& state) {
  rt::Runtime runtime;
  rt::Handle list = runtime.lists().create();
  for (int i = 0; i < kKeys; ++i) runtime.lists().add(list, i);
  for (auto _ : state) {
    double sum = 0;
    for (int i = 0; i < kKeys; ++i) sum += runtime.lists().get(list, i).real();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_list_get_100k)->Unit(benchmark::kMillisecond);

// The scheduler's pattern: 100k actions at random due times, drained by
// delete_min after a look at the least due time.
void BM_priority_queue_100k(benchmark::State& state) {
  rt::Runtime runtime;
  rt::PriorityQueueStore& queues = runtime.priority_queues();
  // A fixed seed gives the same due times on each run, which keeps results comparable; they are
  // drawn before the loop so that the generator is not timed.
  runtime.random().set_seed(1);
  std::vector<double> due(kKeys);
  for (double& d : due) d = runtime.random().random_real(600000);
  // One queue serves all iterations: each drains it completely, so the next starts empty again.
  rt::Handle queue = queues.create();
  for (auto _ : state) {
    for (int i = 0; i < kKeys; ++i) queues.add(queue, i, due[static_cast<std::size_t>(i)]);
    double last = 0;
    while (!queues.empty(queue)) {
      // The due time has to be read before delete_min takes its entry away. Once the queue is
      // empty, last holds the greatest due time.
      last = queues.min_priority(queue).real();
      benchmark::DoNotOptimize(queues.delete_min(queue));
    }
    benchmark::DoNotOptimize(last);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_priority_queue_100k)->Unit(benchmark::kMillisecond);

}  // namespace

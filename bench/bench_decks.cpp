// The deck store and the button index at the size of a large installation:
// 200 decks x 50 buttons x 20 commands (a store of about 10 MB), generated.
//
// Goals: saving (text, temporary file flushed to disk, read back, rotation)
// and loading through start-up each under 150 ms; rebuilding the index of
// 10,000 buttons of which 2,000 repeat an id under 20 ms.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <utility>
#include <vector>

#include "decks/deck_world.h"
#include "model/decks/button_index.h"

namespace {

using bench_decks::DeckWorld;

// Pages this process faulted in so far: touching fresh memory costs more
// than the work on it, so each round reports how many it needed.
double page_faults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_minflt + usage.ru_majflt);
}

benchmark::Counter per_round(double count) { return benchmark::Counter(count, benchmark::Counter::kAvgIterations); }

using bench_decks::kDecks;

// Saving in a program whose store is on disk (the untimed first save): the
// text is then made at the size of the last save. The very first save
// grows its text from nothing into fresh memory, and whether that round
// alone crossed the benchmark's 0.5 s mark decided what was reported.
void BM_deck_store_save(benchmark::State& state) {
  DeckWorld world;
  if (!world.save()) state.SkipWithError("save failed");
  const double faults = page_faults();
  for (auto _ : state) {
    if (!world.save()) state.SkipWithError("save failed");
  }
  state.counters["page_faults"] = per_round(page_faults() - faults);
  state.counters["store_MB"] = static_cast<double>(world.runtime.files().file_size("json/decks_data.json")) / 1e6;
}
BENCHMARK(BM_deck_store_save)->Unit(benchmark::kMillisecond);

// Loading in a process whose heap has held the decks before (the untimed
// first load). A process's very first load also pays for touching fresh
// memory for the first time (the decks take about 140 MB), which depends on
// the machine far more than on this code.
void BM_deck_store_load(benchmark::State& state) {
  bench_decks::LoadWorld load(bench_decks::generated_store());
  if (!load.load()) state.SkipWithError("load failed");
  const double faults = page_faults();
  for (auto _ : state) {
    state.PauseTiming();
    load.drop_decks();
    state.ResumeTiming();
    if (!load.load()) state.SkipWithError("load failed");
  }
  state.counters["page_faults"] = per_round(page_faults() - faults);
  if (load.world.lists.size(load.world.decks.main_json) != kDecks) state.SkipWithError("decks lost on the way");
  state.counters["store_MB"] = static_cast<double>(load.world.runtime.files().file_size("json/decks_data.json")) / 1e6;
}
BENCHMARK(BM_deck_store_load)->Unit(benchmark::kMillisecond);


void BM_button_index_rebuild(benchmark::State& state) {
  DeckWorld world;
  // Every round starts with the 2,000 repeated ids again. Only the ids are
  // put back: freeing and copying the whole tree between rounds would leave
  // the allocator's deferred work on freed blocks to the timed rebuild.
  std::vector<std::pair<rt::Handle, rt::Value>> ids;
  for (std::size_t d = 0; d < world.lists.size(world.decks.main_json); ++d) {
    const rt::Handle buttons = world.maps.find(world.lists.get(world.decks.main_json, static_cast<std::ptrdiff_t>(d)).handle(),
                                               "button_list").handle();
    for (std::size_t b = 0; b < world.lists.size(buttons); ++b) {
      const rt::Handle button = world.lists.get(buttons, static_cast<std::ptrdiff_t>(b)).handle();
      ids.emplace_back(button, world.maps.find(button, "button_id"));
    }
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& [button, id] : ids) world.maps.set(button, "button_id", id);
    state.ResumeTiming();
    world.rebuild_index();
  }
  state.counters["buttons"] = static_cast<double>(world.maps.size(world.decks.button_id_list));
}
BENCHMARK(BM_button_index_rebuild)->Unit(benchmark::kMillisecond);

}  // namespace

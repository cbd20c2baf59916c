// What folding a stranger's insert costs a shown text: Alert Message with
// "Hug from a viewer: /$w$/ (end)" and a viewer's words in w, through the
// command's handler, for a stranger's run (each insert folded to one line)
// and a streamer's (shown as written, as every run's text was before).
// Goal: the folding costs little beside reading the box, linear in the
// insert's length.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "command_bench.h"
#include "core/core_state.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/runs/run_state.h"
#include "model/catalogue/command_types.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

// A chat line's words with a forged line, an override and a joined emoji
// now and then.
std::string viewer_words(std::size_t bytes) {
  static constexpr std::string_view kWords[] = {"hi ", "there\u2028", "DRUVO: ", "\u202Eevil ",
                                                "\U0001F468\u200D\U0001F469 ", "words "};
  std::string text;
  text.reserve(bytes + 16);
  for (std::size_t i = 0; text.size() < bytes; ++i) text += kWords[i % std::size(kWords)];
  return text;
}

void BM_alert_with_insert(benchmark::State& state, rt::Side side) {
  rt::Runtime runtime;
  core::CoreState core;
  bench_support::CountingAlerts alerts;
  bench_support::NoInput input;
  bench_support::NoPrograms programs;
  engine::CommandServices services(runtime, alerts, core, input, programs);
  rt::MapStore& maps = runtime.maps();
  engine::RunState run;
  run.button_id = "bench";
  run.side = side;
  run.local_variable = maps.create();
  const std::string words = viewer_words(static_cast<std::size_t>(state.range(0)));
  maps.set(run.local_variable, "w", words);

  const engine::CommandRegistry registry;
  const engine::CommandHandler handler = registry.find(model::command_type_id(model::CommandType::AlertMessage));
  const rt::Handle record = maps.create();
  maps.set(record, "b0", "Hug from a viewer: /$w$/ (end)");
  maps.set(record, "pos", 0);
  for (auto _ : state) {
    engine::Args args(services, run, record);
    engine::CommandCall call{run, args, services};
    benchmark::DoNotOptimize(handler(call));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(words.size()));
  state.SetComplexityN(state.range(0));
}

BENCHMARK_CAPTURE(BM_alert_with_insert, stranger, rt::Side::Stranger)
    ->RangeMultiplier(8)
    ->Range(512, 1 << 18)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_alert_with_insert, streamer, rt::Side::Streamer)
    ->RangeMultiplier(8)
    ->Range(512, 1 << 18)
    ->Complexity(benchmark::oN);

}  // namespace

// String Replace All, String Count, String Split to Array and String Format
// on texts up to 1 MB, through the commands' handlers. Goal: linear in the
// text's length (the fitted complexity reads O(N)).
//
// And the searches over a text of 60 million "a" for a sought text of 400
// "a" and a "b", a near miss at every place: a search that compares afresh
// at each place reads 401 bytes there (it held the frame 1.15 s); a linear
// one reads the text once or twice.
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
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

using model::CommandType;

using bench_support::CountingAlerts;
using bench_support::NoInput;
using bench_support::NoPrograms;

// Words of mixed case, spaces and a line break now and then.
std::string sample_text(std::size_t bytes) {
  static constexpr std::string_view kWords[] = {"Lorem ", "ipsum ", "DOLOR ", "sit ", "amet,\n", "consectetur "};
  std::string text;
  text.reserve(bytes + 16);
  for (std::size_t i = 0; text.size() < bytes; ++i) text += kWords[i % std::size(kWords)];
  text.resize(bytes);
  return text;
}

struct Operation {
  CommandType type;
  // b0..b3 and v0 besides the text, which goes where `text_key` says.
  const char* text_key;
  const char* b[4];
  double v0;
};

const Operation kReplaceAll{CommandType::StringReplaceAll, "b1", {"out", nullptr, "ipsum", "IPSUM!"}, 0};
const Operation kReplaceAllInsensitive{CommandType::StringReplaceAll, "b1", {"out", nullptr, "dolor", "d"}, 1};
const Operation kCount{CommandType::StringCount, "b1", {"out", nullptr, "sit", nullptr}, 0};
const Operation kCountInsensitive{CommandType::StringCount, "b1", {"out", nullptr, "SIT", nullptr}, 1};
const Operation kSplit{CommandType::StringSplitToArray, "b0", {nullptr, " ", "pieces", nullptr}, 0};
const Operation kWrap{CommandType::StringFormat, "b1", {"out", nullptr, "40", "10"}, 0};

void run_operation(benchmark::State& state, const Operation& operation, const std::string& text) {
  rt::Runtime runtime;
  core::CoreState core;
  CountingAlerts alerts;
  NoInput input;
  NoPrograms programs;
  engine::CommandServices services(runtime, alerts, core, input, programs);
  rt::MapStore& maps = runtime.maps();
  engine::RunState run;
  run.button_id = "bench";
  run.local_variable = maps.create();
  const rt::Handle pieces = runtime.lists().create();
  maps.set_list(run.local_variable, "pieces", pieces);

  const engine::CommandRegistry registry;
  const engine::CommandHandler handler = registry.find(model::command_type_id(operation.type));
  const rt::Handle record = maps.create();
  static constexpr const char* kKeys[] = {"b0", "b1", "b2", "b3"};
  for (int i = 0; i < 4; ++i)
    if (operation.b[i] != nullptr) maps.set(record, kKeys[i], operation.b[i]);
  maps.set(record, operation.text_key, text);
  maps.set(record, "v0", operation.v0);
  maps.set(record, "pos", 0);

  for (auto _ : state) {
    engine::Args args(services, run, record);
    engine::CommandCall call{run, args, services};
    (void)handler(call);
    state.PauseTiming();
    if (alerts.count != 0) state.SkipWithError("the command alerted");
    runtime.lists().clear(pieces);
    maps.remove(run.local_variable, "out");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_string_ops(benchmark::State& state, const Operation& operation) {
  run_operation(state, operation, sample_text(static_cast<std::size_t>(state.range(0))));
  state.SetComplexityN(state.range(0));
}

const std::string kNearMiss = std::string(400, 'a') + "b";
const Operation kCountNearMiss{CommandType::StringCount, "b1", {"out", nullptr, kNearMiss.c_str(), nullptr}, 0};
const Operation kCountNearMissInsensitive{CommandType::StringCount, "b1", {"out", nullptr, kNearMiss.c_str(), nullptr}, 1};
const Operation kPositionNearMiss{CommandType::StringPosition, "b1", {"out", nullptr, kNearMiss.c_str(), "0"}, 0};
const Operation kReplaceAllNearMiss{CommandType::StringReplaceAll, "b1", {"out", nullptr, kNearMiss.c_str(), "x"}, 0};
const Operation kSplitNearMiss{CommandType::StringSplitToArray, "b0", {nullptr, kNearMiss.c_str(), "pieces", nullptr}, 0};

void BM_near_miss(benchmark::State& state, const Operation& operation) {
  run_operation(state, operation, std::string(60'000'000, 'a'));
}
#define NEAR_MISS(name, operation) \
  BENCHMARK_CAPTURE(BM_near_miss, name, operation)->Unit(benchmark::kMillisecond)->Iterations(2)

NEAR_MISS(count, kCountNearMiss);
NEAR_MISS(count_insensitive, kCountNearMissInsensitive);
NEAR_MISS(position, kPositionNearMiss);
NEAR_MISS(replace_all, kReplaceAllNearMiss);
NEAR_MISS(split, kSplitNearMiss);

#define STRING_OPS(name, operation)                                                                        \
  BENCHMARK_CAPTURE(BM_string_ops, name, operation)                                                         \
      ->RangeMultiplier(2)                                                                                 \
      ->Range(1 << 18, 1 << 20)                                                                            \
      ->Complexity(benchmark::oN)                                                                          \
      ->Unit(benchmark::kMillisecond)

STRING_OPS(replace_all, kReplaceAll);
STRING_OPS(replace_all_insensitive, kReplaceAllInsensitive);
STRING_OPS(count, kCount);
STRING_OPS(count_insensitive, kCountInsensitive);
STRING_OPS(split, kSplit);
STRING_OPS(word_wrap, kWrap);

}  // namespace

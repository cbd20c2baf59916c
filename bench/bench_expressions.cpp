// Reading parameters as runs do it, once per command: an expression value
// box with a variable, a list element with a computed index and a function
// (goal: at least 1 M evaluations a second), and a 100 KB text box with
// 1,000 inserts (goal: time linear in the text's length).
#include <benchmark/benchmark.h>

#include <string>

#include "core/core_state.h"
#include "core/utils/alerts.h"
#include "engine/expressions/eval_scope.h"
#include "engine/expressions/value_boxes.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

struct NoAlerts : core::Alerts {
  void scr_alert(std::string_view) override {}
};

// A run's variables: a, i, x, the owned list arr and a few dozen others, so
// lookups do not run in an almost empty map.
struct Variables {
  rt::Runtime runtime;
  core::CoreState core;
  NoAlerts alerts;
  rt::Handle local_variable = runtime.maps().create();
  engine::EvalScope scope{runtime, alerts, core, local_variable};

  Variables() {
    rt::MapStore& maps = runtime.maps();
    for (int n = 0; n < 40; ++n) maps.set(local_variable, "var" + std::to_string(n), static_cast<double>(n));
    maps.set(local_variable, "a", 5.0);
    maps.set(local_variable, "i", 1.0);
    maps.set(local_variable, "x", 7.0);
    maps.set(local_variable, "name", "Ann");
    const rt::Handle arr = runtime.lists().create();
    for (int n = 0; n < 10; ++n) runtime.lists().add(arr, static_cast<double>(n * 10));
    maps.set_list(local_variable, "arr", arr);
  }
};

void BM_expression(benchmark::State& state) {
  Variables variables;
  const rt::Value box("(a*2 + arr[i+1] - round(x/3))");
  for (auto _ : state) {
    rt::Value value = engine::scr_parse_parameters(variables.scope, box);
    benchmark::DoNotOptimize(value);
  }
  if (engine::scr_parse_parameters(variables.scope, box).real() != 28.0) state.SkipWithError("wrong value");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_expression);

// state.range(0) KB of text with ten inserts per KB.
void BM_parse_box(benchmark::State& state) {
  Variables variables;
  const std::size_t kilobytes = static_cast<std::size_t>(state.range(0));
  std::string text;
  text.reserve(kilobytes * 1024);
  const std::string filler(92, 'z');
  for (std::size_t n = 0; text.size() < kilobytes * 1024; ++n) {
    text += filler;
    text += n % 2 ? "/$name$/" : "/$(a*2)$/";
  }
  const rt::Value box(text);
  for (auto _ : state) {
    rt::Value value = engine::scr_parse_box(variables.scope, box);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_parse_box)->Arg(100)->Arg(200)->Arg(400)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}  // namespace

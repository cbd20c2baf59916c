// Walking an object's keys with the commands, as a button does it.
#include <benchmark/benchmark.h>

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

using bench_support::CountingAlerts;
using bench_support::NoInput;
using bench_support::NoPrograms;

// Get First Key once, then Get Next Key with the previous key until none
// is left: each step must cost the same however large the object.
void BM_object_walk(benchmark::State& state) {
  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  core::CoreState core;
  CountingAlerts alerts;
  NoInput input;
  NoPrograms programs;
  engine::CommandServices services(runtime, alerts, core, input, programs);
  // A run's variables are the user's, as the program makes them: commands
  // follow names only into the user's containers.
  services.global_variable = maps.create(rt::Owner::User);
  engine::RunState run;
  run.local_variable = maps.create(rt::Owner::User);
  const rt::Handle object = maps.create(rt::Owner::User);
  maps.set_map(run.local_variable, "obj", object);
  const auto members = state.range(0);
  for (std::int64_t i = 0; i < members; ++i) maps.set(object, "key" + std::to_string(i), static_cast<double>(i));

  const engine::CommandRegistry registry;
  const engine::CommandHandler first = registry.find(model::command_type_id(model::CommandType::ObjectGetFirstKey));
  const engine::CommandHandler next = registry.find(model::command_type_id(model::CommandType::ObjectGetNextKey));
  const rt::Handle first_record = maps.create();
  maps.set(first_record, "b0", "obj");
  maps.set(first_record, "b1", "key");
  const rt::Handle next_record = maps.create();
  maps.set(next_record, "b0", "obj");
  maps.set(next_record, "b2", "key");

  for (auto _ : state) {
    engine::Args first_args(services, run, first_record);
    engine::CommandCall first_call{run, first_args, services};
    (void)first(first_call);
    std::int64_t walked = 0;
    for (rt::Value key = maps.find(run.local_variable, "key"); !key.is_undefined();
         key = maps.find(run.local_variable, "key")) {
      ++walked;
      maps.set(next_record, "b1", key);
      engine::Args args(services, run, next_record);
      engine::CommandCall call{run, args, services};
      (void)next(call);
    }
    if (walked != members || alerts.count != 0) {
      state.SkipWithError("the walk missed keys");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * members);
  state.SetComplexityN(members);
}

BENCHMARK(BM_object_walk)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

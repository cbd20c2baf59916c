// The executor's walk: one run of 1,000,000 commands at offset 0 in one
// frame (with the program's own command table, and with a handler that
// does nothing, so the walk alone is seen), and Repeat over a 10-command
// body for 10k, 100k and 1M passes in one frame (linear in passes), and
// over a body that appends to a text.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <string>

#include "core/utils/alerts.h"
#include "command_bench.h"
#include "core/core_state.h"
#include "engine/commands/command_registry.h"
#include "engine/runs.h"
#include "engine/runs/button_runs.h"
#include "engine/runs/obj_active_button.h"
#include "engine/runs/run_services.h"
#include "engine/triggers/trigger_runs.h"
#include "model/decks/decks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace {

struct QuietAlerts final : core::Alerts {
  void scr_alert(std::string_view) override { ++shown; }
  std::size_t shown = 0;
};
using bench_support::NoInput;
using bench_support::NoPrograms;
struct NoNotices final : engine::RunNotices {
  void button_run_notice(rt::Handle) override {}
  void button_modified(rt::Handle) override {}
};
struct NoTimers final : engine::RunTimers {
  void trigger_button_later(const rt::Value&, double, const rt::Value&) override {}
};
struct NoErrorContext final : engine::ErrorContext {
  void walking(rt::InstanceId) override {}
  void walk_ended() override {}
};

engine::CommandResult do_nothing(engine::CommandCall&) { return engine::CommandResult::go_on(); }
constexpr int kNothing = 16;  // a type the trivial table gives do_nothing

engine::CommandRegistry trivial_table() {
  engine::CommandRegistry registry{engine::CommandRegistry::Empty{}};
  registry.add(static_cast<model::CommandType>(kNothing), do_nothing, "bench");
  return registry;
}

// One button "b" whose command list the benchmark fills, and the runs.
struct Bench {
  explicit Bench(engine::CommandRegistry registry) {
    auto manual = std::make_unique<rt::ManualClock>();
    clock = manual.get();
    runtime.instances().set_clock(std::move(manual));
    rt::MapStore& maps = runtime.maps();
    decks.main_json = runtime.lists().create();
    decks.button_id_list = maps.create();
    decks.persistent_local = maps.create();
    runs.global_variable = maps.create();
    runs.blocked_button = maps.create();
    button = maps.create();
    maps.set(button, "button_id", "b");
    maps.set(button, "persistent", false);
    commands = runtime.lists().create();
    maps.set_list(button, "command_list", commands);
    maps.set(decks.button_id_list, "b", static_cast<double>(button));
    triggers = std::make_unique<engine::TriggerRuns>(
        engine::RunServices{runtime, alerts, core, input, programs, notices, timers, errors, decks, runs},
        std::move(registry));
  }

  rt::Handle add(std::initializer_list<std::pair<const char*, rt::Value>> keys) {
    rt::MapStore& maps = runtime.maps();
    const rt::Handle record = maps.create();
    maps.set(record, "pos", static_cast<double>(runtime.lists().size(commands)));
    maps.set(record, "ms", 0);
    for (const auto& [key, value] : keys) maps.set(record, key, value);
    runtime.lists().add(commands, static_cast<double>(record));
    runtime.lists().mark_map(commands, static_cast<std::ptrdiff_t>(runtime.lists().size(commands)) - 1);
    return record;
  }

  // Starts a run and times its first walk alone, in a frame of its own
  // (the frame's walk budget is counted from the frame's first walk).
  void walk_once(benchmark::State& state) {
    state.PauseTiming();
    runtime.instances().run_frame();
    const rt::InstanceId id = triggers->scr_trigger_button("b", rt::kNoHandle, -1, false);
    auto* run = runtime.instances().find<engine::ObjActiveButton>(id);
    clock->advance_ms(1);
    state.ResumeTiming();
    triggers->runs().executor().step(*run);
    state.PauseTiming();
    triggers->end_all_runs();
    state.ResumeTiming();
  }

  rt::Runtime runtime;
  core::CoreState core;
  rt::ManualClock* clock = nullptr;
  QuietAlerts alerts;
  NoInput input;
  NoPrograms programs;
  NoNotices notices;
  NoTimers timers;
  NoErrorContext errors;
  model::Decks decks;
  engine::Runs runs;
  rt::Handle button = rt::kNoHandle;
  rt::Handle commands = rt::kNoHandle;
  std::unique_ptr<engine::TriggerRuns> triggers;
};

constexpr int kCommands = 1'000'000;

// "Set local variable x = (x + 1)", a million times in one walk.
void BM_executor_assign(benchmark::State& state) {
  Bench bench{engine::CommandRegistry()};
  for (int i = 0; i < kCommands; ++i)
    bench.add({{"cmd", 15}, {"b0", "x"}, {"b1", "="}, {"b2", "(x + 1)"}});
  for (auto _ : state) bench.walk_once(state);
  state.SetItemsProcessed(state.iterations() * kCommands);
  state.counters["alerts"] = static_cast<double>(bench.alerts.shown);
}
BENCHMARK(BM_executor_assign)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same walk over commands whose handler does nothing.
void BM_executor_walk(benchmark::State& state) {
  Bench bench{trivial_table()};
  for (int i = 0; i < kCommands; ++i) bench.add({{"cmd", kNothing}});
  for (auto _ : state) bench.walk_once(state);
  state.SetItemsProcessed(state.iterations() * kCommands);
}
BENCHMARK(BM_executor_walk)->Unit(benchmark::kMillisecond)->Iterations(3);

// Repeat of n passes over 10 commands, all in one walk.
void BM_repeat(benchmark::State& state) {
  Bench bench{trivial_table()};
  const auto passes = state.range(0);
  bench.add({{"cmd", 9}, {"v0", 10}, {"b0", std::to_string(passes)}});
  for (int i = 0; i < 10; ++i) bench.add({{"cmd", kNothing}});
  for (auto _ : state) bench.walk_once(state);
  state.SetItemsProcessed(state.iterations() * passes * 10);
}
BENCHMARK(BM_repeat)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Repeat of n passes over "Set String Variable s, append x": the text
// grows by one character a pass, so the time per pass stays flat as n grows
// only when an append costs what it appends.
void BM_repeat_append(benchmark::State& state) {
  Bench bench{engine::CommandRegistry()};
  const auto passes = state.range(0);
  bench.add({{"cmd", 9}, {"v0", 1}, {"b0", std::to_string(passes)}});
  bench.add({{"cmd", 20}, {"b0", "s"}, {"b1", "x"}, {"v0", true}});
  for (auto _ : state) bench.walk_once(state);
  state.SetItemsProcessed(state.iterations() * passes);
}
BENCHMARK(BM_repeat_append)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A queueable button's full queue of chat requests, each with the event
// data a chat line brings: the bytes it holds, per waiting run.
void BM_full_run_queue(benchmark::State& state) {
  Bench bench{trivial_table()};
  bench.runtime.maps().set(bench.button, "queueable", true);
  bench.add({{"cmd", kNothing}});
  rt::MapStore& maps = bench.runtime.maps();
  const rt::Handle event = maps.create();
  for (const char* key : {"user_id", "user_name", "display_name", "channel", "from_channel_id", "message_id",
                          "badges", "color", "emotes", "tmi_sent_ts", "mod", "subscriber"})
    maps.set(event, key, std::string(key) + " of a viewer in chat");
  maps.set(event, "message", "!hello everyone, the raid is here");
  const auto queue_size = engine::ButtonRuns::kMostQueuedRuns;
  double bytes = 0;
  for (auto _ : state) {
    bench.triggers->scr_trigger_button("b", rt::kNoHandle, -1, false);
    const std::size_t before = mallinfo2().uordblks;
    for (std::size_t i = 0; i < queue_size; ++i) bench.triggers->scr_trigger_button("b", event, -1, false);
    bytes = static_cast<double>(mallinfo2().uordblks - before);
    const rt::Handle queue = maps.find(bench.triggers->runs().button_queue_list, "b").handle();
    if (bench.runtime.lists().size(queue) != queue_size) state.SkipWithError("the queue is not full");
    bench.triggers->end_all_runs();
  }
  state.counters["queue_bytes"] = bytes;
  state.counters["bytes_per_run"] = bytes / static_cast<double>(queue_size);
}
BENCHMARK(BM_full_run_queue)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

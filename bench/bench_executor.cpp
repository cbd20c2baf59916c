// The executor's walk: one run of 1,000,000 commands at offset 0 in one
// frame (with the program's own command table, and with a handler that
// does nothing, so the walk alone is seen), and Repeat over a 10-command
// body for 10k, 100k and 1M passes in one frame (linear in passes), and
// over a body that appends to a text. And a long run over the frames of the
// real clock, against the same run in one walk: how much later it ends when
// split, and how late it lets a frame begin.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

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
#include "program_bench.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "support/program_harness.h"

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
  void trigger_button_later(const rt::Value&, double, const rt::Value&, rt::Side) override {}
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
    const rt::InstanceId id = triggers->scr_trigger_button("b", rt::kNoHandle, -1, false, rt::Side::Streamer);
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

// The rest of a frame after its walks (drawing the windows, say), as time
// it takes.
class RestOfFrame final : public rt::Instance {
 public:
  explicit RestOfFrame(std::int64_t us) : us_(us) {}

 private:
  void on_end_step() override {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(us_);
    while (std::chrono::steady_clock::now() < until) {
    }
  }
  std::int64_t us_;
};

// Notes when each frame begins.
class FrameStart final : public rt::Instance {
 public:
  std::int64_t started_us = 0;

 private:
  void on_begin_step() override { started_us = instances().get_timer(); }
};

// Repeat of 1,000,000 passes over "Set Variable i += 1" (a button a viewer
// sized): once in one walk (on the manual clock no walk is ever split), then
// over frames at 60 per second on the real clock, the frames sleeping until
// due as the program's do, with the rest of each frame taking range(0) µs.
// The frames' lateness (when each began past its due time) is taken for 120
// idle frames first, what the machine's sleeps alone give, then while the
// run goes on, with how far past the next frame's due time a frame's own
// work went on (held).
void BM_long_run_over_frames(benchmark::State& state) {
  const auto fill = [](Bench& bench) {
    bench.add({{"cmd", 9}, {"v0", 1}, {"b0", "1000000"}});
    bench.add({{"cmd", 15}, {"b0", "i"}, {"b1", "+="}, {"b2", "1"}});
  };
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  double unsplit_s = 0, split_s = 0, frames = 0;
  std::vector<double> idle_late_us, late_us, held_us;
  for (auto _ : state) {
    {
      Bench bench{engine::CommandRegistry()};
      fill(bench);
      bench.runtime.instances().run_frame();
      const rt::InstanceId id = bench.triggers->scr_trigger_button("b", rt::kNoHandle, -1, false, rt::Side::Streamer);
      bench.clock->advance_ms(1);
      const auto start = Clock::now();
      auto* run = bench.runtime.instances().find<engine::ObjActiveButton>(id);
      bench.triggers->runs().executor().step(*run);
      unsplit_s = seconds(Clock::now() - start);
      if (run->walk_paused || !run->action_list.empty()) state.SkipWithError("the walk did not end in one step");
    }
    Bench bench{engine::CommandRegistry()};
    fill(bench);
    rt::InstanceSystem& instances = bench.runtime.instances();
    instances.set_clock(std::make_unique<rt::RealClock>());
    instances.create<RestOfFrame>(state.range(0));
    auto& frame_start = instances.create<FrameStart>();
    // How late a frame began; and how long past the next frame's due time
    // its own work held it, what the walks decide (the rest of a frame's
    // lateness is the machine's: how soon a sleep ends).
    const auto lateness = [&] {
      const std::int64_t due = instances.next_frame_due_us();
      instances.run_frame();
      held_us.push_back(static_cast<double>(instances.frame_ended_us() - instances.next_frame_due_us()));
      return static_cast<double>(frame_start.started_us - due);
    };
    idle_late_us.clear();
    for (int i = 0; i < 120; ++i) idle_late_us.push_back(lateness());
    const rt::InstanceId id = bench.triggers->scr_trigger_button("b", rt::kNoHandle, -1, false, rt::Side::Streamer);
    const auto start = Clock::now();
    late_us.clear();
    held_us.clear();
    while (instances.exists(id)) late_us.push_back(lateness());
    split_s = seconds(Clock::now() - start);
    frames = static_cast<double>(late_us.size());
  }
  // The worst and the 95th percentile, in ms.
  const auto worst = [](std::vector<double> us) { return us.empty() ? 0 : *std::max_element(us.begin(), us.end()) / 1000; };
  const auto p95 = [](std::vector<double> us) {
    if (us.empty()) return 0.0;
    std::sort(us.begin(), us.end());
    return us[us.size() * 95 / 100] / 1000;
  };
  state.counters["unsplit_s"] = unsplit_s;
  state.counters["split_s"] = split_s;
  state.counters["ratio"] = split_s / unsplit_s;
  state.counters["frames"] = frames;
  state.counters["idle_late_ms"] = worst(idle_late_us);
  state.counters["idle_late_p95_ms"] = p95(idle_late_us);
  state.counters["late_ms"] = worst(late_us);
  state.counters["late_p95_ms"] = p95(late_us);
  state.counters["held_ms"] = worst(held_us);
}
BENCHMARK(BM_long_run_over_frames)->Arg(0)->Arg(4'000)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);

// The same run in the whole program (headless, a deck on, the app server
// off): on the manual clock in one walk, then over the program's own frames
// paced on the wall clock, with what the program's frames do besides.
void BM_long_run_in_the_program(benchmark::State& state) {
  test_support::ProgramHarness harness;
  harness.write_file("json/decks_data.json", R"({"default": [{"deck_name": "Main", "unique_id": "d1", "on": true,
    "button_list": [{"button_id": "long", "persistent": false, "command_list": [
      {"pos": 0, "cmd": 9, "ms": 0, "v0": 1, "b0": "1000000"},
      {"pos": 1, "cmd": 15, "ms": 0, "b0": "i", "b1": "+=", "b2": "1"}]}]}], "crc_list": {}, "image_list": []})");
  if (!harness.start()) return state.SkipWithError("the program did not start");
  harness.step_frames(30);
  rt::InstanceSystem& instances = harness.runtime().instances();
  const auto runs = [&] { return instances.count<engine::ObjActiveButton>(); };
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  auto& frame_start = instances.create<FrameStart>();
  double unsplit_s = 0, split_s = 0, frames = 0, late_us = 0, held_us = 0;
  for (auto _ : state) {
    harness.triggers().scr_trigger_button("long", rt::kNoHandle, -1, false, rt::Side::Streamer);
    auto start = Clock::now();
    for (int i = 0; i < 10 && runs() > 0; ++i) harness.step_frames(1);
    unsplit_s = seconds(Clock::now() - start);
    if (runs() > 0) return state.SkipWithError("the run did not end in one walk");

    bench_support::run_paced_on_wall_clock(instances);
    harness.step_frames(30);
    harness.triggers().scr_trigger_button("long", rt::kNoHandle, -1, false, rt::Side::Streamer);
    start = Clock::now();
    frames = late_us = held_us = 0;
    while (runs() > 0) {
      const std::int64_t due = instances.next_frame_due_us();
      harness.step_frames(1);
      late_us = std::max(late_us, static_cast<double>(frame_start.started_us - due));
      held_us = std::max(held_us, static_cast<double>(instances.frame_ended_us() - instances.next_frame_due_us()));
      ++frames;
    }
    split_s = seconds(Clock::now() - start);
  }
  state.counters["unsplit_s"] = unsplit_s;
  state.counters["split_s"] = split_s;
  state.counters["ratio"] = split_s / unsplit_s;
  state.counters["frames"] = frames;
  state.counters["late_ms"] = late_us / 1000;
  state.counters["held_ms"] = held_us / 1000;
}
BENCHMARK(BM_long_run_in_the_program)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3);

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
    bench.triggers->scr_trigger_button("b", rt::kNoHandle, -1, false, rt::Side::Streamer);
    const std::size_t before = mallinfo2().uordblks;
    for (std::size_t i = 0; i < queue_size; ++i) bench.triggers->scr_trigger_button("b", event, -1, false, rt::Side::Streamer);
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

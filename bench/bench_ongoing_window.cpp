// One frame of the ongoing buttons window over 5,000 runs and 5,000 queued
// runs with a search text: every row is walked and filtered each frame.
// Goal: under 2 ms a frame.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/commands/command_services.h"
#include "engine/runs/obj_active_button.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/windows/ongoing_buttons/ongoing_buttons.h"
#include "window_bench.h"

namespace {

// Times frames of the window that lists ongoing and queued button runs. The setup makes 5,000
// button records, one run instance for each, and one queue entry for each, the entries sorted into
// lists by group. The window gets the queues through BenchQueues and the records by handle. The
// run handlers do nothing, so no button work is added to the timed frames.
struct IdleRuns final : engine::RunHandlers {
  void run_step(engine::ObjActiveButton&) override {}
  void run_end_step(engine::ObjActiveButton&) override {}
  void run_ended(engine::ObjActiveButton&) override {}
};

// Only queued_runs gives out real data, the map filled by the benchmark. The rest are fixed
// answers: a trigger starts nothing and returns 0, and no button is reported as going.
struct BenchQueues final : engine::ButtonRunControl {
  rt::Handle queues = rt::kNoHandle;
  rt::InstanceId scr_trigger_button(const rt::Value&, rt::Handle, const rt::Value&, bool, rt::Side) override {
    return 0;
  }
  bool run_going(const rt::Value&) const override { return false; }
  rt::Handle queued_runs() const override { return queues; }
  void start_queued(const rt::Value&) override {}
  void drop_queued_runs() override {}
};

void BM_ongoing_window_frame(benchmark::State& state) {
  bench_support::WindowBench bench(1166, 924);
  if (!bench.ready(state)) return;
  rt::Runtime& runtime = bench.runtime;
  ui::Context& context = bench.context;

  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle buttons = maps.create();
  IdleRuns handlers;
  BenchQueues queues;
  queues.queues = maps.create();
  for (int i = 0; i < 5000; ++i) {
    const std::string id = "button" + std::to_string(i);
    const rt::Handle record = maps.create();
    // The remainder spreads the buttons evenly, 100 to each of 50 groups: button137 goes to
    // group37. The queue key further down is formed the same way, so a button's entry lies in its
    // own group's queue.
    maps.set(record, "group_id", "group" + std::to_string(i % 50));
    maps.set(record, "text", "Caption\nof " + id);
    maps.set_map(buttons, id, record);
    engine::ObjActiveButton& run = runtime.instances().create<engine::ObjActiveButton>(handlers);
    run.state.button_id = rt::Value(id);
    run.button_duration = 60000;
    const std::string key = "group" + std::to_string(i % 50);
    // The first entry of a group makes its list, so buttons 0 to 49 each create one and button50
    // finds that of group0.
    if (!maps.is_list(queues.queues, key)) maps.set_list(queues.queues, key, lists.create());
    const rt::Handle list = maps.find(queues.queues, key).handle();
    const rt::Handle entry = maps.create();
    maps.set(entry, "button_id", id);
    lists.add(list, static_cast<double>(entry));
    // The mark goes on the entry just added, at size minus one: button50 is second in group0, so
    // its index is 1.
    lists.mark_map(list, static_cast<std::ptrdiff_t>(lists.size(list)) - 1);
  }

  bench_support::BenchOpener& opener = runtime.instances().create<bench_support::BenchOpener>();
  ui::ongoing_buttons::ObjOngoingButtons* window = ui::ongoing_buttons::open(
      ui::frame::Opener(opener, opener.allow_click), context,
      ui::ongoing_buttons::Services{[&queues] { return &queues; }, buttons});
  // Upper case, while the ids and captions are in lower case. Of the numbers 0 to 4999, 1,111
  // begin with 4.
  window->boxes.text_box[0] = "BUTTON4";
  // Two frames run untimed with the search text already set, so the loop does not include the
  // first frames after opening.
  runtime.instances().run_frame();
  runtime.instances().run_frame();
  for (auto _ : state) runtime.instances().run_frame();
}

}  // namespace

BENCHMARK(BM_ongoing_window_frame)->Unit(benchmark::kMillisecond)->Iterations(100);

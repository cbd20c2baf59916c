// The scheduler with many pending actions: adding one and draining one
// against 10k, 100k and 1M pending entries (both O(log n)), and filling and
// draining a whole queue.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/timers/timer_queue.h"
#include "core/utils/dev_log.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"

namespace {

// The actions do nothing, so only the queue's own work is measured.
constexpr int kIdleKind = static_cast<int>(core::TimerAction::YouTubePoll);

struct IdleActions final : core::TimerActions {
  void run_timer_action(core::TimerAction, core::TimerArguments&) override {}
};
constexpr double kFarFuture = 1e12;

rt::ManualClock& use_manual_clock(rt::Runtime& runtime) {
  auto clock = std::make_unique<rt::ManualClock>();
  rt::ManualClock& kept = *clock;
  runtime.instances().set_clock(std::move(clock));
  return kept;
}

std::vector<double> due_times(rt::Runtime& runtime, std::int64_t count) {
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) times.push_back(1 + runtime.random().random_real(kFarFuture));
  return times;
}

// One action added and one drained while n others wait (all later).
void BM_scheduler(benchmark::State& state) {
  rt::Runtime runtime;
  use_manual_clock(runtime);  // stays at 0: the pending entries never fall due
  const core::DevLog log;
  core::TimerQueue scheduler(runtime, log);
  IdleActions idle;
  for (double due : due_times(runtime, state.range(0))) scheduler.scr_add_priority_queue(kIdleKind, due, "pending");
  for (auto _ : state) {
    scheduler.scr_add_priority_queue(kIdleKind, 0, "due now");
    benchmark::DoNotOptimize(scheduler.drain(idle));
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_scheduler)->RangeMultiplier(10)->Range(10000, 1000000)->Complexity(benchmark::oLogN);

// n actions at random due times added, then all drained in one frame.
void BM_scheduler_fill_and_drain(benchmark::State& state) {
  rt::Runtime runtime;
  rt::ManualClock& clock = use_manual_clock(runtime);
  const std::vector<double> times = due_times(runtime, state.range(0));
  const core::DevLog log;
  core::TimerQueue scheduler(runtime, log);
  IdleActions idle;
  for (auto _ : state) {
    for (double due : times) scheduler.scr_add_priority_queue(kIdleKind, clock.now_ms() + due, "pending");
    clock.advance_ms(static_cast<std::int64_t>(kFarFuture) + 1);
    benchmark::DoNotOptimize(scheduler.drain(idle));
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_scheduler_fill_and_drain)
    ->RangeMultiplier(10)
    ->Range(10000, 1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace

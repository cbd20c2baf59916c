// The whole program in a benchmark: frames run back to back, but on the
// wall clock, so the program's timers (an OBS connection's keep-alive, for
// one) see the time that really passed. On the tests' manual clock every
// frame moves time a whole frame period on, and a fast loop would run the
// program's time far ahead of the peers it talks to.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "support/program_harness.h"

namespace bench_support {

class WallClockNoWaits final : public rt::Clock {
 public:
  // Goes on from `from_us`, so the program's time never runs backwards.
  explicit WallClockNoWaits(std::int64_t from_us) : from_us_(from_us) {}
  std::int64_t now_us() const override {
    return from_us_ +
           std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
  }
  // A frame never waits for its turn.
  void sleep_until(std::int64_t) override {}

 private:
  std::int64_t from_us_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// After start(): the harness's manual clock is gone from then on.
inline void run_on_wall_clock(test_support::ProgramHarness& harness) {
  rt::InstanceSystem& instances = harness.runtime().instances();
  instances.set_clock(std::make_unique<WallClockNoWaits>(instances.clock().now_us()));
}

}  // namespace bench_support

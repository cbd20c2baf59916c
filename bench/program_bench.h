// The whole program in a benchmark: frames run back to back, but on the
// wall clock, so the program's timers (an OBS connection's keep-alive, for
// one) see the time that really passed. On the tests' manual clock every
// frame moves time a whole frame period on, and a fast loop would run the
// program's time far ahead of the peers it talks to. Or frames paced as the
// program's are, each waiting until it is due.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "support/program_harness.h"

namespace bench_support {

// Goes on from `from_us`, so the program's time never runs backwards.
// Paced, a frame waits for its turn, the wait spent on the sockets, as the
// program's does; back to back, a frame never waits.
class WallClock final : public rt::Clock {
 public:
  enum class Frames { BackToBack, Paced };
  WallClock(std::int64_t from_us, Frames frames) : from_us_(from_us), paced_(frames == Frames::Paced) {}
  std::int64_t now_us() const override {
    return from_us_ +
           std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count();
  }
  void sleep_until(std::int64_t us) override {
    if (paced_) std::this_thread::sleep_until(start_ + std::chrono::microseconds(us - from_us_));
  }
  bool real_time() const override { return paced_; }

 private:
  std::int64_t from_us_;
  bool paced_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Frames paced on the wall clock from now on.
inline void run_paced_on_wall_clock(rt::InstanceSystem& instances) {
  instances.set_clock(std::make_unique<WallClock>(instances.clock().now_us(), WallClock::Frames::Paced));
}

// After start(): the harness's manual clock is gone from then on.
inline void run_on_wall_clock(test_support::ProgramHarness& harness) {
  rt::InstanceSystem& instances = harness.runtime().instances();
  instances.set_clock(std::make_unique<WallClock>(instances.clock().now_us(), WallClock::Frames::BackToBack));
}

}  // namespace bench_support

#include "runtime/frame/clock.h"

#include <chrono>
#include <thread>

#include "runtime/value.h"

namespace rt {

namespace {
std::int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

RealClock::RealClock() : start_ns_(steady_ns()) {}

std::int64_t RealClock::now_us() const { return (steady_ns() - start_ns_) / 1000; }

void RealClock::sleep_until(std::int64_t us) {
  // A sleep may end a little early on the steady clock's rounding.
  for (std::int64_t left = us - now_us(); left > 0; left = us - now_us())
    std::this_thread::sleep_for(std::chrono::microseconds(left));
}

void ManualClock::sleep_until(std::int64_t us) {
  if (us > now_us_) now_us_ = us;
}

void ManualClock::advance_us(std::int64_t us) {
  if (us < 0) throw RuntimeError("a manual clock cannot go backwards");
  now_us_ += us;
}

}  // namespace rt

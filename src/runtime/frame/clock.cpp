#include "runtime/frame/clock.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "runtime/value.h"

// [[gnu::hot]]: run by every frame, idle or not, and laid out with the
// rest of that code (CMakeLists.txt), so a frame touches few pages of it.

namespace rt {

namespace {
// CLOCK_MONOTONIC, which sleep_until sleeps on and the steady clock reads,
// read straight: every frame reads it, and the steady clock's own function
// is one more page of code for a frame to touch.
std::int64_t steady_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
}  // namespace

RealClock::RealClock() : start_ns_(steady_ns()) {}

[[gnu::hot]] std::int64_t RealClock::now_us() const { return (steady_ns() - start_ns_) / 1000; }

[[gnu::hot]] void RealClock::sleep_until(std::int64_t us) {
  // One sleep to an absolute time of the clock the steady clock reads
  // (CLOCK_MONOTONIC), so the thread wakes once per frame, never early. A
  // time already past returns at once; the frame asks only when its own
  // reading says the time is ahead, so no second reading is taken here.
  const std::int64_t wake_ns = start_ns_ + std::clamp<std::int64_t>(us, 0, INT64_MAX / 2000) * 1000;
  const timespec wake{static_cast<time_t>(wake_ns / 1'000'000'000), static_cast<long>(wake_ns % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
  }
}

void ManualClock::sleep_until(std::int64_t us) {
  if (us > now_us_) now_us_ = us;
}

void ManualClock::advance_us(std::int64_t us) {
  if (us < 0) throw RuntimeError("a manual clock cannot go backwards");
  now_us_ += us;
}

}  // namespace rt

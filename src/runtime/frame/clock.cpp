#include "runtime/frame/clock.h"

#include <poll.h>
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

[[gnu::hot]] bool RealClock::sleep_until_watching(std::int64_t us, std::int64_t now_us, const int* fds, int count) {
  constexpr int kMostWatched = 4;
  if (count <= 0 || count > kMostWatched || us <= now_us) {
    sleep_until(us);
    return false;
  }
  pollfd watched[kMostWatched];
  for (int i = 0; i < count; ++i) watched[i] = {fds[i], POLLIN, 0};
  // The wait runs from a reading taken before it, so it ends no earlier
  // than the frame is due.
  const std::int64_t wait_ns = (us - now_us) * 1000;
  const timespec wait{static_cast<time_t>(wait_ns / 1'000'000'000), static_cast<long>(wait_ns % 1'000'000'000)};
  const int ready = ppoll(watched, static_cast<nfds_t>(count), &wait, nullptr);
  if (ready == 0) return true;
  // Something came (or a signal): the rest of the wait is a plain sleep.
  sleep_until(us);
  return false;
}

void ManualClock::sleep_until(std::int64_t us) {
  if (us > now_us_) now_us_ = us;
}

void ManualClock::advance_us(std::int64_t us) {
  if (us < 0) throw RuntimeError("a manual clock cannot go backwards");
  now_us_ += us;
}

}  // namespace rt

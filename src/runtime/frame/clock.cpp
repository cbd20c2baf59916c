#include "runtime/frame/clock.h"

#include <poll.h>
#include <sys/epoll.h>
#include <time.h>
#include <unistd.h>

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

// The wait from a reading taken before it to the time the frame is due, so
// it ends no earlier than that.
timespec wait_from(std::int64_t now_us, std::int64_t us) {
  const std::int64_t wait_ns = (us - now_us) * 1000;
  return {static_cast<time_t>(wait_ns / 1'000'000'000), static_cast<long>(wait_ns % 1'000'000'000)};
}
}  // namespace

RealClock::RealClock() : start_ns_(steady_ns()) {}

RealClock::~RealClock() {
  if (epoll_ >= 0) close(epoll_);
}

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
  if (count <= 0 || count > kMostWatched || us <= now_us) {
    sleep_until(us);
    return false;
  }
  pollfd watched[kMostWatched];
  for (int i = 0; i < count; ++i) watched[i] = {fds[i], POLLIN, 0};
  const timespec wait = wait_from(now_us, us);
  const int ready = ppoll(watched, static_cast<nfds_t>(count), &wait, nullptr);
  if (ready == 0) return true;
  // Something came (or a signal): the rest of the wait is a plain sleep.
  sleep_until(us);
  return false;
}

// A poll hands each descriptor to the kernel twice a wait (before it sleeps
// and after it wakes) and hooks itself on each one's queue and off again;
// an epoll set holds them between waits, and its wait only sleeps.
[[gnu::hot]] bool RealClock::sleep_until_watching_open(std::int64_t us, std::int64_t now_us, const int* fds,
                                                       int count) {
  if (count <= 0 || count > kMostWatched || us <= now_us || epoll_refused_ || !hold_watched(fds, count))
    return sleep_until_watching(us, now_us, fds, count);
  epoll_event came[kMostWatched];
  const timespec wait = wait_from(now_us, us);
  const int ready = epoll_pwait2(epoll_, came, count, &wait, nullptr);
  if (ready == 0) return true;
  if (ready < 0 && errno == ENOSYS) {
    // A kernel older than the call: poll from now on.
    epoll_refused_ = true;
    return sleep_until_watching(us, now_us, fds, count);
  }
  sleep_until(us);
  return false;
}

bool RealClock::hold_watched(const int* fds, int count) {
  // A set the kernel would not hold is not offered again until it changes.
  if (count == held_count_ && std::equal(fds, fds + count, held_)) return epoll_ >= 0;
  if (epoll_ >= 0) close(epoll_);
  epoll_ = -1;
  std::copy(fds, fds + count, held_);
  held_count_ = count;
  const int set = epoll_create1(EPOLL_CLOEXEC);
  if (set < 0) return false;
  for (int i = 0; i < count; ++i) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fds[i];
    // One it won't hold (a file, or one given twice): these waits poll.
    if (epoll_ctl(set, EPOLL_CTL_ADD, fds[i], &event) != 0) {
      close(set);
      return false;
    }
  }
  epoll_ = set;
  return true;
}

void ManualClock::sleep_until(std::int64_t us) {
  if (us > now_us_) now_us_ = us;
}

void ManualClock::advance_us(std::int64_t us) {
  if (us < 0) throw RuntimeError("a manual clock cannot go backwards");
  now_us_ += us;
}

}  // namespace rt

// Time as the frame loop sees it: microseconds since the clock started.
// The program runs on the real clock; tests use the manual clock, which only
// moves when told to (or when the frame loop "sleeps" on it), so frames and
// time can be stepped without waiting.
#pragma once

#include <cstdint>

namespace rt {

class Clock {
 public:
  virtual ~Clock() = default;

  // Microseconds since the clock started; never goes backwards.
  virtual std::int64_t now_us() const = 0;
  std::int64_t now_ms() const { return now_us() / 1000; }
  // Returns once now_us() has reached the given time (at once if it has).
  virtual void sleep_until(std::int64_t us) = 0;
  // sleep_until, watching the descriptors meanwhile; now_us is a reading
  // taken before the call. True when the time came with none of them
  // readable, so nothing came on them before it: then a caller that would
  // look at them at once need not. A clock that cannot tell sleeps and
  // answers false.
  virtual bool sleep_until_watching(std::int64_t us, std::int64_t now_us, const int* fds, int count) {
    (void)now_us, (void)fds, (void)count;
    sleep_until(us);
    return false;
  }
  // sleep_until_watching, for descriptors that stay open, each naming the
  // same file, while the program runs (its own connections): the clock may
  // keep them registered from one wait to the next, which makes a wait
  // that watches them cheaper than one that gives them to the kernel anew.
  virtual bool sleep_until_watching_open(std::int64_t us, std::int64_t now_us, const int* fds, int count) {
    return sleep_until_watching(us, now_us, fds, count);
  }
  // Whether its microseconds pass as real time does, so the frame may spend
  // the wait for the next frame blocked on real events (the network)
  // instead of sleeping.
  virtual bool real_time() const { return false; }
};

class RealClock final : public Clock {
 public:
  RealClock();
  ~RealClock() override;
  RealClock(const RealClock&) = delete;
  RealClock& operator=(const RealClock&) = delete;
  std::int64_t now_us() const override;
  void sleep_until(std::int64_t us) override;
  bool sleep_until_watching(std::int64_t us, std::int64_t now_us, const int* fds, int count) override;
  bool sleep_until_watching_open(std::int64_t us, std::int64_t now_us, const int* fds, int count) override;
  bool real_time() const override { return true; }

 private:
  static constexpr int kMostWatched = 4;
  // Registers fds in a new epoll set unless they are the ones it holds.
  bool hold_watched(const int* fds, int count);

  std::int64_t start_ns_;  // steady-clock reading at construction
  // The epoll set of the open descriptors the last waits watched; -1
  // before the first, or where the kernel gives none (then waits poll).
  int epoll_ = -1;
  bool epoll_refused_ = false;
  int held_[kMostWatched] = {};
  int held_count_ = 0;
};

class ManualClock final : public Clock {
 public:
  std::int64_t now_us() const override { return now_us_; }
  // Sleeping jumps straight to the wake-up time.
  void sleep_until(std::int64_t us) override;

  void advance_us(std::int64_t us);
  void advance_ms(std::int64_t ms) { advance_us(ms * 1000); }

 private:
  std::int64_t now_us_ = 0;
};

}  // namespace rt

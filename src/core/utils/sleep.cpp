#include "core/utils/sleep.h"

#include <chrono>
#include <thread>

namespace core {

void scr_sleep(double milliseconds) {
  if (!(milliseconds > 0)) return;
  if (milliseconds > kMaxSleepMilliseconds) milliseconds = kMaxSleepMilliseconds;
  using Clock = std::chrono::steady_clock;
  const auto deadline =
      Clock::now() + std::chrono::microseconds(static_cast<long long>(milliseconds * 1000.0 + 0.5));
  // sleep_until may wake early on some systems; the loop makes "at least" hold.
  while (Clock::now() < deadline) std::this_thread::sleep_until(deadline);
}

}  // namespace core

// The floor under the idle figure: a process that only wakes 60 times a
// second on the clock the frame loop sleeps on, and does nothing else. What
// bench/idle_cpu.sh reports for it is the machine's cost of waking up.
#include <time.h>

#include <cerrno>
#include <cstdint>

int main() {
  constexpr std::int64_t kPeriodNs = 1'000'000'000 / 60;
  timespec wake{};
  clock_gettime(CLOCK_MONOTONIC, &wake);
  for (;;) {
    std::int64_t ns = wake.tv_nsec + kPeriodNs;
    wake.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
    wake.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
  }
}

/*
 * Times the sleep with a steady clock, which changes to the system time do not disturb, for
 * ordinary, empty and overlong waits.
 */
#include "core/utils/sleep.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace {

using Clock = std::chrono::steady_clock;

double elapsed_ms(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

TEST(ScrSleep, ReturnsAfterAtLeastTheTimeAsked) {
  const auto start = Clock::now();
  core::scr_sleep(30);
  EXPECT_GE(elapsed_ms(start), 30.0);
}

TEST(ScrSleep, NothingToWaitForReturnsAtOnce) {
  const auto start = Clock::now();
  core::scr_sleep(0);
  core::scr_sleep(-500);
  core::scr_sleep(std::numeric_limits<double>::quiet_NaN());
  // The limit is generous because a busy system may delay the thread.
  EXPECT_LT(elapsed_ms(start), 500.0);
}

TEST(ScrSleep, ALongWaitIsCutToOneSecond) {
  const auto start = Clock::now();
  core::scr_sleep(1e12);
  const double took = elapsed_ms(start);
  // The cut wait must still last the whole maximum.
  EXPECT_GE(took, core::kMaxSleepMilliseconds);
  EXPECT_LT(took, 5000.0);
}

}  // namespace

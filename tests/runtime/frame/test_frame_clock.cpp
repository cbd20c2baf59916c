// The clocks the frame runs on.
#include <gtest/gtest.h>

#include "runtime/frame/clock.h"
#include "runtime/value.h"

namespace {

TEST(ManualClockTest, MovesOnlyWhenToldOrWhenSleeping) {
  rt::ManualClock clock;
  EXPECT_EQ(clock.now_us(), 0);
  clock.advance_ms(3);
  clock.advance_us(250);
  EXPECT_EQ(clock.now_us(), 3250);
  EXPECT_EQ(clock.now_ms(), 3);
  clock.sleep_until(10000);
  EXPECT_EQ(clock.now_us(), 10000);
  clock.sleep_until(2000);  // in the past: no time passes
  EXPECT_EQ(clock.now_us(), 10000);
  EXPECT_THROW(clock.advance_us(-1), rt::RuntimeError);
}

TEST(RealClockTest, StartsAtZeroAndSleepsUntilTheTimeHasCome) {
  rt::RealClock clock;
  const std::int64_t start = clock.now_us();
  EXPECT_GE(start, 0);
  EXPECT_LT(start, 1'000'000);
  clock.sleep_until(start + 2000);
  EXPECT_GE(clock.now_us(), start + 2000);
  clock.sleep_until(0);  // already past: returns at once
}

}  // namespace

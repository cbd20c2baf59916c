// The clocks the frame runs on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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

// The wait that watches descriptors: it never ends early, and says nothing
// came only when nothing did, before it began or during it.
TEST(RealClockTest, AWaitThatWatchesSaysQuietOnlyWhenNothingCameAndNeverEndsEarly) {
  rt::RealClock clock;
  enum class Write { Never, Before, During };
  const struct {
    const char* name;
    Write write;
    bool quiet;
  } cases[] = {{"nothing written", Write::Never, true},
               {"written before the wait", Write::Before, false},
               {"written during the wait", Write::During, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    int other[2];
    ASSERT_EQ(pipe(other), 0);
    if (c.write == Write::Before) {
      ASSERT_EQ(write(ends[1], "x", 1), 1);
    }
    std::thread writer;
    if (c.write == Write::During)
      writer = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(write(ends[1], "x", 1), 1);
      });
    const std::int64_t now = clock.now_us();
    const std::int64_t due = now + 30'000;
    const int watched[] = {other[0], ends[0]};
    EXPECT_EQ(clock.sleep_until_watching(due, now, watched, 2), c.quiet);
    EXPECT_GE(clock.now_us(), due);
    if (writer.joinable()) writer.join();
    for (int fd : {ends[0], ends[1], other[0], other[1]}) close(fd);
  }
  // A time already past, or nothing to watch, tells nothing.
  const int none[] = {0};
  EXPECT_FALSE(clock.sleep_until_watching(0, clock.now_us(), none, 1));
  const std::int64_t now = clock.now_us();
  EXPECT_FALSE(clock.sleep_until_watching(now + 1000, now, none, 0));
  EXPECT_GE(clock.now_us(), now + 1000);
}

}  // namespace

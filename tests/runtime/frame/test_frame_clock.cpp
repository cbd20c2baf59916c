// The clocks the frame runs on.
#include <fcntl.h>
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
    // Long enough for the writer to be scheduled on a busy machine.
    const std::int64_t due = now + (c.write == Write::During ? 300'000 : 30'000);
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

// The wait for descriptors that stay open keeps them registered from one
// wait to the next: it must still hear what comes on each, follow a set that
// changes, and poll what the kernel won't register.
TEST(RealClockTest, AWaitOnOpenDescriptorsHearsEachOfThemAcrossWaitsAndFollowsTheSet) {
  rt::RealClock clock;
  int pipes[3][2];
  for (auto& ends : pipes) ASSERT_EQ(pipe(ends), 0);
  const int pair[] = {pipes[0][0], pipes[1][0]};
  const int other[] = {pipes[0][0], pipes[2][0]};
  enum class Write { Never, Before, During };
  const struct {
    const char* name;
    const int* watched;
    int pipe;  // the one written to
    Write write;
    bool quiet;
  } cases[] = {
      {"nothing written", pair, 0, Write::Never, true},
      {"the first written before the wait", pair, 0, Write::Before, false},
      {"the second written during the wait", pair, 1, Write::During, false},
      {"nothing written again", pair, 0, Write::Never, true},
      {"another set, its new one written", other, 2, Write::During, false},
      {"the set before, its dropped one written", pair, 1, Write::Before, false},
      {"the set before, nothing written", pair, 0, Write::Never, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int written = pipes[c.pipe][1];
    if (c.write == Write::Before) {
      ASSERT_EQ(write(written, "x", 1), 1);
    }
    std::thread writer;
    if (c.write == Write::During)
      writer = std::thread([written] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(write(written, "x", 1), 1);
      });
    const std::int64_t now = clock.now_us();
    // Long enough for the writer to be scheduled on a busy machine.
    const std::int64_t due = now + (c.write == Write::During ? 300'000 : 30'000);
    EXPECT_EQ(clock.sleep_until_watching_open(due, now, c.watched, 2), c.quiet);
    EXPECT_GE(clock.now_us(), due);
    if (writer.joinable()) writer.join();
    // What came is read, so the next case starts quiet.
    char byte;
    if (c.write != Write::Never) {
      EXPECT_EQ(read(pipes[c.pipe][0], &byte, 1), 1);
    }
  }
  // A file, which epoll won't hold and a poll finds always readable.
  const int file = open("/proc/self/stat", O_RDONLY);
  ASSERT_GE(file, 0);
  const int with_file[] = {pipes[0][0], file};
  const std::int64_t now = clock.now_us();
  EXPECT_FALSE(clock.sleep_until_watching_open(now + 5000, now, with_file, 2));
  EXPECT_GE(clock.now_us(), now + 5000);
  close(file);
  for (auto& ends : pipes)
    for (int fd : ends) close(fd);
}

}  // namespace

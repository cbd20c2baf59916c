// The wait between frames: on a clock that passes real time it blocks on the
// idle wait, runs the work that comes between frames and keeps the frames'
// pace; on the manual clock it is one sleep, as ever.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "scripted_instance.h"

namespace {

using frame_test::Log;
using frame_test::Scripted;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Stepped by hand like the manual clock, but it claims real time, so the
// frame waits on work between frames with it.
class SteppedRealClock final : public rt::Clock {
 public:
  std::int64_t now_us() const override { return now_us_; }
  void sleep_until(std::int64_t us) override {
    if (us > now_us_) now_us_ = us;
  }
  bool real_time() const override { return true; }
  void advance_us(std::int64_t us) { now_us_ += us; }

 private:
  std::int64_t now_us_ = 0;
};

// Tells, from its destructor, that its memory has been given back.
class Doomed : public rt::Instance {
 public:
  explicit Doomed(bool* freed) : freed_(freed) {}
  ~Doomed() override { *freed_ = true; }

 private:
  bool* freed_;
};

// A clock that tells what the frame's wait watched and answers as told.
class WatchingClock final : public rt::Clock {
 public:
  std::int64_t now_us() const override { return now_us_; }
  void sleep_until(std::int64_t us) override {
    if (us > now_us_) now_us_ = us;
    watched.emplace_back();
  }
  bool sleep_until_watching(std::int64_t us, std::int64_t, const int* fds, int count) override {
    if (us > now_us_) now_us_ = us;
    watched.emplace_back(fds, fds + count);
    open.push_back(false);
    return quiet;
  }
  bool sleep_until_watching_open(std::int64_t us, std::int64_t now, const int* fds, int count) override {
    sleep_until_watching(us, now, fds, count);
    open.back() = true;
    return quiet;
  }
  bool quiet = true;
  std::vector<std::vector<int>> watched;  // per wait; empty: a plain sleep
  std::vector<bool> open;                 // per watching wait: of descriptors held open

 private:
  std::int64_t now_us_ = 0;
};

// A watch asked for holds for the next wait alone, and the frame after it
// hears what that wait saw; without one, or with too many, nothing is said.
TEST(FrameWaitWatch, AWatchHoldsForOneWaitAndTheFrameAfterItHearsWhatItSaw) {
  rt::Runtime runtime;
  rt::InstanceSystem& instances = runtime.instances();
  auto owned = std::make_unique<WatchingClock>();
  WatchingClock* clock = owned.get();
  instances.set_clock(std::move(owned));
  std::vector<bool> heard;
  instances.add_hook(rt::FramePoint::SocketPoll, [&] { heard.push_back(instances.wait_watched_quiet()); });
  const int fds[] = {7, 9};
  instances.run_frame();  // the first frame is due at once: no wait
  instances.watch_in_next_wait(fds);
  instances.run_frame();
  instances.run_frame();
  clock->quiet = false;
  instances.watch_in_next_wait(fds);
  instances.run_frame();
  EXPECT_THAT(heard, ElementsAre(false, true, false, false));
  ASSERT_EQ(clock->watched.size(), 3u);
  EXPECT_THAT(clock->watched[0], ElementsAre(7, 9));
  EXPECT_THAT(clock->watched[1], IsEmpty());
  EXPECT_THAT(clock->watched[2], ElementsAre(7, 9));
  const int five[] = {1, 2, 3, 4, 5};
  EXPECT_THROW(instances.watch_in_next_wait(five), rt::RuntimeError);
  EXPECT_THROW(instances.watch_open_in_next_wait(five), rt::RuntimeError);
  // Descriptors held open reach the clock as such, for that wait alone.
  instances.watch_open_in_next_wait(fds);
  instances.run_frame();
  instances.watch_in_next_wait(fds);
  instances.run_frame();
  ASSERT_EQ(clock->watched.size(), 5u);
  EXPECT_THAT(clock->watched[3], ElementsAre(7, 9));
  EXPECT_THAT(clock->open, ElementsAre(false, false, true, false));
}

class IdleWaitTest : public ::testing::Test {
 protected:
  IdleWaitTest() {
    auto stepped = std::make_unique<SteppedRealClock>();
    clock = stepped.get();
    instances.set_clock(std::move(stepped));
    instances.set_frame_rate(50);  // 20,000 µs a frame
    instances.add_hook(rt::FramePoint::SocketPoll, [this] { log.push_back("hook:socket poll"); });
    instances.add_hook(rt::FramePoint::WorkDone, [this] { log.push_back("hook:work done"); });
    instances.set_idle_wait([this](std::chrono::microseconds most) { return wait(most); });
  }

  // Each wait takes `step_us` of the clock; the first `bursts` bring an
  // event, the next one finds nothing.
  bool wait(std::chrono::microseconds most) {
    offered.push_back(most.count());
    log.push_back("wait at " + std::to_string(clock->now_us()));
    if (bursts == 0) return false;
    --bursts;
    clock->advance_us(step_us);
    instances.queue_async(rt::AsyncEvent::Network, runtime.maps().create());
    return true;
  }

  rt::Runtime runtime;
  rt::InstanceSystem& instances = runtime.instances();
  SteppedRealClock* clock = nullptr;
  Log log;
  int bursts = 0;
  std::int64_t step_us = 1000;
  std::vector<std::int64_t> offered;
};

TEST_F(IdleWaitTest, WorkBetweenFramesRunsAtOnceAndTheFrameStillComesWhenDue) {
  Scripted& a = instances.create<Scripted>(&log, "a");
  a.do_begin_step = [&](Scripted& self) { log.push_back("begin step at " + std::to_string(self.instances().get_timer())); };
  log.clear();
  instances.run_frame();  // the first frame is due at once: no wait
  EXPECT_THAT(offered, IsEmpty());
  EXPECT_THAT(log, ElementsAre("a:begin step", "begin step at 0", "hook:socket poll", "a:step", "a:end step",
                               "hook:work done", "a:draw"));

  log.clear();
  bursts = 2;
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("wait at 0", "hook:socket poll", "a:async network", "hook:work done",  //
                               "wait at 1000", "hook:socket poll", "a:async network", "hook:work done",
                               "wait at 2000",  // nothing more: the clock sleeps the rest
                               "a:begin step", "begin step at 20000", "hook:socket poll", "a:step", "a:end step",
                               "hook:work done", "a:draw"));
  // Each wait is offered the time left until the frame is due.
  EXPECT_THAT(offered, ElementsAre(20000, 19000, 18000));
  EXPECT_EQ(instances.frame_count(), 2);
}

TEST_F(IdleWaitTest, WorkThatRunsPastTheDueTimeEndsTheWaitAndTheFrameRunsLate) {
  instances.run_frame();
  bursts = 5;
  step_us = 15000;
  instances.run_frame();
  // Two bursts: the second ends past 20,000 µs, so the frame runs, late, and
  // the next is due on the old beat (40,000 µs), not a period after it.
  EXPECT_EQ(bursts, 3);
  EXPECT_EQ(clock->now_us(), 30000);
  EXPECT_EQ(instances.frame_count(), 2);
  bursts = 0;
  offered.clear();
  instances.run_frame();
  EXPECT_THAT(offered, ElementsAre(10000));
  EXPECT_EQ(clock->now_us(), 40000);
}

TEST_F(IdleWaitTest, InstancesDestroyedBetweenFramesAreFreedBeforeTheNextWait) {
  bool freed = false;
  Doomed& doomed = instances.create<Doomed>(&freed);
  Scripted& a = instances.create<Scripted>(&log, "a");
  a.do_async = [&](Scripted&, rt::AsyncEvent, rt::Handle) { doomed.destroy(); };
  instances.run_frame();
  bursts = 1;
  std::vector<bool> freed_at_wait;
  instances.set_idle_wait([&](std::chrono::microseconds most) {
    freed_at_wait.push_back(freed);
    return wait(most);
  });
  instances.run_frame();
  EXPECT_THAT(freed_at_wait, ElementsAre(false, true));
}

TEST_F(IdleWaitTest, AnEndAskedForBetweenFramesEndsTheProgramWithoutAnotherFrame) {
  Scripted& a = instances.create<Scripted>(&log, "a");
  a.do_async = [](Scripted& self, rt::AsyncEvent, rt::Handle) { self.instances().end_program(3); };
  instances.run_frame();
  log.clear();
  bursts = 3;
  instances.run_frame();
  EXPECT_THAT(log, ElementsAre("wait at 0", "hook:socket poll", "a:async network", "hook:work done", "a:game end"));
  EXPECT_FALSE(instances.running());
  EXPECT_EQ(instances.exit_code(), 3);
  EXPECT_EQ(instances.frame_count(), 1);
}

TEST_F(IdleWaitTest, AnErrorInTheWaitEndsTheProgramLikeAnyHandlers) {
  std::vector<std::string> errors;
  instances.set_unhandled_error_handler([&](const rt::ErrorRecord& record) {
    errors.push_back(record.long_message);
    return 4;
  });
  instances.set_idle_wait([](std::chrono::microseconds) -> bool { throw rt::RuntimeError("the wait broke"); });
  instances.run_frame();
  instances.run_frame();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], ::testing::HasSubstr("the wait broke"));
  EXPECT_FALSE(instances.running());
  EXPECT_EQ(instances.frame_count(), 1);
}

TEST_F(IdleWaitTest, TheManualClockNeverWaitsOnWork) {
  instances.set_clock(std::make_unique<rt::ManualClock>());
  bursts = 3;
  for (int i = 0; i < 3; ++i) instances.run_frame();
  EXPECT_THAT(offered, IsEmpty());
  EXPECT_EQ(instances.clock().now_us(), 40000);
}

}  // namespace

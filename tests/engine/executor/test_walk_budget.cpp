// The frame's time budget for walks, on the manual clock: a test command
// that takes a known time stands for a command's work, so where a walk
// stops does not depend on the machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/executor/executor.h"
#include "engine/run_world.h"
#include "engine/runs/obj_active_button.h"

namespace engine_test {
namespace {

constexpr int kTakeTime = 18;

// Takes b1 microseconds of the clock (100 when empty) and counts its calls
// in the global named by b0.
engine::CommandResult take_time(engine::CommandCall& call) {
  rt::MapStore& maps = call.services.runtime.maps();
  const std::string counter = call.args.text("b0");
  maps.set(call.services.global_variable, counter, maps.find(call.services.global_variable, counter).real() + 1);
  const double us = call.args.number("b1");
  dynamic_cast<rt::ManualClock&>(call.services.runtime.instances().clock())
      .advance_us(us > 0 ? static_cast<std::int64_t>(us) : 100);
  return engine::CommandResult::go_on();
}

engine::CommandRegistry with_slow_command() {
  engine::CommandRegistry registry = test_commands();
  registry.add(static_cast<model::CommandType>(kTakeTime), take_time, "test");
  return registry;
}

std::string logged(const std::string& text, int ms = 0) {
  return R"("cmd": 15, "ms": )" + std::to_string(ms) + R"(, "b0": ")" + text + "\"";
}

std::string repeat_of(const std::string& amount, int body) {
  return R"("cmd": 9, "ms": 0, "v0": )" + std::to_string(body) + R"(, "b0": ")" + amount + "\"";
}

std::string slow(const std::string& counter, int us = 100) {
  return R"("cmd": 18, "ms": 0, "b0": ")" + counter + R"(", "b1": ")" + std::to_string(us) + "\"";
}

class WalkBudget : public RunWorld {
 protected:
  WalkBudget() : RunWorld(with_slow_command()) {}
  double counted(const std::string& counter) { return global(counter).real(); }
  // Frames until no run is left (at most `most`); returns how many ran.
  int frames_until_done(int most) {
    int ran = 0;
    while (run_count() > 0 && ran < most) {
      frame_after(16);
      ++ran;
    }
    return ran;
  }
};

// The slow commands a frame may run: the whole frame at most, and for each
// run the least steps its walk takes before the budget may stop it, with a
// few steps of slack (a pass is two steps: the command and the pass's end).
constexpr double kMostSlowPerFrame(int runs) {
  return 1e6 / rt::InstanceSystem::kDefaultFrameRate / 100 + runs * static_cast<double>(engine::kLeastWalkSteps);
}

// The frame's own work after the walks (drawing, say), as a time it takes.
class HeavyFrame : public rt::Instance {
 public:
  HeavyFrame(rt::ManualClock& clock, std::int64_t us) : clock_(clock), us_(us) {}

 private:
  void on_end_step() override { clock_.advance_us(us_); }
  rt::ManualClock& clock_;
  std::int64_t us_;
};

TEST_F(WalkBudget, ALongWalkGoesOnInLaterFramesWhileAShortRunKeepsItsFrame) {
  add_button("long", {repeat_of("1000", 1), slow("n"), logged("long done")});
  add_button("short", {logged("short")});
  press("long");
  press("short");
  frame_after(1);
  // The short run came after the long one and still ran in the first frame.
  EXPECT_EQ(log(), "short,");
  EXPECT_LE(counted("n"), kMostSlowPerFrame(1));
  EXPECT_GT(counted("n"), 0);
  EXPECT_EQ(run_count(), 1u);

  double before = counted("n");
  int frames = 1;
  while (run_count() > 0 && frames < 1000) {
    frame_after(16);
    ++frames;
    EXPECT_LE(counted("n") - before, kMostSlowPerFrame(1)) << "frame " << frames;
    before = counted("n");
  }
  EXPECT_EQ(counted("n"), 1000);
  EXPECT_EQ(log(), "short,long done,");
  EXPECT_GE(frames, 5);
}

TEST_F(WalkBudget, FiveLongRunsShareTheFrameAndEachMovesOnInEveryFrame) {
  const std::vector<std::string> ids = {"a", "b", "c", "d", "e"};
  for (const std::string& id : ids) {
    add_button(id, {repeat_of("400", 1), slow(id), logged(id)});
    press(id);
  }
  std::vector<double> before(ids.size(), 0);
  int frames = 0;
  while (run_count() > 0 && frames < 1000) {
    frame_after(16);
    ++frames;
    double in_frame = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      const double now_counted = counted(ids[i]);
      if (before[i] < 400) {
        EXPECT_GT(now_counted, before[i]) << ids[i] << " stood still in frame " << frames;
      }
      in_frame += now_counted - before[i];
      before[i] = now_counted;
    }
    EXPECT_LE(in_frame, kMostSlowPerFrame(5)) << "frame " << frames;
  }
  for (const std::string& id : ids) EXPECT_EQ(counted(id), 400) << id;
  // Each run's own commands kept their order; the runs ended one by one.
  EXPECT_EQ(log(), "a,b,c,d,e,");
  EXPECT_GE(frames, 5);
}

// The walk resumed is the same walk: it keeps the run time it began with,
// so a command that came due meanwhile waits for the next walk, as it
// would behind a walk that took that long in one frame.
TEST_F(WalkBudget, AResumedWalkGoesOnWhereItStoppedWithItsOwnRunTime) {
  add_button("b", {repeat_of("1000", 2), slow("n"), logged("pass"), logged("late", 200), logged("end")});
  press("b");
  EXPECT_GT(frames_until_done(2000), 5);
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += "pass,";
  EXPECT_EQ(log(), expected + "end,late,");
  EXPECT_EQ(counted("n"), 1000);
}

TEST_F(WalkBudget, AWaitInsideALongWalkStillPausesItsPass) {
  add_button("b", {repeat_of("300", 2), slow("n"), R"("cmd": 190, "ms": 0, "b0": "1")", logged("end")});
  press("b");
  frames_until_done(2000);
  EXPECT_EQ(counted("n"), 300);
  EXPECT_EQ(log(), "end,");
}

// Passes in a row are counted over the whole walk, however many frames it
// took: the loop is still cut at the limit, once.
TEST_F(WalkBudget, ThePassLimitCountsAcrossTheFramesOfOneWalk) {
  add_button("b", {repeat_of("1e300", 1), slow("n", 1), logged("after")});
  press("b");
  const int frames = frames_until_done(5000);
  EXPECT_EQ(counted("n"), engine::kMostRepeatPasses);
  EXPECT_EQ(log(), "after,");
  EXPECT_EQ(alerts.texts.size(), 1u);
  EXPECT_GT(frames, 10);
}

// Two long runs take turns over the frames: each resumed walk is still its
// own, so each loop is cut at the limit, once, whatever the other ran.
TEST_F(WalkBudget, TwoLongRunsTakingTurnsAreEachCutAtThePassLimit) {
  for (const std::string id : {"a", "b"}) {
    add_button(id, {repeat_of("1e300", 1), slow(id, 1), logged(id)});
    press(id);
  }
  frame_after(1);
  ASSERT_EQ(run_count(), 2u);
  ASSERT_GT(counted("a"), 0);
  ASSERT_GT(counted("b"), 0);
  int frames = 1;
  while (run_count() > 0 && frames < 5000) {
    const double a = counted("a"), b = counted("b");
    frame_after(16);
    ++frames;
    // Both went on in this frame unless their loop was over.
    if (a < engine::kMostRepeatPasses) {
      EXPECT_GT(counted("a"), a) << "frame " << frames;
    }
    if (b < engine::kMostRepeatPasses) {
      EXPECT_GT(counted("b"), b) << "frame " << frames;
    }
  }
  EXPECT_EQ(counted("a"), engine::kMostRepeatPasses);
  EXPECT_EQ(counted("b"), engine::kMostRepeatPasses);
  EXPECT_EQ(log(), "a,b,");
  EXPECT_EQ(alerts.texts.size(), 2u);
  EXPECT_GT(frames, 10);
}

// Frames that start when due (run_frame sleeps the manual clock there): a
// long walk takes each frame until shortly before the next is due, and never
// holds it past that.
TEST_F(WalkBudget, ALongWalkTakesTheFrameUntilShortlyBeforeTheNextIsDue) {
  add_button("long", {repeat_of("100000", 1), slow("n")});
  press("long");
  frame_after(1);
  for (int frame = 0; frame < 10; ++frame) {
    runtime.instances().run_frame();
    // Nothing after the walk moves the clock: it stands where the walk stopped.
    const std::int64_t stopped = clock->now_us();
    const std::int64_t next_due = runtime.instances().next_frame_due_us();
    EXPECT_GE(stopped, next_due - engine::kFrameMarginUs) << "frame " << frame;
    EXPECT_LE(stopped, next_due) << "frame " << frame;
  }
  EXPECT_EQ(run_count(), 1u);
}

// What the frame does after the walks is left its time: once seen, the
// walks stop early enough for the frame to end before the next is due.
TEST_F(WalkBudget, TheRestOfTheFrameIsLeftTheTimeItTook) {
  runtime.instances().create<HeavyFrame>(*clock, 8'000);
  add_button("long", {repeat_of("100000", 1), slow("n")});
  press("long");
  frame_after(1);
  // The first frames run late: what the rest takes is seen only then.
  runtime.instances().run_frame();
  runtime.instances().run_frame();
  for (int frame = 0; frame < 10; ++frame) {
    const double before = counted("n");
    runtime.instances().run_frame();
    const std::int64_t ended = clock->now_us();
    const std::int64_t next_due = runtime.instances().next_frame_due_us();
    EXPECT_LE(ended, next_due) << "frame " << frame;
    EXPECT_GE(ended, next_due - engine::kFrameMarginUs) << "frame " << frame;
    EXPECT_GT(counted("n"), before + 50) << "frame " << frame;
  }
}

// Seen after a short walk, the rest of the frame is left its time from the
// first frame of a long run that begins in the next.
TEST_F(WalkBudget, TheRestOfTheFrameSeenBeforeKeepsALongRunsFirstFrameInTime) {
  runtime.instances().create<HeavyFrame>(*clock, 8'000);
  add_button("short", {logged("short")});
  add_button("long", {repeat_of("100000", 1), slow("n")});
  press("short");
  frame_after(1);
  EXPECT_EQ(log(), "short,");
  press("long");
  for (int frame = 0; frame < 5; ++frame) {
    runtime.instances().run_frame();
    EXPECT_LE(clock->now_us(), runtime.instances().next_frame_due_us()) << "frame " << frame;
  }
  EXPECT_GT(counted("n"), 0);
}

// A frame's drawing, which only a drawn frame does, and what every frame
// does after the walks, as times they take.
class DrawingFrame : public rt::Instance {
 public:
  DrawingFrame(rt::ManualClock& clock, std::int64_t draw_us, std::int64_t end_step_us)
      : clock_(clock), draw_us_(draw_us), end_step_us_(end_step_us) {}

 private:
  void on_end_step() override { clock_.advance_us(end_step_us_); }
  void on_draw() override { clock_.advance_us(draw_us_); }
  rt::ManualClock& clock_;
  std::int64_t draw_us_, end_step_us_;
};

// Drawn frames and undrawn ones take turns (a window out of focus draws
// only some): a drawn frame is left the time its drawing took, though the
// frame before it took less. Once the drawing stops, the walks get that
// time back, frame by frame.
class WalkBudgetDrawing : public WalkBudget {
 protected:
  static constexpr std::int64_t kDrawUs = 6'000;
  static constexpr std::int64_t kEndStepUs = 200;

  void SetUp() override {
    runtime.instances().create<DrawingFrame>(*clock, kDrawUs, kEndStepUs);
    // Passes of 10 us: a walk stops within a few of them after its time.
    add_button("long", {repeat_of("1000000", 1), slow("n", 10)});
    press("long");
    frame_after(1);
  }
  // Runs a frame, drawn or not; how long before the next frame is due it
  // ended (less than 0: late).
  std::int64_t frame_ends_before_due(bool drawn) {
    runtime.instances().set_drawing(drawn);
    const double before = counted("n");
    runtime.instances().run_frame();
    EXPECT_GT(counted("n"), before + 50) << "the walk stood still";
    return runtime.instances().next_frame_due_us() - clock->now_us();
  }
};

TEST_F(WalkBudgetDrawing, ADrawnFrameAfterAnUndrawnOneEndsWithinAMillisecondOfItsDueTime) {
  // The first frames run late: what the rest of the frame takes is seen only then.
  for (int frame = 0; frame < 4; ++frame) frame_ends_before_due(frame % 2 == 0);
  for (int frame = 0; frame < 40; ++frame) {
    const bool drawn = frame % 2 == 0;
    const std::int64_t early = frame_ends_before_due(drawn);
    EXPECT_GE(early, 0) << (drawn ? "drawn" : "undrawn") << " frame " << frame << " ended late";
    if (drawn) {
      EXPECT_LE(early, engine::kFrameMarginUs) << "drawn frame " << frame;
    }
  }
}

TEST_F(WalkBudgetDrawing, OnceTheDrawingStopsTheWalksTakeTheFrameBack) {
  for (int frame = 0; frame < 20; ++frame) frame_ends_before_due(frame % 2 == 0);
  // Just after the drawing, an undrawn frame is still left the time drawing took.
  EXPECT_GT(frame_ends_before_due(false), kDrawUs);
  // The time left fades by an eighth each frame, down to what the frames take now.
  for (int frame = 0; frame < 40; ++frame) frame_ends_before_due(false);
  const std::int64_t early = frame_ends_before_due(false);
  EXPECT_GE(early, 0);
  EXPECT_LE(early, engine::kFrameMarginUs);
}

// However long the frame's own work takes, every walk still moves on by its
// least share in each frame, and the run ends.
TEST_F(WalkBudget, AFrameItsOwnWorkFillsStillMovesTheWalksOn) {
  runtime.instances().create<HeavyFrame>(*clock, 25'000);
  add_button("long", {repeat_of("1000", 1), slow("n"), logged("done")});
  press("long");
  frame_after(1);
  int frames = 0;
  while (run_count() > 0 && frames < 1000) {
    const double before = counted("n");
    runtime.instances().run_frame();
    ++frames;
    if (run_count() > 0) {
      EXPECT_GE(counted("n") - before, static_cast<double>(engine::kLeastWalkUs) / 100 - 1) << "frame " << frames;
    }
  }
  EXPECT_EQ(counted("n"), 1000);
  EXPECT_EQ(log(), "done,");
}

TEST_F(WalkBudget, StoppingAPausedRunEndsItBetweenFrames) {
  add_button("b", {repeat_of("100000", 1), slow("n"), logged("after")});
  const rt::InstanceId id = press("b");
  frame_after(1);
  frame_after(16);
  ASSERT_EQ(run_count(), 1u);
  const double at_stop = counted("n");
  runtime.instances().destroy(id);
  frames(3);
  EXPECT_EQ(run_count(), 0u);
  EXPECT_EQ(counted("n"), at_stop);
  EXPECT_EQ(log(), "");
}

}  // namespace
}  // namespace engine_test

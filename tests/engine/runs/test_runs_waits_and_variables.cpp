// Waits, dialog answers, variable commands and transitions in whole runs:
// a button's command list, started as a trigger starts it, stepped by
// frames on a manual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "engine/runs/button_runs.h"
#include "engine/runs/dialog_answers.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"

namespace engine {
namespace {

using rt::Value;

using test_support::RecordingAlerts;

// Hands each dialog answer to the runs, as obj_main's dialog event does.
class DialogEvents : public rt::Instance {
 public:
  DialogEvents(rt::Handle requests, core::Alerts& alerts) : requests_(requests), alerts_(alerts) {}

 protected:
  void on_async_dialog(rt::Handle event_map) override {
    RunInstances runs(instances());
    deliver_dialog_answer(runtime(), requests_, event_map, runs, alerts_);
  }

 private:
  rt::Handle requests_;
  core::Alerts& alerts_;
};

class RunsTest : public ::testing::Test {
 protected:
  RunsTest() {
    core_.kv_lan_default = core::src_lan_default();
    auto manual = std::make_unique<rt::ManualClock>();
    clock_ = manual.get();
    runtime_.instances().set_clock(std::move(manual));
    auto backend = std::make_unique<rt::ScriptedDialogBackend>();
    dialogs_ = backend.get();
    dialogs_->set_holding(true);
    runtime_.dialogs().set_backend(std::move(backend));
    runs_ = std::make_unique<ButtonRuns>(world_.services());
    runtime_.instances().create<DialogEvents>(world_.runs.dialog_requests, alerts_);
  }
  ~RunsTest() override { runs_->end_all_runs(); }

  // Starts a run of a persistent button with these commands (JSON list).
  rt::InstanceId start(const std::string& commands) {
    world_.add_button("b", R"({"command_list": )" + commands + "}");
    const rt::InstanceId run =
        runs_->scr_trigger_button("b", rt::kNoHandle, Value(-1), false, rt::Side::Streamer);
    EXPECT_NE(run, 0);
    return run;
  }
  // Frames until the clock has moved on by `ms` (a frame takes ~17 ms).
  void run_for(double ms) {
    const std::int64_t until = runtime_.instances().current_time() + static_cast<std::int64_t>(ms);
    while (runtime_.instances().current_time() < until) runtime_.instances().run_frame();
  }
  rt::Handle variables() {
    return runtime_.maps().find(world_.decks.persistent_local, "b").handle();
  }
  Value var(std::string_view key) { return runtime_.maps().find(variables(), key); }
  bool running(rt::InstanceId run) { return runtime_.instances().exists(run); }

  rt::Runtime runtime_;
  core::CoreState core_;
  RecordingAlerts alerts_;
  test_support::RunWorld world_{runtime_, alerts_, core_};
  rt::ManualClock* clock_ = nullptr;
  rt::ScriptedDialogBackend* dialogs_ = nullptr;
  std::unique_ptr<ButtonRuns> runs_;
};

TEST_F(RunsTest, WaitForTimeoutMovesTheTimelineOfLaterCommands) {
  const rt::InstanceId run = start(R"([
    {"cmd": 15, "ms": 0, "pos": 0, "b0": "a", "b1": "=", "b2": "1"},
    {"cmd": 190, "ms": 0, "pos": 1, "b0": "1500"},
    {"cmd": 15, "ms": 0, "pos": 2, "b0": "b", "b1": "=", "b2": "1"},
    {"cmd": 15, "ms": 1000, "pos": 3, "b0": "c", "b1": "=", "b2": "1"}])");
  run_for(100);
  EXPECT_EQ(var("a"), Value(1));
  EXPECT_FALSE(runtime_.maps().has(variables(), "b"));
  run_for(1500);
  EXPECT_EQ(var("b"), Value(1));
  EXPECT_FALSE(runtime_.maps().has(variables(), "c"));  // 1000 ms of run time, after the wait
  run_for(1000);
  EXPECT_EQ(var("c"), Value(1));
  run_for(50);
  EXPECT_FALSE(running(run));
}

TEST_F(RunsTest, WaitUntilVariableIsEndsWhenTheValueArrives) {
  const rt::InstanceId run = start(R"([
    {"cmd": 156, "ms": 0, "pos": 0, "b0": "global.go", "b1": ">=", "b2": "3", "b3": "0"},
    {"cmd": 161, "ms": 0, "pos": 1, "b0": "seen", "b1": "=", "b2": "global.go"}])");
  run_for(200);
  EXPECT_TRUE(running(run));
  runtime_.maps().set(world_.runs.global_variable, "go", "3");  // a text that reads as 3
  run_for(50);
  EXPECT_EQ(runtime_.maps().find(world_.runs.global_variable, "seen"), Value("3"));
  EXPECT_FALSE(running(run));
}

TEST_F(RunsTest, UserChoiceAnswerIsStoredAndTheRunGoesOnWithoutMovingItsTimeline) {
  const rt::InstanceId run = start(R"([
    {"cmd": 213, "ms": 0, "pos": 0, "b0": "Go on?", "b1": "answer"},
    {"cmd": 15, "ms": 1000, "pos": 1, "b0": "after", "b1": "=", "b2": "answer"}])");
  run_for(5000);
  EXPECT_TRUE(running(run));  // a waiting run does not end
  ASSERT_EQ(dialogs_->held(), 1u);
  dialogs_->answer_held({true, ""});
  run_for(40);  // the answer's frame, then the run's step
  EXPECT_EQ(var("answer"), Value(true));
  EXPECT_EQ(var("after"), Value(true));  // its 1000 ms passed during the wait
  EXPECT_FALSE(running(run));
  EXPECT_EQ(runtime_.maps().size(world_.runs.dialog_requests), 0u);
}

TEST_F(RunsTest, InputAnswerForAStoppedRunIsDropped) {
  const rt::InstanceId run = start(R"([
    {"cmd": 214, "ms": 0, "pos": 0, "b0": "Name?", "b1": "", "b2": "name"}])");
  run_for(100);
  runs_->end_all_runs();
  run_for(20);
  EXPECT_FALSE(running(run));
  dialogs_->answer_held({true, "Ann"});
  run_for(40);
  EXPECT_FALSE(runtime_.maps().has(variables(), "name"));
  EXPECT_EQ(runtime_.maps().size(world_.runs.dialog_requests), 0u);
  EXPECT_TRUE(alerts_.texts.empty());
}

TEST_F(RunsTest, VariableTransitionKeepsTheRunUntilItsEnd) {
  const rt::InstanceId run = start(R"([
    {"cmd": 19, "ms": 0, "pos": 0, "b0": "x", "b1": "0", "b2": "100", "b3": "1000", "v0": 0, "v1": 0}])");
  run_for(500);
  const double halfway = var("x").real();
  EXPECT_GT(halfway, 40);
  EXPECT_LT(halfway, 60);
  EXPECT_EQ(halfway, static_cast<double>(static_cast<long long>(halfway)));  // whole numbers on the way
  EXPECT_TRUE(running(run));
  run_for(600);
  EXPECT_EQ(var("x"), Value(100));
  EXPECT_FALSE(running(run));
}

// Only the values on the way are numbers: the end is written as given.
TEST_F(RunsTest, VariableTransitionEndsOnItsEndValueUnchanged) {
  struct Case {
    const char* end_box;
    double low, high;  // whole numbers on the way, about halfway from 0
    Value end;
  };
  const Case cases[] = {
      {"'100'", 40, 60, Value("100")},
      {"true", 0, 0, Value(true)},
      {"7.5", 3, 3, Value(7.5)},
      {"'abc'", 0, 0, Value("abc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end_box);
    const rt::InstanceId run = start(std::string(R"([
      {"cmd": 19, "ms": 0, "pos": 0, "b0": "x", "b1": "0", "b2": ")") + c.end_box +
                                     R"(", "b3": "1000", "v0": 0, "v1": 0}])");
    run_for(500);
    EXPECT_TRUE(var("x").is_real());
    EXPECT_GE(var("x").real(), c.low);
    EXPECT_LE(var("x").real(), c.high);
    EXPECT_EQ(var("x").real(), std::floor(var("x").real()));
    run_for(600);
    EXPECT_EQ(var("x").kind(), c.end.kind());
    EXPECT_EQ(var("x"), c.end);
    EXPECT_FALSE(running(run));
  }
}

// The object the transition moves a member of is deleted on the way: the
// transition ends and nothing is written into a container made later.
TEST_F(RunsTest, VariableTransitionOfADeletedObjectEnds) {
  const rt::InstanceId run = start(R"([
    {"cmd": 19, "ms": 0, "pos": 0, "b0": "global.obj.v", "b1": "0", "b2": "10", "b3": "1000", "v0": 1, "v1": 0},
    {"cmd": 78, "ms": 300, "pos": 1, "b0": "global.obj"}])");
  const rt::Handle object = runtime_.maps().create();
  runtime_.maps().set_map(world_.runs.global_variable, "obj", object);
  run_for(100);
  EXPECT_GT(runtime_.maps().find(object, "v").real(), 0);
  run_for(300);
  EXPECT_FALSE(runtime_.maps().exists(object));
  EXPECT_FALSE(running(run));
  const std::size_t maps_now = runtime_.maps().count();
  run_for(1000);
  EXPECT_EQ(runtime_.maps().count(), maps_now);
}

TEST_F(RunsTest, BooleansKeepTheirKindAndShiftsTakeTheLowSixBitsOfTheCount) {
  const rt::InstanceId run = start(R"json([
    {"cmd": 15, "ms": 0, "pos": 0, "b0": "flag", "b1": "=", "b2": "true"},
    {"cmd": 15, "ms": 0, "pos": 1, "b0": "flag", "b1": "+=", "b2": "2"},
    {"cmd": 81, "ms": 0, "pos": 2, "b0": "kind", "b1": "flag"},
    {"cmd": 15, "ms": 0, "pos": 3, "b0": "bits", "b1": "=", "b2": "1"},
    {"cmd": 15, "ms": 0, "pos": 4, "b0": "bits", "b1": "<<", "b2": "64"},
    {"cmd": 15, "ms": 0, "pos": 5, "b0": "low", "b1": "=", "b2": "-8"},
    {"cmd": 15, "ms": 0, "pos": 6, "b0": "low", "b1": ">>", "b2": "65"}])json");
  run_for(50);
  EXPECT_EQ(var("flag").kind(), Value::Kind::Bool);
  EXPECT_EQ(var("flag").real(), 3);
  EXPECT_EQ(var("kind"), Value("boolean"));
  EXPECT_EQ(var("bits"), Value::int64(1));
  EXPECT_EQ(var("low"), Value::int64(-4));
  EXPECT_TRUE(alerts_.texts.empty()) << alerts_.texts[0];
  EXPECT_FALSE(running(run));
}

// An alias made by "=" outlives the assignment over the key that owned its
// object.
TEST_F(RunsTest, AnAliasStillNamesItsObjectAfterItsOwnerIsAssignedOver) {
  const rt::Handle object = runtime_.maps().create();
  runtime_.maps().set(object, "v", 7);
  runtime_.maps().set_map(world_.runs.global_variable, "obj", object);
  const rt::InstanceId run = start(R"json([
    {"cmd": 15, "ms": 0, "pos": 0, "b0": "alias", "b1": "=", "b2": "global.obj"},
    {"cmd": 161, "ms": 0, "pos": 1, "b0": "obj", "b1": "=", "b2": "0"},
    {"cmd": 15, "ms": 0, "pos": 2, "b0": "seen", "b1": "=", "b2": "alias.v"}])json");
  run_for(50);
  EXPECT_TRUE(runtime_.maps().exists(object));
  EXPECT_EQ(var("seen"), Value(7));
  EXPECT_TRUE(alerts_.texts.empty()) << alerts_.texts[0];
  EXPECT_FALSE(running(run));
  runtime_.maps().destroy(object);
}

TEST_F(RunsTest, GuardedAssignmentAlertsAndTheRunGoesOn) {
  const rt::InstanceId run = start(R"json([
    {"cmd": 15, "ms": 0, "pos": 0, "b0": "n", "b1": "=", "b2": "0"},
    {"cmd": 15, "ms": 0, "pos": 1, "b0": "n", "b1": "|=", "b2": "6"},
    {"cmd": 15, "ms": 0, "pos": 2, "b0": "n", "b1": "/=", "b2": "(0 | 0)"},
    {"cmd": 81, "ms": 0, "pos": 3, "b0": "kind", "b1": "n"}])json");
  run_for(50);
  EXPECT_EQ(var("n"), Value::int64(6));
  EXPECT_EQ(var("kind"), Value("undefined"));
  ASSERT_EQ(alerts_.texts.size(), 1u);
  EXPECT_EQ(alerts_.texts[0], "Division by zero in button b, command Set Local Variable (#2)");
  EXPECT_FALSE(running(run));
}

}  // namespace
}  // namespace engine

// The executor's walk: start offsets, list order, the time base, the waits
// and how handler results reach the run.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/runs/obj_active_button.h"
#include "engine/run_world.h"

namespace engine_test {
namespace {

// Gives the fields of a command record without the braces. Command 15 appends its b0 and a comma
// to the log, which is how these tests see what ran and in which order.
std::string log_at(const std::string& text, int ms) {
  return R"("cmd": 15, "ms": )" + std::to_string(ms) + R"(, "b0": ")" + text + "\"";
}

class ExecutorStep : public RunWorld {};

TEST_F(ExecutorStep, DueCommandsRunInListOrderOnceAtLeastOneMillisecondPassed) {
  add_button("b", {log_at("A", 500), log_at("B", 0), log_at("C", 0)});
  const rt::InstanceId id = press("b");
  ASSERT_NE(id, 0);
  // Created and stepped in the same millisecond: nothing is due yet.
  clock->advance_ms(0);
  EXPECT_EQ(log(), "");
  frame_after(1);
  EXPECT_EQ(log(), "B,C,");
  // next_ms is the offset of the earliest command still to run, here A's 500.
  EXPECT_EQ(run(id)->state.next_ms, 500);
  // 1 + 480 = 481 ms, still 19 short of A. The 300 ms after that bring the run to 781.
  frame_after(480);
  EXPECT_EQ(log(), "B,C,");
  // A late frame runs what came due, however long ago.
  frame_after(300);
  EXPECT_EQ(log(), "B,C,A,");
  EXPECT_EQ(run_count(), 0u);  // ended in the end step of that frame
}

// The offset decides whether a command is due, not its turn: at 300 ms all three are due, and A
// comes first by its place in the list although its offset is the largest.
TEST_F(ExecutorStep, CommandsWithDifferentOffsetsDueInOneWalkRunInListOrder) {
  add_button("b", {log_at("A", 200), log_at("B", 100), log_at("C", 0)});
  press("b");
  frame_after(300);
  EXPECT_EQ(log(), "A,B,C,");
}

TEST_F(ExecutorStep, AllAtZeroRunInTheFirstWalkAndTheRunEndsInThatFrame) {
  add_button("b", {log_at("A", 0), log_at("B", 0)});
  press("b");
  frame_after(1);
  EXPECT_EQ(log(), "A,B,");
  EXPECT_EQ(run_count(), 0u);
  // -1 is the error context at rest; the walk has to put it back even when the run ends in the
  // same frame.
  EXPECT_EQ(world.errors.error_type, -1);
}

TEST_F(ExecutorStep, AWaitMovesTheTimelineByItsLength) {
  add_button("b", {log_at("A", 0), R"("cmd": 190, "ms": 0, "b0": "2000")", log_at("B", 1000)});
  press("b");
  const std::int64_t start = now();
  frame_after(1);
  EXPECT_EQ(log(), "A,");
  while (log() == "A," && now() - start < 5000) frame_after(10);
  // 2 s of waiting plus the command's 1000 ms of run time.
  EXPECT_GE(now() - start, 3000);
  // The upper bound leaves room for three steps of 10 ms, since the end of the wait and B's offset
  // are each noticed on a frame, a little late.
  EXPECT_LE(now() - start, 3030);
}

// Both runs wait for a variable, but only the first gets one; the second goes on when the 100 ms
// in its v1 have passed. The first three frames must stay below that time and the eight after them
// must get past it, so a change of the default frame length matters here.
TEST_F(ExecutorStep, AVariableWaitEndsWhenTheVariableAppearsOrTimesOut) {
  add_button("b", {R"("cmd": 153, "ms": 0, "b0": "ready")", log_at("after", 0)});
  add_button("t", {R"("cmd": 153, "ms": 0, "b0": "never", "v1": 100)", log_at("timed out", 0)});
  const rt::InstanceId waiting = press("b");
  press("t");
  frames(3);
  EXPECT_EQ(log(), "");
  runtime.maps().set(run(waiting)->state.local_variable, "ready", 1);
  frames(8);
  EXPECT_EQ(log(), "after,timed out,");
}

// The kind goes into v0. Going by the rows below, 2 is equal, 3 unequal, 4 greater, 5 less, 6 at
// least and 7 at most, with the stored value on the left.
struct CompareCase {
  int kind;
  const char* stored;  // the JSON value the variable gets
  const char* wanted;  // value box text
  bool ends;
};

class ExecutorCompareWait : public RunWorld, public ::testing::WithParamInterface<CompareCase> {};

TEST_P(ExecutorCompareWait, EndsWhenTheComparisonHolds) {
  const CompareCase c = GetParam();
  // The wanted text is pasted into JSON unescaped, so a quoted text has to bring its own
  // backslashes; once decoded, the box holds "go" with its quotes, a text literal.
  add_button("b", {R"("cmd": 156, "ms": 0, "b0": "x", "b1": ")" + std::string(c.wanted) +
                       R"(", "v0": )" + std::to_string(c.kind) + R"(, "v1": 1000)",
                   log_at("done", 0)});
  const rt::InstanceId id = press("b");
  frame_after(1);
  // The variable lives in the run's own map, which exists only after the press. Just 11 ms pass in
  // all, far from the 1000 ms timeout, so "done" can't come from the timeout.
  runtime.maps().set(run(id)->state.local_variable, "x", rt::json::decode_value(c.stored).value());
  frame_after(10);
  EXPECT_EQ(log(), c.ends ? "done," : "") << c.kind << " " << c.stored << " " << c.wanted;
}

// Equality has a tolerance, as 5 matches 5.000001. A text without a leading number doesn't count
// as 0: "apples" is unequal to 0.
INSTANTIATE_TEST_SUITE_P(Kinds, ExecutorCompareWait,
                         ::testing::Values(CompareCase{2, "5", "5.000001", true}, CompareCase{2, "5", "6", false},
                                           CompareCase{3, "5", "6", true}, CompareCase{4, "7", "6", true},
                                           CompareCase{4, "6", "6", false}, CompareCase{5, "5", "6", true},
                                           CompareCase{6, "6", "6", true}, CompareCase{7, "7", "6", false},
                                           // A text against a number by its leading number.
                                           CompareCase{2, "\"6 apples\"", "6", true},
                                           CompareCase{2, "\"apples\"", "0", false},
                                           CompareCase{3, "\"apples\"", "0", true},
                                           // Texts by their bytes, with case.
                                           CompareCase{2, "\"Go\"", "\\\"go\\\"", false},
                                           CompareCase{5, "\"Go\"", "\\\"go\\\"", true},
                                           // NaN: no ordering holds, only !=.
                                           CompareCase{4, "5", "(0/0)", false},
                                           CompareCase{6, "5", "(0/0)", false},
                                           CompareCase{5, "5", "(0/0)", false},
                                           CompareCase{2, "5", "(0/0)", false},
                                           CompareCase{3, "5", "(0/0)", true}));

// Neither 1 nor 2 matches the wanted 3. The variable keeps pointing to the same list and just an
// element changes, so the wait has to read the list anew when it checks.
TEST_F(ExecutorStep, AnElementWaitComparesTheListElement) {
  add_button("b", {R"("cmd": 156, "ms": 0, "b0": "list", "b1": "3", "v0": 8, "v2": 1, "v1": 1000)",
                   log_at("done", 0)});
  const rt::InstanceId id = press("b");
  const rt::Handle list = runtime.lists().create();
  runtime.lists().add(list, 1);
  runtime.lists().add(list, 2);
  runtime.maps().set_list(run(id)->state.local_variable, "list", list);
  frame_after(1);
  frame_after(10);
  EXPECT_EQ(log(), "");
  runtime.lists().set(list, 1, 3);
  frame_after(10);
  EXPECT_EQ(log(), "done,");
}

// With 15 in v0 the wait ends once the key is held, with 14 once it is not. The second button is
// pressed while 65 is already held, otherwise its wait would be over at once.
TEST_F(ExecutorStep, KeyWaitsFollowTheKeyState) {
  add_button("down", {R"("cmd": 157, "ms": 0, "b0": "65", "v0": 15)", log_at("pressed", 0)});
  press("down");
  frames(2);
  EXPECT_EQ(log(), "");
  world.input.held_keys = {65};
  add_button("up", {R"("cmd": 157, "ms": 0, "b0": "65", "v0": 14)", log_at("released", 0)});
  press("up");
  frames(2);
  EXPECT_EQ(log(), "pressed,");
  world.input.held_keys.clear();
  frames(2);
  EXPECT_EQ(log(), "pressed,released,");
}

TEST_F(ExecutorStep, AnAnsweredDialogDoesNotMoveTheTimeline) {
  add_button("b", {R"("cmd": 213, "ms": 0, "b0": "7")", log_at("late", 1000)});
  const rt::InstanceId id = press("b");
  frame_after(1);
  engine::RunState& state = run(id)->state;
  EXPECT_EQ(state.wait_until, engine::WaitKind::UserDialog);
  // b0 is evaluated before it is stored, so the dialog finds the number 7 and not the text.
  EXPECT_EQ(state.value[0], rt::Value(7));
  // While the dialog is open nothing behind it runs, even though the 1000 ms of the next command
  // are long past.
  frame_after(5000);
  EXPECT_EQ(log(), "");
  // As the dialog answer sets it.
  state.wait_until = engine::WaitKind::DialogAnswered;
  frame_after(1);
  // The user's five seconds counted as run time: the 1000 ms command is due.
  EXPECT_EQ(log(), "late,");
}

// The alert is put together from the handler's reason, the button's name, the command's name and
// its position counted from 0, so the second record is #1. One failure gives one alert, and B
// still runs.
TEST_F(ExecutorStep, AFailedCommandAlertsWithItsButtonNameAndPositionAndTheRunGoesOn) {
  add_button("b", {log_at("A", 0), R"("cmd": 16, "ms": 0)", log_at("B", 0)});
  press("b");
  frame_after(1);
  EXPECT_EQ(log(), "A,B,");
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_EQ(alerts.texts[0],
            "You cannot use a break statement outside of Repeat/Re-enable command. Button b, command Create Object (#1).");
}

// Everything here is due in the same walk, so B is missing because of the stop and not because of
// its time.
TEST_F(ExecutorStep, StopEndsTheRunAtOnceAndNothingBehindItRuns) {
  add_button("b", {log_at("A", 0), R"("cmd": 133, "ms": 0)", log_at("B", 0)});
  press("b");
  frame_after(1);
  EXPECT_EQ(log(), "A,");
  EXPECT_EQ(run_count(), 0u);
  EXPECT_EQ(world.errors.error_type, -1);
}

// When the handler returns, the run it belonged to is gone. The walk must stop there without
// reading the run's state again, and still has to reset the error context.
TEST_F(ExecutorStep, AHandlerThatEndsItsOwnRunEndsTheWalkAndItsErrorContext) {
  add_button("b", {log_at("A", 0), R"("cmd": 197, "ms": 0)", log_at("B", 0)});
  press("b");
  frame_after(1);
  EXPECT_EQ(log(), "A,");
  EXPECT_EQ(run_count(), 0u);
  EXPECT_EQ(world.errors.error_type, -1);
}

// The context is back to -1 by the time the test can look, so the world keeps the id it saw during
// the walk in walked.
TEST_F(ExecutorStep, TheErrorContextNamesTheRunWhileItsWalkIsUnderWay) {
  add_button("b", {log_at("A", 0)});
  const rt::InstanceId id = press("b");
  frame_after(1);
  EXPECT_EQ(world.errors.walked, id);
  EXPECT_EQ(world.errors.error_type, -1);
}

// 15.5 must not be cut to 15, which would add an entry to the log; 999 and 89 are passed over
// without an error.
TEST_F(ExecutorStep, IdsOutsideTheCatalogueAndCommandsWithoutAHandlerDoNothing) {
  add_button("b", {R"("cmd": 999, "ms": 0)", R"("cmd": 15.5, "ms": 0)", R"("cmd": 89, "ms": 0)", log_at("A", 0)});
  press("b");
  frame_after(1);
  EXPECT_EQ(log(), "A,");
}

TEST_F(ExecutorStep, ARecordWhoseTypeIsNoNumberDoesNothing) {
  const rt::Handle button = add_button("b", {R"("cmd": 15, "ms": 0, "b0": "nan")", R"("cmd": 15, "ms": 0, "b0": "inf")", log_at("A", 0)});
  const rt::Handle list = runtime.maps().find(button, "command_list").handle();
  // JSON can't express NaN or infinity, so the records are built as ordinary log commands and
  // their type is overwritten in the store before the press. Converting such a double to an int is
  // undefined in C++, so it has to be tested first.
  runtime.maps().set(runtime.lists().get(list, 0).handle(), "cmd", std::nan(""));
  runtime.maps().set(runtime.lists().get(list, 1).handle(), "cmd", HUGE_VAL);
  press("b");
  frame_after(1);
  EXPECT_EQ(log(), "A,");
}

}  // namespace
}  // namespace engine_test

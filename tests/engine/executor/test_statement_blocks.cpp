// If, Repeat, Re-enable, Switch, Break, Exit and Overtime, seen through the
// commands they let run.
#include <gtest/gtest.h>

#include "engine/executor/executor.h"
#include "engine/run_world.h"
#include "engine/runs/obj_active_button.h"

namespace engine_test {
namespace {

// With disabled set the record carries "dis": true; otherwise the field is left out altogether.
std::string log_cmd(const std::string& text, int ms = 0, bool disabled = false) {
  return R"("cmd": 15, "ms": )" + std::to_string(ms) + R"(, "b0": ")" + text + "\"" +
         (disabled ? R"(, "dis": true)" : "");
}

class StatementBlocks : public RunWorld {
 protected:
  // Runs a button to its first walk and gives the log.
  std::string run_once(const std::vector<std::string>& records, const std::string& extra = "") {
    add_button("b", records, extra);
    press("b");
    frame_after(1);
    return log();
  }
};

// One condition row: connector, left, operator, right.
struct Row {
  // 1 joins the row to the one before it with and; 2 begins a new alternative with or. And binds
  // tighter: in 0 == 1 or 2 == 2 and 3 == 3 the last two rows form one group, which holds.
  int connector;
  std::string left, op, right;
};

// Builds the record that If (7), Break (11) and Exit (12) share: v0 and v1 are the sizes of the
// then and else blocks, v2 is the number of rows. Break and Exit have no blocks and pass 0 for
// both, and without rows the condition holds.
std::string if_record(const std::vector<Row>& rows, int then_size, int else_size, const std::string& command = "7") {
  std::string record = R"("cmd": )" + command + R"(, "ms": 0, "v0": )" + std::to_string(then_size) +
                       R"(, "v1": )" + std::to_string(else_size) + R"(, "v2": )" + std::to_string(rows.size());
  // Each row takes one connector from v3 on and three boxes from b0 on. The second row, i = 1,
  // uses v4 and b3, b4, b5.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    record += R"(, "v)" + std::to_string(3 + i) + "\": " + std::to_string(rows[i].connector);
    record += R"(, "b)" + std::to_string(3 * i) + "\": \"" + rows[i].left + "\"";
    record += R"(, "b)" + std::to_string(3 * i + 1) + "\": \"" + rows[i].op + "\"";
    record += R"(, "b)" + std::to_string(3 * i + 2) + "\": \"" + rows[i].right + "\"";
  }
  return record;
}

struct ConditionCase {
  const char* name;
  std::vector<Row> rows;
  bool holds;
};

class IfConditions : public StatementBlocks, public ::testing::WithParamInterface<ConditionCase> {};

// Both blocks are one record long, so "after" lies behind them and has to run either way; a wrong
// jump over the else block would show there.
TEST_P(IfConditions, TakeTheThenOrTheElseBlock) {
  const ConditionCase& c = GetParam();
  EXPECT_EQ(run_once({if_record(c.rows, 1, 1), log_cmd("then"), log_cmd("else"), log_cmd("after")}),
            c.holds ? "then,after," : "else,after,")
      << c.name;
}

// An empty group of rows holds. That is why no rows give true, and also why a first row with
// connector 2 does: it opens a second alternative behind an empty first one, so its own 1 == 2 no
// longer matters. In the rows with 9 and '10' a comparison by bytes would give the opposite
// answer, since "9" sorts after "10".
INSTANTIATE_TEST_SUITE_P(
    Rows, IfConditions,
    ::testing::Values(ConditionCase{"no rows", {}, true}, ConditionCase{"equal", {{1, "1", "==", "1"}}, true},
                      ConditionCase{"unequal", {{1, "1", "==", "2"}}, false},
                      ConditionCase{"greater", {{1, "3", ">", "2"}}, true},
                      ConditionCase{"less or equal", {{1, "3", "<=", "2"}}, false},
                      ConditionCase{"not equal", {{1, "3", "!=", "2"}}, true},
                      ConditionCase{"unknown operator tests equality", {{1, "3", "=>", "3"}}, true},
                      ConditionCase{"empty operator tests equality", {{1, "3", "", "4"}}, false},
                      ConditionCase{"and", {{1, "1", "==", "1"}, {1, "2", "==", "3"}}, false},
                      ConditionCase{"or of ands", {{1, "0", "==", "1"}, {2, "2", "==", "2"}, {1, "3", "==", "3"}}, true},
                      ConditionCase{"or of ands, second false", {{1, "0", "==", "1"}, {2, "2", "==", "2"}, {1, "3", "==", "4"}}, false},
                      ConditionCase{"first alternative true", {{1, "1", "==", "1"}, {2, "2", "==", "5"}}, true},
                      ConditionCase{"first row connector 2", {{2, "1", "==", "2"}}, true},
                      // NaN has no order and equals nothing.
                      ConditionCase{"NaN greater", {{1, "(0/0)", ">", "1"}}, false},
                      ConditionCase{"NaN greater or equal", {{1, "(0/0)", ">=", "-1"}}, false},
                      ConditionCase{"less than NaN", {{1, "1", "<", "(0/0)"}}, false},
                      ConditionCase{"less than or equal to NaN", {{1, "1", "<=", "(0/0)"}}, false},
                      ConditionCase{"NaN less", {{1, "(0/0)", "<", "1"}}, false},
                      ConditionCase{"NaN equals NaN", {{1, "(0/0)", "==", "(0/0)"}}, false},
                      ConditionCase{"NaN unequal", {{1, "(0/0)", "!=", "(0/0)"}}, true},
                      ConditionCase{"text against NaN", {{1, "'5'", ">=", "(0/0)"}}, false},
                      // A text compares as the number it begins with, on
                      // either side, each operand keeping its side.
                      ConditionCase{"number less than a text", {{1, "9", "<", "'10'"}}, true},
                      ConditionCase{"number not at least a text", {{1, "9", ">=", "'10 apples'"}}, false},
                      ConditionCase{"text greater than a number", {{1, "'10'", ">", "9"}}, true},
                      ConditionCase{"text not at most a number", {{1, "'10'", "<=", "9"}}, false},
                      ConditionCase{"infinity equals itself", {{1, "(1/0)", "==", "(1/0)"}}, true},
                      ConditionCase{"infinity not above itself", {{1, "(1/0)", ">", "(1/0)"}}, false}));

// v0 is the number of records in the body and b0 the number of passes: two records, three times,
// then the record behind the body once.
TEST_F(StatementBlocks, RepeatRunsItsBodyAsManyTimesAsItsAmountSays) {
  EXPECT_EQ(run_once({R"("cmd": 9, "ms": 0, "v0": 2, "b0": "3")", log_cmd("a"), log_cmd("b"), log_cmd("after")}),
            "a,b,a,b,a,b,after,");
}

// A negative amount means no pass here, unlike for Re-enable, where -1 runs without end. A
// fraction such as 0.4 isn't rounded up to one pass.
TEST_F(StatementBlocks, RepeatWithAnAmountThatIsNotTrueRunsNoPass) {
  for (const char* amount : {"0", "-1", "", "0.4"}) {
    SCOPED_TRACE(amount);
    // The buttons share one log, so each amount starts with an empty one.
    runtime.maps().set(world.runs.global_variable, "log", "");
    add_button(amount, {R"("cmd": 9, "ms": 0, "v0": 1, "b0": ")" + std::string(amount) + "\"", log_cmd("body"),
                        log_cmd("after")});
    press(amount);
    frame_after(1);
    EXPECT_EQ(log(), "after,");
  }
}

// The size of a body counts nested records too: the assignment, the If and its two one-record
// blocks make 4. The If must be decided afresh each time, or the later passes would find it
// already done.
TEST_F(StatementBlocks, AnIfInsideARepeatIsEvaluatedInEveryPass) {
  add_button("b", {R"("cmd": 9, "ms": 0, "v0": 4, "b0": "3")", R"("cmd": 20, "ms": 0, "b0": "n", "b1": "2")",
                   if_record({{1, "1", "==", "1"}}, 1, 1), log_cmd("then"), log_cmd("else")});
  press("b");
  frame_after(1);
  EXPECT_EQ(log(), "then,then,then,");
}

// B is passed over three times before its 500 ms are up and stays a single pending command.
// Neither the loop nor "after" waits for it; it runs once at 601 ms, and then the run can end.
TEST_F(StatementBlocks, ABodyCommandStillWaitingIsNotDoubledByTheNextPass) {
  add_button("b", {R"("cmd": 9, "ms": 0, "v0": 2, "b0": "3")", log_cmd("A"), log_cmd("B", 500), log_cmd("after")});
  press("b");
  frame_after(1);
  EXPECT_EQ(log(), "A,A,A,after,");
  frame_after(600);
  EXPECT_EQ(log(), "A,A,A,after,B,");
  EXPECT_EQ(run_count(), 0u);
}

// The wait starts at 1 ms and lasts until 1001. At 501 ms the second pass is still held back, at
// 1101 it has begun.
TEST_F(StatementBlocks, AWaitInsideARepeatPausesEachPass) {
  add_button("b", {R"("cmd": 9, "ms": 0, "v0": 2, "b0": "2")", log_cmd("pass"), R"("cmd": 190, "ms": 0, "b0": "1000")"});
  press("b");
  frame_after(1);
  EXPECT_EQ(log(), "pass,");
  frame_after(500);
  EXPECT_EQ(log(), "pass,");
  frame_after(600);
  EXPECT_EQ(log(), "pass,pass,");
}

// A Break without rows takes effect at once, so the inner Repeat ends in its first pass despite
// its amount of 3. "o" belongs to the outer body and still runs in both outer passes.
TEST_F(StatementBlocks, BreakLeavesOnlyTheInnermostOpenPass) {
  // outer 2 x [inner 3 x [i, Break], o]
  EXPECT_EQ(run_once({R"("cmd": 9, "ms": 0, "v0": 4, "b0": "2")", R"("cmd": 9, "ms": 0, "v0": 2, "b0": "3")",
                      log_cmd("i"), if_record({}, 0, 0, "11"), log_cmd("o"), log_cmd("after")}),
            "i,o,i,o,after,");
}

TEST_F(StatementBlocks, ABreakWhoseConditionFailsDoesNothing) {
  EXPECT_EQ(run_once({R"("cmd": 9, "ms": 0, "v0": 2, "b0": "2")", log_cmd("i"),
                      if_record({{1, "1", "==", "2"}}, 0, 0, "11")}),
            "i,i,");
}

TEST_F(StatementBlocks, BreakOutsideAnyPassAlertsAndTheWalkGoesOn) {
  // The failed Break counts as done: "b" runs in the same walk, and there is one alert.
  EXPECT_EQ(run_once({log_cmd("a"), if_record({}, 0, 0, "11"), log_cmd("b")}), "a,b,");
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_EQ(alerts.texts[0],
            "You cannot use a break statement outside of Repeat/Re-enable command. Button b, command Break (#1).");
}

// v3 maps a case value to the place of its Case record, counted from the Switch: Case 5 is the
// next record, its body takes places 2 to 4, so the default Case stands at 5. Adding a record to a
// case means adjusting these numbers and v0.
std::string switch_on(const std::string& value) {
  // Switch over [Case 5: five, Break, five-after] [Case default: default]
  return R"("cmd": 24, "ms": 0, "v0": 6, "b0": ")" + value + R"(", "v3": {"5": 1, "default": 5})";
}

// There is no falling through from one case into the next: the Break here has a false condition,
// the body of Case 5 runs to its end, and "default" is still skipped. A value without a case of
// its own, 7, goes to the default.
TEST_F(StatementBlocks, SwitchRunsTheMatchingCaseOrTheDefaultOne) {
  const std::vector<std::string> cases = {R"("cmd": 26, "ms": 0, "v0": 3, "v2": 1, "b0": "5")", log_cmd("five"),
                                          if_record({{1, "0", "==", "1"}}, 0, 0, "11"), log_cmd("still five"),
                                          R"("cmd": 26, "ms": 0, "v0": 1, "v2": 1, "b0": "default")",
                                          log_cmd("default"), log_cmd("after")};
  std::vector<std::string> five = {switch_on("5")};
  five.insert(five.end(), cases.begin(), cases.end());
  EXPECT_EQ(run_once(five), "five,still five,after,");

  runtime.maps().set(world.runs.global_variable, "log", "");
  std::vector<std::string> other = {switch_on("7")};
  other.insert(other.end(), cases.begin(), cases.end());
  add_button("o", other);
  press("o");
  frame_after(1);
  EXPECT_EQ(log(), "default,after,");
}

// The Break skips the rest of its case and the default case and continues behind the Switch. A
// Switch therefore counts as something to break out of, and no alert is expected.
TEST_F(StatementBlocks, BreakInsideACaseLeavesTheWholeSwitch) {
  EXPECT_EQ(run_once({switch_on("5"), R"("cmd": 26, "ms": 0, "v0": 3, "v2": 1, "b0": "5")", log_cmd("five"),
                      if_record({}, 0, 0, "11"), log_cmd("not reached"),
                      R"("cmd": 26, "ms": 0, "v0": 1, "v2": 1, "b0": "default")", log_cmd("default"),
                      log_cmd("after")}),
            "five,after,");
}

TEST_F(StatementBlocks, ExitInsideARepeatEndsTheRunAndFreesItsMarker) {
  add_button("b", {R"("cmd": 9, "ms": 0, "v0": 2, "b0": "3")", log_cmd("a"), if_record({}, 0, 0, "12"),
                   log_cmd("after")},
             R"("persistent": false)");
  // Counted after the button is built and before the press, so that the number covers what the run
  // creates. Exit leaves in the middle of a pass, and the map that marks the open pass must go
  // with the run.
  const std::size_t maps_before = runtime.maps().count();
  press("b");
  frame_after(1);
  EXPECT_EQ(log(), "a,");
  EXPECT_EQ(run_count(), 0u);
  EXPECT_EQ(runtime.maps().count(), maps_before);
}

// b0 is the interval and b1 the number of passes. The first pass runs at once and the records
// behind the body don't wait for the others. The second is due after 1000 ms: not yet at 901, done
// at 1101.
TEST_F(StatementBlocks, ReEnableRunsItsPassesAtItsIntervalAndKeepsTheRunAlive) {
  add_button("b", {R"("cmd": 8, "ms": 0, "v0": 1, "b0": "1000", "b1": "2")", log_cmd("pass"), log_cmd("after")},
             R"("persistent": false)");
  const std::size_t maps_before = runtime.maps().count();
  press("b");
  frame_after(1);
  EXPECT_EQ(log(), "pass,after,");
  frame_after(900);
  EXPECT_EQ(log(), "pass,after,");
  frame_after(200);
  EXPECT_EQ(log(), "pass,after,pass,");
  // The last pass is done but its interval is still running, and the run stays until that is over
  // too; at 2101 ms it is gone without a third pass.
  EXPECT_EQ(run_count(), 1u);
  frame_after(1000);
  EXPECT_EQ(log(), "pass,after,pass,");
  EXPECT_EQ(run_count(), 0u);
  EXPECT_EQ(runtime.maps().count(), maps_before);
}

TEST_F(StatementBlocks, ReEnableWithAmountZeroRunsNoPassAndEndlessOnesStopWithBreak) {
  EXPECT_EQ(run_once({R"("cmd": 8, "ms": 0, "v0": 1, "b0": "10", "b1": "0")", log_cmd("pass"), log_cmd("after")}),
            "after,");
  runtime.maps().set(world.runs.global_variable, "log", "");
  // -1 passes without end; the third pass breaks out.
  add_button("endless", {R"("cmd": 20, "ms": 0, "b0": "n", "b1": "0")",
                         R"("cmd": 8, "ms": 0, "v0": 2, "b0": "10", "b1": "-1")", log_cmd("pass"),
                         R"("cmd": 156, "ms": 0, "b0": "never", "b1": "1", "v0": 2, "v1": 1)"});
  press("endless");
  frames(10, 20);
  // The exact number of passes depends on how the frames fall, so just a lower bound of four is
  // checked. The amount -1 is never used up, so the run is still there.
  EXPECT_GE(log().size(), std::string("pass,pass,pass,pass,").size());
  EXPECT_EQ(run_count(), 1u);
}

// The body logs before it tests n, so the pass in which n reaches 3 still shows: three times
// "pass", with "after" behind the first, since Re-enable doesn't hold up what follows. The raw
// string with n+1 needs the delimiter x, because its text contains a bracket followed by a quote,
// which would end a plain one.
TEST_F(StatementBlocks, BreakEndsAnEndlessReEnableAndWithItTheRun) {
  // Re-enable without end, every 10 ms: n += 1, pass, Break when n is 3.
  add_button("b", {R"("cmd": 20, "ms": 0, "b0": "n", "b1": "0")",
                   R"("cmd": 8, "ms": 0, "v0": 3, "b0": "10", "b1": "-1")", R"x("cmd": 20, "ms": 0, "b0": "n", "b1": "(n+1)")x",
                   log_cmd("pass"), if_record({{1, "n", "==", "3"}}, 0, 0, "11"), log_cmd("after")},
             R"("persistent": false)");
  const std::size_t maps_before = runtime.maps().count();
  press("b");
  frames(10, 20);
  EXPECT_EQ(log(), "pass,after,pass,pass,");
  EXPECT_EQ(run_count(), 0u);
  EXPECT_EQ(runtime.maps().count(), maps_before);
}

// The Repeat's single pass closes in the first walk while its Break is still 99 ms away. When the
// Break runs at 151 ms no pass is open any more, so it alerts like one outside any loop, and the
// run ends normally.
TEST_F(StatementBlocks, ABreakDueAfterItsPassEndedAlertsWhenNoPassIsOpen) {
  add_button("b", {R"("cmd": 9, "ms": 0, "v0": 2, "b0": "1")", log_cmd("a"), R"("cmd": 11, "ms": 100, "v2": 0)",
                   log_cmd("after")});
  press("b");
  frame_after(1);
  EXPECT_EQ(log(), "a,after,");
  // The alert must come when the Break runs, not when the walk first passes over it.
  EXPECT_TRUE(alerts.texts.empty());
  frame_after(150);
  EXPECT_EQ(log(), "a,after,");
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_EQ(alerts.texts[0],
            "You cannot use a break statement outside of Repeat/Re-enable command. Button b, command Break (#2).");
  EXPECT_EQ(run_count(), 0u);
}

TEST_F(StatementBlocks, ABreakDueAfterItsPassEndedLeavesThePassOutsideIt) {
  // outer 1 x [inner 1 x [i, Break at 100 ms], dialog, o], after: the inner
  // pass ends in the first walk, the dialog holds the outer one open, and
  // its answer counts as run time, so the Break is due in the next walk.
  add_button("b", {R"("cmd": 9, "ms": 0, "v0": 5, "b0": "1")", R"("cmd": 9, "ms": 0, "v0": 2, "b0": "1")",
                   log_cmd("i"), R"("cmd": 11, "ms": 100, "v2": 0)", R"("cmd": 213, "ms": 0, "b0": "7")",
                   log_cmd("o"), log_cmd("after")},
             R"("persistent": false)");
  const std::size_t maps_before = runtime.maps().count();
  const rt::InstanceId id = press("b");
  frame_after(1);
  EXPECT_EQ(log(), "i,");
  frame_after(200);
  ASSERT_NE(run(id), nullptr);
  run(id)->state.wait_until = engine::WaitKind::DialogAnswered;
  frame_after(1);
  // The Break stands before "o" in the list, so it runs first and closes the pass that is open
  // then, the outer one. "o" is skipped, "after" is not, and there is no alert because a pass was
  // there to leave.
  EXPECT_EQ(log(), "i,after,");
  EXPECT_TRUE(alerts.texts.empty());
  EXPECT_EQ(run_count(), 0u);
  EXPECT_EQ(runtime.maps().count(), maps_before);
}

// The overtime runs from 1 ms to 5001 ms: the run is alive at 4901 and gone at 5101. "after" is
// logged in the very first frame, so the time extends the run without being a wait.
TEST_F(StatementBlocks, OvertimeKeepsTheRunAliveWithoutDelayingCommands) {
  add_button("b", {R"("cmd": 137, "ms": 0, "b0": "5000")", log_cmd("after")});
  press("b");
  frame_after(1);
  EXPECT_EQ(log(), "after,");
  frame_after(4900);
  EXPECT_EQ(run_count(), 1u);
  frame_after(200);
  EXPECT_EQ(run_count(), 0u);
}

// A block record passes its state on to what it holds: the enabled comment lets its content run,
// the disabled one skips its content, and the disabled If skips both its then and its else block.
// F shows that the walk resumes right behind them.
TEST_F(StatementBlocks, DisabledCommandsAndCommentsDecideWhatRuns) {
  EXPECT_EQ(run_once({log_cmd("A", 0, true),
                      R"("cmd": 6, "ms": 0, "v0": 1)", log_cmd("inside enabled comment"),
                      R"("cmd": 5, "ms": 0, "v0": 1, "dis": true)", log_cmd("inside disabled comment"),
                      R"("cmd": 7, "ms": 0, "v0": 1, "v1": 1, "v2": 0, "dis": true)", log_cmd("then"),
                      log_cmd("else"), log_cmd("F")}),
            "inside enabled comment,F,");
}

// Disabled records still count towards the size of a block: x, the comment, its content and y make
// the 4 in v0. Leaving x out of the count would push y out of the body.
TEST_F(StatementBlocks, DisabledCommandsInsideABlockAreLeftOut) {
  EXPECT_EQ(run_once({R"("cmd": 9, "ms": 0, "v0": 4, "b0": "2")", log_cmd("x", 0, true),
                      R"("cmd": 4, "ms": 0, "v0": 1)", log_cmd("in comment"), log_cmd("y")}),
            "in comment,y,in comment,y,");
}

// Counts its calls in the global "n" and waits 1 ms at the call whose
// number is b0.
engine::CommandResult count_and_pause(engine::CommandCall& call) {
  rt::MapStore& maps = call.services.runtime.maps();
  const double n = maps.find(call.services.global_variable, "n").real() + 1;
  maps.set(call.services.global_variable, "n", n);
  // n is at least 1 at this point when the count starts from 0, so a b0 of 0 never matches and the
  // counter doesn't pause.
  if (n != call.args.number("b0")) return engine::CommandResult::go_on();
  const auto now = static_cast<double>(call.services.clock());
  // A Timeout wait reads its times from the run: value[2] is when it began and value[1] when it is
  // over, here one millisecond later.
  call.run.value[2] = now;
  call.run.value[1] = now + 1;
  return engine::CommandResult::wait(engine::WaitKind::Timeout);
}

// The number must be free in test_commands(), because a registry aborts when a type is added
// twice.
constexpr int kCountAndPause = 17;

engine::CommandRegistry with_counter() {
  engine::CommandRegistry registry = test_commands();
  registry.add(static_cast<model::CommandType>(kCountAndPause), count_and_pause, "test");
  return registry;
}

class RepeatCap : public RunWorld {
 protected:
  // The registry goes in through the constructor, so the counter is known before a button is built
  // or pressed.
  RepeatCap() : RunWorld(with_counter()) {}
  // A Repeat of `amount` passes over the counter, which pauses at call
  // `pause_at` (0: never), then a log entry.
  void run_repeat(const std::string& amount, int pause_at) {
    add_button("b", {R"("cmd": 9, "ms": 0, "v0": 1, "b0": ")" + amount + "\"",
                     R"("cmd": 17, "ms": 0, "b0": ")" + std::to_string(pause_at) + "\"", log_cmd("after")});
    press("b");
    // Three frames of 1 ms are enough for the first walk, the end of the 1 ms pause and the walk
    // that finishes the loop.
    frames(3, 1);
  }
  double passes() { return global("n").real(); }
};

// 1e300 fits no integer type, so the amount has to be handled as a double or limited before it is
// converted. The limit ends the Repeat alone, not the run: "after" is still logged.
TEST_F(RepeatCap, PassesInARowWithoutWaitingStopAtTheLimitWithAnAlert) {
  run_repeat("1e300", 0);
  EXPECT_EQ(passes(), engine::kMostRepeatPasses);
  EXPECT_EQ(log(), "after,");
  ASSERT_EQ(alerts.texts.size(), 1u);
  EXPECT_EQ(alerts.texts[0],
            "Repeat ran 1000000 passes in a row without waiting and stops there. Button b, command Repeat (#0).");
  EXPECT_EQ(run_count(), 0u);
}

// One pause halfway splits the passes over two walks, neither of which
// reaches the limit: every pass of the amount runs.
TEST_F(RepeatCap, ALoopThatWaitsRunsEveryPassOfItsAmount) {
  // The first walk makes 500000 passes and the second the other 500002. The total is above the
  // limit of 1000000, so this fails if the count isn't started afresh after a wait.
  run_repeat("1000002", 500000);
  EXPECT_EQ(passes(), 1000002);
  EXPECT_EQ(log(), "after,");
  // The streamed part is evaluated only when the check fails, and then texts[0] exists.
  EXPECT_TRUE(alerts.texts.empty()) << alerts.texts[0];
  EXPECT_EQ(run_count(), 0u);
}

// Blocks must be located by the record's real place in the list. Going by the stored "pos" of 0,
// the then-block would begin at place 1, which is the If itself, and the walk would not get past
// it.
TEST_F(StatementBlocks, APositionThatDisagreesWithItsPlaceCannotMakeABlockHoldItself) {
  // An If stored as position 0 at place 1 would find itself as its own then-block.
  EXPECT_EQ(run_once({log_cmd("first"), R"("cmd": 7, "ms": 0, "v0": 1, "v1": 0, "v2": 1, "v3": 1, "b0": "1", "b1": "==", "b2": "1", "pos": 0)",
                      log_cmd("then"), log_cmd("after")}),
            "first,then,after,");
}

// The size 50 is cut to the two records that are left, so the Repeat still makes its two passes. A
// then size of -4 must not send the walk backwards, and the else size of 99 must not carry it past
// the end.
TEST_F(StatementBlocks, BlockSizesPastTheEndOfTheListStayInsideIt) {
  EXPECT_EQ(run_once({R"("cmd": 9, "ms": 0, "v0": 50, "b0": "2")", log_cmd("x"),
                      R"("cmd": 7, "ms": 0, "v0": -4, "v1": 99, "v2": 1, "v3": 1, "b0": "1", "b1": "==", "b2": "2")"}),
            "x,x,");
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// The log shows both passes complete, so the saved record 25 inside the body and the 13 behind it
// were passed over. Neither leads to an alert or keeps the run alive.
TEST_F(StatementBlocks, MarkerRecordsInASavedListAreNeverRun) {
  // A saved Switch end inside a Repeat would close the Repeat's pass.
  add_button("b", {R"("cmd": 9, "ms": 0, "v0": 2, "b0": "2")", log_cmd("in"), R"("cmd": 25, "ms": 0)",
                   R"("cmd": 13, "ms": 0, "v1": 1, "v0": 0)", log_cmd("after")},
             R"("persistent": false)");
  const std::size_t maps_before = runtime.maps().count();
  press("b");
  frame_after(1);
  EXPECT_EQ(log(), "in,in,after,");
  EXPECT_EQ(run_count(), 0u);
  // Skipping a saved marker must not free or leave behind a map, so the count has to match
  // exactly.
  EXPECT_EQ(runtime.maps().count(), maps_before);
}

}  // namespace
}  // namespace engine_test

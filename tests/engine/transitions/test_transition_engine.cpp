// The end step: easing, key and mouse holds, variable transitions,
// Overtime, and when a run ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/run_world.h"
#include "engine/runs/obj_active_button.h"
#include "engine/transitions/transition_engine.h"

namespace engine_test {
namespace {

using ::testing::ElementsAre;

// Most tests here put entries by hand into the transition list of a run that a long Overtime keeps
// alive, advance the clock and look at released keys and buttons, written variables and the
// entries left. held_run() comes first, since it supplies both the run and the list that
// add_entry() fills. An entry is an array whose second element is the command number and whose
// times are clock values, so a test reads now() before building it. The easing function is called
// directly, and the last two tests use real commands to check when a run may end.
struct EasingCase {
  double t, smooth, expected;
};

TEST(ScrTransition, EasesByTheSmoothKind) {
  // For a quarter of the time: kind 1 is sin 22.5° = 0.3827, kind 2 is 1 - cos 22.5° = 0.0761, and
  // kind 3 is (1 - cos 45°) / 2 = 0.1464. Kinds 0 and 7 are linear. 1.000001 still counts as kind
  // 1, so the kind is compared with a tolerance.
  const EasingCase cases[] = {{0.5, 1, 0.7071}, {0.5, 2, 0.2929}, {0.5, 3, 0.5},    {0.5, 0, 0.5},
                              {0.25, 1, 0.3827}, {0.25, 2, 0.0761}, {0.25, 3, 0.1464}, {0.25, 0, 0.25},
                              {0.25, 7, 0.25},   {0.25, 1.000001, 0.3827}};
  for (const EasingCase& c : cases)
    EXPECT_NEAR(engine::scr_transition(1000, 200, 1000 + 200 * c.t, c.smooth), c.expected, 0.0001)
        << c.t << " " << c.smooth;
}

class TransitionEngine : public RunWorld {
 protected:
  // A run kept alive by a long Overtime, whose entries a test adds.
  engine::ObjActiveButton& held_run() {
    add_button("b", {R"("cmd": 137, "ms": 0, "b0": "100000")"}, R"("persistent": false)");
    const rt::InstanceId id = press("b");
    frame_after(1);
    return *run(id);
  }
  void add_entry(engine::ObjActiveButton& run, rt::Array entry) {
    runtime.lists().add(run.state.transition_list, rt::Value::array(std::move(entry)));
  }
  // The one taken off is the Overtime entry from held_run(), so 0 means that the test's own
  // entries are gone.
  std::size_t entries(engine::ObjActiveButton& run) { return runtime.lists().size(run.state.transition_list) - 1; }
};

TEST_F(TransitionEngine, AKeyHoldReleasesTheKeyThenItsModifiersAtItsTime) {
  engine::ObjActiveButton& run = held_run();
  const auto t = static_cast<double>(now());
  add_entry(run, {0, 3, t, t + 100, 65, true, false, true});
  // A key of 0 releases no key of its own. The first entry gives 65, 17 and 16, this one only 18.
  add_entry(run, {0, 3, t, t + 100, 0, false, true, false});
  frame_after(40);
  EXPECT_LT(now(), t + 100);
  EXPECT_TRUE(world.input.released_keys.empty());
  frame_after(100);
  EXPECT_THAT(world.input.released_keys, ElementsAre(65, 17, 16, 18));
  EXPECT_EQ(entries(run), 0u);
}

TEST_F(TransitionEngine, AMouseHoldReleasesOnlyOnceItsTimeHasPassed) {
  engine::ObjActiveButton& run = held_run();
  // The time is 16 ms ahead, exactly one frame's period, to test the boundary: a clock equal to
  // the time does not release yet.
  add_entry(run, {0, 155, 2, static_cast<double>(now()) + 16});
  frame_after(0);  // the frame's own period brings the clock exactly to the time
  EXPECT_TRUE(world.input.released_buttons.empty());
  frame_after(1);
  EXPECT_THAT(world.input.released_buttons, ElementsAre(2));
}

TEST_F(TransitionEngine, AVariableTransitionWritesEasedWholeValuesThenTheExactEnd) {
  engine::ObjActiveButton& run = held_run();
  const rt::Handle variables = run.state.local_variable;
  const auto t = static_cast<double>(now());
  // 0 -> 2.5 over 100 ms, linear, whole numbers between the ends.
  add_entry(run, {0, 19, t, t + 100, "x", 0, 2.5, 100, static_cast<double>(variables), -1, false, 0});
  std::vector<double> seen;
  // Eight frames of 16 ms make 128 ms, enough to pass the end at 100.
  for (int i = 0; i < 8; ++i) {
    frame_after(0);
    seen.push_back(runtime.maps().find(variables, "x").real());
  }
  EXPECT_EQ(seen.back(), 2.5);
  // Stops ahead of the first 2.5, because the end is written exactly and would fail the check for
  // whole numbers.
  for (std::size_t i = 0; i + 1 < seen.size() && seen[i + 1] != 2.5; ++i) EXPECT_EQ(seen[i], std::floor(seen[i]));
  EXPECT_EQ(entries(run), 0u);
}

TEST_F(TransitionEngine, AVariableTransitionOnAListElementOrAGoneMapEndsQuietly) {
  engine::ObjActiveButton& run = held_run();
  const rt::Handle list = runtime.lists().create();
  runtime.lists().add(list, 0);
  runtime.lists().add(list, 0);
  runtime.maps().set_list(run.state.local_variable, "arr", list);
  const rt::Handle gone = runtime.maps().create();
  const auto t = static_cast<double>(now());
  // Start and end are both t, so the end value 9 is due in the next frame, at index 1 of the list.
  add_entry(run, {0, 19, t, t, "arr", 0, 9, 0, static_cast<double>(run.state.local_variable), 1, true, 0});
  add_entry(run, {0, 19, t, t + 1000, "y", 0, 9, 1000, static_cast<double>(gone), -1, true, 0});
  // The list has two elements, so index 5 does not exist. Like the entry with the destroyed map,
  // it must leave in the first frame although 1000 ms remain.
  add_entry(run, {0, 19, t, t + 1000, "arr", 0, 9, 1000, static_cast<double>(run.state.local_variable), 5, true, 0});
  runtime.maps().destroy(gone);
  frame_after(0);
  EXPECT_EQ(runtime.lists().get(list, 1), rt::Value(9));
  EXPECT_EQ(entries(run), 0u);
}

TEST_F(TransitionEngine, RemovingAnEntryDoesNotSkipTheOneBehindIt) {
  engine::ObjActiveButton& run = held_run();
  const auto t = static_cast<double>(now());
  // This Overtime is already due and is removed in the same frame in which the key hold behind it
  // is due. A loop that stepped on after the removal would miss the key.
  add_entry(run, {0, 137, t});
  add_entry(run, {0, 3, t, t, 70, false, false, false});
  frame_after(0);
  EXPECT_THAT(world.input.released_keys, ElementsAre(70));
  EXPECT_EQ(entries(run), 0u);
}

TEST_F(TransitionEngine, AWaitingRunIsNotEndedWithEmptyLists) {
  add_button("b", {R"("cmd": 153, "ms": 0, "b0": "never")"});
  press("b");
  frames(5);
  EXPECT_EQ(run_count(), 1u);
}

TEST_F(TransitionEngine, AnOvertimeOfZeroEndsTheRunInTheSameFrame) {
  add_button("b", {R"("cmd": 137, "ms": 0, "b0": "0")"});
  press("b");
  frame_after(1);
  EXPECT_EQ(run_count(), 0u);
}

}  // namespace
}  // namespace engine_test

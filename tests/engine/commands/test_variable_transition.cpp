// Variable Transition: the command writes the start value and leaves an
// entry; the end step moves the variable frame by frame to the end value.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "command_world.h"
#include "engine/runs/variable_transition.h"

namespace engine {
namespace {

using commands_test::CommandWorld;
using model::CommandType;
using rt::Value;

struct TransitionTest : ::testing::Test, CommandWorld {
  TransitionTest() { clock->advance_ms(1000); }

  void transition(const char* name, const char* from, const char* to, const char* duration, Value decimals = 0,
                  Value smooth = 0) {
    EXPECT_EQ(run_command(CommandType::VariableTransition, {{"b0", name}, {"b1", from}, {"b2", to}, {"b3", duration},
                                                            {"v0", decimals}, {"v1", smooth}})
                  .kind(),
              CommandResult::Kind::GoOn);
  }
  // One end step at `ms` after the command: every entry once, in order.
  void end_step(double ms) {
    for (std::size_t i = 0; i < lists.size(run.transition_list); ++i) {
      const Value entry = lists.get(run.transition_list, static_cast<std::ptrdiff_t>(i));
      if (advance_variable_transition(runtime, *entry.array_ref(), 1000 + ms))
        lists.remove(run.transition_list, static_cast<std::ptrdiff_t>(i--));
    }
  }
  std::size_t entries() { return lists.size(run.transition_list); }
};

TEST_F(TransitionTest, WholeNumbersOnTheWayAndTheEndValueAtTheEnd) {
  transition("x", "0", "100", "1000");
  EXPECT_EQ(local("x"), Value(0));
  ASSERT_EQ(entries(), 1u);
  const rt::Array& entry = *lists.get(run.transition_list, 0).array_ref();
  ASSERT_EQ(entry.size(), 12u);
  EXPECT_EQ(entry[1], Value(19));
  EXPECT_EQ(entry[2], Value(1000));
  EXPECT_EQ(entry[3], Value(2000));
  EXPECT_EQ(entry[4], Value("x"));
  EXPECT_EQ(entry[8], Value(static_cast<double>(local_variable)));
  EXPECT_EQ(entry[9], Value(-1));

  end_step(333);
  EXPECT_EQ(local("x"), Value(33));
  end_step(999);
  EXPECT_EQ(local("x"), Value(99));
  end_step(1000);
  EXPECT_EQ(local("x"), Value(100));
  EXPECT_EQ(entries(), 0u);
}

TEST_F(TransitionTest, FloorBelowZeroButTheEndValueAsGiven) {
  transition("x", "0", "-5", "1000");
  end_step(500);
  EXPECT_EQ(local("x"), Value(-3));  // -2.5
  transition("y", "0", "7.5", "0");
  end_step(0);
  EXPECT_EQ(local("y"), Value(7.5));
  transition("z", "0", "1", "1000", true);
  end_step(250);
  EXPECT_EQ(local("z"), Value(0.25));
}

TEST_F(TransitionTest, EasingCurves) {
  struct Case {
    double smooth, t, eased;
  };
  const Case cases[] = {{1, 0.5, 0.7071}, {2, 0.5, 0.2929}, {3, 0.5, 0.5},    {0, 0.5, 0.5},
                        {1, 0.25, 0.3827}, {2, 0.25, 0.0761}, {3, 0.25, 0.1464}, {7, 0.25, 0.25}};
  for (const Case& c : cases)
    EXPECT_NEAR(scr_transition(0, 1000, c.t * 1000, Value(c.smooth)), c.eased, 0.0001) << c.smooth << " " << c.t;
  EXPECT_NEAR(scr_transition(0, 1000, 250, Value()), 0.25, 1e-12);
}

TEST_F(TransitionTest, ElementsAndTwoTransitionsOnOneVariable) {
  const rt::Handle arr = add_values(local_variable, "arr", {Value(0), Value(0)});
  transition("arr[1]", "10", "20", "100");
  transition("arr[1]", "50", "60", "200");
  end_step(50);
  EXPECT_EQ(lists.get(arr, 1), Value(52));  // the later one writes last
  end_step(100);
  EXPECT_EQ(lists.get(arr, 1), Value(55));
  EXPECT_EQ(entries(), 1u);
}

// A gone map, list or variable: the entry ends and nothing is written into
// a newer container; a deleted key target is written again.
TEST_F(TransitionTest, GoneTargetsEndTheTransition) {
  const rt::Handle object = add_map(local_variable, "obj");
  transition("obj.v", "0", "10", "1000");
  transition("x", "0", "10", "1000");
  add_values(local_variable, "arr", {Value(0)});
  transition("arr[0]", "0", "10", "1000");
  maps.destroy(object);
  maps.remove(local_variable, "obj");
  maps.remove(local_variable, "x");
  maps.remove(local_variable, "arr");
  end_step(500);
  EXPECT_EQ(entries(), 1u);
  EXPECT_EQ(local("x"), Value(5));
  EXPECT_FALSE(maps.has(local_variable, "arr"));
}

}  // namespace
}  // namespace engine

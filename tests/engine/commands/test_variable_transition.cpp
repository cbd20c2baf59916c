// Variable Transition: the command writes the start value and leaves the
// entry the end step moves the variable by (whole runs: test_runs_waits_and_variables).
#include <gtest/gtest.h>

#include "command_world.h"

namespace engine {
namespace {

using commands_test::CommandWorld;
using model::CommandType;
using rt::Value;

struct TransitionTest : ::testing::Test, CommandWorld {
  // Moves the clock off zero, so that the start time 1000 in an entry can't be mistaken for an
  // unset field.
  TransitionTest() { clock->advance_ms(1000); }

  // Runs the command once and returns the entry it has just added, found as the last one of the
  // run's transition list. The value box is an expression, so "(2*2)" arrives as 4.
  const rt::Array& transition(const char* name, Value decimals, Value smooth) {
    EXPECT_EQ(run_command(CommandType::VariableTransition, {{"b0", name}, {"b1", "(2*2)"}, {"b2", "'end'"},
                                                            {"b3", "250"}, {"v0", decimals}, {"v1", smooth}})
                  .kind(),
              CommandResult::Kind::GoOn);
    return *lists.get(run.transition_list, static_cast<std::ptrdiff_t>(lists.size(run.transition_list) - 1))
                .array_ref();
  }
};

TEST_F(TransitionTest, KeyTargetEntry) {
  const rt::Array& entry = transition("x", 0, 3);
  EXPECT_EQ(maps.find(local_variable, "x"), Value(4));
  const Value expected[] = {Value(), Value(19),        Value(1000), Value(1250),
                            Value("x"), Value(4),      Value("end"), Value(250),
                            Value(static_cast<double>(local_variable)), Value(-1), Value(0), Value(3)};
  ASSERT_EQ(entry.size(), 12u);
  EXPECT_TRUE(maps.exists(entry[0].handle()));  // the command record
  for (std::size_t i = 1; i < entry.size(); ++i) EXPECT_EQ(entry[i], expected[i]) << i;
}

TEST_F(TransitionTest, ElementAndMemberTargets) {
  const rt::Handle arr = add_values(local_variable, "arr", {Value(0), Value(0)});
  maps.set(local_variable, "i", 0);
  // With i at 0 the index is 1: the entry keeps the list's name and the position apart, where a
  // plain variable has -1.
  const rt::Array& element = transition("arr[i+1]", true, 1);
  EXPECT_EQ(element[4], Value("arr"));
  EXPECT_EQ(element[9], Value(1));
  EXPECT_EQ(lists.get(arr, 1), Value(4));

  const rt::Handle object = add_map(local_variable, "obj");
  const rt::Array& member = transition("obj.v", 0, 0);
  // For a member the holder is the object's own map and the name is just the part behind the dot.
  EXPECT_EQ(member[8], Value(static_cast<double>(object)));
  EXPECT_EQ(member[4], Value("v"));
  EXPECT_EQ(maps.find(object, "v"), Value(4));
  EXPECT_EQ(lists.size(run.transition_list), 2u);
}

}  // namespace
}  // namespace engine

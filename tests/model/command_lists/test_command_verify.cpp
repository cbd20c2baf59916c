/*
 * Checks verify_commands, which reports rows standing directly in a Switch without a Case, reports
 * values that occur twice in one Switch, and writes into v3 of a Switch a map from value to Case
 * row. The tests build a list from tokens, give the Case rows values with set_values, run the
 * check, then look at the finding or read the map through case_map. No CommandHistory takes these
 * lists, so each test destroys its own.
 */
#include "model/command_lists/command_verify.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "command_list_world.h"

namespace {

using command_list_test::World;
using model::CaseFinding;

// Gives the Case at `index` its values.
void set_values(World& world, rt::Handle list, std::ptrdiff_t index, const std::vector<rt::Value>& values) {
  const rt::Handle row = world.row(list, index);
  // v2 holds the number of values and b0, b1 and so on the values themselves. Writing a shorter
  // set later leaves the surplus b keys in the row, so the count must be right.
  world.maps().set(row, "v2", static_cast<double>(values.size()));
  for (std::size_t k = 0; k < values.size(); ++k) world.maps().set(row, "b" + std::to_string(k), values[k]);
}

// Gives an empty result when v3 is no map. That cannot be confused with a checked Switch without
// Cases, whose map still holds default.
std::map<std::string, double> case_map(World& world, rt::Handle list, std::ptrdiff_t index) {
  std::map<std::string, double> cases;
  const rt::Handle row = world.row(list, index);
  if (!world.maps().is_map(row, "v3")) return cases;
  for (const auto& item : world.maps().items(world.maps().find(row, "v3").handle())) cases[item.key.to_text()] = item.value.real();
  return cases;
}

// The map holds indexes in the whole list, not offsets within the Switch: with S4 at index 3, C2
// is row 4 and C0, after D and E, is row 7. Here default is 0, which can never be a Case of a
// Switch, as a Case comes after its Switch.
TEST(CommandVerify, TheCaseMapNamesEachValuesCase) {
  World world;
  const rt::Handle list = world.make("A B X S4 C2 D E C0");
  set_values(world, list, 4, {"a", "b"});
  set_values(world, list, 7, {"c"});
  const model::CaseCheck check = model::verify_commands(world.runtime, list);
  EXPECT_TRUE(check.accepted());
  EXPECT_EQ(case_map(world, list, 3), (std::map<std::string, double>{{"a", 4}, {"b", 4}, {"c", 7}, {"default", 0}}));
  // A second check gives the same map; values no longer there leave it.
  set_values(world, list, 7, {"z"});
  EXPECT_TRUE(model::verify_commands(world.runtime, list).accepted());
  EXPECT_EQ(case_map(world, list, 3), (std::map<std::string, double>{{"a", 4}, {"b", 4}, {"z", 7}, {"default", 0}}));
  world.lists().destroy(list);
}

// position is the row of the Case where the repeated value turns up, so two equal Cases in S2 C0
// C0 give 2. It is compared only for DuplicateCase; the 0 in the other entries is a filler.
struct VerifyCase {
  const char* list;
  std::vector<std::vector<rt::Value>> values;  // of the Case rows, in order
  CaseFinding finding;
  std::size_t position;
};

TEST(CommandVerify, RefusesRowsOutsideCasesAndRepeatedValues) {
  const VerifyCase cases[] = {
      {"", {}, CaseFinding::None, 0},
      {"A R1 B", {}, CaseFinding::None, 0},
      {"S0", {}, CaseFinding::None, 0},
      {"S2 R0 C0", {{"1"}}, CaseFinding::OutsideCase, 0},
      {"S2 C0 A", {{"1"}}, CaseFinding::OutsideCase, 0},
      {"S3 C1 R0 C0", {{"1"}, {"2"}}, CaseFinding::None, 0},        // a Repeat inside a Case is no member
      {"S2 C0 C0", {{"1"}, {"1"}}, CaseFinding::DuplicateCase, 2},
      {"S1 C0", {{"x", "x"}}, CaseFinding::DuplicateCase, 1},
      {"S1 C0 S1 C0", {{"1"}, {"1"}}, CaseFinding::None, 0},        // each Switch has its own map
      {"S2 C0 C0", {{"Yes"}, {"yes"}}, CaseFinding::None, 0},
      {"S2 C0 C0", {{"default"}, {"default"}}, CaseFinding::DuplicateCase, 2},
      {"C0", {{"1"}}, CaseFinding::None, 0},                        // a Case outside any Switch
      {"S1 A S2 C0 C0", {{"1"}, {"1"}}, CaseFinding::DuplicateCase, 4},  // the finding made last is told
      {"S2 C0 C0 S1 A", {{"1"}, {"1"}}, CaseFinding::OutsideCase, 0},
      {"S3 C2 S1 C0 C0", {{"1"}, {"1"}, {"2"}}, CaseFinding::None, 0},  // a nested Switch has its own check
  };
  for (const VerifyCase& c : cases) {
    World world;
    const rt::Handle list = world.make(c.list);
    std::size_t next = 0;
    // Hands out the value sets to the Case rows in list order, nested ones included: in S3 C2 S1
    // C0 C0 the second set goes to the Case of the inner Switch.
    for (std::size_t i = 0; i < world.lists().size(list) && next < c.values.size(); ++i) {
      if (world.maps().find(world.row(list, static_cast<std::ptrdiff_t>(i)), "cmd").real() == 26)
        set_values(world, list, static_cast<std::ptrdiff_t>(i), c.values[next++]);
    }
    const model::CaseCheck check = model::verify_commands(world.runtime, list);
    EXPECT_EQ(check.finding, c.finding) << c.list;
    if (c.finding == CaseFinding::DuplicateCase) {
      EXPECT_EQ(check.position, c.position) << c.list;
    }
    world.lists().destroy(list);
  }
}

// The stale 0 in v3 has to be replaced by a map, not just left when there is no Case to enter.
TEST(CommandVerify, AnEmptySwitchGetsOnlyTheDefaultAndAStaleNumberBecomesAMap) {
  World world;
  const rt::Handle list = world.make("S0");
  world.maps().set(world.row(list, 0), "v3", 0);
  EXPECT_TRUE(model::verify_commands(world.runtime, list).accepted());
  EXPECT_EQ(case_map(world, list, 0), (std::map<std::string, double>{{"default", 0}}));
  world.lists().destroy(list);
}

TEST(CommandVerify, EndsOnBrokenSizesWithoutReadingPastTheEnd) {
  // A Case whose size is -1 once stepped by nothing and looped for ever.
  const char* lists[] = {"S3 C-1 C-1 C0", "S9 C0", "S2 C99 C0", "S1 C0 S-1 C0"};
  for (const char* tokens : lists) {
    World world;
    const rt::Handle list = world.make(tokens);
    // Each Case gets its own index as its value, so no duplicate can arise and a refusal could
    // come only from the handling of the sizes.
    for (std::size_t i = 0; i < world.lists().size(list); ++i)
      if (world.maps().find(world.row(list, static_cast<std::ptrdiff_t>(i)), "cmd").real() == 26)
        set_values(world, list, static_cast<std::ptrdiff_t>(i), {rt::Value(std::to_string(i))});
    const model::CaseCheck check = model::verify_commands(world.runtime, list);
    EXPECT_TRUE(check.accepted()) << tokens;
    world.lists().destroy(list);
  }
}

TEST(CommandVerify, NumberValuesAreKeyedAsTheTextTheSwitchLooksUp) {
  World world;
  const rt::Handle list = world.make("S2 C0 C0");
  set_values(world, list, 1, {rt::Value(1)});
  set_values(world, list, 2, {rt::Value("1")});
  EXPECT_EQ(model::verify_commands(world.runtime, list).finding, CaseFinding::DuplicateCase);
  world.lists().destroy(list);
}

}  // namespace

// Value boxes: the one reader of parameter texts as values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/expressions/value_boxes.h"
#include "expression_world.h"

namespace {

using expressions_test::expect_same;
using expressions_test::World;

// x 4, s "ab", score 7, i 1, arr [10, 20, 30] owned, plain: the same kind of
// list held as a plain number, obj {a: "text", n: 5000, inner {b: 6}}, the key
// "a.b", global score 100, persistent button btn7 with count 3.
struct BoxWorld : World {
  BoxWorld() {
    maps.set(local_variable, "x", 4.0);
    maps.set(local_variable, "s", "ab");
    maps.set(local_variable, "score", 7.0);
    maps.set(local_variable, "i", 1.0);
    add_list(local_variable, "arr", {10, 20, 30});
    const rt::Handle plain = lists.create();
    lists.add(plain, 1.0);
    maps.set(local_variable, "plain", static_cast<double>(plain));
    const rt::Handle obj = add_map(local_variable, "obj");
    maps.set(obj, "a", "text");
    maps.set(obj, "n", 5000.0);
    maps.set(add_map(obj, "inner"), "b", 6.0);
    maps.set(local_variable, "a.b", "dotted");
    maps.set(local_variable, "x y", "spaced");
    maps.set(local_variable, "true2", "named true2");
    maps.set(local_variable, "TRUE", "named TRUE");
    maps.set(global_variable, "score", 100.0);
    maps.set(add_persistent_button("btn7"), "count", 3.0);
  }
};

using expressions_test::BoxCase;

TEST(ValueBoxes, ReadEachKindOfText) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<BoxCase> cases = {
      {"", rt::Value()},
      {"'a'", "a"},
      {"\"a\"", "a"},
      {"\"abc", "ab"},  // the last character closes, whatever it is
      {"''", ""},
      {"'", ""},
      {"'it\\'s'", "it\\'s"},
      {"'caf\u00e9", "caf"},
      {"'\u20ac", ""},  // the last character, not its last byte
      {"$10", 16.0},
      {"$ff", 255.0},
      {"$1.8", 1.5},
      {"$", 0.0},
      {"$zz", 0.0},
      {"10", 10.0},
      {"-2.5", -2.5},
      {"1.2.3", 1.2},
      {".5", 0.5},
      {"12abc", 12.0},
      {"1e3", 1000.0},
      {"0x1F", 31.0},
      {"-inf", -inf},
      {"-", 0.0},
      {"-x", 0.0},
      {"true", true},
      {"false", false},
      {"true2", "named true2"},
      {"tru", rt::Value()},
      {"TRUE", "named TRUE"},
      {"+5", rt::Value()},  // a variable path, not a number
      {" x", rt::Value(), {"Variable names can't have spaces in them [ x], returning undefined."}},
      {"x y", "spaced"},
      {"(1+2)", 3.0},
      {"(1+2)*3", 3.0},
  };
  expressions_test::check_boxes<BoxWorld>(cases);
}

TEST(ValueBoxes, ReadVariablePaths) {
  const std::vector<BoxCase> cases = {
      {"score", 7.0},
      {"missing", rt::Value()},
      {"global.score", 100.0},
      {"local.score", 7.0},
      {"btn7.count", 3.0},
      {"nobody.count", rt::Value()},
      {"obj.a", "text"},
      {"obj.inner.b", 6.0},
      {"obj.a.b", rt::Value()},  // a text is no map
      {"obj.n.b", rt::Value()},  // nor a number that names none
      {"obj.missing.b", rt::Value()},
      {"arr[0]", 10.0},
      {"arr[i+1]", 30.0},
      {"arr[x - 3]", 20.0},
      {"arr['1']", 20.0},  // an index given as a text of digits
      {"arr[3]", rt::Value()},
      {"arr[-1]", rt::Value()},
      {"arr[nothing]", rt::Value()},
      {"plain[0]", rt::Value()},  // a list held as a plain number is not read
      {"a\\.b", "dotted"},
      {"x]", rt::Value(), {"Missing an opening bracket in the array x]"}},
      {"obj.x]", 0.0, {"Missing an opening bracket in the array x]"}},
  };
  expressions_test::check_boxes<BoxWorld>(cases);
}

TEST(ValueBoxes, PathsReachElementsOfNestedListsAndMembersOfElements) {
  BoxWorld world;
  const rt::Handle player = world.add_map(world.local_variable, "player");
  const rt::Handle stats = world.add_list(player, "stats", {});
  const rt::Handle entry = world.maps.create();
  world.maps.set(entry, "name", "Ann");
  world.lists.add(stats, 1.0);
  world.lists.add(stats, static_cast<double>(entry));
  world.lists.mark_map(stats, 1);
  const rt::Handle keyed = world.add_list(world.local_variable, "list", {5, 6});
  world.maps.set(world.add_map(world.local_variable, "a"), "b", 1.0);
  static_cast<void>(keyed);

  expect_same("Ann", engine::scr_parse_parameters(world.scope, "player.stats[1].name"), "member of an element");
  // A "." inside an index does not cut the path.
  expect_same(6.0, engine::scr_parse_parameters(world.scope, "list[a.b]"), "a path as the index");
}

TEST(ValueBoxes, TheRunsOwnNameWinsOverAPersistentButton) {
  BoxWorld world;
  const rt::Handle own = world.add_map(world.local_variable, "btn7");
  world.maps.set(own, "count", 9.0);
  expect_same(9.0, engine::scr_parse_parameters(world.scope, "btn7.count"), "own map first");
}

TEST(ValueBoxes, ACallerWithoutVariablesReadsUndefined) {
  BoxWorld world;
  const engine::EvalScope none{world.runtime, world.alerts, world.core};
  expect_same(rt::Value(), engine::scr_parse_parameters(none, "score"), "no map");
  expect_same(4.0, engine::scr_parse_parameters(none, "(2*2)"), "numbers still count");
}

TEST(ValueBoxes, NestingTooDeepIsRefusedWithAnAlert) {
  BoxWorld world;
  const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
  expect_same(0.0, engine::scr_parse_parameters(world.scope, deep), "deep groups");
  EXPECT_EQ(std::vector<std::string>{"String evaluation is wrong."}, world.alerts.texts);

  world.alerts.texts.clear();
  std::string index = "0";
  for (int i = 0; i < 3000; ++i) index = "arr[" + index + "]";
  expect_same(rt::Value(), engine::scr_parse_parameters(world.scope, index), "deep indexes");
  EXPECT_FALSE(world.alerts.texts.empty());
}

}  // namespace

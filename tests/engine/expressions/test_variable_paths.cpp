// Variable names that commands write to and read from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/expressions/variable_paths.h"
#include "expression_world.h"

namespace {

using expressions_test::expect_same;
using expressions_test::World;

// M: i 1, player {stats {hp}}, inv [ {name "sword"}, 0, {name "shield"} ]
// owned, key "a.b" holding a map, persistent button btn7.
struct PathWorld : World {
  rt::Handle player = add_map(local_variable, "player");
  rt::Handle stats = add_map(player, "stats");
  rt::Handle inv = add_list(local_variable, "inv", {});
  rt::Handle item0 = maps.create();
  rt::Handle item2 = maps.create();
  rt::Handle dotted = maps.create();
  rt::Handle btn7 = add_persistent_button("btn7");

  PathWorld() {
    maps.set(local_variable, "i", 2.0);
    maps.set(item0, "name", "sword");
    maps.set(item2, "name", "shield");
    lists.add(inv, static_cast<double>(item0));
    lists.add(inv, 0.0);
    lists.add(inv, static_cast<double>(item2));
    lists.mark_map(inv, 0);
    lists.mark_map(inv, 2);
    maps.set_map(local_variable, "a.b", dotted);
  }
};

TEST(VariablePaths, PrepareGivesTheContainerAndTheLastSegment) {
  PathWorld w;
  struct Case {
    const char* path;
    rt::Handle container;
    const char* key;
  };
  const std::vector<Case> cases = {
      {"score", w.local_variable, "score"},
      {"global.score", w.global_variable, "score"},
      {"local.score", w.local_variable, "score"},
      {"player.stats.hp", w.stats, "hp"},
      {"inv[2].name", w.item2, "name"},
      {"inv[i].name", w.item2, "name"},
      {"inv[1].name", rt::kNoHandle, "name"},  // element 1 is no map
      {"a\\.b", w.local_variable, "a.b"},
      {"a\\.b.c", w.dotted, "c"},
      {".hidden", w.local_variable, ".hidden"},
      {"btn7.count", w.btn7, "count"},
      {"nobody.count", rt::kNoHandle, "count"},
      {"list[3]", w.local_variable, "list[3]"},
      {"player.missing.hp", rt::kNoHandle, "hp"},
  };
  for (const Case& c : cases) {
    const engine::VariableTarget target = engine::scr_prepare_variable(w.scope, c.path);
    EXPECT_EQ(c.container, target.container) << c.path;
    EXPECT_EQ(c.key, target.key) << c.path;
    EXPECT_FALSE(target.element) << c.path;
  }
  EXPECT_TRUE(w.alerts.texts.empty());
}

TEST(VariablePaths, TheRunsOwnNameWinsOverAPersistentButton) {
  PathWorld w;
  const rt::Handle own = w.add_map(w.local_variable, "btn7");
  EXPECT_EQ(own, engine::scr_prepare_variable(w.scope, "btn7.count").container);
}

TEST(VariablePaths, SetAndGetAMemberOrAnElement) {
  PathWorld w;
  ASSERT_TRUE(engine::scr_set_variable(w.scope, "score", 5.0));
  expect_same(5.0, w.maps.find(w.local_variable, "score"), "score set");
  expect_same(5.0, engine::scr_get_variable(w.scope, "score"), "score read");
  ASSERT_TRUE(engine::scr_set_variable(w.scope, "global.best", "Ann"));
  expect_same("Ann", w.maps.find(w.global_variable, "best"), "global set");
  ASSERT_TRUE(engine::scr_set_variable(w.scope, "player.stats.hp"));
  EXPECT_TRUE(w.maps.has(w.stats, "hp"));  // nothing given: undefined is written

  const rt::Handle list = w.add_list(w.local_variable, "list", {1});
  ASSERT_TRUE(engine::scr_set_variable(w.scope, "list[3]", 7.0));
  EXPECT_EQ(4u, w.lists.size(list));  // grown to reach the position
  expect_same(7.0, engine::scr_get_variable(w.scope, "list[3]"), "element read");
  expect_same(rt::Value(), engine::scr_get_variable(w.scope, "list[4]"), "past the end");
  ASSERT_TRUE(engine::scr_set_variable(w.scope, "list[-1]", 9.0));
  EXPECT_EQ(4u, w.lists.size(list));  // a negative position is not written
}

TEST(VariablePaths, TheIndexOfTheLastSegmentIsAValueBoxOrAnExpression) {
  PathWorld w;
  w.add_list(w.local_variable, "arr", {10, 20, 30});
  w.maps.set(w.local_variable, "i+1", 0.0);
  expect_same(10.0, engine::scr_get_variable(w.scope, "arr[i+1]"), "the variable named i+1");
  expect_same(30.0, engine::scr_get_variable(w.scope, "arr[(i)]"), "an expression in parentheses");

  const engine::VariableTarget computed = engine::resolve_variable(w.scope, "arr[i-1]", engine::IndexForm::Expression);
  EXPECT_TRUE(computed.element);
  EXPECT_EQ("arr", computed.key);
  expect_same(20.0, engine::read_variable(w.runtime, computed), "computed index");
}

TEST(VariablePaths, TheIndexIsReadInTheScopeGivenForIt) {
  // Set Global Variable: the name is resolved in the global map, its index
  // in the run's own variables.
  PathWorld w;
  const rt::Handle scores = w.add_list(w.global_variable, "scores", {0, 0, 0});
  w.maps.set(w.global_variable, "i", 0.0);
  const engine::VariableTarget target = engine::element_target(
      w.scope, engine::scr_prepare_variable(w.scope.with_variables(w.global_variable), "scores[i]"),
      engine::IndexForm::Expression);
  ASSERT_TRUE(engine::write_variable(w.runtime, target, 5.0));
  expect_same(5.0, w.lists.get(scores, 2), "run's i is 2");
}

TEST(VariablePaths, WritesThatFindNoContainerWriteNothing) {
  PathWorld w;
  const std::size_t maps_before = w.maps.count();
  for (const char* path : {"nobody.count", "player.missing.hp", "score[2]", "inv[1].name", "x]"}) {
    EXPECT_TRUE(engine::scr_set_variable(w.scope, path, 1.0)) << path;
  }
  EXPECT_EQ(maps_before, w.maps.count());
  // "x]" has no index: it stays a plain name.
  expect_same(1.0, w.maps.find(w.local_variable, "x]"), "x]");
  EXPECT_FALSE(w.maps.has(w.local_variable, "score"));
}

TEST(VariablePaths, AnElementIndexHasALimit) {
  PathWorld w;
  const rt::Handle list = w.add_list(w.local_variable, "list", {});
  w.maps.set(w.local_variable, "from_chat", "99999999");
  const core::Result<> written = engine::scr_set_variable(w.scope, "list[from_chat]", 1.0);
  EXPECT_FALSE(written);
  EXPECT_NE(std::string::npos, written.reason().find("limit"));
  EXPECT_EQ(0u, w.lists.size(list));
  EXPECT_TRUE(engine::scr_set_variable(w.scope, "list[1000000]", 1.0));
  EXPECT_EQ(1'000'001u, w.lists.size(list));
}

TEST(VariablePaths, AHandleWrittenByNameIsStoredPlain) {
  PathWorld w;
  ASSERT_TRUE(engine::scr_set_variable(w.scope, "copy", static_cast<double>(w.player)));
  EXPECT_FALSE(w.maps.is_map(w.local_variable, "copy"));
  // Replacing an owned child destroys it with its mark.
  ASSERT_TRUE(engine::scr_set_variable(w.scope, "player", 1.0));
  EXPECT_FALSE(w.maps.exists(w.player));
}

// A number on a run's path leads only into one of the user's containers,
// never into one the program keeps (an account, a connection), whatever
// number a counter came to hold. A path from outside follows no number but
// "global" and "local", where a run's variables point them.
TEST(VariablePaths, ANumberOnAPathLeadsOnlyIntoTheUsersContainers) {
  struct Case {
    const char* path;
    bool through_a_number;
  } cases[] = {
      {"player.stats.x", false}, {"inv[0].x", false},  {"global.x", false},        {"local.player.x", false},
      {"btn7.x", false},         {"btn7.global.x", false}, {"n.x", true},          {"player.n.x", true},
      {"inv[3].x", true},        {"player.global.x", true}, {"player.local.x", true},
  };
  using Walk = engine::EvalScope::Walk;
  for (const Case& c : cases) {
    for (const rt::Owner owner : {rt::Owner::Program, rt::Owner::User}) {
      for (const Walk walk : {Walk::UserContainers, Walk::NestedOnly}) {
        SCOPED_TRACE(std::string(c.path) + (owner == rt::Owner::User ? " user's" : " program's") +
                     (walk == Walk::NestedOnly ? " nested only" : ""));
        PathWorld w;
        // A map none of the variables hold, named by numbers in several places.
        const rt::Handle outside = w.maps.create(owner);
        w.maps.set(outside, "x", 7.0);
        const auto number = static_cast<double>(outside);
        w.maps.set(w.local_variable, "n", number);
        for (const char* key : {"n", "global", "local"}) w.maps.set(w.player, key, number);
        w.lists.add(w.inv, number);
        engine::EvalScope scope = w.scope;
        scope.walk = walk;
        scope.global_variable = w.global_variable;

        const bool reached = c.through_a_number && owner == rt::Owner::User && walk == Walk::UserContainers;
        const rt::Handle container = engine::scr_prepare_variable(scope, c.path).container;
        EXPECT_EQ(container == outside, reached);
        EXPECT_EQ(container == rt::kNoHandle, c.through_a_number && !reached);
        // A value box reads the path the same way, and a write goes nowhere else.
        EXPECT_EQ(engine::scr_parse_parameters(scope, c.path) == rt::Value(7.0), reached);
        ASSERT_TRUE(engine::scr_set_variable(scope, c.path, 8.0));
        EXPECT_EQ(w.maps.find(outside, "x") == rt::Value(8.0), reached);
      }
    }
  }
}

TEST(VariablePaths, AnElementIsReadAndWrittenOnlyInTheUsersLists) {
  for (const rt::Owner owner : {rt::Owner::Program, rt::Owner::User}) {
    SCOPED_TRACE(owner == rt::Owner::User ? "user's" : "program's");
    PathWorld w;
    const rt::Handle list = w.lists.create(owner);
    const rt::Handle element = w.maps.create(owner);
    w.maps.set(element, "x", 7.0);
    w.lists.add(list, 5.0);
    w.lists.add(list, static_cast<double>(element));
    w.lists.mark_map(list, 1);
    w.maps.set(w.local_variable, "n", static_cast<double>(list));
    const bool users = owner == rt::Owner::User;

    expect_same(users ? rt::Value(5.0) : rt::Value(), engine::scr_get_variable(w.scope, "n[0]"), "element read");
    expect_same(users ? rt::Value(7.0) : rt::Value(), engine::scr_get_variable(w.scope, "n[1].x"), "through it");
    ASSERT_TRUE(engine::scr_set_variable(w.scope, "n[0]", 9.0));
    ASSERT_TRUE(engine::scr_set_variable(w.scope, "n[3]", 9.0));
    EXPECT_EQ(w.lists.get(list, 0) == rt::Value(9.0), users);
    EXPECT_EQ(w.lists.size(list), users ? 4u : 2u);
  }
}

// A nested list's handle counts among lists: a map that happens to have the
// same number is not where the path goes.
TEST(VariablePaths, ANestedListIsNeverTakenForTheMapOfTheSameNumber) {
  PathWorld w;
  const rt::Handle map = w.maps.create(rt::Owner::User);
  w.maps.set(map, "x", 7.0);
  rt::Handle list = w.lists.create();
  while (list < map) list = w.lists.create();
  ASSERT_EQ(list, map);
  w.maps.set_list(w.local_variable, "lst", list);
  EXPECT_EQ(rt::kNoHandle, engine::scr_prepare_variable(w.scope, "lst.x").container);
  expect_same(rt::Value(), engine::scr_parse_parameters(w.scope, "lst.x"), "value box");
}

}  // namespace

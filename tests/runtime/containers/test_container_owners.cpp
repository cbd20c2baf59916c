// Whom a map or list is for: the program unless made for the user, handed
// to the user, or nested in one of the user's.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

using rt::Handle;
using rt::Owner;

class ContainerOwners : public ::testing::Test {
 protected:
  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();

  // A program tree: map {inner map {deep list}, items list [map], plain n}
  // and a map it names only by a plain number.
  struct Tree {
    Handle root, inner, deep, items, element, named;
  };
  Tree program_tree() {
    Tree t{maps.create(), maps.create(), lists.create(), lists.create(), maps.create(), maps.create()};
    maps.set_map(t.root, "inner", t.inner);
    maps.set_list(t.inner, "deep", t.deep);
    lists.add(t.items, static_cast<double>(t.element));
    lists.mark_map(t.items, 0);
    maps.set_list(t.root, "items", t.items);
    maps.set(t.root, "n", static_cast<double>(t.named));
    return t;
  }
  void expect_tree(const Tree& t, Owner owner) {
    EXPECT_EQ(maps.owner(t.root), owner);
    EXPECT_EQ(maps.owner(t.inner), owner);
    EXPECT_EQ(lists.owner(t.deep), owner);
    EXPECT_EQ(lists.owner(t.items), owner);
    EXPECT_EQ(maps.owner(t.element), owner);
    // A plain number is no nesting: what it names stays the program's.
    EXPECT_EQ(maps.owner(t.named), Owner::Program);
  }
};

TEST_F(ContainerOwners, ContainersAreTheProgramsUnlessMadeForTheUser) {
  const Handle program_map = maps.create();
  const Handle user_map = maps.create(Owner::User);
  const Handle program_list = lists.create();
  const Handle user_list = lists.create(Owner::User);
  EXPECT_EQ(maps.owner(program_map), Owner::Program);
  EXPECT_EQ(maps.owner(user_map), Owner::User);
  EXPECT_EQ(lists.owner(program_list), Owner::Program);
  EXPECT_EQ(lists.owner(user_list), Owner::User);

  // Nothing, or nothing any more, is the program's; a freed map's room
  // taken up again by a new map carries nothing over.
  EXPECT_EQ(maps.owner(rt::kNoHandle), Owner::Program);
  EXPECT_EQ(maps.owner(user_map + 1000), Owner::Program);
  maps.destroy(user_map);
  EXPECT_EQ(maps.owner(user_map), Owner::Program);
  EXPECT_EQ(maps.owner(maps.create()), Owner::Program);
  lists.destroy(user_list);
  EXPECT_EQ(lists.owner(user_list), Owner::Program);
}

TEST_F(ContainerOwners, HandingToTheUserTakesTheWholeNestedTree) {
  const Tree tree = program_tree();
  expect_tree(tree, Owner::Program);
  maps.hand_to_user(tree.root);
  expect_tree(tree, Owner::User);

  const Handle list_root = lists.create();
  const Handle child = maps.create();
  lists.add(list_root, static_cast<double>(child));
  lists.mark_map(list_root, 0);
  lists.hand_to_user(list_root);
  EXPECT_TRUE(lists.users(list_root));
  EXPECT_TRUE(maps.users(child));
}

TEST_F(ContainerOwners, AChildNestedInOneOfTheUsersBecomesTheUsersWithItsTree) {
  struct Way {
    const char* name;
    std::function<void(rt::MapStore&, rt::ListStore&, Handle user_map, Handle user_list, Handle child_root)> nest;
  };
  const std::vector<Way> ways = {
      {"set_map", [](rt::MapStore& m, rt::ListStore&, Handle map, Handle, Handle c) { m.set_map(map, "c", c); }},
      {"add_map", [](rt::MapStore& m, rt::ListStore&, Handle map, Handle, Handle c) { m.add_map(map, "c", c); }},
      {"mark_map in a list",
       [](rt::MapStore&, rt::ListStore& l, Handle, Handle list, Handle c) {
         l.add(list, static_cast<double>(c));
         l.mark_map(list, 0);
       }},
      {"set_map in a nested map of the user's",
       [](rt::MapStore& m, rt::ListStore&, Handle map, Handle, Handle c) {
         const Handle middle = m.create();
         m.set_map(map, "middle", middle);
         m.set_map(middle, "c", c);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const Handle user_map = maps.create(Owner::User);
    const Handle user_list = lists.create(Owner::User);
    const Tree tree = program_tree();
    way.nest(maps, lists, user_map, user_list, tree.root);
    expect_tree(tree, Owner::User);
  }

  // A list child, by map and by list.
  const Handle user_map = maps.create(Owner::User);
  const Handle user_list = lists.create(Owner::User);
  const Handle by_set = lists.create();
  const Handle by_add = lists.create();
  const Handle by_mark = lists.create();
  maps.set_list(user_map, "a", by_set);
  maps.add_list(user_map, "b", by_add);
  lists.add(user_list, static_cast<double>(by_mark));
  lists.mark_list(user_list, 0);
  EXPECT_TRUE(lists.users(by_set));
  EXPECT_TRUE(lists.users(by_add));
  EXPECT_TRUE(lists.users(by_mark));
}

TEST_F(ContainerOwners, NestingInTheProgramsOrStoringANumberHandsNothingOver) {
  const Handle program_map = maps.create();
  const Handle program_list = lists.create();
  const Handle user_map = maps.create(Owner::User);
  const Handle a = maps.create();
  const Handle b = maps.create();
  const Handle c = lists.create();
  maps.set_map(program_map, "a", a);
  lists.add(program_list, static_cast<double>(b));
  lists.mark_map(program_list, 0);
  maps.set(user_map, "number", static_cast<double>(c));
  lists.add(program_list, static_cast<double>(c));
  EXPECT_FALSE(maps.users(a));
  EXPECT_FALSE(maps.users(b));
  EXPECT_FALSE(lists.users(c));
  // An add that finds the key taken nests nothing.
  maps.set(user_map, "taken", 1.0);
  EXPECT_FALSE(maps.add_map(user_map, "taken", a));
  EXPECT_FALSE(maps.users(a));
}

TEST_F(ContainerOwners, TheUsersStaysTheUsersOnceTakenOutAndCopiesStartAsTheProgramsAgain) {
  const Handle user_map = maps.create(Owner::User);
  const Tree tree = program_tree();
  maps.set_map(user_map, "tree", tree.root);
  // Let go of (an alias still names it): still the user's.
  EXPECT_EQ(maps.take(user_map, "tree"), tree.root);
  expect_tree(tree, Owner::User);

  // A copy is made for whoever asked: the program's until nested.
  const Handle copy = maps.deep_copy(tree.root);
  EXPECT_FALSE(maps.users(copy));
  const Handle copied_inner = maps.find(copy, "inner").handle();
  EXPECT_FALSE(maps.users(copied_inner));
  maps.set_map(user_map, "copy", copy);
  EXPECT_TRUE(maps.users(copy));
  EXPECT_TRUE(maps.users(copied_inner));
  EXPECT_TRUE(lists.users(maps.find(copied_inner, "deep").handle()));
}

TEST_F(ContainerOwners, CyclesOfMarksAreHandedOverOnce) {
  const Handle a = maps.create();
  const Handle b = maps.create();
  maps.set_map(a, "b", b);
  maps.set_map(b, "a", a);
  maps.set_map(a, "self", a);
  maps.hand_to_user(a);
  EXPECT_TRUE(maps.users(a));
  EXPECT_TRUE(maps.users(b));
  // A cycle nested in the user's ends too.
  const Handle c = maps.create();
  const Handle d = lists.create();
  maps.set_list(c, "d", d);
  lists.add(d, static_cast<double>(c));
  lists.mark_map(d, 0);
  maps.set_map(a, "c", c);
  EXPECT_TRUE(maps.users(c));
  EXPECT_TRUE(lists.users(d));
}

}  // namespace

/*
 * Checks which variables the viewer lists, in what order, and how its paths grow and shrink.
 * build_key_list takes the keys of one map, leaves some out and sorts them by type letter or by
 * name, and the letters come from the stored value together with its mark. Keys stay values from
 * start to end, so they can be used to look up the entry they came from. The button, search and
 * path functions are separate helpers, tested on small hand-made data.
 */
#include "ui/windows/variable_viewer/variable_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

namespace vv = ui::variable_viewer;

// Turns the keys into plain strings so that a whole order can be compared at once.
std::vector<std::string> texts_of(const std::vector<rt::Value>& keys) {
  std::vector<std::string> out;
  for (const rt::Value& key : keys) out.push_back(vv::key_text(key));
  return out;
}

// Each test gets its own runtime, so no map or list is left over from another one. The references
// need runtime_ to be built first.
class VariableListTest : public ::testing::Test {
 protected:
  rt::Runtime runtime_;
  rt::MapStore& maps = runtime_.maps();
  rt::ListStore& lists = runtime_.lists();
};

// Maps and lists are stored as numbers, so a value of 3 is 'a', 'c' or 'd' depending on its mark
// alone. The letters also give the order when sorting by type: booleans, numbers, texts, maps,
// lists, then the rest.
TEST_F(VariableListTest, TypeLettersGoByTheMarkNotTheNumber) {
  const rt::Handle map = maps.create();
  const rt::Handle child = maps.create();
  maps.set_map(map, "child", child);
  // The same number as the child's handle but without a mark, so it must count as an ordinary
  // number.
  maps.set(map, "same_number", static_cast<double>(child));
  const struct {
    rt::Value value;
    rt::Mark mark;
    char letter;
  } cases[] = {
      {rt::Value(true), rt::Mark::None, '0'},       {rt::Value(5), rt::Mark::None, 'a'},
      {rt::Value::int64(7), rt::Mark::None, 'a'},   {rt::Value("x"), rt::Mark::None, 'b'},
      {rt::Value(3), rt::Mark::Map, 'c'},           {rt::Value(3), rt::Mark::List, 'd'},
      {rt::Value(), rt::Mark::None, 'z'},           {rt::Value::null(), rt::Mark::None, 'z'},
      {rt::Value::array(), rt::Mark::None, 'z'},    {rt::Value::structure(), rt::Mark::None, 'z'},
  };
  for (const auto& c : cases) EXPECT_EQ(vv::type_letter(c.value, c.mark), c.letter) << c.value.to_text();
  EXPECT_EQ(vv::type_letter(maps.find(map, "same_number"), maps.mark(map, "same_number")), 'a');
  EXPECT_EQ(vv::type_letter(maps.find(map, "child"), maps.mark(map, "child")), 'c');
}

// Within one type the name decides, and list2 comes before list10 because the digits are compared
// as a number. Sorted as plain text, list10 would come first.
TEST_F(VariableListTest, SortsByTypeOrByNameNaturally) {
  const rt::Handle map = maps.create();
  maps.set(map, "count", 5);
  maps.set(map, "name", "Ann");
  maps.set(map, "enabled", true);
  maps.set_map(map, "config", maps.create());
  maps.set_list(map, "list10", lists.create());
  maps.set_list(map, "list2", lists.create());
  maps.set(map, "data", rt::Value());
  const struct {
    bool by_type;
    std::vector<std::string> order;
  } cases[] = {
      {true, {"enabled", "count", "name", "config", "list2", "list10", "data"}},
      {false, {"config", "count", "data", "enabled", "list2", "list10", "name"}},
  };
  for (const auto& c : cases) {
    const vv::KeyList list = vv::build_key_list(maps, map, c.by_type, false);
    EXPECT_EQ(texts_of(list.keys), c.order) << c.by_type;
    EXPECT_EQ(list.amount, 7u);
  }
}

// The digits of a1b2 are joined to 12, so it sorts as "ab" with 12 and comes after ab3. Plain text
// order would put it first, and item10 before item_9. Every value is 1, so sorting by type falls
// back on the names and gives the same order.
TEST_F(VariableListTest, DigitsReadAsOneNumberWhereverTheyStand) {
  const rt::Handle map = maps.create();
  for (const char* key : {"item10", "a1b2", "item_9", "ab3"}) maps.set(map, key, 1);
  for (bool by_type : {true, false})
    EXPECT_EQ(texts_of(vv::build_key_list(maps, map, by_type, false).keys),
              (std::vector<std::string>{"ab3", "a1b2", "item_9", "item10"}));
}

// The last argument of build_key_list says whether the map is the root. Only there are local and
// global left out; the program flag is left out at every level, but only while it is a boolean.
TEST_F(VariableListTest, RootLeavesOutLocalAndGlobalAndTheProgramFlagIsNeverListed) {
  const rt::Handle map = maps.create();
  maps.set(map, "local", 1);
  maps.set(map, "global", 2);
  maps.set(map, "zentrovaxil_connected", false);
  maps.set(map, "x", 3);
  const vv::KeyList root = vv::build_key_list(maps, map, true, true);
  EXPECT_EQ(texts_of(root.keys), (std::vector<std::string>{"x"}));
  EXPECT_EQ(root.amount, 4u);  // every key counts
  EXPECT_EQ(texts_of(vv::build_key_list(maps, map, false, false).keys),
            (std::vector<std::string>{"global", "local", "x"}));
  // A number of that name is an ordinary variable.
  maps.set(map, "zentrovaxil_connected", 1);
  // global, local, x and the flag's name, which now holds a number.
  EXPECT_EQ(vv::build_key_list(maps, map, false, false).keys.size(), 4u);
}

// 12 and "12" are two separate entries. If keys became texts on the way, both lookups would find
// the same value and one entry would be lost from view.
TEST_F(VariableListTest, NumberKeysStayNumbersSoTheirValuesAreFound) {
  const rt::Handle map = maps.create();
  maps.set(map, 12, "twelve");
  maps.set(map, "12", "text twelve");
  const vv::KeyList list = vv::build_key_list(maps, map, false, false);
  ASSERT_EQ(list.keys.size(), 2u);
  std::vector<std::string> values;
  for (const rt::Value& key : list.keys) values.push_back(maps.find(map, key).string());
  // The order of the two keys is not what is tested here, so the values are sorted before
  // comparing.
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<std::string>{"text twelve", "twelve"}));
}

// Both cases give an empty list, so a caller needs no check of its own before listing a map that
// may have been destroyed.
TEST_F(VariableListTest, AGoneOrEmptyMapGivesNoKeys) {
  const rt::Handle map = maps.create();
  EXPECT_TRUE(vv::build_key_list(maps, map, true, false).keys.empty());
  maps.destroy(map);
  const vv::KeyList gone = vv::build_key_list(maps, map, true, false);
  EXPECT_TRUE(gone.keys.empty());
  EXPECT_EQ(gone.amount, 0u);
}

// button_listed goes from the button id to the button's map, takes its deck number as an index
// into main_json, and reads that deck's "on" flag. A step that finds nothing makes the answer
// false.
TEST_F(VariableListTest, PersistentButtonsInNaturalOrderAndListedWhileOnAnEnabledDeck) {
  const rt::Handle persistent = maps.create();
  for (const char* id : {"btn10", "btn2", "Alpha"}) maps.set_map(persistent, id, maps.create());
  EXPECT_EQ(texts_of(vv::persistent_button_ids(maps, persistent)),
            (std::vector<std::string>{"Alpha", "btn2", "btn10"}));

  const rt::Handle main_json = lists.create();
  const rt::Handle on_deck = maps.create(), off_deck = maps.create();
  maps.set(on_deck, "on", true);
  maps.set(off_deck, "on", false);
  // The order of adding sets the deck numbers: on_deck is 0 and off_deck is 1. Deck 7 of the lost
  // button is past the end of the list.
  lists.add(main_json, static_cast<double>(on_deck));
  lists.add(main_json, static_cast<double>(off_deck));
  const rt::Handle ids = maps.create();
  const rt::Handle on_button = maps.create(), off_button = maps.create(), lost_button = maps.create();
  maps.set(on_button, "deck", 0);
  maps.set(off_button, "deck", 1);
  maps.set(lost_button, "deck", 7);
  maps.set(ids, "btn2", static_cast<double>(on_button));
  maps.set(ids, "btn10", static_cast<double>(off_button));
  maps.set(ids, "lost", static_cast<double>(lost_button));
  EXPECT_TRUE(vv::button_listed(maps, lists, ids, main_json, "btn2"));
  EXPECT_FALSE(vv::button_listed(maps, lists, ids, main_json, "btn10"));  // deck off
  EXPECT_FALSE(vv::button_listed(maps, lists, ids, main_json, "Alpha"));  // no such button
  EXPECT_FALSE(vv::button_listed(maps, lists, ids, main_json, "lost"));   // no such deck
  // The flag is read on each call, so switching the deck on changes the answer for btn10 with
  // nothing rebuilt.
  maps.set(off_deck, "on", true);
  EXPECT_TRUE(vv::button_listed(maps, lists, ids, main_json, "btn10"));
  maps.destroy(ids);
  EXPECT_FALSE(vv::button_listed(maps, lists, ids, main_json, "btn2"));
}

// The search text may stand anywhere in the key, and either side may have the capitals. An empty
// search lists everything, while an empty key matches no search that has text.
TEST(VariableSearch, TheKeyHoldsTheSearchTextCaseIgnored) {
  const struct {
    const char* key;
    const char* search;
    bool listed;
  } cases[] = {
      {"username", "name", true}, {"NAME_2", "name", true}, {"title", "name", false},
      {"lab_1", "AB", true},      {"ABC", "AB", true},      {"xyz", "AB", false},
      {"anything", "", true},     {"", "a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(vv::search_matches(c.key, c.search), c.listed) << c.key << " / " << c.search;
}

// An index has no dot before it, so going back from "global.items[3]" drops the list name and the
// index in one step, which undoes one element_path call. A path without a dot climbs to the empty
// path.
TEST(VariablePath, BackCutsAtTheLastDotAndChildrenAddOneSegment) {
  const struct {
    const char* path;
    const char* up;
  } cases[] = {
      {"global.config.colors", "global.config"},
      {"global.items[3]", "global"},
      {"global.inventory[2].stats", "global.inventory[2]"},
      {"42.list[3]", "42"},
      {"global.a.b", "global.a"},  // a key "a.b" entered from global: cut at its own dot
      {"global", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(vv::climb_path(c.path), c.up) << c.path;
  EXPECT_EQ(vv::child_path("global", "settings"), "global.settings");
  EXPECT_EQ(vv::child_path("global.list[0]", "name"), "global.list[0].name");
  EXPECT_EQ(vv::element_path("global", "scores", 2), "global.scores[2]");
}

}  // namespace

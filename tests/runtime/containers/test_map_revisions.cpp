// A map's revision: the same while nothing in the map changes, new after any
// write, and never a number another map had, so a reader that keeps one can
// tell from one compare whether a map it shows changed.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/containers/ordered_map.h"
#include "runtime/runtime.h"

namespace {

using rt::Handle;
using rt::Value;

class MapRevisions : public ::testing::Test {
 protected:
  // A map like a deck: a few plain entries and a nested list.
  Handle deck() {
    const Handle map = maps.create();
    maps.set(map, "deck_name", "Deck");
    maps.set(map, "on", true);
    maps.set_list(map, "button_list", lists.create());
    return map;
  }

  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
};

TEST_F(MapRevisions, EveryKindOfWriteGivesANewRevision) {
  const std::vector<std::pair<const char*, std::function<void(rt::MapStore&, rt::ListStore&, Handle)>>> writes = {
      {"set an existing key", [](rt::MapStore& m, rt::ListStore&, Handle d) { m.set(d, "deck_name", "Renamed"); }},
      {"set a new key", [](rt::MapStore& m, rt::ListStore&, Handle d) { m.set(d, "encrypted", true); }},
      {"set a key to what it holds", [](rt::MapStore& m, rt::ListStore&, Handle d) { m.set(d, "on", true); }},
      {"set_unless_equal a new value",
       [](rt::MapStore& m, rt::ListStore&, Handle d) { m.set_unless_equal(d, "on", false); }},
      {"add a new key", [](rt::MapStore& m, rt::ListStore&, Handle d) { m.add(d, "stretch", true); }},
      {"add a nested map", [](rt::MapStore& m, rt::ListStore&, Handle d) { m.add_map(d, "extra", m.create()); }},
      {"replace the nested list", [](rt::MapStore& m, rt::ListStore& l, Handle d) { m.set_list(d, "button_list", l.create()); }},
      {"set a nested map over a value", [](rt::MapStore& m, rt::ListStore&, Handle d) { m.set_map(d, "on", m.create()); }},
      {"remove a key", [](rt::MapStore& m, rt::ListStore&, Handle d) { m.remove(d, "on"); }},
      {"take the nested list",
       [](rt::MapStore& m, rt::ListStore& l, Handle d) { l.destroy(m.take(d, "button_list")); }},
      {"clear", [](rt::MapStore& m, rt::ListStore&, Handle d) { m.clear(d); }},
      {"append to a text", [](rt::MapStore& m, rt::ListStore&, Handle d) { m.append_text(d, "deck_name", "!"); }},
      {"add absent entries",
       [](rt::MapStore& m, rt::ListStore&, Handle d) {
         const std::array<std::pair<Value, Value>, 1> entries{{{Value("grid_x"), Value(10)}}};
         m.add_absent(d, entries);
       }},
      {"add shared entries",
       [](rt::MapStore& m, rt::ListStore&, Handle d) {
         const std::array<std::pair<Value, Value>, 1> entries{{{Value("grid_y"), Value(10)}}};
         m.add_absent(d, rt::MapStore::share(entries));
       }},
  };
  for (const auto& [what, write] : writes) {
    const Handle map = deck();
    const std::uint64_t before = maps.revision(map);
    const std::uint64_t changes = maps.changes_beside_reals();
    write(maps, lists, map);
    EXPECT_NE(maps.revision(map), before) << what;
    EXPECT_EQ(maps.revision(map), maps.revision(map)) << what;
    EXPECT_NE(maps.changes_beside_reals(), changes) << what;
  }
}

// The program's clock: reals the frame rewrites in place change the map's
// revision and nothing else the store counts.
TEST_F(MapRevisions, OnlyARealRewrittenInPlaceLeavesTheChangesBesideReals) {
  const Handle map = deck();
  maps.set(map, "elapsed_time", 1.5);
  maps.set(map, "count", Value::int64(3));
  maps.set(map, "name", "text");
  const rt::FixedKey elapsed("elapsed_time");
  const struct {
    const char* what;
    std::function<void()> write;
    bool counted;
  } cases[] = {
      {"a real rewritten by set_real_if_exists", [&] { maps.set_real_if_exists(map, "elapsed_time", 2.5, true); }, false},
      {"reals rewritten by set_reals_if_exists",
       [&] {
         const rt::MapStore::RealStore stores[] = {{elapsed, 3.5, true}};
         maps.set_reals_if_exists(map, stores);
       },
       false},
      {"a real over a whole number", [&] { maps.set_real_if_exists(map, "count", 4.5, true); }, true},
      {"a real over a text", [&] { maps.set_real_if_exists(map, "name", 5.5, true); }, true},
      {"a real under a new key", [&] { maps.set_real_if_exists(map, "fresh", 6.5, true); }, true},
      {"a real set by set", [&] { maps.set(map, "elapsed_time", 7.5); }, true},
  };
  for (const auto& c : cases) {
    const std::uint64_t revision = maps.revision(map);
    const std::uint64_t changes = maps.changes_beside_reals();
    c.write();
    EXPECT_NE(maps.revision(map), revision) << c.what;
    EXPECT_EQ(maps.changes_beside_reals() != changes, c.counted) << c.what;
  }
  // Another map's end counts too: its handle may come back as a new map.
  const std::uint64_t changes = maps.changes_beside_reals();
  maps.destroy(maps.create());
  EXPECT_NE(maps.changes_beside_reals(), changes);
}

TEST_F(MapRevisions, ReadsAndWritesThatChangeNothingKeepTheRevision) {
  const Handle map = deck();
  const std::uint64_t kept = maps.revision(map);
  EXPECT_EQ(maps.find(map, "deck_name").to_text(), "Deck");
  const std::array<Value, 2> keys{Value("deck_name"), Value("missing")};
  std::array<Value, 2> found;
  maps.find_each(map, keys, found);
  EXPECT_TRUE(maps.has(map, "on"));
  EXPECT_TRUE(maps.is_list(map, "button_list"));
  for (const auto& item : maps.items(map)) EXPECT_FALSE(item.key.is_undefined());
  EXPECT_EQ(maps.next(map, maps.first(map)).to_text(), "on");
  EXPECT_FALSE(maps.add(map, "on", false));
  EXPECT_FALSE(maps.set_unless_equal(map, "deck_name", "Deck"));
  maps.remove(map, "missing");
  const Handle copy = maps.deep_copy(map);
  // The nested list is a container of its own.
  lists.add(maps.find(map, "button_list").handle(), 1);
  EXPECT_EQ(maps.revision(map), kept);
  EXPECT_NE(maps.revision(copy), kept);
}

TEST_F(MapRevisions, NoMapEverGetsARevisionAnotherHadEvenInTheSameStorage) {
  std::set<std::uint64_t> seen;
  // Freed maps are kept for the next ones made: a new map in an old map's
  // storage must not show that map's revision.
  for (int round = 0; round < 50; ++round) {
    const Handle map = deck();
    EXPECT_TRUE(seen.insert(maps.revision(map)).second) << round;
    maps.set(map, "deck_name", "Changed");
    EXPECT_TRUE(seen.insert(maps.revision(map)).second) << round;
    maps.destroy(map);
  }
  // Another runtime's maps draw from the same numbers.
  rt::Runtime other;
  const Handle map = other.maps().create();
  EXPECT_TRUE(seen.insert(other.maps().revision(map)).second);
  EXPECT_EQ(seen.count(0), 0u);
}

TEST_F(MapRevisions, AHandleThatNamesNoMapHasRevisionZero) {
  const Handle map = deck();
  maps.destroy(map);
  EXPECT_EQ(maps.revision(map), 0u);
  EXPECT_EQ(maps.revision(rt::kNoHandle), 0u);
  EXPECT_EQ(maps.revision(123456), 0u);
}

// A map's layout names its keys at their positions: kept while only values
// change, new after anything that adds, removes or moves a key or replaces
// the whole map, and never one another map had.
TEST(MapLayouts, ChangeWithTheKeysOnly) {
  const auto filled = [] {
    rt::OrderedMap map;
    for (const char* key : {"a", "b", "c"}) map.at(map.insert(key).first).value = Value(key);
    return map;
  };
  using Step = std::function<void(rt::OrderedMap&)>;
  const std::vector<std::tuple<const char*, Step, bool>> steps = {
      {"a value set", [](rt::OrderedMap& map) { map.at(map.find("b")).value = Value(2); }, false},
      {"a present key inserted", [](rt::OrderedMap& map) { map.insert("a"); }, false},
      {"a new key inserted", [](rt::OrderedMap& map) { map.insert("d"); }, true},
      {"a key erased", [](rt::OrderedMap& map) { map.erase(map.find("a")); }, true},
      {"cleared", [](rt::OrderedMap& map) { map.clear(); }, true},
      {"entries added", [](rt::OrderedMap& map) {
         const std::vector<std::pair<Value, Value>> entries{{Value("e"), 1}};
         map.add_absent(entries);
       }, true},
      {"copied over", [&](rt::OrderedMap& map) { map = filled(); }, true},
      {"moved from", [](rt::OrderedMap& map) { rt::OrderedMap taken = std::move(map); }, true},
      {"all entries shared", [](rt::OrderedMap& map) { map.share_all(); }, true},
  };
  std::set<std::uint64_t> seen;
  for (const auto& [what, step, changes] : steps) {
    SCOPED_TRACE(what);
    rt::OrderedMap map = filled();
    const std::uint64_t before = map.layout();
    EXPECT_TRUE(seen.insert(before).second);
    EXPECT_EQ(map.layout_if_named(), before);
    step(map);
    if (changes) {
      EXPECT_EQ(map.layout_if_named(), 0u);
      EXPECT_NE(map.layout(), before);
      EXPECT_TRUE(seen.insert(map.layout()).second);
    } else {
      EXPECT_EQ(map.layout(), before);
    }
  }
  // A copy has a layout of its own.
  const rt::OrderedMap original = filled();
  const rt::OrderedMap copy = original;
  EXPECT_NE(copy.layout(), original.layout());
}

}  // namespace

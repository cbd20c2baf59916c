#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace {

using rt::FixedKey;
using rt::Handle;
using rt::Value;

// Two different texts with one hash, found by trying texts until two meet.
std::pair<std::string, std::string> colliding_texts() {
  std::unordered_map<std::uint32_t, std::string> seen;
  for (int i = 0;; ++i) {
    std::string text = "c" + std::to_string(i);
    const auto [at, added] = seen.emplace(rt::text_hash(text), text);
    if (!added) return {at->second, text};
  }
}

class FixedKeys : public ::testing::Test {
 protected:
  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();

  // A map of the shape: a few keys (read by a scan), many (read through an
  // index), or many taken on as shared entries (read from another map).
  enum class Shape { Small, Indexed, Shared };
  Handle make(Shape shape, const std::vector<std::string>& present) {
    const Handle map = maps.create();
    if (shape == Shape::Shared) {
      std::vector<std::pair<Value, Value>> entries;
      for (std::size_t i = 0; i < present.size(); ++i) entries.emplace_back(Value(present[i]), static_cast<int>(i));
      entries.emplace_back(12, "number");
      for (int i = 0; i < 40; ++i) entries.emplace_back(Value("filler" + std::to_string(i)), i);
      maps.add_absent(map, rt::MapStore::share(entries));
      return map;
    }
    for (std::size_t i = 0; i < present.size(); ++i) maps.set(map, std::string_view(present[i]), static_cast<int>(i));
    maps.set(map, 12, "number");
    if (shape == Shape::Indexed)
      for (int i = 0; i < 40; ++i) maps.set(map, "filler" + std::to_string(i), i);
    return map;
  }
  // Keys and values in order, with their marks.
  std::string contents(Handle map) {
    std::string text;
    for (const rt::MapStore::Item item : maps.items(map))
      text += item.key.to_text() + (item.key.is_string() ? "'" : "#") + "=" + item.value.to_text() +
              (item.mark == rt::Mark::None ? "" : "*") + ";";
    return text;
  }
};

// Every kind of text a key may hold, present or absent, in every shape of
// map: what a fixed key finds, stores and replaces is what its text does.
TEST_F(FixedKeys, FindSetAndReplaceWhatTheSameTextDoes) {
  const auto [collides, collided] = colliding_texts();
  ASSERT_EQ(rt::text_hash(collides), rt::text_hash(collided));
  const std::string with_nul("nul\0byte", 8);
  const std::vector<std::string> present{"mouse_x", "", with_nul, "\xc3\xa9t\xc3\xa9", "twitch_pubsub_connected",
                                         collides, "abc", "abcdefgh",
                                         // Past the 32 bytes a look at the hint compares in line.
                                         std::string(33, 'k'), std::string(40, 'k')};
  std::vector<std::string> texts = present;
  // Absent ones: a number key's text, a collision, and texts that differ
  // from present ones in one byte, in the length, or only past a NUL.
  for (const std::string& absent : {std::string("12"), collided, std::string("mouse_y"), std::string("abd"),
                                    std::string("abcdefgH"), std::string("nul\0bytf", 8), std::string("nul"),
                                    std::string("twitch_pubsub_connectee"), std::string("\xc3\xa9t\xc3\xa8"),
                                    std::string(32, 'k') + "j", std::string(39, 'k') + "j"})
    texts.push_back(absent);

  for (const Shape shape : {Shape::Small, Shape::Indexed, Shape::Shared}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::to_string(static_cast<int>(shape)) + " [" + text + "]");
      const FixedKey key(text);
      const Handle by_key = make(shape, present);
      const Handle by_text = make(shape, present);
      EXPECT_EQ(maps.find(by_key, key), maps.find(by_text, text));
      EXPECT_EQ(maps.find_if_exists(by_key, key), maps.find(by_text, text));
      EXPECT_EQ(maps.has(by_key, key), maps.has(by_text, text));
      EXPECT_EQ(maps.find_item(by_key, key).has_value(), maps.find_item(by_text, text).has_value());

      EXPECT_EQ(maps.set_unless_same(by_key, key, 0), maps.set_unless_same(by_text, text, 0));
      EXPECT_EQ(maps.set_unless_same(by_key, key, 0), maps.set_unless_same(by_text, text, 0));
      EXPECT_EQ(contents(by_key), contents(by_text));
      maps.set(by_key, key, "replaced");
      maps.set(by_text, text, "replaced");
      EXPECT_EQ(contents(by_key), contents(by_text));
      EXPECT_EQ(maps.find(by_key, key), Value("replaced"));
      EXPECT_EQ(maps.find(by_key, 12), Value("number"));

      // Removed and added again, it goes last.
      maps.remove(by_key, key);
      maps.remove(by_text, text);
      EXPECT_FALSE(maps.has(by_key, key));
      EXPECT_TRUE(maps.find_if_exists(by_key, key).is_undefined());
      EXPECT_EQ(maps.add(by_key, key, "again"), maps.add(by_text, text, "again"));
      EXPECT_EQ(contents(by_key), contents(by_text));
      EXPECT_EQ(maps.find(by_key, key), Value("again"));
      maps.destroy(by_key);
      maps.destroy(by_text);
    }
  }
}

// Lookups remember where a key was found; a map that grew a new index, or
// lost keys and moved the rest, is still read right.
TEST_F(FixedKeys, StayRightAsTheMapGrowsAndShrinks) {
  const FixedKey key("elapsed_time");
  const Handle map = maps.create();
  maps.set(map, "first", 1);
  maps.set(map, key, 0);
  for (int i = 0; i < 300; ++i) {
    maps.set(map, "grown" + std::to_string(i), i);
    maps.set(map, key, i);
    ASSERT_EQ(maps.find(map, key), Value(i));
    ASSERT_EQ(maps.find(map, "elapsed_time"), Value(i));
  }
  // Removing most keys compacts the map: every entry moves to a new place.
  maps.remove(map, "first");
  for (int i = 0; i < 295; ++i) {
    maps.remove(map, "grown" + std::to_string(i));
    ASSERT_EQ(maps.find(map, key), Value(299)) << i;
  }
  EXPECT_EQ(maps.size(map), 6u);
  EXPECT_EQ(maps.first(map), Value("elapsed_time"));
  EXPECT_TRUE(maps.set_unless_same(map, key, 1));
  EXPECT_EQ(maps.find(map, "elapsed_time"), Value(1));
  maps.remove(map, key);
  EXPECT_FALSE(maps.has(map, key));
  maps.set(map, key, 2);
  EXPECT_EQ(maps.last(map), Value("elapsed_time"));
  EXPECT_EQ(maps.size(map), 6u);
}

// One key, many maps: each finds its own entry, wherever it sits in each.
TEST_F(FixedKeys, OneKeyReadsManyMaps) {
  const FixedKey key("connected");
  std::vector<Handle> made;
  for (int m = 0; m < 20; ++m) {
    const Handle map = maps.create();
    for (int k = 0; k < m; ++k) maps.set(map, "k" + std::to_string(k), k);
    if (m % 3 != 0) maps.set(map, key, m);
    made.push_back(map);
  }
  for (int round = 0; round < 2; ++round)
    for (int m = 0; m < 20; ++m)
      EXPECT_EQ(maps.find(made[static_cast<std::size_t>(m)], key), m % 3 != 0 ? Value(m) : Value()) << m;
}

// Readers that would ask whether the map exists first: nothing from a map
// that is gone, and only a marked map as a map.
TEST_F(FixedKeys, ReadsThatSkipExistsFindNothingInAMapThatIsGone) {
  const FixedKey flag("bridge_connected");
  const FixedKey main("Main");
  const Handle map = maps.create();
  const Handle child = maps.create();
  maps.set(map, flag, 1);
  maps.set_map(map, main, child);
  maps.set_list(map, "list", runtime.lists().create());
  maps.set(map, "number", static_cast<double>(child));
  EXPECT_EQ(maps.find_if_exists(map, flag), Value(1));
  EXPECT_EQ(maps.find_map_if_exists(map, main), child);
  EXPECT_EQ(maps.find_map_if_exists(map, "list"), rt::kNoHandle);
  EXPECT_EQ(maps.find_map_if_exists(map, "number"), rt::kNoHandle);  // a number is no map
  EXPECT_EQ(maps.find_map_if_exists(map, "absent"), rt::kNoHandle);
  maps.destroy(map);
  EXPECT_TRUE(maps.find_if_exists(map, flag).is_undefined());
  EXPECT_EQ(maps.find_map_if_exists(map, main), rt::kNoHandle);
  EXPECT_TRUE(maps.find_if_exists(rt::kNoHandle, "bridge_connected").is_undefined());
  EXPECT_THROW(maps.find(map, flag), rt::RuntimeError);
}

// The frame's writes of reals into a map the user may have removed: what
// set_unless_same, or set with `always`, leaves, in every shape of map and
// whatever the key held (a child is replaced and freed, a text or a boolean
// replaced); a map that is gone takes nothing and throws nothing.
TEST_F(FixedKeys, RealsWrittenEveryFrameLeaveWhatSetWould) {
  const FixedKey key("elapsed_time");
  struct Held {
    const char* what;
    bool present;
    Value value;
    bool child;
  };
  const Held helds[] = {
      {"absent", false, Value(), false},     {"the same real", true, 2.5, false},
      {"another real", true, 1.0, false},    {"zero for -0", true, 0.0, false},
      {"a text", true, "2.5", false},        {"a boolean", true, true, false},
      {"a 64-bit integer", true, Value::int64(2), false}, {"a child map", true, Value(), true},
  };
  for (const Shape shape : {Shape::Small, Shape::Indexed, Shape::Shared}) {
    for (const Held& held : helds) {
      for (const double value : {2.5, -0.0, 7.0}) {
        for (const bool always : {false, true}) {
          SCOPED_TRACE(std::string(held.what) + " " + std::to_string(value) + (always ? " always" : ""));
          Handle maps_of[2];
          Handle children[2] = {rt::kNoHandle, rt::kNoHandle};
          for (int m = 0; m < 2; ++m) {
            maps_of[m] = make(shape, {"a", "b"});
            if (held.child) {
              children[m] = maps.create();
              maps.set_map(maps_of[m], "elapsed_time", children[m]);
            } else if (held.present) {
              maps.set(maps_of[m], "elapsed_time", held.value);
            }
          }
          const std::uint64_t before = maps.revision(maps_of[1]);
          const bool stored = always ? (maps.set(maps_of[0], "elapsed_time", value), true)
                                     : maps.set_unless_same(maps_of[0], "elapsed_time", value);
          EXPECT_EQ(maps.set_real_if_exists(maps_of[1], key, value, always), stored);
          EXPECT_EQ(maps.revision(maps_of[1]) != before, stored);
          EXPECT_EQ(contents(maps_of[1]), contents(maps_of[0]));
          EXPECT_EQ(maps.find(maps_of[1], key).kind(), maps.find(maps_of[0], key).kind());
          if (held.child) {
            EXPECT_FALSE(maps.exists(children[1]));
          }
          maps.destroy(maps_of[0]);
          maps.destroy(maps_of[1]);
        }
      }
    }
  }
  const Handle gone = maps.create();
  maps.destroy(gone);
  EXPECT_FALSE(maps.set_real_if_exists(gone, key, 1.0, true));
  EXPECT_FALSE(maps.set_real_if_exists(rt::kNoHandle, key, 1.0, false));
}

// Several reals stored at once leave what storing them one by one leaves,
// also when a store replaces a child whose freeing frees the map itself
// (the child holds the map): the stores after it find the map gone.
TEST_F(FixedKeys, RealsStoredTogetherLeaveWhatStoresOneByOneWould) {
  const FixedKey keys[] = {FixedKey("since_2020"), FixedKey("elapsed_time"), FixedKey("mouse_x"), FixedKey("mouse_y")};
  const double values[] = {7.0, 1.5, -0.0, 3.0};
  const bool always[] = {false, true, false, false};
  enum class Holds { Absent, Same, Other, Text, Child, CycleChild };
  struct Case {
    const char* what;
    Holds holds[4];
  };
  const Case cases[] = {
      {"all absent", {Holds::Absent, Holds::Absent, Holds::Absent, Holds::Absent}},
      {"all the same", {Holds::Same, Holds::Same, Holds::Same, Holds::Same}},
      {"others and texts", {Holds::Other, Holds::Text, Holds::Same, Holds::Other}},
      {"a child in the middle", {Holds::Same, Holds::Child, Holds::Absent, Holds::Text}},
      {"the map freed by the first", {Holds::CycleChild, Holds::Other, Holds::Absent, Holds::Child}},
      {"the map freed by the third", {Holds::Other, Holds::Same, Holds::CycleChild, Holds::Absent}},
  };
  for (const Shape shape : {Shape::Small, Shape::Indexed, Shape::Shared}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Handle maps_of[2];
      for (Handle& map : maps_of) {
        map = make(shape, {"a", "b"});
        for (int k = 0; k < 4; ++k) {
          switch (c.holds[k]) {
            case Holds::Absent: break;
            case Holds::Same: maps.set(map, keys[k], values[k]); break;
            case Holds::Other: maps.set(map, keys[k], values[k] + 1); break;
            case Holds::Text: maps.set(map, keys[k], "3"); break;
            case Holds::Child: maps.set_map(map, keys[k], maps.create()); break;
            case Holds::CycleChild: {
              const Handle child = maps.create();
              maps.set_map(map, keys[k], child);
              maps.set_map(child, "back", map);
              break;
            }
          }
        }
      }
      const std::uint64_t before = maps.revision(maps_of[1]);
      bool stored = false;
      for (int k = 0; k < 4; ++k) stored |= maps.set_real_if_exists(maps_of[0], keys[k], values[k], always[k]);
      const rt::MapStore::RealStore stores[] = {
          {keys[0], values[0], always[0]}, {keys[1], values[1], always[1]},
          {keys[2], values[2], always[2]}, {keys[3], values[3], always[3]}};
      maps.set_reals_if_exists(maps_of[1], stores);
      ASSERT_EQ(maps.exists(maps_of[1]), maps.exists(maps_of[0]));
      if (!maps.exists(maps_of[0])) continue;
      EXPECT_EQ(maps.revision(maps_of[1]) != before, stored);
      EXPECT_EQ(contents(maps_of[1]), contents(maps_of[0]));
      for (const FixedKey& key : keys) {
        EXPECT_EQ(maps.find(maps_of[1], key).kind(), maps.find(maps_of[0], key).kind());
        EXPECT_EQ(maps.find(maps_of[1], key).to_text(), maps.find(maps_of[0], key).to_text());
      }
      maps.destroy(maps_of[0]);
      maps.destroy(maps_of[1]);
    }
  }
  maps.set_reals_if_exists(rt::kNoHandle, {});
}

// A key found twice running in one map is then known there by the map's
// key layout, without its text being compared; any change to the map's keys
// must send it back to the texts. After each change, what the fixed key
// finds is what its text finds.
TEST_F(FixedKeys, AKeyKnownInAMapFollowsEveryChangeOfItsKeys) {
  const FixedKey key("mouse_x");
  using Change = std::function<void(Handle)>;
  const auto fill = [&](Handle map, const std::vector<std::string>& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) maps.set(map, std::string_view(keys[i]), "v" + keys[i]);
  };
  const std::vector<std::pair<const char*, Change>> changes = {
      {"a value set", [&](Handle map) { maps.set(map, "b", "changed"); }},
      {"the key's value set", [&](Handle map) { maps.set(map, key, "own"); }},
      {"a key before it removed", [&](Handle map) { maps.remove(map, "a"); }},
      {"the key removed", [&](Handle map) { maps.remove(map, "mouse_x"); }},
      {"the key removed and added last", [&](Handle map) {
         maps.remove(map, "mouse_x");
         maps.set(map, "mouse_x", "again");
       }},
      {"cleared and filled in another order", [&](Handle map) {
         maps.clear(map);
         fill(map, {"c", "mouse_x", "a", "b"});
       }},
      {"cleared and another key where it was", [&](Handle map) {
         maps.clear(map);
         fill(map, {"a", "b", "mouse_y", "mouse_x"});
       }},
      {"most keys removed, the rest moved up", [&](Handle map) {
         for (int i = 0; i < 40; ++i) maps.set(map, "f" + std::to_string(i), i);
         maps.remove(map, "a");
         maps.remove(map, "b");
         for (int i = 0; i < 40; ++i) maps.remove(map, "f" + std::to_string(i));
       }},
      {"cleared and given shared entries", [&](Handle map) {
         maps.clear(map);
         const std::vector<std::pair<Value, Value>> entries{{Value("b"), 1}, {Value("mouse_x"), "shared"}};
         maps.add_absent(map, rt::MapStore::share(entries));
       }},
      {"a new key after it", [&](Handle map) { maps.set(map, "d", "new"); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    const Handle map = maps.create();
    fill(map, {"a", "b", "mouse_x", "c"});
    // Twice in one map: from then on the layout answers.
    ASSERT_EQ(maps.find(map, key), Value("vmouse_x"));
    ASSERT_EQ(maps.find(map, key), Value("vmouse_x"));
    change(map);
    for (int round = 0; round < 3; ++round) {
      EXPECT_EQ(maps.find(map, key), maps.find(map, "mouse_x"));
      EXPECT_EQ(maps.has(map, key), maps.has(map, "mouse_x"));
    }
    maps.destroy(map);
  }
  // Known absent the same way: until a key is added.
  const std::vector<std::pair<const char*, Change>> additions = {
      {"another key added", [&](Handle map) { maps.set(map, "d", 1); }},
      {"the key added", [&](Handle map) { maps.set(map, "mouse_x", "added"); }},
      {"the key added as a shared entry", [&](Handle map) {
         const std::vector<std::pair<Value, Value>> entries{{Value("mouse_x"), "shared"}};
         maps.add_absent(map, rt::MapStore::share(entries));
       }},
  };
  for (const auto& [what, change] : additions) {
    SCOPED_TRACE(what);
    const Handle map = maps.create();
    fill(map, {"a", "b"});
    ASSERT_FALSE(maps.has(map, key));
    ASSERT_FALSE(maps.has(map, key));
    change(map);
    EXPECT_EQ(maps.find(map, key), maps.find(map, "mouse_x"));
    EXPECT_EQ(maps.has(map, key), maps.has(map, "mouse_x"));
    maps.destroy(map);
  }
  // A map made where a known one was freed (its storage is reused) is read
  // by its own keys.
  const Handle first = maps.create();
  fill(first, {"a", "mouse_x"});
  ASSERT_EQ(maps.find(first, key), Value("vmouse_x"));
  ASSERT_EQ(maps.find(first, key), Value("vmouse_x"));
  maps.destroy(first);
  const Handle second = maps.create();
  fill(second, {"mouse_x", "a"});
  maps.set(second, "a", "second");
  EXPECT_EQ(maps.find(second, key), Value("vmouse_x"));
  maps.destroy(second);
}

TEST_F(FixedKeys, TruthyIfExistsIsTheTruthOfWhatFindIfExistsFinds) {
  const FixedKey flag("bridge_connected");
  const Value values[] = {Value(), 0, 0.5, 0.6, 1, true, false, "1", Value::int64(1), Value::null()};
  for (const Value& value : values) {
    SCOPED_TRACE(value.to_text());
    const Handle map = maps.create();
    if (!value.is_undefined()) maps.set(map, flag, value);
    EXPECT_EQ(maps.truthy_if_exists(map, flag), maps.find_if_exists(map, flag).truthy());
    EXPECT_EQ(maps.truthy_if_exists(map, "bridge_connected"), maps.find_if_exists(map, flag).truthy());
    maps.destroy(map);
    EXPECT_FALSE(maps.truthy_if_exists(map, flag));
  }
  const Handle map = maps.create();
  maps.set_map(map, flag, maps.create());
  EXPECT_EQ(maps.truthy_if_exists(map, flag), maps.find_if_exists(map, flag).truthy());
}

}  // namespace

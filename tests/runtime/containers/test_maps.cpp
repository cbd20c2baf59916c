#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace {

using rt::Handle;
using rt::Mark;
using rt::Value;

class Maps : public ::testing::Test {
 protected:
  rt::Runtime runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();

  std::vector<Value> keys_in_order(Handle map) {
    std::vector<Value> keys;
    for (Value key = maps.first(map); !key.is_undefined(); key = maps.next(map, key)) keys.push_back(key);
    return keys;
  }
  std::vector<Value> keys_backwards(Handle map) {
    std::vector<Value> keys;
    for (Value key = maps.last(map); !key.is_undefined(); key = maps.previous(map, key))
      keys.push_back(key);
    return keys;
  }
};

TEST_F(Maps, NumberAndTextKeysAreDistinctAndNumbersCompareByValue) {
  Handle map = maps.create();
  maps.set(map, 12, "number");
  maps.set(map, "12", "text");
  EXPECT_EQ(maps.size(map), 2u);
  EXPECT_EQ(maps.find(map, 12).string(), "number");
  EXPECT_EQ(maps.find(map, "12").string(), "text");

  // One number, however it is written, is one key.
  EXPECT_EQ(maps.find(map, 12.0).string(), "number");
  EXPECT_EQ(maps.find(map, Value::int64(12)).string(), "number");
  maps.set(map, -0.0, "zero");
  EXPECT_EQ(maps.find(map, 0).string(), "zero");
  maps.set(map, true, "one");
  EXPECT_EQ(maps.find(map, 1).string(), "one");
  EXPECT_EQ(maps.size(map), 4u);

  maps.remove(map, "12");
  EXPECT_TRUE(maps.has(map, 12));
  EXPECT_FALSE(maps.has(map, "12"));
}

TEST_F(Maps, SetReplacesAddKeepsAndMissingReadsUndefined) {
  Handle map = maps.create();
  EXPECT_TRUE(maps.add(map, "a", 1));
  EXPECT_FALSE(maps.add(map, "a", 2));
  EXPECT_EQ(maps.find(map, "a"), Value(1));
  maps.set(map, "a", 3);
  EXPECT_EQ(maps.find(map, "a"), Value(3));
  EXPECT_TRUE(maps.find(map, "b").is_undefined());
  EXPECT_FALSE(maps.has(map, "b"));
  maps.set(map, "b", Value());  // an undefined value is still an entry
  EXPECT_TRUE(maps.has(map, "b"));
  maps.remove(map, "nothing");  // absent: no effect
  EXPECT_EQ(maps.size(map), 2u);
  maps.clear(map);
  EXPECT_EQ(maps.size(map), 0u);
  EXPECT_TRUE(maps.first(map).is_undefined());
}

TEST_F(Maps, KeysMustBeNumbersOrTexts) {
  Handle map = maps.create();
  EXPECT_THROW(maps.set(map, Value(), 1), rt::RuntimeError);
  EXPECT_THROW(maps.add(map, Value::null(), 1), rt::RuntimeError);
  EXPECT_THROW(maps.set(map, Value::array(), 1), rt::RuntimeError);
  // Looking up something that cannot be a key simply finds nothing.
  EXPECT_TRUE(maps.find(map, Value()).is_undefined());
  EXPECT_TRUE(maps.next(map, Value()).is_undefined());
  EXPECT_EQ(maps.size(map), 0u);
}

TEST_F(Maps, IterationFollowsInsertionOrderAcrossRemoveAndReAdd) {
  Handle map = maps.create();
  for (const char* key : {"a", "b", "c", "d"}) maps.set(map, key, 0);
  maps.remove(map, "b");
  maps.set(map, "a", 9);  // replacing keeps the place
  maps.set(map, "b", 0);  // re-added: now last
  maps.remove(map, "d");
  EXPECT_EQ(keys_in_order(map), (std::vector<Value>{"a", "c", "b"}));
  EXPECT_EQ(keys_backwards(map), (std::vector<Value>{"b", "c", "a"}));
  EXPECT_TRUE(maps.next(map, "b").is_undefined());
  EXPECT_TRUE(maps.previous(map, "a").is_undefined());
  EXPECT_TRUE(maps.next(map, "d").is_undefined());  // a removed key leads nowhere
}

// Random operations against a plain model. Small key ranges keep maps
// crossing between scanned and indexed storage and compacting; the large
// one forces index growth and removals from the middle of probe runs.
TEST_F(Maps, AgreesWithAModelUnderRandomOperations) {
  for (int range : {6, 12, 40, 3000}) {
    SCOPED_TRACE(range);
    Handle map = maps.create();
    std::unordered_map<std::string, int> model;
    std::vector<std::string> order;
    std::mt19937 generator(7);
    auto key_text = [](int k) { return k % 2 ? std::to_string(k) : "k" + std::to_string(k); };
    auto key_value = [](int k) { return k % 2 ? Value(k) : Value("k" + std::to_string(k)); };
    for (int step = 0; step < 20000; ++step) {
      int k = static_cast<int>(generator() % static_cast<unsigned>(range));
      if (generator() % 3 == 0) {
        maps.remove(map, key_value(k));
        if (model.erase(key_text(k))) std::erase(order, key_text(k));
      } else {
        maps.set(map, key_value(k), step);
        if (model.emplace(key_text(k), step).second) order.push_back(key_text(k));
        model[key_text(k)] = step;
      }
      if (range < 100 && step % 97 == 0) {
        std::vector<Value> expected;
        for (const std::string& key : order)
          expected.push_back(key[0] == 'k' ? Value(key) : Value(std::stoi(key)));
        ASSERT_EQ(keys_in_order(map), expected) << step;
        std::reverse(expected.begin(), expected.end());
        ASSERT_EQ(keys_backwards(map), expected) << step;
      }
    }
    ASSERT_EQ(maps.size(map), model.size());
    for (int k = 0; k < range; ++k) {
      auto it = model.find(key_text(k));
      Value found = maps.find(map, key_value(k));
      if (it == model.end()) EXPECT_TRUE(found.is_undefined()) << k;
      else EXPECT_EQ(found, Value(it->second)) << k;
    }
    std::vector<Value> expected;
    for (const std::string& key : order)
      expected.push_back(key[0] == 'k' ? Value(key) : Value(std::stoi(key)));
    EXPECT_EQ(keys_in_order(map), expected);
  }
}

// Adding many absent keys at once must give the same map as adding them one
// by one, whether the map is small, crosses into indexed storage, or is
// indexed already; repeated keys keep their first value.
TEST_F(Maps, AddAbsentMatchesAddingOneByOne) {
  struct Case {
    int held;   // keys the map holds before: "k0".."k<held-1>"
    int added;  // keys offered: every other one already held
  };
  for (const Case& c : {Case{0, 3}, Case{2, 5}, Case{3, 30}, Case{20, 10}, Case{20, 200}}) {
    SCOPED_TRACE(testing::Message() << c.held << " held, " << c.added << " offered");
    Handle bulk = maps.create();
    Handle single = maps.create();
    for (int i = 0; i < c.held; ++i) {
      maps.set(bulk, "k" + std::to_string(i * 2), i);
      maps.set(single, "k" + std::to_string(i * 2), i);
    }
    std::vector<std::pair<Value, Value>> offered;
    for (int i = 0; i < c.added; ++i) offered.emplace_back(Value("k" + std::to_string(i)), Value(-i));
    offered.emplace_back(Value("k1"), Value("second k1"));  // repeated: the first value stays
    offered.emplace_back(Value(7), Value("number"));
    offered.emplace_back(Value::null(), Value("not a key"));  // skipped
    maps.add_absent(bulk, offered);
    for (const auto& [key, value] : offered)
      if (key.is_string() || key.is_number()) maps.add(single, key, value);
    EXPECT_EQ(keys_in_order(bulk), keys_in_order(single));
    for (const Value& key : keys_in_order(single)) EXPECT_EQ(maps.find(bulk, key), maps.find(single, key));
    maps.set(bulk, "after", 1);  // the index still finds everything afterwards
    EXPECT_EQ(maps.find(bulk, "k1"), maps.find(single, "k1"));
    EXPECT_EQ(maps.size(bulk), maps.size(single) + 1);
  }
}

// Shared entries read, change and walk as entries copied in would, in the
// map that changes only: random operations on a map that took them on
// shared and on one that had them copied in, with a third map sharing them
// too that must never change. Shared sets small enough to be scanned and
// large enough to be indexed, maps empty, small and indexed before, and a
// map that holds one of the keys already (which gets copies).
TEST_F(Maps, SharedEntriesBehaveAsCopiesInEveryMap) {
  struct Case {
    int held;     // keys "h0".. the maps hold before
    int shared;   // entries "s0".. offered, numbers and texts by turns
    bool overlap;  // the maps hold "s1" already
  };
  for (const Case& c : {Case{0, 3, false}, Case{2, 5, false}, Case{2, 40, false}, Case{12, 40, false},
                        Case{2, 40, true}, Case{0, 0, false}}) {
    SCOPED_TRACE(testing::Message() << c.held << " held, " << c.shared << " shared" << (c.overlap ? ", overlapping" : ""));
    std::vector<std::pair<Value, Value>> offered;
    for (int i = 0; i < c.shared; ++i)
      offered.emplace_back(i % 2 ? Value(1000 + i) : Value("s" + std::to_string(i)), i % 3 ? Value(i) : Value("v"));
    const rt::MapStore::SharedEntries shared = rt::MapStore::share(offered);
    const Handle plain = maps.create(), sharing = maps.create(), bystander = maps.create();
    for (Handle map : {plain, sharing, bystander}) {
      for (int i = 0; i < c.held; ++i) maps.set(map, "h" + std::to_string(i), i);
      if (c.overlap) maps.set(map, 1001, "own");
    }
    maps.add_absent(plain, offered);
    maps.add_absent(sharing, shared);
    maps.add_absent(bystander, shared);
    const std::string bystander_text = rt::json::encode_map(runtime, bystander);
    ASSERT_EQ(rt::json::encode_map(runtime, sharing), rt::json::encode_map(runtime, plain));

    std::mt19937 generator(11);
    auto some_key = [&]() -> Value {
      const int k = static_cast<int>(generator() % static_cast<unsigned>(c.shared + c.held + 3));
      if (k < c.shared) return offered[static_cast<std::size_t>(k)].first;
      if (k < c.shared + c.held) return Value("h" + std::to_string(k - c.shared));
      return Value("new" + std::to_string(k));
    };
    for (int step = 0; step < 400; ++step) {
      const Value key = some_key();
      switch (generator() % 8) {
        case 0:
          for (Handle map : {plain, sharing}) maps.set(map, key, step);
          break;
        case 1:
          for (Handle map : {plain, sharing}) maps.remove(map, key);
          break;
        case 2:
          for (Handle map : {plain, sharing}) maps.add(map, key, step);
          break;
        case 3:
          for (Handle map : {plain, sharing}) maps.set_unless_equal(map, key, Value("v"));
          break;
        case 4: {
          const Handle child = maps.create();
          const Handle other_child = maps.create();
          maps.set_map(plain, key, child);
          maps.set_map(sharing, key, other_child);
          break;
        }
        case 5:
          for (Handle map : {plain, sharing}) maps.reserve(map, maps.size(map) + 2);
          break;
        case 6:
          // Children differ by handle; the text compare below sees them.
          EXPECT_EQ(maps.mark(sharing, key), maps.mark(plain, key));
          if (maps.mark(plain, key) == Mark::None) {
            EXPECT_EQ(maps.find(sharing, key), maps.find(plain, key));
          }
          EXPECT_EQ(maps.next(sharing, key), maps.next(plain, key));
          EXPECT_EQ(maps.previous(sharing, key), maps.previous(plain, key));
          break;
        default:
          if (step % 50 == 7) {
            for (Handle map : {plain, sharing}) maps.clear(map);
            maps.add_absent(plain, offered);
            maps.add_absent(sharing, shared);
          }
      }
      ASSERT_EQ(rt::json::encode_map(runtime, sharing), rt::json::encode_map(runtime, plain)) << step;
      ASSERT_EQ(keys_backwards(sharing), keys_backwards(plain)) << step;
      ASSERT_EQ(maps.size(sharing), maps.size(plain)) << step;
    }
    // A deep copy shares on and is a map of its own.
    const Handle copy = maps.deep_copy(bystander);
    maps.set(copy, "s0", "changed in the copy");
    EXPECT_EQ(rt::json::encode_map(runtime, bystander), bystander_text);
    EXPECT_EQ(maps.find(copy, "s0"), Value("changed in the copy"));
    for (Handle map : {plain, sharing, bystander, copy}) maps.destroy(map);
  }
}

// items() walks the entries in place: order across removals, both kinds
// of key, and each value's mark.
TEST_F(Maps, ItemsWalkTheEntriesInOrderWithTheirMarks) {
  Handle map = maps.create();
  EXPECT_EQ(maps.items(map).begin() != maps.items(map).end(), false);
  const Handle child = lists.create();
  maps.set(map, "a", 1);
  maps.set(map, 2, "two");
  maps.set_list(map, "list", child);
  maps.set(map, "gone", 0);
  maps.set(map, "b", true);
  maps.remove(map, "gone");
  std::vector<Value> keys, values;
  std::vector<Mark> marks;
  for (const rt::MapStore::Item item : maps.items(map)) {
    keys.push_back(item.key);
    values.push_back(item.value);
    marks.push_back(item.mark);
  }
  EXPECT_EQ(keys, (std::vector<Value>{"a", 2, "list", "b"}));
  EXPECT_EQ(values, (std::vector<Value>{1, "two", static_cast<double>(child), true}));
  EXPECT_EQ(marks, (std::vector<Mark>{Mark::None, Mark::None, Mark::List, Mark::None}));
  EXPECT_EQ(maps.items(map).size(), 4u);
  maps.destroy(map);
  EXPECT_THROW(maps.items(map), rt::RuntimeError);
}

// set_unless_equal stores only what changes; an equal value (by Value's ==)
// stays as it was stored. set_unless_same leaves a key alone only when it
// holds this very value, so a reader finds what a store would have left. A
// marked child is always replaced. Each case starts from the same map.
TEST_F(Maps, SetUnlessEqualAndUnlessSameStoreOnlyChanges) {
  struct Case {
    const char* key;
    Value value;
    bool equal_stores;
    Value after_equal;
    bool same_stores;  // and leaves the value
  };
  const Case cases[] = {
      {"flag", 0, false, false, true},  // false == 0: the boolean stays
      {"flag", false, false, false, false},
      {"id", "ID1", false, "ID1", false},
      {"id", "ID2", true, "ID2", true},
      {"n", "3", true, "3", true},  // a text is not the number
      {"n", 3, false, 3, false},
      {"n", 3.0000001, true, 3.0000001, true},
      {"n", Value::int64(3), false, 3, true},
      {"big", Value::int64(7), false, Value::int64(7), false},
      {"big", 7, false, Value::int64(7), true},
      {"zero", -0.0, false, 0.0, true},  // -0 prints otherwise
      {"nothing", Value::null(), false, Value::null(), false},
      {"nothing", Value(), true, Value(), true},
      {"absent", 5, true, 5, true},
      {"child", 1e9, true, 1e9, true},  // the mark goes
  };
  for (const bool same : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(same ? "set_unless_same " : "set_unless_equal ") + c.key + " " + c.value.to_text());
      const Handle map = maps.create();
      maps.set(map, "flag", false);
      maps.set(map, "id", "ID1");
      maps.set(map, "n", 3);
      maps.set(map, "big", Value::int64(7));
      maps.set(map, "zero", 0.0);
      maps.set(map, "nothing", Value::null());
      const Handle child = maps.create();
      maps.set_map(map, "child", child);
      const std::uint64_t before = maps.revision(map);
      const bool stored = same ? maps.set_unless_same(map, c.key, c.value) : maps.set_unless_equal(map, c.key, c.value);
      EXPECT_EQ(stored, same ? c.same_stores : c.equal_stores);
      EXPECT_EQ(maps.revision(map) != before, stored);
      const Value& after = same ? c.value : c.after_equal;
      const Value found = maps.find(map, c.key);
      EXPECT_EQ(found.kind(), after.kind());
      EXPECT_EQ(found.to_text(), after.to_text());
      EXPECT_EQ(maps.exists(child), std::string_view(c.key) != "child");  // a replaced child is freed
      EXPECT_EQ(maps.mark(map, "child") == Mark::Map, std::string_view(c.key) != "child");
      maps.destroy(map);
    }
  }
  const Handle map = maps.create();
  EXPECT_THROW(maps.set_unless_equal(map, Value::null(), 1), rt::RuntimeError);
  EXPECT_THROW(maps.set_unless_same(map, Value::null(), 1), rt::RuntimeError);
}

TEST_F(Maps, FindEachFindsWhatFindFinds) {
  for (int size : {3, 40}) {  // scanned and indexed storage
    SCOPED_TRACE(size);
    Handle map = maps.create();
    for (int i = 0; i < size; ++i) maps.set(map, "k" + std::to_string(i), i);
    maps.set(map, 7, "seven");
    const std::vector<Value> keys{"k2", "absent", 7, "k0", Value::null(), "k2"};
    std::vector<Value> found(keys.size());
    maps.find_each(map, keys, found);
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(found[i], maps.find(map, keys[i])) << i;
    std::vector<Value> too_few(2);
    EXPECT_THROW(maps.find_each(map, keys, too_few), rt::RuntimeError);
  }
}

// Lookups in maps of one shape are sped up by trying where the key was
// found last; maps of another order, with the key removed, compacted or
// never there must still answer right.
TEST_F(Maps, LookupsStayRightAcrossMapsOfDifferentShapes) {
  const std::vector<std::string> names{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
  std::vector<Handle> shaped;
  for (int m = 0; m < 6; ++m) {
    Handle map = maps.create();
    shaped.push_back(map);
    for (std::size_t n = 0; n < names.size(); ++n) {
      // Map 1 in reverse order; map 2 without "c"; map 3 with "c" removed
      // and compacted away; map 4 small; map 5 with number keys in front.
      const std::string& name = m == 1 ? names[names.size() - 1 - n] : names[n];
      if (m == 2 && name == "c") continue;
      if (m == 4 && n >= 3) break;
      if (m == 5 && n == 0)
        for (int k = 0; k < 20; ++k) maps.set(map, k, k);
      maps.set(map, name, name + std::to_string(m));
    }
    if (m == 3) {
      for (int k = 0; k < 30; ++k) maps.set(map, "x" + std::to_string(k), k);
      for (int k = 0; k < 30; ++k) maps.remove(map, "x" + std::to_string(k));
      maps.remove(map, "c");
    }
  }
  for (int round = 0; round < 2; ++round) {
    for (const std::string& name : names) {
      const Value key(name);  // one key for every map, as a walk holds it
      for (std::size_t m = 0; m < shaped.size(); ++m) {
        const bool held = !((m == 2 || m == 3) && name == "c") && !(m == 4 && name > "c");
        EXPECT_EQ(maps.find(shaped[m], key), held ? Value(name + std::to_string(m)) : Value()) << name << m;
        EXPECT_EQ(maps.has(shaped[m], key), held) << name << m;
      }
    }
  }
}

// Keys given as text (not as a value) in many maps: each map keeps its own
// entries whatever text the others hold, long keys included.
TEST_F(Maps, TextKeysInManyMapsStayApart) {
  std::vector<Handle> made;
  const std::string long_key(100, 'z');
  for (int m = 0; m < 50; ++m) {
    Handle map = maps.create();
    made.push_back(map);
    for (int k = 0; k < 2000; k += 1 + m) maps.set(map, std::string("key") + std::to_string(k), m);
    maps.set(map, long_key, m);
  }
  for (int m = 0; m < 50; ++m) {
    std::size_t expected = 1;
    for (int k = 0; k < 2000; k += 1 + m) {
      ++expected;
      ASSERT_EQ(maps.find(made[static_cast<std::size_t>(m)], "key" + std::to_string(k)), Value(m)) << k;
    }
    EXPECT_EQ(maps.size(made[static_cast<std::size_t>(m)]), expected);
    EXPECT_EQ(maps.last(made[static_cast<std::size_t>(m)]), Value(long_key));
  }
}

// Texts alike in length, start and end, or differing in one byte only,
// are still different keys, stored side by side in many maps.
TEST_F(Maps, KeyTextsThatDifferInOneByteStayApart) {
  const std::string long_middle = std::string(20, 'a') + "MIDDLE" + std::string(20, 'b');
  std::vector<std::string> texts{"a", "b", "ab", "ba", "abcdefg", "abcdefh", "bbcdefg", "abcdefgh",
                                 "abcdefgi", "xabcdefgh", "keykey_1_keykey", "keykey_2_keykey",
                                 "same-start-and-end-0-same-start-and-end",
                                 "same-start-and-end-1-same-start-and-end", std::string(64, 'q'),
                                 std::string(65, 'q'),
                                 // Apart only in the ninth byte, past the first eight and before the last.
                                 "0123456789abcdef", "01234567X9abcdef", "0123456789abcdefg", "01234567X9abcdefg"};
  for (std::size_t i = 0; i < long_middle.size(); ++i) {
    std::string changed = long_middle;
    changed[i] = '#';
    texts.push_back(changed);
  }
  // Short keys are told apart by their bytes alone: each byte counts.
  for (std::size_t size = 2; size <= 33; ++size) {
    const std::string plain = std::string("klmnopqrstuvwxyzKLMNOPQRSTUVWXYZ!").substr(0, size);
    texts.push_back(plain);
    for (std::size_t i = 0; i < size; ++i) {
      std::string changed = plain;
      changed[i] = '#';
      texts.push_back(changed);
    }
  }
  std::vector<Handle> made;
  for (int m = 0; m < 3; ++m) {
    Handle map = maps.create();
    made.push_back(map);
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // Alternate the maps, so no key stays the most recent one.
      maps.set(map, std::string_view(texts[i]), static_cast<int>(i) + m);
      maps.set(map, "between", m);
    }
  }
  for (int m = 0; m < 3; ++m) {
    const Handle map = made[static_cast<std::size_t>(m)];
    EXPECT_EQ(maps.size(map), texts.size() + 1);
    for (std::size_t i = 0; i < texts.size(); ++i)
      EXPECT_EQ(maps.find(map, std::string(texts[i])), Value(static_cast<int>(i) + m)) << texts[i];
  }
}

// A text that grew in place after it served as a key (its hash kept with
// it) is a key of its new text: set by it, it is found by that text, in a
// map that scans, one that hashes, and one that begins to hash after it.
TEST_F(Maps, ATextGrownInPlaceIsAKeyOfItsNewText) {
  struct Grown {
    const char* how;
    // "chat" grown to "chatter", after a lookup by it.
    std::function<Value(Handle looked_in)> grow;
  };
  const Grown ways[] = {
      {"a value's own append",
       [&](Handle looked_in) {
         Value key("chat");
         EXPECT_FALSE(maps.has(looked_in, key));
         key.append_text("ter");
         return key;
       }},
      {"an append to a map's entry",
       [&](Handle looked_in) {
         const Handle variables = maps.create();
         maps.set(variables, "name", "chat");
         EXPECT_FALSE(maps.has(looked_in, maps.find(variables, "name")));
         EXPECT_TRUE(maps.append_text(variables, "name", "ter"));
         const Value key = maps.find(variables, "name");
         maps.destroy(variables);
         return key;
       }},
  };
  struct Shape {
    const char* what;
    int before, after;  // other keys set before and after the grown one
  };
  const Shape shapes[] = {{"a small map", 2, 0}, {"an indexed map", 100, 0}, {"a map indexed later", 2, 100}};
  for (const Grown& way : ways) {
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(std::string(way.how) + " in " + shape.what);
      const Handle map = maps.create();
      for (int i = 0; i < shape.before; ++i) maps.set(map, "before" + std::to_string(i), i);
      const Value key = way.grow(map);
      ASSERT_EQ(key, Value("chatter"));
      maps.set(map, key, "grown");
      for (int i = 0; i < shape.after; ++i) maps.set(map, "after" + std::to_string(i), i);
      EXPECT_EQ(maps.find(map, "chatter"), Value("grown"));
      EXPECT_EQ(maps.find(map, key), Value("grown"));
      EXPECT_FALSE(maps.has(map, "chat"));
      // Set again by its text, it is the same entry.
      maps.set(map, "chatter", "again");
      EXPECT_EQ(maps.size(map), static_cast<std::size_t>(shape.before + shape.after + 1));
      EXPECT_EQ(maps.find(map, key), Value("again"));
      maps.destroy(map);
    }
  }
}

// A freed small map lends its room to the next one made: the new map starts
// empty, with no key, order or index left from the old one, whether it stays
// small or outgrows the scan into an index built in the old room.
TEST_F(Maps, AMapMadeAfterOthersAreFreedStartsEmpty) {
  for (const int old_keys : {3, 12, 30}) {
    std::vector<Handle> freed;
    for (int m = 0; m < 40; ++m) {
      const Handle map = maps.create();
      for (int k = 0; k < old_keys; ++k) maps.set(map, "old" + std::to_string(k), k);
      maps.set(map, 7, "number");
      freed.push_back(map);
    }
    for (const Handle map : freed) maps.destroy(map);
    for (const int new_keys : {0, 2, 11, 40}) {
      const Handle map = maps.create();
      EXPECT_EQ(maps.size(map), 0u);
      EXPECT_TRUE(maps.first(map).is_undefined());
      std::vector<Value> expected;
      for (int k = 0; k < new_keys; ++k) {
        maps.set(map, "new" + std::to_string(k), k);
        expected.push_back("new" + std::to_string(k));
      }
      EXPECT_EQ(keys_in_order(map), expected) << old_keys << " " << new_keys;
      for (int k = 0; k < old_keys; ++k) EXPECT_FALSE(maps.has(map, "old" + std::to_string(k)));
      EXPECT_FALSE(maps.has(map, 7));
      for (int k = 0; k < new_keys; ++k) EXPECT_EQ(maps.find(map, "new" + std::to_string(k)), Value(k));
      maps.destroy(map);
    }
  }
  EXPECT_EQ(maps.count(), 0u);
}

// reserve() makes room ahead, index included: what is added afterwards is
// found and kept in order, also after room was made in a map with holes.
TEST_F(Maps, ReservedRoomKeepsLookupsAndOrder) {
  Handle map = maps.create();
  maps.set(map, "first", 0);
  maps.reserve(map, 500);
  for (int i = 0; i < 300; ++i) maps.set(map, i, i);
  for (int i = 0; i < 300; i += 3) maps.remove(map, i);
  maps.reserve(map, 2000);
  for (int i = 300; i < 1000; ++i) maps.set(map, i, i);
  std::vector<Value> expected{"first"};
  for (int i = 0; i < 1000; ++i)
    if (i >= 300 || i % 3 != 0) expected.push_back(i);
  EXPECT_EQ(keys_in_order(map), expected);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(maps.has(map, i), i >= 300 || i % 3 != 0) << i;
}

// Removing most keys of a large map compacts its storage; order and
// lookups must come through unchanged.
TEST_F(Maps, KeepsOrderWhenMostKeysAreRemoved) {
  Handle map = maps.create();
  for (int i = 0; i < 5000; ++i) maps.set(map, i, i * 2);
  std::vector<Value> expected;
  for (int i = 0; i < 5000; ++i) {
    if (i % 10 == 3) expected.push_back(i);
    else maps.remove(map, i);
  }
  maps.set(map, "after", 1);
  expected.push_back("after");
  EXPECT_EQ(keys_in_order(map), expected);
  EXPECT_EQ(keys_backwards(map).front(), Value("after"));
  EXPECT_EQ(maps.find(map, 4993), Value(9986));
  EXPECT_FALSE(maps.has(map, 4994));
  maps.remove(map, 3);
  EXPECT_EQ(maps.first(map), Value(13));
}

// Thousands of maps, made and freed in bursts as events make them: every
// live one is found under its handle, in the first pages of handles and in
// those after, and a freed one is never found again, also once the whole
// page of handles it was in has gone.
TEST_F(Maps, ManyHandlesFindTheirMapsAndFreedOnesMiss) {
  constexpr int kMaps = 3000;
  std::vector<Handle> made;
  for (int i = 0; i < kMaps; ++i) {
    made.push_back(maps.create());
    maps.set(made.back(), "n", i);
  }
  // Every other one freed, and all of a run in the first pages and of one after.
  for (int i = 0; i < kMaps; ++i)
    if (i % 2 == 1 || (i >= 256 && i < 512) || (i >= 1536 && i < 1792)) maps.destroy(made[i]);
  for (int i = 0; i < kMaps; ++i) {
    const bool live = i % 2 == 0 && !(i >= 256 && i < 512) && !(i >= 1536 && i < 1792);
    ASSERT_EQ(maps.exists(made[i]), live) << i;
    if (live) EXPECT_EQ(maps.find(made[i], "n"), Value(i)) << i;
    else EXPECT_TRUE(maps.find_if_exists(made[i], "n").is_undefined()) << i;
  }
  const Handle later = maps.create();
  EXPECT_GT(later, made.back());
  EXPECT_FALSE(maps.exists(later + 1));
  EXPECT_FALSE(maps.exists(0));
  for (int i = 0; i < kMaps; ++i)
    if (maps.exists(made[i])) maps.destroy(made[i]);
  maps.destroy(later);
  EXPECT_EQ(maps.count(), 0u);
}

TEST_F(Maps, DestroyingTheRootFreesTheWholeMarkedTree) {
  Handle root = maps.create();
  Handle child_list = lists.create();
  Handle grandchild = maps.create();
  Handle unmarked = maps.create();
  maps.set(grandchild, "x", 1);
  lists.add(child_list, grandchild);
  lists.mark_map(child_list, 0);
  maps.add_list(root, "items", child_list);
  maps.set(root, "plain handle", unmarked);  // a number, not owned

  maps.destroy(root);
  EXPECT_FALSE(maps.exists(root));
  EXPECT_FALSE(lists.exists(child_list));
  EXPECT_FALSE(maps.exists(grandchild));
  EXPECT_TRUE(maps.exists(unmarked));
  maps.destroy(unmarked);
  EXPECT_EQ(maps.count(), 0u);
  EXPECT_EQ(lists.count(), 0u);
}

// More children pending at once than a small tree has, of both kinds.
TEST_F(Maps, DestroyingAWideTreeFreesEveryChild) {
  Handle root = maps.create();
  for (int i = 0; i < 40; ++i) {
    Handle child = maps.create();
    maps.set_map(root, i, child);
    for (int j = 0; j < 5; ++j) {
      Handle list = lists.create();
      lists.add(list, Value(j));
      maps.set_list(child, j, list);
    }
  }
  EXPECT_EQ(maps.count(), 41u);
  EXPECT_EQ(lists.count(), 200u);
  maps.destroy(root);
  EXPECT_EQ(maps.count(), 0u);
  EXPECT_EQ(lists.count(), 0u);
}

TEST_F(Maps, ReplacingRemovingOrClearingAMarkedEntryFreesTheChild) {
  Handle map = maps.create();
  Handle a = maps.create(), b = lists.create(), c = maps.create(), d = lists.create();
  maps.set_map(map, "a", a);
  maps.set_list(map, "b", b);
  maps.set_map(map, "c", c);

  maps.set_map(map, "a", a);  // the same child again stays alive
  EXPECT_TRUE(maps.exists(a));
  maps.set(map, "a", "text");  // replaced by a plain value
  EXPECT_FALSE(maps.exists(a));
  EXPECT_EQ(maps.mark(map, "a"), Mark::None);

  maps.remove(map, "b");
  EXPECT_FALSE(lists.exists(b));

  maps.set_list(map, "d", d);
  maps.clear(map);
  EXPECT_FALSE(maps.exists(c));
  EXPECT_FALSE(lists.exists(d));
  EXPECT_EQ(maps.count(), 1u);
  EXPECT_EQ(lists.count(), 0u);
}

TEST_F(Maps, TakeHandsOverAMarkedChildWithoutFreeingIt) {
  Handle map = maps.create();
  Handle child = maps.create(), nested = lists.create(), sublist = lists.create();
  maps.set_map(map, "child", child);
  maps.set_list(child, "nested", nested);
  maps.set_list(map, "list", sublist);
  maps.set(map, "plain", 7);

  EXPECT_EQ(maps.take(map, "child"), child);
  EXPECT_FALSE(maps.has(map, "child"));
  EXPECT_TRUE(maps.exists(child));
  EXPECT_TRUE(lists.exists(nested));  // the child's own tree comes along
  EXPECT_EQ(maps.take(map, "list"), sublist);
  EXPECT_EQ(maps.take(map, "plain"), rt::kNoHandle);  // no child, but removed
  EXPECT_FALSE(maps.has(map, "plain"));
  EXPECT_EQ(maps.take(map, "absent"), rt::kNoHandle);
  EXPECT_EQ(maps.take(map, Value()), rt::kNoHandle);

  // Freeing the former parent leaves what was taken to the caller.
  maps.destroy(map);
  EXPECT_TRUE(maps.exists(child));
  EXPECT_TRUE(lists.exists(sublist));
  maps.destroy(child);
  lists.destroy(sublist);
  EXPECT_EQ(maps.count(), 0u);
  EXPECT_EQ(lists.count(), 0u);
  EXPECT_THROW(maps.take(map, "child"), rt::RuntimeError);
}

TEST_F(Maps, AddOfAMarkedChildOnlyWhenTheKeyIsFree) {
  Handle map = maps.create();
  Handle first = maps.create(), second = maps.create();
  EXPECT_TRUE(maps.add_map(map, "child", first));
  EXPECT_FALSE(maps.add_map(map, "child", second));
  EXPECT_TRUE(maps.is_map(map, "child"));
  EXPECT_EQ(maps.find(map, "child").handle(), first);
  EXPECT_TRUE(maps.exists(second));  // refused: still the caller's
}

TEST_F(Maps, MarkingAContainerThatDoesNotExistIsAnError) {
  Handle map = maps.create();
  EXPECT_THROW(maps.set_map(map, "x", 999), rt::RuntimeError);
  EXPECT_THROW(maps.add_list(map, "x", 999), rt::RuntimeError);
  EXPECT_FALSE(maps.has(map, "x"));
}

TEST_F(Maps, SharedChildrenAndCyclesAreFreedOnce) {
  Handle root = maps.create();
  Handle shared = lists.create();
  maps.set_list(root, "one", shared);
  maps.set_list(root, "two", shared);
  Handle inner = maps.create();
  lists.add(shared, inner);
  lists.mark_map(shared, 0);
  maps.set_map(inner, "back to root", root);  // a cycle
  maps.set_map(root, "itself", root);

  maps.destroy(root);
  EXPECT_EQ(maps.count(), 0u);
  EXPECT_EQ(lists.count(), 0u);
}

TEST_F(Maps, DeepCopyIsIndependentAndKeepsMarks) {
  Handle source = maps.create();
  Handle child = lists.create();
  Handle loose = maps.create();
  lists.add(child, "kept");
  maps.set(source, "n", 5);
  maps.set_list(source, "child", child);
  maps.set(source, "loose", loose);

  Handle copy = maps.deep_copy(source);
  EXPECT_NE(copy, source);
  EXPECT_EQ(keys_in_order(copy), keys_in_order(source));
  EXPECT_TRUE(maps.is_list(copy, "child"));
  Handle copied_child = maps.find(copy, "child").handle();
  EXPECT_NE(copied_child, child);
  EXPECT_EQ(lists.get(copied_child, 0).string(), "kept");
  EXPECT_EQ(maps.find(copy, "loose").handle(), loose);  // unmarked: same number
  EXPECT_EQ(maps.mark(copy, "loose"), Mark::None);

  lists.add(copied_child, "only in the copy");
  maps.set(copy, "n", 6);
  EXPECT_EQ(lists.size(child), 1u);
  EXPECT_EQ(maps.find(source, "n"), Value(5));

  maps.destroy(source);
  EXPECT_TRUE(lists.exists(copied_child));
  EXPECT_TRUE(maps.exists(loose));
}

// A map big enough to be indexed, with holes left by removed keys, and a
// mark whose child was destroyed behind the map's back.
TEST_F(Maps, DeepCopyOfAnIndexedMapWithHolesFindsEveryKey) {
  Handle source = maps.create();
  for (int n = 0; n < 20; ++n) maps.set(source, "k" + std::to_string(n), n);
  for (int n = 1; n < 18; n += 2) maps.remove(source, "k" + std::to_string(n));
  Handle gone = lists.create();
  maps.set_list(source, "gone", gone);
  lists.destroy(gone);

  Handle copy = maps.deep_copy(source);
  EXPECT_EQ(keys_in_order(copy), keys_in_order(source));
  for (int n = 0; n < 20; ++n) {
    const std::string key = "k" + std::to_string(n);
    EXPECT_EQ(maps.find(copy, key), maps.find(source, key)) << key;
  }
  EXPECT_EQ(maps.mark(copy, "gone"), Mark::None);
  EXPECT_EQ(maps.find(copy, "gone").handle(), gone);

  // The copy's own index keeps working as it changes.
  maps.remove(copy, "k0");
  maps.set(copy, "new", 1);
  EXPECT_FALSE(maps.has(copy, "k0"));
  EXPECT_EQ(maps.find(copy, "new"), Value(1));
  EXPECT_EQ(maps.find(copy, "k18"), Value(18));
  EXPECT_TRUE(maps.has(source, "k0"));
  EXPECT_FALSE(maps.has(source, "new"));
}

TEST_F(Maps, DeepCopyOfACycleCopiesEachContainerOnce) {
  Handle root = maps.create();
  Handle list = lists.create();
  maps.set_list(root, "a", list);
  maps.set_list(root, "b", list);
  lists.add(list, root);
  lists.mark_map(list, 0);

  Handle copy = maps.deep_copy(root);
  EXPECT_EQ(maps.count(), 2u);
  EXPECT_EQ(lists.count(), 2u);
  Handle copied_list = maps.find(copy, "a").handle();
  EXPECT_EQ(maps.find(copy, "b").handle(), copied_list);
  EXPECT_EQ(lists.get(copied_list, 0).handle(), copy);

  maps.destroy(copy);
  maps.destroy(root);
  EXPECT_EQ(maps.count(), 0u);
  EXPECT_EQ(lists.count(), 0u);
}

// A deep copy of a map without children shares its entries with the
// source: random changes to one of the source and its copies (copies of
// copies too) must read as the same changes to a map built apart, leave
// every other one as it was, and survive the destroy of any of them.
// Maps small enough to be scanned, indexed ones, and one that reads shared
// defaults only.
TEST_F(Maps, DeepCopiesOfAMapWithoutChildrenChangeApart) {
  struct Case {
    int own;      // keys "k0".. set one by one, numbers and texts by turns
    int defaults;  // entries "d0".. taken on as shared defaults
  };
  for (const Case& c : {Case{3, 0}, Case{20, 0}, Case{0, 12}, Case{0, 0}}) {
    std::vector<std::pair<Value, Value>> offered;
    for (int i = 0; i < c.defaults; ++i) offered.emplace_back(Value("d" + std::to_string(i)), Value(i));
    const rt::MapStore::SharedEntries defaults = rt::MapStore::share(offered);
    auto key_of = [](int i) { return i % 2 ? Value(i) : Value("k" + std::to_string(i)); };
    auto build = [&] {
      const Handle map = maps.create();
      for (int i = 0; i < c.own; ++i) maps.set(map, key_of(i), i % 3 ? Value(i) : Value("text " + std::to_string(i)));
      maps.add_absent(map, defaults);
      return map;
    };
    for (int changed = 0; changed < 4; ++changed) {
      SCOPED_TRACE(testing::Message() << c.own << " own, " << c.defaults << " defaults, map " << changed << " changed");
      const std::size_t maps_before = maps.count();
      const Handle source = build();
      const Handle first_copy = maps.deep_copy(source);
      const std::vector<Handle> versions{source, first_copy, maps.deep_copy(first_copy), maps.deep_copy(source)};
      const Handle target = versions[static_cast<std::size_t>(changed)];
      const Handle plain = build();
      const std::string unchanged = rt::json::encode_map(runtime, source);
      ASSERT_EQ(rt::json::encode_map(runtime, target), unchanged);

      std::mt19937 generator(static_cast<unsigned>(13 + changed));
      auto some_key = [&]() -> Value {
        const int k = static_cast<int>(generator() % static_cast<unsigned>(c.own + c.defaults + 3));
        if (k < c.own) return key_of(k);
        if (k < c.own + c.defaults) return offered[static_cast<std::size_t>(k - c.own)].first;
        return Value("new" + std::to_string(k));
      };
      for (int step = 0; step < 300; ++step) {
        const Value key = some_key();
        switch (generator() % 10) {
          case 0:
            for (Handle map : {target, plain}) maps.set(map, key, step);
            break;
          case 1:
            for (Handle map : {target, plain}) maps.remove(map, key);
            break;
          case 2:
            for (Handle map : {target, plain}) maps.add(map, key, step);
            break;
          case 3:
            for (Handle map : {target, plain}) maps.set_unless_equal(map, key, Value(1));
            break;
          case 4:
            for (Handle map : {target, plain}) maps.set_list(map, key, lists.create());
            break;
          case 5:
            for (Handle map : {target, plain}) {
              const Handle child = maps.take(map, key);
              if (child != rt::kNoHandle) lists.destroy(child);
            }
            break;
          case 6:
            for (Handle map : {target, plain}) maps.reserve(map, maps.size(map) + 3);
            break;
          case 7: {
            const std::pair<Value, Value> absent[] = {{key, Value("absent")}, {Value("later"), Value(2)}};
            for (Handle map : {target, plain}) maps.add_absent(map, absent);
            break;
          }
          case 8:
            EXPECT_EQ(maps.next(target, key), maps.next(plain, key));
            EXPECT_EQ(maps.previous(target, key), maps.previous(plain, key));
            if (maps.mark(plain, key) == Mark::None) {
              EXPECT_EQ(maps.find(target, key), maps.find(plain, key));
            }
            break;
          default:
            if (step % 40 == 9) {
              for (Handle map : {target, plain}) maps.clear(map);
            }
        }
        // Children differ by handle: compared through their marks.
        for (const Value& k : keys_in_order(plain)) {
          ASSERT_EQ(maps.mark(target, k), maps.mark(plain, k)) << step;
          if (maps.mark(plain, k) == Mark::None) {
            ASSERT_EQ(maps.find(target, k), maps.find(plain, k)) << step;
          }
        }
        ASSERT_EQ(keys_in_order(target), keys_in_order(plain)) << step;
        ASSERT_EQ(keys_backwards(target), keys_backwards(plain)) << step;
        for (Handle other : versions) {
          if (other == target) continue;
          ASSERT_EQ(rt::json::encode_map(runtime, other), unchanged) << step;
        }
      }
      // Each one destroyed leaves the others whole, the changed one first.
      maps.destroy(target);
      for (Handle other : versions) {
        if (other == target) continue;
        EXPECT_EQ(rt::json::encode_map(runtime, other), unchanged);
        maps.destroy(other);
      }
      maps.destroy(plain);
      EXPECT_EQ(maps.count(), maps_before);
      EXPECT_EQ(lists.count(), 0u);
    }
  }
}

// The copy made and freed, the source alone reads its shared entries: a
// change keyed by one of their own keys must not lose the key it reads.
TEST_F(Maps, AChangeKeyedByAnEntryOfTheMapItselfAfterADeepCopy) {
  const Handle source = maps.create();
  for (int i = 0; i < 12; ++i) maps.set(source, "key number " + std::to_string(i), i);
  maps.destroy(maps.deep_copy(source));
  for (const rt::MapStore::Item item : maps.items(source)) {
    maps.set(source, item.key, "changed");
    break;  // the walk ends with the change
  }
  EXPECT_EQ(maps.find(source, "key number 0"), Value("changed"));
  EXPECT_EQ(maps.size(source), 12u);
  EXPECT_EQ(keys_in_order(source).front(), Value("key number 0"));
  maps.destroy(source);
}

// As the command editor's undo keeps versions: each a deep copy of the
// newest list of records, one record changed in it, the oldest versions
// freed. Every version kept reads as it was made.
TEST_F(Maps, VersionsOfAListOfRecordsShareUnchangedRecordsSafely) {
  Handle newest = lists.create();
  for (int i = 0; i < 30; ++i) {
    const Handle record = maps.create();
    maps.set(record, "cmd", i);
    maps.set(record, "b0", "text " + std::to_string(i));
    for (int k = 0; k < 10; ++k) maps.set(record, "v" + std::to_string(k), k);
    lists.add(newest, record);
    lists.mark_map(newest, i);
  }
  std::vector<std::pair<Handle, std::string>> kept{{newest, rt::json::encode_list(runtime, newest)}};
  std::mt19937 generator(5);
  for (int step = 0; step < 60; ++step) {
    newest = lists.deep_copy(newest);
    const Handle record = lists.get(newest, static_cast<std::ptrdiff_t>(generator() % 30)).handle();
    switch (step % 4) {
      case 0: maps.set(record, "b0", "changed at " + std::to_string(step)); break;
      case 1: maps.remove(record, "v" + std::to_string(step % 10)); break;
      case 2: maps.set_map(record, "child", maps.create()); break;
      default: maps.set(record, "new " + std::to_string(step), step);
    }
    kept.emplace_back(newest, rt::json::encode_list(runtime, newest));
    if (kept.size() > 5) {
      // Freed oldest first, and now and then one from the middle.
      const std::size_t gone = step % 7 == 0 ? 2 : 0;
      lists.destroy(kept[gone].first);
      kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(gone));
    }
    for (const auto& [version, text] : kept) ASSERT_EQ(rt::json::encode_list(runtime, version), text) << step;
  }
  for (const auto& [version, text] : kept) lists.destroy(version);
  EXPECT_EQ(maps.count(), 0u);
  EXPECT_EQ(lists.count(), 0u);
}

TEST_F(Maps, AStaleHandleThrowsAndNeverReachesANewerMap) {
  Handle old_map = maps.create();
  maps.destroy(old_map);
  Handle new_map = maps.create();
  EXPECT_NE(new_map, old_map);
  maps.set(new_map, "k", 1);

  EXPECT_FALSE(maps.exists(old_map));
  EXPECT_THROW(maps.find(old_map, "k"), rt::RuntimeError);
  EXPECT_THROW(maps.set(old_map, "k", 2), rt::RuntimeError);
  EXPECT_THROW(maps.destroy(old_map), rt::RuntimeError);
  EXPECT_THROW(maps.first(old_map), rt::RuntimeError);
  EXPECT_EQ(maps.find(new_map, "k"), Value(1));
  try {
    maps.size(old_map);
    ADD_FAILURE() << "a destroyed map answered";
  } catch (const rt::RuntimeError& e) {
    EXPECT_EQ(std::string(e.what()), "map " + std::to_string(old_map) + " does not exist");
  }
}

TEST_F(Maps, EachKindHasItsOwnHandles) {
  Handle list = lists.create();
  EXPECT_EQ(list, 1);
  EXPECT_FALSE(maps.exists(list));  // no map 1 yet
  EXPECT_THROW(maps.size(list), rt::RuntimeError);
  EXPECT_EQ(maps.create(), 1);
  EXPECT_FALSE(maps.exists(0));
  EXPECT_FALSE(maps.exists(rt::kNoHandle));
}

}  // namespace

/*
 * Checks the list store together with the map store of the same runtime, since lists can own maps
 * and other lists. A container's handle in a list is a plain number until mark_map or mark_list
 * marks the element. From then on the list owns the container: overwriting, removing or clearing
 * the element or destroying the list frees it, deep_copy duplicates it, and take gives it back to
 * the caller. Sorting has to keep each mark with its element. The remaining tests cover positions
 * outside the list, growth, searching, shuffling and stale handles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"

namespace {

using rt::Handle;
using rt::Mark;
using rt::Value;

class Lists : public ::testing::Test {
 protected:
  rt::Runtime runtime;
  // Both references are taken from runtime, so it must stay declared before them.
  rt::ListStore& lists = runtime.lists();
  rt::MapStore& maps = runtime.maps();

  // Adds the values unmarked, so handles among them are not owned until the test marks them.
  Handle list_of(std::vector<Value> values) {
    Handle list = lists.create();
    for (Value& v : values) lists.add(list, std::move(v));
    return list;
  }
  // Returns the values alone; a test that cares about marks has to ask for them separately.
  std::vector<Value> contents(Handle list) {
    std::vector<Value> values;
    for (std::size_t i = 0; i < lists.size(list); ++i)
      values.push_back(lists.get(list, static_cast<std::ptrdiff_t>(i)));
    return values;
  }
};

TEST_F(Lists, GetOutsideTheListIsUndefined) {
  Handle list = list_of({"a", "b"});
  EXPECT_EQ(lists.get(list, 1).string(), "b");
  EXPECT_TRUE(lists.get(list, 2).is_undefined());
  EXPECT_TRUE(lists.get(list, -1).is_undefined());
}

TEST_F(Lists, SetPastTheEndGrowsWithZeros) {
  Handle list = list_of({"a"});
  // Positions 1 and 2 are filled with real zeros, not undefined, to reach position 3.
  lists.set(list, 3, "d");
  EXPECT_EQ(contents(list), (std::vector<Value>{"a", 0, 0, "d"}));
  EXPECT_TRUE(lists.get(list, 1).is_real());
  lists.set(list, -1, "ignored");
  EXPECT_EQ(lists.size(list), 4u);
  // Too large a position is an error, unlike a negative one, and the list must not have grown when
  // it throws.
  EXPECT_THROW(lists.set(list, 1LL << 40, 1), rt::RuntimeError);
  EXPECT_EQ(lists.size(list), 4u);
}

TEST_F(Lists, InsertRemoveAndFind) {
  Handle list = list_of({"a", "c"});
  lists.insert(list, 1, "b");
  lists.insert(list, 0, "start");
  // The list has four elements here, so zeros fill 4 and 5 and the new one really lands at 6.
  lists.insert(list, 6, "far");  // past the end: padded like set
  EXPECT_EQ(contents(list), (std::vector<Value>{"start", "a", "b", "c", 0, 0, "far"}));
  lists.remove(list, 0);
  lists.remove(list, 99);  // outside: no effect
  lists.remove(list, -1);
  EXPECT_EQ(contents(list), (std::vector<Value>{"a", "b", "c", 0, 0, "far"}));

  EXPECT_EQ(lists.find_index(list, "c"), 2);
  EXPECT_EQ(lists.find_index(list, 0), 3);  // the first of equal elements
  EXPECT_EQ(lists.find_index(list, "0"), -1);  // a text is not the number
  EXPECT_EQ(lists.find_index(list, "missing"), -1);
  lists.clear(list);
  EXPECT_EQ(lists.size(list), 0u);
  lists.add(list, "again");  // a cleared list fills from the start
  EXPECT_EQ(contents(list), (std::vector<Value>{"again"}));
}

TEST_F(Lists, SortPutsNumbersBeforeTextsAndIsStable) {
  // Numbers come first by value, whole or real alike, then texts, then undefined. Texts compare by
  // character code, so "10" precedes "9" and "B" precedes "a".
  struct Case {
    bool ascending;
    std::vector<Value> expected;
  } cases[] = {
      {true, {-1, Value::int64(2), 2.0, 10, "10", "9", "B", "a", Value()}},
      // The ascending order reversed, the equal 2s kept as they came.
      {false, {Value(), "a", "B", "9", "10", 10, Value::int64(2), 2.0, -1}},
  };
  for (const Case& c : cases) {
    Handle list = list_of({"9", 10, Value(), "a", Value::int64(2), "B", -1, 2.0, "10"});
    lists.sort(list, c.ascending);
    std::vector<Value> sorted = contents(list);
    EXPECT_EQ(sorted, c.expected) << (c.ascending ? "ascending" : "descending");
    // Stable: the two equal 2s keep their order (the 64-bit one came first).
    auto two = std::find(sorted.begin(), sorted.end(), Value(2));
    ASSERT_NE(two, sorted.end());
    // A 64-bit 2 equals a real 2.0, so the comparison of whole lists cannot tell whether the two
    // were exchanged; the kind of the first one can.
    EXPECT_TRUE(two->is_int64());
  }
}

TEST_F(Lists, SortCarriesMarksWithTheirElements) {
  Handle child = maps.create();
  Handle list = list_of({5, child, 1});
  lists.mark_map(list, 1);
  lists.sort(list, true);
  // The handle sorts as an ordinary number, so this relies on the first map's handle being at most
  // 1. If it is exactly 1, stability keeps it ahead of the 1 added later. The assertion stops the
  // test here otherwise, as the mark checks would look at the wrong elements.
  ASSERT_EQ(lists.get(list, 0), Value(static_cast<double>(child)));
  EXPECT_EQ(lists.mark(list, 0), Mark::Map);
  EXPECT_EQ(lists.mark(list, 1), Mark::None);
}

TEST_F(Lists, ElementsShowTheValuesWithTheirMarks) {
  Handle list = lists.create();
  const Handle child = runtime.maps().create();
  lists.add(list, "text");
  lists.add(list, static_cast<double>(child));
  lists.mark_map(list, 1);
  lists.add(list, 3);
  std::vector<rt::Value> values;
  std::vector<rt::Mark> marks;
  // Iteration gives value and mark together; marking leaves the value itself the plain number of
  // the handle.
  for (const rt::ListElement& element : lists.elements(list)) {
    values.push_back(element.value);
    marks.push_back(element.mark);
  }
  EXPECT_EQ(values, (std::vector<rt::Value>{"text", static_cast<double>(child), 3}));
  EXPECT_EQ(marks, (std::vector<rt::Mark>{rt::Mark::None, rt::Mark::Map, rt::Mark::None}));
}

TEST_F(Lists, ShuffleRepeatsWithTheSeedAndKeepsTheElements) {
  std::vector<Value> values;
  for (int i = 0; i < 50; ++i) values.push_back(i);
  Handle first = list_of(values), second = list_of(values);
  runtime.random().set_seed(1234);
  lists.shuffle(first);
  // Shuffling draws from the runtime's generator, so without a second seeding this shuffle would
  // continue the first one's sequence.
  runtime.random().set_seed(1234);
  lists.shuffle(second);
  std::vector<Value> shuffled = contents(first);
  EXPECT_EQ(shuffled, contents(second));
  EXPECT_NE(shuffled, values);

  std::vector<double> numbers;
  for (const Value& v : shuffled) numbers.push_back(v.real());
  // Sorted back, the numbers must be exactly 0 to 49, which shows that none was lost or doubled.
  std::sort(numbers.begin(), numbers.end());
  for (int i = 0; i < 50; ++i) EXPECT_EQ(numbers[static_cast<std::size_t>(i)], i);
}

TEST_F(Lists, MarkedElementsAreFreedWithTheList) {
  Handle map = maps.create(), inner = lists.create(), other = maps.create();
  // Builds a chain of ownership: the list will own map through its mark, and map owns inner
  // through set_list.
  maps.set_list(map, "inner", inner);
  Handle list = list_of({map, "plain", other});
  lists.mark_map(list, 0);
  EXPECT_TRUE(lists.is_map(list, 0));
  EXPECT_FALSE(lists.is_list(list, 0));
  EXPECT_EQ(lists.mark(list, 1), Mark::None);
  EXPECT_EQ(lists.mark(list, 7), Mark::None);

  lists.destroy(list);
  EXPECT_FALSE(maps.exists(map));
  EXPECT_FALSE(lists.exists(inner));
  EXPECT_TRUE(maps.exists(other));  // never marked
  // Zero covers both the list and inner, which was freed through the map.
  EXPECT_EQ(lists.count(), 0u);
}

TEST_F(Lists, SetRemoveAndClearFreeAMarkedElement) {
  Handle a = maps.create(), b = lists.create(), c = maps.create();
  Handle list = list_of({a, b, c});
  lists.mark_map(list, 0);
  lists.mark_list(list, 1);
  lists.mark_map(list, 2);

  lists.set(list, 0, "replaced");
  EXPECT_FALSE(maps.exists(a));
  EXPECT_EQ(lists.mark(list, 0), Mark::None);
  // Position 1 held b; its removal moves c from 2 to 1.
  lists.remove(list, 1);
  EXPECT_FALSE(lists.exists(b));
  EXPECT_EQ(lists.mark(list, 1), Mark::Map);  // c moved down with its mark
  lists.clear(list);
  EXPECT_FALSE(maps.exists(c));
  EXPECT_EQ(maps.count(), 0u);
  // Clearing frees what the list owned but keeps the list itself, the one still counted.
  EXPECT_EQ(lists.count(), 1u);
}

TEST_F(Lists, TakeHandsOverAMarkedElement) {
  Handle child = maps.create();
  Handle list = list_of({1, child, 3});
  lists.mark_map(list, 1);
  // Outside the list nothing is removed, so the 1 is still at the front for the next call.
  EXPECT_EQ(lists.take(list, 5), rt::kNoHandle);
  EXPECT_EQ(lists.take(list, 0), rt::kNoHandle);  // a plain element is removed all the same
  // Removing the 1 moved child to position 0, so the same position now yields it.
  EXPECT_EQ(lists.take(list, 0), child);
  EXPECT_EQ(contents(list), (std::vector<Value>{3}));
  // The list no longer owns child, so destroying it leaves the map alive and the test has to free
  // it.
  lists.destroy(list);
  EXPECT_TRUE(maps.exists(child));
  maps.destroy(child);
}

TEST_F(Lists, MarkingNeedsAnElementHoldingThatKindOfContainer) {
  Handle map = maps.create();
  Handle list = list_of({map, 999});
  // Marking outside the list throws, where set and remove ignore a negative position.
  EXPECT_THROW(lists.mark_map(list, 5), rt::RuntimeError);
  EXPECT_THROW(lists.mark_map(list, -1), rt::RuntimeError);
  EXPECT_THROW(lists.mark_map(list, 1), rt::RuntimeError);  // no map 999
  EXPECT_EQ(lists.mark(list, 1), Mark::None);
}

TEST_F(Lists, DeepCopyIsIndependent) {
  Handle child = maps.create();
  maps.set(child, "k", "v");
  // Never marked, so the copy holds the same handle, while the marked child gets a duplicate with
  // a new handle.
  Handle loose = lists.create();
  Handle list = list_of({1, child, loose});
  lists.mark_map(list, 1);

  Handle copy = lists.deep_copy(list);
  EXPECT_EQ(lists.size(copy), 3u);
  EXPECT_TRUE(lists.is_map(copy, 1));
  Handle copied_child = lists.get(copy, 1).handle();
  EXPECT_NE(copied_child, child);
  EXPECT_EQ(maps.find(copied_child, "k").string(), "v");
  EXPECT_EQ(lists.get(copy, 2).handle(), loose);

  // Changes on the copy's side must not show in the original, neither in the nested map nor in the
  // list's own elements.
  maps.set(copied_child, "k", "changed");
  lists.set(copy, 0, 2);
  EXPECT_EQ(maps.find(child, "k").string(), "v");
  EXPECT_EQ(lists.get(list, 0), Value(1));

  // Frees the original child as well; the copied one belongs to copy and must survive.
  lists.destroy(list);
  EXPECT_TRUE(maps.exists(copied_child));
}

// Decoded documents can nest deeply; destroy and copy must not recurse.
TEST_F(Lists, AVeryDeepTreeIsCopiedAndFreed) {
  Handle root = lists.create();
  Handle parent = root;
  // Each list holds just the next one, at position 0, so the chain is 100001 lists long with the
  // root. The copy doubles that to 200002, and destroying either root must free exactly its own
  // half.
  for (int depth = 0; depth < 100000; ++depth) {
    Handle child = lists.create();
    lists.add(parent, child);
    lists.mark_list(parent, 0);
    parent = child;
  }
  Handle copy = lists.deep_copy(root);
  EXPECT_EQ(lists.count(), 200002u);
  lists.destroy(root);
  EXPECT_EQ(lists.count(), 100001u);
  lists.destroy(copy);
  EXPECT_EQ(lists.count(), 0u);
}

TEST_F(Lists, AStaleHandleThrows) {
  Handle list = lists.create();
  lists.destroy(list);
  // A new list must not get the old handle, or the calls below would reach it instead of throwing.
  EXPECT_NE(lists.create(), list);
  EXPECT_THROW(lists.add(list, 1), rt::RuntimeError);
  EXPECT_THROW(lists.get(list, 0), rt::RuntimeError);
  EXPECT_THROW(lists.destroy(list), rt::RuntimeError);
}

// An empty list and a missing one both give 0, so the result cannot tell them apart. A destroyed
// list, kNoHandle and a number never handed out are all accepted without throwing.
TEST_F(Lists, SizeIfExistsIsZeroForAListThatIsNot) {
  const Handle empty = lists.create();
  const Handle three = list_of({1, "two", 3});
  const Handle gone = lists.create();
  lists.destroy(gone);
  EXPECT_EQ(lists.size_if_exists(empty), 0u);
  EXPECT_EQ(lists.size_if_exists(three), 3u);
  EXPECT_EQ(lists.size_if_exists(gone), 0u);
  EXPECT_EQ(lists.size_if_exists(rt::kNoHandle), 0u);
  EXPECT_EQ(lists.size_if_exists(three + 1000), 0u);
}

}  // namespace

/*
 * Drives the runtime's queue, stack and priority queue stores by handle and checks the order in
 * which values come back. An empty container answers with undefined, while a handle that was
 * destroyed throws rt::RuntimeError, and the tests keep these two outcomes apart. The priority
 * queue gets the closest look: ties leave in arrival order from either end, and the least priority
 * has to be right straight after a change. The stores belong to the fixture's runtime, so handles
 * and change counts build up within a test but not from one test to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "runtime/containers/queues.h"
#include "runtime/runtime.h"

namespace {

using rt::Handle;
using rt::Value;

// GoogleTest builds a new fixture object for each test, which is why a test can rely on its first
// handle being 1. The runtime has to stay declared above the references, since members are
// initialised in declaration order and the references are taken from it.
class Queues : public ::testing::Test {
 protected:
  rt::Runtime runtime;
  rt::QueueStore& queues = runtime.queues();
  rt::PriorityQueueStore& priority_queues = runtime.priority_queues();
  rt::StackStore& stacks = runtime.stacks();
};

TEST_F(Queues, QueueIsFirstInFirstOut) {
  Handle queue = queues.create();
  EXPECT_TRUE(queues.empty(queue));
  EXPECT_TRUE(queues.dequeue(queue).is_undefined());
  EXPECT_TRUE(queues.head(queue).is_undefined());
  queues.enqueue(queue, "a");
  queues.enqueue(queue, 2);
  queues.enqueue(queue, "c");
  EXPECT_EQ(queues.head(queue).string(), "a");
  EXPECT_EQ(queues.tail(queue).string(), "c");
  EXPECT_EQ(queues.size(queue), 3u);
  EXPECT_EQ(queues.dequeue(queue).string(), "a");
  EXPECT_EQ(queues.dequeue(queue), Value(2));
  // "c" is still queued here, so clear has something to remove.
  queues.clear(queue);
  EXPECT_TRUE(queues.empty(queue));
}

TEST_F(Queues, StackIsLastInFirstOut) {
  Handle stack = stacks.create();
  EXPECT_TRUE(stacks.pop(stack).is_undefined());
  stacks.push(stack, 1);
  stacks.push(stack, "two");
  EXPECT_EQ(stacks.top(stack).string(), "two");
  EXPECT_EQ(stacks.size(stack), 2u);
  EXPECT_EQ(stacks.pop(stack).string(), "two");
  EXPECT_EQ(stacks.pop(stack), Value(1));
  EXPECT_TRUE(stacks.empty(stack));
  // The two pops emptied the stack, so this push gives clear an element to drop.
  stacks.push(stack, 3);
  stacks.clear(stack);
  EXPECT_TRUE(stacks.top(stack).is_undefined());
}

TEST_F(Queues, PriorityQueueTakesLeastAndGreatestWithTiesInArrivalOrder) {
  Handle pq = priority_queues.create();
  EXPECT_TRUE(priority_queues.delete_min(pq).is_undefined());
  EXPECT_TRUE(priority_queues.find_max(pq).is_undefined());
  EXPECT_TRUE(priority_queues.min_priority(pq).is_undefined());
  priority_queues.add(pq, "late", 30);
  priority_queues.add(pq, "tie 1", 10);
  priority_queues.add(pq, "top 1", 50);
  priority_queues.add(pq, "tie 2", 10);
  priority_queues.add(pq, "top 2", 50);
  priority_queues.add(pq, "tie 3", 10);

  EXPECT_EQ(priority_queues.find_min(pq).string(), "tie 1");
  EXPECT_EQ(priority_queues.min_priority(pq), Value(10));
  EXPECT_EQ(priority_queues.find_max(pq).string(), "top 1");
  // Both "top" entries have priority 50, and the greatest end also hands out the earlier arrival
  // first. What remains is three entries at 10 and one at 30, which the loop below drains from the
  // least end.
  EXPECT_EQ(priority_queues.delete_max(pq).string(), "top 1");
  EXPECT_EQ(priority_queues.delete_max(pq).string(), "top 2");
  std::vector<std::string> drained;
  while (!priority_queues.empty(pq)) drained.push_back(priority_queues.delete_min(pq).string());
  EXPECT_EQ(drained, (std::vector<std::string>{"tie 1", "tie 2", "tie 3", "late"}));
}

TEST_F(Queues, PriorityQueueDrainsInOrderUnderLoad) {
  Handle pq = priority_queues.create();
  // The seed is fixed and the standard defines this generator's sequence, so each run adds the
  // same priorities. 5000 entries share 100 possible priorities, which guarantees many ties.
  std::mt19937 generator(3);
  const int n = 5000;
  for (int i = 0; i < n; ++i) priority_queues.add(pq, i, static_cast<double>(generator() % 100));
  // Priorities run from 0 to 99, so -1 lets the first entry pass the order check without counting
  // as a tie.
  double last_priority = -1;
  int last_index = -1;
  for (int taken = 0; taken < n; ++taken) {
    // The priority has to be read before delete_min, which returns the value alone and removes the
    // entry.
    double priority = priority_queues.min_priority(pq).real();
    Value value = priority_queues.delete_min(pq);
    ASSERT_GE(priority, last_priority);
    if (priority == last_priority) {
      // The value is the index at which the entry was added, so among equal priorities it must
      // strictly rise.
      ASSERT_GT(value.real(), last_index);  // ties first in, first out
    }
    last_priority = priority;
    last_index = static_cast<int>(value.real());
  }
  EXPECT_TRUE(priority_queues.empty(pq));
}

// The least priority follows every kind of change made right after it was
// asked, each queue answers for itself, and every change counts.
TEST_F(Queues, MinPriorityFollowsEveryChange) {
  using Change = std::function<void(rt::PriorityQueueStore&, Handle)>;
  // One change applied to a queue holding "a" at 5 and "b" at 7, with the least priority expected
  // afterwards.
  struct Case {
    const char* name;
    Change change;
    Value least;  // undefined: empty; a string: the queue is gone
  };
  const Case cases[] = {
      {"add a lower one", [](auto& q, Handle pq) { q.add(pq, "low", 1); }, Value(1)},
      {"add a higher one", [](auto& q, Handle pq) { q.add(pq, "high", 99); }, Value(5)},
      {"delete the least", [](auto& q, Handle pq) { q.delete_min(pq); }, Value(7)},
      {"delete the greatest twice",
       [](auto& q, Handle pq) {
         // The first call takes "b" at 7 and the second "a" at 5, so the queue ends up empty and
         // its least priority is undefined.
         q.delete_max(pq);
         q.delete_max(pq);
       },
       Value()},
      {"change the least's priority", [](auto& q, Handle pq) { q.change_priority(pq, "a", 9); }, Value(7)},
      {"remove the least", [](auto& q, Handle pq) { q.remove(pq, "a"); }, Value(7)},
      {"clear", [](auto& q, Handle pq) { q.clear(pq); }, Value()},
      {"ask another queue",
       [](auto& q, Handle) {
         // A second queue with a lower priority, 3, must not leak into the answer for the first,
         // which stays 5. The change count still rises, because it is kept for the whole store and
         // not per queue.
         const Handle other = q.create();
         q.add(other, "o", 3);
         EXPECT_EQ(q.min_priority(other), Value(3));
       },
       Value(5)},
      {"destroy", [](auto& q, Handle pq) { q.destroy(pq); }, Value("gone")},
  };
  for (const Case& c : cases) {
    const Handle pq = priority_queues.create();
    priority_queues.add(pq, "a", 5);
    priority_queues.add(pq, "b", 7);
    // Asking before the change matters: an answer remembered from here and not renewed would show
    // up as a stale 5 below.
    EXPECT_EQ(priority_queues.min_priority(pq), Value(5)) << c.name;
    const std::uint64_t before = priority_queues.changes();
    c.change(priority_queues, pq);
    // Only growth is checked, since some cases make more than one change.
    EXPECT_GT(priority_queues.changes(), before) << c.name;
    if (c.least.is_string())
      EXPECT_THROW(priority_queues.min_priority(pq), rt::RuntimeError) << c.name;
    else
      EXPECT_EQ(priority_queues.min_priority(pq), c.least) << c.name;
  }
}

TEST_F(Queues, PriorityQueueValueOperations) {
  Handle pq = priority_queues.create();
  priority_queues.add(pq, "a", 1);
  priority_queues.add(pq, "b", 2);
  priority_queues.add(pq, "c", 3);
  priority_queues.add(pq, "b", 9);  // a second entry with the same value

  // Lookup by value finds the entry added first: "b" at 2, not the one at 9.
  EXPECT_EQ(priority_queues.priority(pq, "b"), Value(2));  // the earlier entry
  EXPECT_TRUE(priority_queues.priority(pq, "zzz").is_undefined());

  EXPECT_TRUE(priority_queues.change_priority(pq, "c", 0));
  EXPECT_EQ(priority_queues.find_min(pq).string(), "c");
  EXPECT_TRUE(priority_queues.change_priority(pq, "c", 100));
  EXPECT_EQ(priority_queues.find_max(pq).string(), "c");
  EXPECT_FALSE(priority_queues.change_priority(pq, "zzz", 1));

  // Removes only the earlier "b", so the one at 9 answers next. The four entries become three, and
  // the failed calls on "zzz" neither add nor remove one.
  EXPECT_TRUE(priority_queues.remove(pq, "b"));
  EXPECT_EQ(priority_queues.priority(pq, "b"), Value(9));
  EXPECT_FALSE(priority_queues.remove(pq, "zzz"));
  EXPECT_EQ(priority_queues.size(pq), 3u);
  EXPECT_EQ(priority_queues.delete_min(pq).string(), "a");
  EXPECT_EQ(priority_queues.delete_min(pq).string(), "b");
  EXPECT_EQ(priority_queues.delete_min(pq).string(), "c");

  // NaN is added first so that arrival order cannot explain why "one" leaves before it.
  priority_queues.add(pq, "nan", std::nan(""));
  priority_queues.add(pq, "one", 1);
  EXPECT_EQ(priority_queues.delete_min(pq).string(), "one");  // NaN sorts last
  priority_queues.clear(pq);
  EXPECT_TRUE(priority_queues.empty(pq));
}

TEST_F(Queues, EachKindHasItsOwnHandlesAndStaleOnesThrow) {
  Handle queue = queues.create();
  Handle pq = priority_queues.create();
  Handle stack = stacks.create();
  EXPECT_EQ(queue, 1);
  EXPECT_EQ(pq, 1);
  EXPECT_EQ(stack, 1);
  queues.destroy(queue);
  priority_queues.destroy(pq);
  stacks.destroy(stack);
  EXPECT_THROW(queues.enqueue(queue, 1), rt::RuntimeError);
  EXPECT_THROW(priority_queues.add(pq, 1, 1), rt::RuntimeError);
  EXPECT_THROW(stacks.push(stack, 1), rt::RuntimeError);
  // The destroyed handle 1 is not given out again, so a stale copy of it cannot reach the new
  // queue. The counts below cover live containers only.
  EXPECT_EQ(queues.create(), 2);
  EXPECT_EQ(queues.count(), 1u);
  EXPECT_EQ(priority_queues.count(), 0u);
  EXPECT_EQ(stacks.count(), 0u);
}

}  // namespace

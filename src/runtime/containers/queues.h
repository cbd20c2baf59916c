// Queues, priority queues and stacks by handle, each kind in its own handle
// table. Taking from an empty one gives undefined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/value.h"

namespace rt {
class Runtime;

// First in, first out.
class QueueStore {
 public:
  explicit QueueStore(Runtime& runtime);
  ~QueueStore();
  QueueStore(const QueueStore&) = delete;
  QueueStore& operator=(const QueueStore&) = delete;

  Handle create();
  void destroy(Handle queue);
  bool exists(Handle queue) const;

  void enqueue(Handle queue, Value value);
  Value dequeue(Handle queue);
  Value head(Handle queue) const;  // the next to leave
  Value tail(Handle queue) const;  // the last to arrive
  std::size_t size(Handle queue) const;
  bool empty(Handle queue) const;
  void clear(Handle queue);

  std::size_t count() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  [[maybe_unused]] Runtime& runtime_;
};

// Values ordered by a number, their priority. A binary heap: adding and
// taking the least are O(log n); equal priorities leave in the order they
// were added, so actions due at the same time keep their order. The
// operations that name a value (priority, change_priority, remove) look it
// up in O(n) and act on the earliest added entry equal to it.
class PriorityQueueStore {
 public:
  explicit PriorityQueueStore(Runtime& runtime);
  ~PriorityQueueStore();
  PriorityQueueStore(const PriorityQueueStore&) = delete;
  PriorityQueueStore& operator=(const PriorityQueueStore&) = delete;

  Handle create();
  void destroy(Handle queue);
  bool exists(Handle queue) const;

  void add(Handle queue, Value value, double priority);
  Value delete_min(Handle queue);
  Value find_min(Handle queue) const;
  // The least priority itself (undefined when empty): what a scheduler
  // compares with the clock before it takes anything.
  Value min_priority(Handle queue) const;
  // The greatest end is found by a scan: O(n).
  Value delete_max(Handle queue);
  Value find_max(Handle queue) const;

  // Undefined when no entry holds the value.
  Value priority(Handle queue, const Value& value) const;
  // Tell whether an entry held the value.
  bool change_priority(Handle queue, const Value& value, double priority);
  bool remove(Handle queue, const Value& value);

  std::size_t size(Handle queue) const;
  bool empty(Handle queue) const;
  void clear(Handle queue);

  std::size_t count() const;
  // Goes up with every change to any queue (made, filled, taken from,
  // destroyed): what has not changed since need not be read again.
  std::uint64_t changes() const { return changes_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  [[maybe_unused]] Runtime& runtime_;
  std::uint64_t changes_ = 0;
  // The last min_priority answer, kept while no queue changes: the
  // scheduler asks every frame, and then reads no queue.
  mutable std::uint64_t least_at_ = UINT64_MAX;
  mutable Handle least_of_ = kNoHandle;
  mutable bool least_empty_ = false;
  mutable double least_ = 0;
};

// Last in, first out.
class StackStore {
 public:
  explicit StackStore(Runtime& runtime);
  ~StackStore();
  StackStore(const StackStore&) = delete;
  StackStore& operator=(const StackStore&) = delete;

  Handle create();
  void destroy(Handle stack);
  bool exists(Handle stack) const;

  void push(Handle stack, Value value);
  Value pop(Handle stack);
  Value top(Handle stack) const;
  std::size_t size(Handle stack) const;
  bool empty(Handle stack) const;
  void clear(Handle stack);

  std::size_t count() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  [[maybe_unused]] Runtime& runtime_;
};

}  // namespace rt

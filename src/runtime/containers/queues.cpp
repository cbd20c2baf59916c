#include "runtime/containers/queues.h"

#include <cmath>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "runtime/containers/handle_table.h"

// [[gnu::hot]]: run by every frame, idle or not, and laid out with the
// rest of that code (CMakeLists.txt), so a frame touches few pages of it.

namespace rt {

// ---- queues ----

struct QueueStore::Impl {
  HandleTable<std::deque<Value>> table{"queue"};
};

QueueStore::QueueStore(Runtime& runtime) : impl_(std::make_unique<Impl>()), runtime_(runtime) {}
QueueStore::~QueueStore() = default;

Handle QueueStore::create() { return impl_->table.add(); }

void QueueStore::destroy(Handle queue) {
  impl_->table.get(queue);
  impl_->table.take(queue);
}

bool QueueStore::exists(Handle queue) const { return impl_->table.find(queue) != nullptr; }

void QueueStore::enqueue(Handle queue, Value value) { impl_->table.get(queue).push_back(std::move(value)); }

Value QueueStore::dequeue(Handle queue) {
  auto& data = impl_->table.get(queue);
  if (data.empty()) return Value();
  Value value = std::move(data.front());
  data.pop_front();
  return value;
}

Value QueueStore::head(Handle queue) const {
  const auto& data = impl_->table.get(queue);
  return data.empty() ? Value() : data.front();
}

Value QueueStore::tail(Handle queue) const {
  const auto& data = impl_->table.get(queue);
  return data.empty() ? Value() : data.back();
}

std::size_t QueueStore::size(Handle queue) const { return impl_->table.get(queue).size(); }
bool QueueStore::empty(Handle queue) const { return impl_->table.get(queue).empty(); }
void QueueStore::clear(Handle queue) { std::deque<Value>().swap(impl_->table.get(queue)); }
std::size_t QueueStore::count() const { return impl_->table.size(); }

// ---- priority queues ----

namespace {

// A heap node: small, so sifting moves little; the value waits in a slot.
struct PriorityNode {
  double priority;
  std::uint64_t sequence;  // order of adding: breaks ties first in, first out
  std::uint32_t slot;
};

// NaN counts as the greatest priority, so the order stays strict.
bool priority_less(double a, double b) {
  if (std::isnan(b)) return !std::isnan(a);
  if (std::isnan(a)) return false;
  return a < b;
}

// Which of two entries leaves first by delete_min.
bool leaves_first(const PriorityNode& a, const PriorityNode& b) {
  if (priority_less(a.priority, b.priority)) return true;
  if (priority_less(b.priority, a.priority)) return false;
  return a.sequence < b.sequence;
}

// Which of two entries leaves first by delete_max: the greater priority,
// and among equals the earlier one.
bool leaves_first_from_top(const PriorityNode& a, const PriorityNode& b) {
  if (priority_less(b.priority, a.priority)) return true;
  if (priority_less(a.priority, b.priority)) return false;
  return a.sequence < b.sequence;
}

constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);

class PriorityHeap {
 public:
  void add(Value value, double priority) {
    std::uint32_t slot;
    if (!free_slots_.empty()) {
      slot = free_slots_.back();
      free_slots_.pop_back();
      values_[slot] = std::move(value);
    } else {
      if (values_.size() >= UINT32_MAX) throw RuntimeError("priority queue is full");
      slot = static_cast<std::uint32_t>(values_.size());
      values_.push_back(std::move(value));
    }
    heap_.push_back({priority, next_sequence_++, slot});
    rise(heap_.size() - 1);
  }

  bool empty() const { return heap_.empty(); }
  std::size_t size() const { return heap_.size(); }
  double priority_at(std::size_t i) const { return heap_[i].priority; }
  const Value& value_at(std::size_t i) const { return values_[heap_[i].slot]; }

  // The entry delete_max takes, or kNowhere: a scan, since a min-heap
  // keeps no order among its leaves.
  std::size_t greatest() const {
    std::size_t best = kNowhere;
    for (std::size_t i = 0; i < heap_.size(); ++i)
      if (best == kNowhere || leaves_first_from_top(heap_[i], heap_[best])) best = i;
    return best;
  }

  // The earliest added entry holding the value, or kNowhere.
  std::size_t find(const Value& value) const {
    std::size_t best = kNowhere;
    for (std::size_t i = 0; i < heap_.size(); ++i)
      if ((best == kNowhere || heap_[i].sequence < heap_[best].sequence) && values_[heap_[i].slot] == value)
        best = i;
    return best;
  }

  Value take(std::size_t i) {
    std::uint32_t slot = heap_[i].slot;
    Value value = std::move(values_[slot]);
    values_[slot] = Value();
    free_slots_.push_back(slot);
    if (i + 1 != heap_.size()) {
      heap_[i] = heap_.back();
      heap_.pop_back();
      settle(i);
    } else {
      heap_.pop_back();
    }
    if (heap_.empty()) {  // start the slots afresh; the capacity stays for the next fill
      values_.clear();
      free_slots_.clear();
    }
    return value;
  }

  void change(std::size_t i, double priority) {
    heap_[i].priority = priority;
    settle(i);
  }

  void clear() {
    std::vector<PriorityNode>().swap(heap_);
    std::vector<Value>().swap(values_);
    std::vector<std::uint32_t>().swap(free_slots_);
  }

 private:
  void settle(std::size_t i) {
    if (i > 0 && leaves_first(heap_[i], heap_[(i - 1) / 2])) rise(i);
    else sink(i);
  }

  void rise(std::size_t i) {
    PriorityNode node = heap_[i];
    while (i > 0) {
      std::size_t parent = (i - 1) / 2;
      if (!leaves_first(node, heap_[parent])) break;
      heap_[i] = heap_[parent];
      i = parent;
    }
    heap_[i] = node;
  }

  void sink(std::size_t i) {
    PriorityNode node = heap_[i];
    for (;;) {
      std::size_t child = 2 * i + 1;
      if (child >= heap_.size()) break;
      if (child + 1 < heap_.size() && leaves_first(heap_[child + 1], heap_[child])) ++child;
      if (!leaves_first(heap_[child], node)) break;
      heap_[i] = heap_[child];
      i = child;
    }
    heap_[i] = node;
  }

  std::vector<PriorityNode> heap_;
  std::vector<Value> values_;
  std::vector<std::uint32_t> free_slots_;
  std::uint64_t next_sequence_ = 0;
};

}  // namespace

struct PriorityQueueStore::Impl {
  HandleTable<PriorityHeap> table{"priority queue"};
};

PriorityQueueStore::PriorityQueueStore(Runtime& runtime)
    : impl_(std::make_unique<Impl>()), runtime_(runtime) {}
PriorityQueueStore::~PriorityQueueStore() = default;

Handle PriorityQueueStore::create() {
  ++changes_;
  return impl_->table.add();
}

void PriorityQueueStore::destroy(Handle queue) {
  ++changes_;
  impl_->table.get(queue);
  impl_->table.take(queue);
}

bool PriorityQueueStore::exists(Handle queue) const { return impl_->table.find(queue) != nullptr; }

void PriorityQueueStore::add(Handle queue, Value value, double priority) {
  ++changes_;
  impl_->table.get(queue).add(std::move(value), priority);
}

Value PriorityQueueStore::delete_min(Handle queue) {
  ++changes_;
  PriorityHeap& heap = impl_->table.get(queue);
  return heap.empty() ? Value() : heap.take(0);
}

Value PriorityQueueStore::find_min(Handle queue) const {
  const PriorityHeap& heap = impl_->table.get(queue);
  return heap.empty() ? Value() : heap.value_at(0);
}

[[gnu::hot]] Value PriorityQueueStore::min_priority(Handle queue) const {
  if (least_at_ != changes_ || queue != least_of_) {
    const PriorityHeap& heap = impl_->table.get(queue);
    least_empty_ = heap.empty();
    least_ = least_empty_ ? 0 : heap.priority_at(0);
    least_of_ = queue;
    least_at_ = changes_;
  }
  return least_empty_ ? Value() : Value(least_);
}

Value PriorityQueueStore::delete_max(Handle queue) {
  ++changes_;
  PriorityHeap& heap = impl_->table.get(queue);
  std::size_t i = heap.greatest();
  return i == kNowhere ? Value() : heap.take(i);
}

Value PriorityQueueStore::find_max(Handle queue) const {
  const PriorityHeap& heap = impl_->table.get(queue);
  std::size_t i = heap.greatest();
  if (i == kNowhere) return Value();
  return heap.value_at(i);
}

Value PriorityQueueStore::priority(Handle queue, const Value& value) const {
  const PriorityHeap& heap = impl_->table.get(queue);
  std::size_t i = heap.find(value);
  return i == kNowhere ? Value() : Value(heap.priority_at(i));
}

bool PriorityQueueStore::change_priority(Handle queue, const Value& value, double priority) {
  ++changes_;
  PriorityHeap& heap = impl_->table.get(queue);
  std::size_t i = heap.find(value);
  if (i == kNowhere) return false;
  heap.change(i, priority);
  return true;
}

bool PriorityQueueStore::remove(Handle queue, const Value& value) {
  ++changes_;
  PriorityHeap& heap = impl_->table.get(queue);
  std::size_t i = heap.find(value);
  if (i == kNowhere) return false;
  heap.take(i);
  return true;
}

std::size_t PriorityQueueStore::size(Handle queue) const { return impl_->table.get(queue).size(); }
bool PriorityQueueStore::empty(Handle queue) const { return impl_->table.get(queue).empty(); }
void PriorityQueueStore::clear(Handle queue) {
  ++changes_;
  impl_->table.get(queue).clear();
}
std::size_t PriorityQueueStore::count() const { return impl_->table.size(); }

// ---- stacks ----

struct StackStore::Impl {
  HandleTable<std::vector<Value>> table{"stack"};
};

StackStore::StackStore(Runtime& runtime) : impl_(std::make_unique<Impl>()), runtime_(runtime) {}
StackStore::~StackStore() = default;

Handle StackStore::create() { return impl_->table.add(); }

void StackStore::destroy(Handle stack) {
  impl_->table.get(stack);
  impl_->table.take(stack);
}

bool StackStore::exists(Handle stack) const { return impl_->table.find(stack) != nullptr; }

void StackStore::push(Handle stack, Value value) { impl_->table.get(stack).push_back(std::move(value)); }

Value StackStore::pop(Handle stack) {
  auto& data = impl_->table.get(stack);
  if (data.empty()) return Value();
  Value value = std::move(data.back());
  data.pop_back();
  return value;
}

Value StackStore::top(Handle stack) const {
  const auto& data = impl_->table.get(stack);
  return data.empty() ? Value() : data.back();
}

std::size_t StackStore::size(Handle stack) const { return impl_->table.get(stack).size(); }
bool StackStore::empty(Handle stack) const { return impl_->table.get(stack).empty(); }
void StackStore::clear(Handle stack) { std::vector<Value>().swap(impl_->table.get(stack)); }
std::size_t StackStore::count() const { return impl_->table.size(); }

}  // namespace rt

#pragma once

namespace rt {
class Runtime;

class QueueStore {
 public:
  explicit QueueStore(Runtime& runtime) : runtime_(runtime) {}

 private:
  [[maybe_unused]] Runtime& runtime_;
};

class PriorityQueueStore {
 public:
  explicit PriorityQueueStore(Runtime& runtime) : runtime_(runtime) {}

 private:
  [[maybe_unused]] Runtime& runtime_;
};

class StackStore {
 public:
  explicit StackStore(Runtime& runtime) : runtime_(runtime) {}

 private:
  [[maybe_unused]] Runtime& runtime_;
};

}  // namespace rt

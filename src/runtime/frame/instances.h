#pragma once

#include "runtime/value.h"

namespace rt {
class Runtime;

// Kinds of asynchronous events, delivered at the frame's fixed point.
enum class AsyncEvent : unsigned char { Http, Network, Dialog, System };

class InstanceSystem {
 public:
  explicit InstanceSystem(Runtime& runtime) : runtime_(runtime) {}

  // Queues an asynchronous event whose data is a map (the system takes the
  // map and destroys it once the event has been delivered).
  void queue_async(AsyncEvent kind, Handle event_map);

 private:
  [[maybe_unused]] Runtime& runtime_;
};

}  // namespace rt

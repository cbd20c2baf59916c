#pragma once

namespace rt {
class Runtime;
}

namespace rt {

class MapStore {
 public:
  explicit MapStore(rt::Runtime& runtime) : runtime_(runtime) {}

 private:
  [[maybe_unused]] rt::Runtime& runtime_;
};

}  // namespace rt

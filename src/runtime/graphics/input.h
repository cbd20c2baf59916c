#pragma once

namespace rt {
class Runtime;
}

namespace rt {

class Input {
 public:
  explicit Input(rt::Runtime& runtime) : runtime_(runtime) {}

 private:
  [[maybe_unused]] rt::Runtime& runtime_;
};

}  // namespace rt

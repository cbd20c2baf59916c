#pragma once

namespace rt {
class Runtime;
}

namespace platform {

class Desktop {
 public:
  explicit Desktop(rt::Runtime& runtime) : runtime_(runtime) {}

 private:
  [[maybe_unused]] rt::Runtime& runtime_;
};

}  // namespace platform

// The one way program code says "this failed, here is why": a call that can
// fail returns `Result<T>` (or `Result<>` when it has nothing else to give),
// holding either its value or a `Failure` with a reason a user can read.
//
//   core::Result<rt::Handle> load(...);
//   auto loaded = load(...);
//   if (!loaded) return loaded.failure();   // pass it on
//   use(loaded.value());
//
// Reading the value of a failed result (or the failure of a good one) is a
// programming error and throws std::logic_error, never undefined behaviour.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace core {

struct Failure {
  std::string reason;
};

// A failure with its reason, for `return core::fail("...")`.
inline Failure fail(std::string reason) { return Failure{std::move(reason)}; }

struct Nothing {};

template <typename T = Nothing>
class [[nodiscard]] Result {
 public:
  Result()
    requires std::is_same_v<T, Nothing>
      : state_(Nothing{}) {}
  Result(T value) : state_(std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Failure failure) : state_(std::move(failure)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    if (!ok()) throw std::logic_error("value of a failed result: " + failure().reason);
    return std::get<0>(state_);
  }
  const T& value() const& {
    if (!ok()) throw std::logic_error("value of a failed result: " + failure().reason);
    return std::get<0>(state_);
  }
  T&& value() && {
    if (!ok()) throw std::logic_error("value of a failed result: " + failure().reason);
    return std::get<0>(std::move(state_));
  }
  const Failure& failure() const {
    if (ok()) throw std::logic_error("failure of a good result");
    return std::get<1>(state_);
  }
  // The reason, or an empty text for a good result.
  const std::string& reason() const {
    static const std::string none;
    return ok() ? none : std::get<1>(state_).reason;
  }

 private:
  std::variant<T, Failure> state_;
};

}  // namespace core

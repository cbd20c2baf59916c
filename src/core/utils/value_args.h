// Turning the arguments of the variadic helpers (texts, developer log) into
// values: texts and values as they are, every arithmetic type as a number.
#pragma once

#include <concepts>
#include <type_traits>

#include "runtime/value.h"

namespace core {

template <class V>
concept ValueArgument = std::is_arithmetic_v<V> || std::constructible_from<rt::Value, const V&>;

template <ValueArgument V>
rt::Value as_value(const V& v) {
  if constexpr (std::is_same_v<V, bool>) return rt::Value(v);
  else if constexpr (std::is_arithmetic_v<V>) return rt::Value(static_cast<double>(v));
  else return rt::Value(v);
}

}  // namespace core

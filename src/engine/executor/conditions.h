// How runs test a value as a condition and compare two values: numbers
// equal within 0.00001, texts by their bytes, a text against a number by
// its leading number, undefined only equal to undefined. NaN is equal to
// nothing and neither greater nor less than anything.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/value.h"

namespace engine {

enum class Comparison { Equal, NotEqual, Greater, Less, GreaterOrEqual, LessOrEqual };

// The operator text of a condition row; anything not one of the six is ==.
Comparison comparison_of(std::string_view text);

// The longest leading decimal or 0x-hexadecimal number of a text.
std::optional<double> leading_number(std::string_view text);

// A number or boolean is true above 0.5; a text by its leading number, else
// the word true (any case); everything else is false.
bool value_truth(const rt::Value& value);

bool compare_values(const rt::Value& left, Comparison comparison, const rt::Value& right);

}  // namespace engine

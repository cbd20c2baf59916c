// Truth and comparison of values as runs test them: conditions, the
// time-outs of waits and the comparisons of Wait Until Variable Is.
#pragma once

#include <string_view>

#include "runtime/value.h"

namespace engine {

// A number or boolean is true above 0.5, a 64-bit integer above 0; a text
// that begins with a number is that number, else true only as the word
// "true" in any case. Everything else is false.
bool value_truth(const rt::Value& value);

// A value as a number: numbers as they are, a text by the number it begins
// with (0 when none), anything else 0.
double value_number(const rt::Value& value);

// The position of an operator among "==", "!=", ">", "<", ">=", "<=";
// -1 for any other text.
int comparison_index(std::string_view op);

// a <op> b, op as comparison_index gives it. Numbers are equal within
// 0.00001; texts compare by their bytes; a number and a text compare as
// numbers when the text begins with one, else they are unequal and not
// ordered; undefined equals only undefined and orders with nothing.
bool compare_values(const rt::Value& a, const rt::Value& b, int op);

}  // namespace engine

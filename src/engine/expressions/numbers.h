// How expressions and value boxes read numbers out of texts and values.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "runtime/value.h"

namespace engine::detail {

// The longest leading number of the text as the C library's strtod reads it
// (decimal with exponent, 0x hexadecimal, inf, nan); none when no character
// forms one.
std::optional<double> leading_number(std::string_view text);

// A list position: a number, or a text that begins with one.
std::optional<double> index_number(const rt::Value& value);

// A value as a 64-bit integer: a real cut toward zero (held to the range,
// NaN as 0), a boolean as 0 or 1, a text by the whole decimal number it
// begins with; none for anything else.
std::optional<std::int64_t> integer_of(const rt::Value& value);

// An operand of arithmetic: a 64-bit integer stays one; reals, booleans and
// texts that begin with a number become reals. None for anything else.
struct Operand {
  bool is_int64 = false;
  std::int64_t int64 = 0;
  double real = 0;
  double as_real() const { return is_int64 ? static_cast<double>(int64) : real; }
};
std::optional<Operand> operand_of(const rt::Value& value);

}  // namespace engine::detail

/*
 * Reads numbers out of texts and value boxes for arithmetic, list positions and integer
 * parameters. Real numbers in a text go through leading_number, which tries from_chars and leaves
 * the rest to strtod, while integer_of has strtoll read its texts. An empty optional means that
 * nothing numeric was found, so callers can tell "abc" from "0".
 */
#include "engine/expressions/numbers.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace engine::detail {

namespace {

// strtod and strtoll want a terminated text; short ones are copied to the
// stack.
template <class Convert>
auto with_terminated(std::string_view text, Convert convert) {
  // A text of up to 63 characters fits with its terminator. The pointer dies when this function
  // returns, so `convert` must not keep it.
  char small[64];
  if (text.size() < sizeof small) {
    text.copy(small, text.size());
    small[text.size()] = '\0';
    return convert(static_cast<const char*>(small));
  }
  const std::string copy(text);
  return convert(copy.c_str());
}

// Whether strtod reads the text differently from from_chars: after leading
// blanks, after a "+" or as hexadecimal ("0x1A", "-0x1A").
bool needs_strtod(std::string_view text) {
  // The text must not be empty here; the caller checks that first. The cast matters because
  // isspace is undefined for negative char values.
  const auto first = static_cast<unsigned char>(text.front());
  const bool digit = first >= '0' && first <= '9';
  if (first == '+' || (!digit && std::isspace(first))) return true;
  // Three characters suffice, as "-0x1A" has its x at index 2. A chance hit such as "1x" merely
  // takes the slower way.
  for (const char c : text.substr(0, 3))
    if (c == 'x' || c == 'X') return true;
  return false;
}

}  // namespace

std::optional<double> leading_number(std::string_view text) {
  // Plain decimal texts read the same through from_chars, without a copy.
  if (!text.empty() && !needs_strtod(text)) {
    double number = 0;
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), number);
    if (read.ec == std::errc()) return number;
    // Nothing read means no number. A number out of range, such as "1e999", has moved `ptr` and
    // goes on to strtod, which gives infinity.
    if (read.ptr == text.data()) return std::nullopt;
  }
  return with_terminated(text, [](const char* start) -> std::optional<double> {
    char* end = nullptr;
    const double number = std::strtod(start, &end);
    if (end == start) return std::nullopt;
    return number;
  });
}

std::optional<double> index_number(const rt::Value& value) {
  if (value.is_string()) return leading_number(value.string());
  if (value.is_number()) return value.real();
  return std::nullopt;
}

std::optional<std::int64_t> integer_of(const rt::Value& value) {
  switch (value.kind()) {
    case rt::Value::Kind::Int64:
      return value.int64_value();
    case rt::Value::Kind::Bool:
      return value.truthy() ? 1 : 0;
    case rt::Value::Kind::Real: {
      const double real = value.real();
      // NaN fails both comparisons below, so it has to be caught before the cast.
      if (std::isnan(real)) return 0;
      // Outside the range a cast would be undefined: held to the ends.
      if (real >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
      if (real <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
      return static_cast<std::int64_t>(real);
    }
    case rt::Value::Kind::String:
      return with_terminated(value.string(), [](const char* start) -> std::optional<std::int64_t> {
        char* end = nullptr;
        errno = 0;
        // Base 10 stops at the x of "0x1A" and gives 0; "12.9" gives 12. Numbers too large are
        // held to the ends of the range by strtoll itself.
        const long long number = std::strtoll(start, &end, 10);
        if (end == start) return std::nullopt;
        return static_cast<std::int64_t>(number);
      });
    default:
      return std::nullopt;
  }
}

std::optional<Operand> operand_of(const rt::Value& value) {
  switch (value.kind()) {
    case rt::Value::Kind::Int64:
      return Operand{true, value.int64_value(), 0};
    case rt::Value::Kind::Real:
    case rt::Value::Kind::Bool:
      return Operand{false, 0, value.real()};
    case rt::Value::Kind::String:
      if (const std::optional<double> number = leading_number(value.string())) return Operand{false, 0, *number};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace engine::detail

/*
 * Works out what a variable holds after an assignment such as += or <<, without touching the
 * variable itself. assign_operator turns the operator's text into an enum value, and
 * apply_assign_operator sends the two values down one of three paths: joined as texts, reckoned as
 * numbers, or cut to 64-bit integers for div and the bit operators. A plain = just hands back the
 * operand. The outcome is a new value or a failure sentence, and nothing is kept between calls.
 */
#include "engine/commands/variable_operators.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace engine {

namespace {

using core::fail;
using rt::Value;

constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// The number a text begins with, as strtod reads it; 0 when it begins with
// none. Words such as "inf" or "nan" are no numbers here.
double leading_number(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  // Looks past one sign and one point only to see whether a digit follows; strtod then starts
  // again at the sign. "-.5 kg" gives -0.5, while "-inf" stops at the i and gives 0.
  std::size_t digit = at;
  if (digit < text.size() && (text[digit] == '+' || text[digit] == '-')) ++digit;
  if (digit < text.size() && text[digit] == '.') ++digit;
  if (digit >= text.size() || !std::isdigit(static_cast<unsigned char>(text[digit]))) return 0.0;
  return std::strtod(text.c_str() + at, nullptr);
}

// A text passes even when no number begins it, and then counts as 0: 5 -= "abc" stays 5. Undefined
// does not pass, so -= on a missing target fails.
bool arithmetic_kind(const Value& value) { return value.is_number() || value.is_string(); }

std::string needs_numbers(AssignOperator op) {
  return "The operator " + std::string(kAssignOperatorTexts[static_cast<std::size_t>(op)]) +
         " needs numbers";
}

// Two 64-bit integers stay integers; wrapping on overflow, as the machine does.
core::Result<Value> integer_arithmetic(AssignOperator op, std::int64_t a, std::int64_t b) {
  // Signed overflow is undefined in C++, so the sums run on unsigned copies, where it wraps: the
  // largest 64-bit integer plus 1 becomes the smallest.
  const auto ua = static_cast<std::uint64_t>(a);
  const auto ub = static_cast<std::uint64_t>(b);
  switch (op) {
    case AssignOperator::Add:
      return Value::int64(static_cast<std::int64_t>(ua + ub));
    case AssignOperator::Subtract:
      return Value::int64(static_cast<std::int64_t>(ua - ub));
    case AssignOperator::Multiply:
      return Value::int64(static_cast<std::int64_t>(ua * ub));
    case AssignOperator::Divide:
      if (b == 0) return fail("Division by zero");
      // The one quotient that does not fit: 2^63 is one more than the largest 64-bit integer.
      if (a == kInt64Min && b == -1) return fail("The result is too large for a 64-bit integer");
      return Value::int64(a / b);
    case AssignOperator::Mod:
      if (b == 0) return fail("Modulo by zero");
      if (b == -1) return Value::int64(0);  // kInt64Min % -1 traps
      // The remainder takes the sign of the left side, so -7 mod 3 is -1; fmod does the same for
      // reals below.
      return Value::int64(a % b);
    default:
      return fail(needs_numbers(op));
  }
}

// "-=", "*=", "/=", "mod" and the numeric "+=".
core::Result<Value> numeric(AssignOperator op, const Value& current, const Value& operand) {
  if (!arithmetic_kind(current) || !arithmetic_kind(operand)) return fail(needs_numbers(op));
  if (current.is_int64() && operand.is_int64())
    return integer_arithmetic(op, current.int64_value(), operand.int64_value());
  // A text on either side changes the kind of the result: true -= "1" gives a real 0, while true
  // -= 1 stays a boolean holding 0.
  const bool text_read = current.is_string() || operand.is_string();
  const double a = assign_number(current);
  const double b = assign_number(operand);
  double result = 0.0;
  switch (op) {
    case AssignOperator::Add:
      result = a + b;
      break;
    case AssignOperator::Subtract:
      result = a - b;
      break;
    case AssignOperator::Multiply:
      result = a * b;
      break;
    case AssignOperator::Divide:
      result = a / b;  // by zero: infinity or NaN, as for any real
      break;
    case AssignOperator::Mod:
      if (b == 0.0) return fail("Modulo by zero");
      result = std::fmod(a, b);
      break;
    default:
      return fail(needs_numbers(op));
  }
  // A boolean keeps its kind and takes the number: true += 2 is a boolean 3.
  if (current.is_bool() && !text_read) return Value::boolean(result);
  return Value(result);
}

core::Result<Value> repeat_text(const Value& count_value, const std::string& text) {
  // The count loses its fraction, so 2.9 gives two copies and 0.5 an empty text. Written as
  // !(count > 0.0), the test below also sends a NaN count to the empty text.
  const double count = std::trunc(count_value.real());
  if (!(count > 0.0) || text.empty()) return Value(std::string());
  // Dividing the limit cannot overflow, as multiplying count by size could. The test must come
  // before the cast to size_t, which is undefined for infinity or a huge count. A text of 3 bytes
  // may be repeated 22369621 times at most.
  if (count > static_cast<double>(kMaxRepeatedText / text.size()))
    return fail("The text would be too long (" + count_value.to_text() + " times " +
                std::to_string(text.size()) + " characters)");
  std::string out;
  const auto times = static_cast<std::size_t>(count);
  out.reserve(times * text.size());
  for (std::size_t i = 0; i < times; ++i) out += text;
  return Value(std::move(out));
}

// The kinds decide, not the contents: 3 *= "5" repeats the text to "555", and a text on the left
// fails even when it reads as a number.
core::Result<Value> multiply(const Value& current, const Value& operand) {
  if (current.is_string()) return fail("A text can't be multiplied");
  if (operand.is_string()) {
    if (!current.is_number()) return fail(needs_numbers(AssignOperator::Multiply));
    return repeat_text(current, operand.string());
  }
  return numeric(AssignOperator::Multiply, current, operand);
}

core::Result<Value> integer_operator(AssignOperator op, const Value& current, const Value& operand) {
  const core::Result<std::int64_t> left = assign_integer(current);
  if (!left) return left.failure();
  const core::Result<std::int64_t> right = assign_integer(operand);
  if (!right) return right.failure();
  const std::int64_t a = left.value();
  const std::int64_t b = right.value();
  switch (op) {
    case AssignOperator::Div:
      if (b == 0) return fail("Division by zero");
      if (a == kInt64Min && b == -1) return fail("The result is too large for a 64-bit integer");
      // The quotient goes back as a real, while the bit operators give 64-bit integers. Both sides
      // were truncated first, so 7.9 div 2 is 3.
      return Value(static_cast<double>(a / b));
    case AssignOperator::And:
      return Value::int64(a & b);
    case AssignOperator::Xor:
      return Value::int64(a ^ b);
    case AssignOperator::Or:
      return Value::int64(a | b);
    case AssignOperator::ShiftLeft:
      // The count's low six bits, as in expressions: 1 << 64 is 1.
      return Value::int64(static_cast<std::int64_t>(static_cast<std::uint64_t>(a) << (b & 63)));
    case AssignOperator::ShiftRight:
      // The shift keeps the sign: -8 >> 1 is -4.
      return Value::int64(a >> (b & 63));
    default:
      return fail(needs_numbers(op));
  }
}

}  // namespace

double assign_number(const Value& value) {
  return value.is_string() ? leading_number(value.string()) : value.real();
}

std::optional<AssignOperator> assign_operator(std::string_view text) {
  // The cast rests on the texts standing in enum order: "concat" is found at index 7, and Concat
  // is 7. A new operator must take the same place in both.
  for (std::size_t i = 0; i < kAssignOperatorTexts.size(); ++i)
    if (kAssignOperatorTexts[i] == text) return static_cast<AssignOperator>(i);
  return std::nullopt;
}

core::Result<std::int64_t> assign_integer(const Value& value) {
  if (value.is_int64()) return value.int64_value();
  if (value.is_bool()) return value.truthy() ? std::int64_t{1} : std::int64_t{0};
  if (value.is_real()) {
    // The range is tested before the cast, which is undefined for NaN and for values that do not
    // fit. -3.9 becomes -3.
    const double truncated = std::trunc(value.real());
    // 2^63 itself is out of range; -2^63 is in.
    if (std::isnan(truncated) || truncated >= 9223372036854775808.0 || truncated < -9223372036854775808.0)
      return fail(value.to_text() + " is not a 64-bit whole number");
    return static_cast<std::int64_t>(truncated);
  }
  if (value.is_string()) {
    const std::string& text = value.string();
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // reject a good text. "12 apples" gives 12 and "3.9" gives 3; "abc" fails, where assign_number
    // would give 0.
    errno = 0;
    const long long parsed = std::strtoll(begin, &end, 10);
    if (end != begin && errno == 0) return static_cast<std::int64_t>(parsed);
    return fail("\"" + text + "\" is not a 64-bit whole number");
  }
  return fail(value.to_text() + " is not a whole number");
}

core::Result<Value> apply_assign_operator(AssignOperator op, const Value& current, const Value& operand) {
  switch (op) {
    case AssignOperator::Set:
      return operand;
    case AssignOperator::Concat:
      return Value(current.to_text() + operand.to_text());
    case AssignOperator::Add:
      // Undefined counts as a text here, so += on a missing target joins instead of failing. Two
      // texts join even when both are numeric: "1" += "2" is "12".
      if (current.is_string() || operand.is_string() || current.is_undefined() || operand.is_undefined())
        return Value(current.to_text() + operand.to_text());
      return numeric(op, current, operand);
    case AssignOperator::Multiply:
      return multiply(current, operand);
    case AssignOperator::Subtract:
    case AssignOperator::Divide:
    case AssignOperator::Mod:
      return numeric(op, current, operand);
    case AssignOperator::Div:
    case AssignOperator::And:
    case AssignOperator::Xor:
    case AssignOperator::Or:
    case AssignOperator::ShiftLeft:
    case AssignOperator::ShiftRight:
      return integer_operator(op, current, operand);
  }
  return fail(needs_numbers(op));
}

}  // namespace engine

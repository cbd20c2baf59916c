/*
 * Pins down what each assignment operator makes of a variable's current value and an operand. An
 * operator text is first turned into an AssignOperator, then applied to the two values, which
 * gives either a new value or an error with a reason. The success tables run through the helper
 * apply(), which takes both steps and records a test failure if either goes wrong. The fault table
 * calls the two functions itself, because there an error is the expected outcome. The last test
 * covers the conversion of a value to a 64-bit whole number on its own.
 */
#include "engine/commands/variable_operators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace engine {
namespace {

using rt::Value;

// The two ends of the int64 range drive the overflow rows: kMax + 1 wraps to kMin, and kMin / -1
// would be 2^63, one more than kMax.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// op_text must be one of the known operator texts, because op is dereferenced after a check that
// records a failure but doesn't stop the test. A failed operation comes back as undefined, so the
// caller's table goes on to its next row.
Value apply(std::string_view op_text, const Value& current, const Value& operand) {
  const auto op = assign_operator(op_text);
  EXPECT_TRUE(op.has_value()) << op_text;
  core::Result<Value> result = apply_assign_operator(*op, current, operand);
  EXPECT_TRUE(result.ok()) << op_text << ": " << result.reason();
  return result.ok() ? result.value() : Value();
}

TEST(AssignOperators, TextsMatchExactly) {
  // The place of a text in kAssignOperatorTexts is the number of its AssignOperator, so the two
  // must be kept in the same order.
  for (std::size_t i = 0; i < kAssignOperatorTexts.size(); ++i)
    EXPECT_EQ(assign_operator(kAssignOperatorTexts[i]), static_cast<AssignOperator>(i));
  // Near misses: other case, a space inside or in front, no text at all, and texts that merely
  // start like an operator.
  for (std::string_view text : {"MOD", "+ =", "", " =", "==", "Concat", "<<="})
    EXPECT_FALSE(assign_operator(text).has_value()) << text;
}

// The kind is checked apart from the text because one text can stand for several kinds: 2 + 3
// reads "5" both as a real and as an int64.
struct Case {
  const char* op;
  Value current;
  Value operand;
  Value::Kind kind;
  std::string text;  // text form of the result
};

// With += a text or undefined on either side joins the texts, so "2" += 3 is "23", while -= reads
// the number a text begins with: 10 minus " 1.5e1xyz" is 10 - 15 = -5, and "abc" or "inf" count as
// 0. A text operand of *= is repeated as often as the truncated current value says: 2.9 gives two
// copies, 0 and -2 give none.
TEST(AssignOperators, ResultsByKindAndText) {
  // Two int64 values stay int64 and divide towards zero, -7 / 2 = -3, but one real operand makes
  // the result real, 7 / 2 = 3.50. Bit operators drop the fraction first: 12.7 | "3" is 12 | 3 =
  // 15. Shift counts are masked with 63, so -1 shifts by 63 and "74" by 10, which takes 1024 down
  // to 1.
  const Case cases[] = {
      {"=", Value(1), Value("x"), Value::Kind::String, "x"},
      {"+=", Value(), Value(5), Value::Kind::String, "undefined5"},
      {"+=", Value(2), Value(), Value::Kind::String, "2undefined"},
      {"+=", Value(2), Value(3), Value::Kind::Real, "5"},
      {"+=", Value("2"), Value(3), Value::Kind::String, "23"},
      {"+=", Value(1.5), Value("x"), Value::Kind::String, "1.50x"},
      {"+=", Value::int64(2), Value::int64(3), Value::Kind::Int64, "5"},
      {"+=", Value::int64(2), Value(0.5), Value::Kind::Real, "2.50"},
      {"+=", Value::int64(kMax), Value::int64(1), Value::Kind::Int64, std::to_string(kMin)},
      {"-=", Value(5), Value(7), Value::Kind::Real, "-2"},
      {"-=", Value("12abc"), Value(2), Value::Kind::Real, "10"},
      {"-=", Value(10), Value(" 1.5e1xyz"), Value::Kind::Real, "-5"},
      {"-=", Value(10), Value("abc"), Value::Kind::Real, "10"},
      {"-=", Value(10), Value("inf"), Value::Kind::Real, "10"},
      {"-=", Value(true), Value("1"), Value::Kind::Real, "0"},
      {"*=", Value(3), Value("ab"), Value::Kind::String, "ababab"},
      {"*=", Value(0), Value("ab"), Value::Kind::String, ""},
      {"*=", Value(-2), Value("ab"), Value::Kind::String, ""},
      {"*=", Value(2.9), Value("ab"), Value::Kind::String, "abab"},
      {"*=", Value(3), Value(1.5), Value::Kind::Real, "4.50"},
      {"*=", Value::int64(-4), Value::int64(3), Value::Kind::Int64, "-12"},
      {"/=", Value(1), Value(0), Value::Kind::Real, "inf"},
      {"/=", Value(-1), Value(0), Value::Kind::Real, "-inf"},
      {"/=", Value(0), Value(0), Value::Kind::Real, "NaN"},
      {"/=", Value(7), Value(2), Value::Kind::Real, "3.50"},
      {"/=", Value::int64(-7), Value::int64(2), Value::Kind::Int64, "-3"},
      {"/=", Value::int64(7), Value(2), Value::Kind::Real, "3.50"},
      {"mod", Value(7.5), Value(2), Value::Kind::Real, "1.50"},
      {"mod", Value(-7), Value(3), Value::Kind::Real, "-1"},
      {"mod", Value::int64(-7), Value::int64(3), Value::Kind::Int64, "-1"},
      {"mod", Value::int64(kMin), Value::int64(-1), Value::Kind::Int64, "0"},
      {"div", Value(-7), Value(2), Value::Kind::Real, "-3"},
      {"div", Value(7.9), Value(2), Value::Kind::Real, "3"},
      {"div", Value("17 apples"), Value(true), Value::Kind::Real, "17"},
      {"concat", Value(1), Value(2), Value::Kind::String, "12"},
      {"concat", Value(), Value(true), Value::Kind::String, "undefined1"},
      {"&=", Value(12), Value(10), Value::Kind::Int64, "8"},
      {"^=", Value(12), Value(10), Value::Kind::Int64, "6"},
      {"|=", Value(12.7), Value("3"), Value::Kind::Int64, "15"},
      {"<<", Value(1), Value(62), Value::Kind::Int64, "4611686018427387904"},
      {"<<", Value(1), Value(63), Value::Kind::Int64, std::to_string(kMin)},
      {">>", Value(-8), Value(1), Value::Kind::Int64, "-4"},
      {">>", Value::int64(kMin), Value(63), Value::Kind::Int64, "-1"},
      // Counts take their low six bits, as in expressions.
      {"<<", Value(1), Value(64), Value::Kind::Int64, "1"},
      {"<<", Value(3), Value(65), Value::Kind::Int64, "6"},
      {"<<", Value(1), Value(-1), Value::Kind::Int64, std::to_string(kMin)},
      {">>", Value(1024), Value("74"), Value::Kind::Int64, "1"},
      {">>", Value(-8), Value::int64(129), Value::Kind::Int64, "-4"},
  };
  for (const Case& c : cases) {
    const Value result = apply(c.op, c.current, c.operand);
    EXPECT_EQ(result.kind(), c.kind) << c.op << " " << c.current.to_text() << " " << c.operand.to_text();
    EXPECT_EQ(result.to_text(), c.text) << c.op << " " << c.current.to_text() << " " << c.operand.to_text();
  }
}

// A boolean current value keeps its kind and takes the computed number;
// its text says only whether that number is 0.
TEST(AssignOperators, BooleansKeepTheirKindWithTheComputedNumber) {
  struct BooleanCase {
    const char* op;
    Value current;
    Value operand;
    Value::Kind kind;
    double number;
    const char* text;
  };
  // Value::boolean(3) is a boolean that already carries the number 3, so adding 1 has to give 4;
  // starting from a plain true would give 2.
  const BooleanCase cases[] = {
      {"+=", Value(true), Value(2), Value::Kind::Bool, 3, "1"},
      {"+=", Value(false), Value(0.25), Value::Kind::Bool, 0.25, "1"},
      {"+=", Value(true), Value(-1), Value::Kind::Bool, 0, "0"},
      {"-=", Value(true), Value(3), Value::Kind::Bool, -2, "1"},
      {"*=", Value(true), Value(5), Value::Kind::Bool, 5, "1"},
      {"/=", Value(true), Value(4), Value::Kind::Bool, 0.25, "1"},
      {"mod", Value(true), Value(1), Value::Kind::Bool, 0, "0"},
      {"+=", Value::boolean(3), Value(1), Value::Kind::Bool, 4, "1"},
      // A text read as a number gives a real.
      {"-=", Value(true), Value("1"), Value::Kind::Real, 0, "0"},
      // Only the current value's kind counts.
      {"+=", Value(2), Value(true), Value::Kind::Real, 3, "3"},
  };
  for (const BooleanCase& c : cases) {
    const Value result = apply(c.op, c.current, c.operand);
    const std::string label = std::string(c.op) + " " + c.current.to_text() + " " + c.operand.to_text();
    EXPECT_EQ(result.kind(), c.kind) << label;
    // The doubles are compared exactly, which works because 0.25 and the whole numbers in the
    // table have exact binary forms. A new row with 0.1 might need a tolerance.
    EXPECT_EQ(result.real(), c.number) << label;
    EXPECT_EQ(result.to_text(), c.text) << label;
  }
}

// Plain assignment takes values the arithmetic refuses: an array or undefined is a fine operand
// here, while the fault table below has both turned down as not being numbers.
TEST(AssignOperators, SetKeepsTheOperandItself) {
  const Value array = Value::array({Value(1)});
  EXPECT_EQ(apply("=", Value(), array), array);
  EXPECT_TRUE(apply("=", Value(1), Value()).is_undefined());
}

// Each of these would trap, overflow or take all memory; the target must stay.
TEST(AssignOperators, FaultsLeaveTheTargetAndSayWhy) {
  // The reason is a fragment that must occur somewhere in the message, so the wording around it
  // may change freely.
  struct Fault {
    const char* op;
    Value current;
    Value operand;
    const char* reason;
  };
  // A real divided by 0 is inf, but int64 division has no such value and must fail. The div
  // operator cuts its operands to whole numbers first, so a divisor of 0.5 becomes 0.
  // 9223372036854775808.0 is 2^63, the first double above the int64 range, and 1e12 copies of "ab"
  // would need two trillion bytes.
  const Fault faults[] = {
      {"/=", Value::int64(5), Value::int64(0), "Division by zero"},
      {"/=", Value::int64(kMin), Value::int64(-1), "too large"},
      {"mod", Value::int64(5), Value::int64(0), "Modulo by zero"},
      {"mod", Value(5), Value(0), "Modulo by zero"},
      {"mod", Value(5), Value("zero"), "Modulo by zero"},
      {"div", Value(7), Value(0.5), "Division by zero"},
      {"div", Value::int64(kMin), Value(-1), "too large"},
      {"div", Value(1e300), Value(2), "not a 64-bit whole number"},
      {"div", Value(std::nan("")), Value(2), "not a 64-bit whole number"},
      {"div", Value(9223372036854775808.0), Value(1), "not a 64-bit whole number"},
      {"&=", Value(), Value(1), "not a whole number"},
      {"|=", Value(1), Value("abc"), "not a 64-bit whole number"},
      {"^=", Value("99999999999999999999"), Value(1), "not a 64-bit whole number"},
      {"-=", Value(), Value(1), "needs numbers"},
      {"/=", Value(1), Value(), "needs numbers"},
      {"+=", Value::array({}), Value(1), "needs numbers"},
      {"*=", Value("ab"), Value(3), "can't be multiplied"},
      {"*=", Value(), Value("ab"), "needs numbers"},
      {"*=", Value(1e12), Value("ab"), "too long"},
  };
  for (const Fault& f : faults) {
    const core::Result<Value> result = apply_assign_operator(*assign_operator(f.op), f.current, f.operand);
    // The ASSERT ends the test at a row that unexpectedly succeeds, before a reason is read from a
    // result that has none.
    ASSERT_FALSE(result.ok()) << f.op << " " << f.current.to_text() << " " << f.operand.to_text();
    EXPECT_NE(result.reason().find(f.reason), std::string::npos) << result.reason();
  }
}

// Conversion cuts towards zero, -7.9 to -7 and "3.7" to 3, and skips leading spaces and trailing
// letters. A text without any number is an error here, whereas -= counts "abc" as 0.
TEST(AssignOperators, IntegerOfValues) {
  EXPECT_EQ(assign_integer(Value(-7.9)).value(), -7);
  EXPECT_EQ(assign_integer(Value(true)).value(), 1);
  EXPECT_EQ(assign_integer(Value("  -42abc")).value(), -42);
  EXPECT_EQ(assign_integer(Value("3.7")).value(), 3);
  EXPECT_EQ(assign_integer(Value::int64(kMin)).value(), kMin);
  // -2^63 is exact as a double and equals kMin, so the lower end of the range is included, unlike
  // 2^63 at the upper end.
  EXPECT_EQ(assign_integer(Value(-9223372036854775808.0)).value(), kMin);
  EXPECT_FALSE(assign_integer(Value(std::numeric_limits<double>::infinity())).ok());
  EXPECT_FALSE(assign_integer(Value("")).ok());
}

}  // namespace
}  // namespace engine

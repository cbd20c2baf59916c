// Arithmetic in value boxes, quirks included: decks rely on them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/expressions/evaluator.h"
#include "engine/expressions/value_boxes.h"
#include "expression_world.h"

namespace {

using expressions_test::expect_same;
using expressions_test::World;

// x 4, s "ab", arr [10, 20, 30] owned, ab the variable read by (("a" + "b")).
struct ExpressionWorld : World {
  ExpressionWorld() {
    maps.set(local_variable, "x", 4.0);
    maps.set(local_variable, "s", "ab");
    maps.set(local_variable, "ab", "variable ab");
    // 64-bit integers come only from variables: a group's value is a real.
    maps.set(local_variable, "big", rt::Value::int64(std::numeric_limits<std::int64_t>::min()));
    maps.set(local_variable, "minus_one", rt::Value::int64(-1));
    maps.set(local_variable, "zero", rt::Value::int64(0));
    maps.set(local_variable, "seven", rt::Value::int64(7));
    maps.set(local_variable, "two", rt::Value::int64(2));
    add_list(local_variable, "arr", {10, 20, 30});
  }
};

void check(const std::vector<expressions_test::BoxCase>& cases) {
  expressions_test::check_boxes<ExpressionWorld>(cases);
}

const std::string kWrongText = "String evaluation is wrong.";

TEST(Evaluator, PrecedenceAndGrouping) {
  check({
      {"(1+2*3)", 7.0},
      {"((1+2)*3)", 9.0},
      {"(1+2)*3", 3.0},  // reading ends at the first group's ")"
      {"(10-2-3)", 5.0},
      {"(8/2/2)", 2.0},
      {"(8\\2)", 4.0},
      {"(1+2<<3)", rt::Value::int64(24)},
      {"(6&3|8)", rt::Value::int64(10)},
      {"(2 - -3)", 5.0},
      {"(2*-3)", -6.0},
      {"(1e-5)", -4.0},  // the minus splits 1e and 5
      {"(-(3))", 3.0},   // text before a group is dropped
      {"()", rt::Value()},
      {"(1 / 0)", std::numeric_limits<double>::infinity()},
      {"((1/3))", 0.33333333},  // a group is rounded to eight decimals
      {"(((1/3)*3))", 0.99999999},
      {"(1/3)", 1.0 / 3.0},  // the outermost value is not
      {"($ff + 1)", 256.0},
  });
}

TEST(Evaluator, ModAndDivAreWordsOnlyAfterASpace) {
  check({
      {"(7 mod 3)", 1.0},
      {"(7 % 3)", 1.0},
      {"(7mod3)", 7.0},
      {"(7 MOD 3)", 7.0},
      {"(7%3)", 73.0},  // the % is dropped
      {"(a b mod 3)", rt::Value()},  // "abmod3" is one operand
      {"(-7 mod 3)", -1.0},
      {"(7.5 mod 2)", 1.5},
      {"(7 div 2)", 3.0},
      {"(-7 div 2)", -3.0},
      {"(7.9 div 2)", 3.0},
      {"((7) mod 3)", 1.0},  // a group closes its operand too
      {"(7 mad 3)", 0.0, {"MOD wrong eval expectation."}},
      {"(7 dim 3)", 0.0, {"DIV wrong eval expectation."}},
  });
}

TEST(Evaluator, FunctionsAreKnownByTheSumOfTheirLetters) {
  check({
      {"(round(2.5))", 2.0},
      {"(round(3.5))", 4.0},
      {"(floor(-1.5))", -2.0},
      {"(ceil(1.2))", 2.0},
      {"(abs(-3))", 3.0},
      {"(dnuor(2.7))", 3.0},  // same letters, same sum
      {"(sqrt(9))", 9.0},
      {"(ROUND(2.7))", 2.7},
      {"(-round(2.5))", 2.5},  // the sign joins the name
  });
}

TEST(Evaluator, OperandsAreValueBoxes) {
  check({
      {"(x*2)", 8.0},
      {"(arr[1]+1)", 21.0},
      {"(arr[x - 3])", 20.0},
      {"(arr[1] + 2)", 22.0},
      {"(\"a\" + \"b\")", "ab"},
      {"('it\\'s' + 1)", "it's1"},
      {"(\"a\\b\" + 1)", "a\\b1"},  // other backslashes stay
      {"((\"a\" + \"b\"))", "variable ab"},  // a group's text is read again
      {"(s + 1.5)", "ab1.50"},
      {"(1.5 + 'x')", "1.50x"},
      {"(true + 1)", 2.0},
      {"(missing + 1)", rt::Value()},
      {"(missing + 'a')", "undefineda"},
      {"(s * 2)", rt::Value()},
      {"('3' * 2)", 6.0},
  });
}

TEST(Evaluator, BitwiseOperatorsGive64BitIntegers) {
  check({
      {"(6 & 3)", rt::Value::int64(2)},
      {"(6 | 3)", rt::Value::int64(7)},
      {"(6 ^ 3)", rt::Value::int64(5)},
      {"(1 << 4)", rt::Value::int64(16)},
      {"(-16 >> 2)", rt::Value::int64(-4)},
      {"(1 << 64)", rt::Value::int64(1)},  // counts are taken modulo 64
      {"(1 << -1)", rt::Value::int64(std::numeric_limits<std::int64_t>::min())},
      {"(-1 >> 70)", rt::Value::int64(-1)},
      {"(1e300 | 0)", rt::Value::int64(std::numeric_limits<std::int64_t>::max())},
      {"(big | 0)", rt::Value::int64(std::numeric_limits<std::int64_t>::min())},
      {"(missing & 1)", rt::Value()},
  });
}

TEST(Evaluator, IntegerFaultsAreGuarded) {
  check({
      {"(7 div 0)", 0.0, {"DIV wrong eval expectation."}},
      {"(7 div 0.5)", 0.0, {"DIV wrong eval expectation."}},
      {"(7 mod 0)", 0.0, {"MOD wrong eval expectation."}},
      {"(big div -1)", 9223372036854775808.0},
      {"(big / minus_one)", 9223372036854775808.0},
      {"(big / -1)", 9223372036854775808.0},
      // "/" divides as reals even between two integers, and a zero
      // divisor is no fault: the quotient is an infinity or NaN.
      {"(seven / zero)", std::numeric_limits<double>::infinity()},
      {"(minus_one / zero)", -std::numeric_limits<double>::infinity()},
      {"(zero / zero)", std::numeric_limits<double>::quiet_NaN()},
      {"(7 / 0 + 1)", std::numeric_limits<double>::infinity()},
      {"(seven mod zero)", 0.0, {"MOD wrong eval expectation."}},
      {"(big mod minus_one)", rt::Value::int64(0)},
      {"(big * minus_one)", rt::Value::int64(std::numeric_limits<std::int64_t>::min())},
      {"(big - 1)", -9223372036854775808.0},
      {"(seven / two)", 3.5},
      {"(minus_one / two * two)", -1.0},
      {"(seven mod two + seven)", rt::Value::int64(8)},
      {"(seven + 1.5)", 8.5},
      {"((1 << 4))", 16.0},
  });
}

TEST(Evaluator, BrokenTextsAlertOnceAndGiveZero) {
  check({
      {"(1+2", 0.0, {kWrongText}},
      {"((1+2)", 0.0, {kWrongText}},
      {"(arr[1", 0.0, {kWrongText}},
      {"('abc", 0.0, {kWrongText}},
      {"(1 <", 0.0, {kWrongText}},
      {std::string("(1+\0 2)", 7), 0.0, {kWrongText}},
      // A failed group is 0 to the group around it, which reads on from
      // where the failure stopped: here at "d 3", a second failure.
      {"((7 mad 3) + 1)", 0.0, {"MOD wrong eval expectation.", "DIV wrong eval expectation."}},
      {"((7 mod) + 1)", rt::Value()},  // a missing operand is undefined, and so is the rest
  });
}

TEST(Evaluator, EvaluatesATextDirectly) {
  ExpressionWorld world;
  expect_same(14.0, engine::scr_evaluate_string(world.scope, "(x*3+2)"), "direct");
}

}  // namespace

/*
 * Decides whether a condition holds, from one value alone or from two values and an operator.
 * compare_values chooses a path by the kinds of its operands; texts and numbers are first reduced
 * to one order (-1, 0, 1 or unordered), which holds then reads for the operator asked for. Nothing
 * is stored between calls.
 */
#include "engine/executor/conditions.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace engine {

namespace {

constexpr double kTolerance = 0.00001;

// Only the text is lowered, so the word must be given in lower case. The cast matters because
// tolower is undefined for negative chars.
bool equal_words(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
  return true;
}

// -1, 0, 1 for two numbers, equal within the tolerance; kUnordered when
// either is NaN, which has no place among the numbers.
constexpr int kUnordered = 2;

// For 1 and 1.000005 the order is 0, so ==, >= and <= hold while > and < do not.
int order_numbers(double left, double right) {
  if (std::isnan(left) || std::isnan(right)) return kUnordered;
  // Two equal infinities differ by NaN, not by 0.
  if (left == right || std::fabs(left - right) <= kTolerance) return 0;
  return left < right ? -1 : 1;
}

bool holds(int order, Comparison comparison) {
  // Must come before the switch, where kUnordered, being 2, would pass as greater.
  if (order == kUnordered) return comparison == Comparison::NotEqual;
  switch (comparison) {
    case Comparison::Equal: return order == 0;
    case Comparison::NotEqual: return order != 0;
    case Comparison::Greater: return order > 0;
    case Comparison::Less: return order < 0;
    case Comparison::GreaterOrEqual: return order >= 0;
    case Comparison::LessOrEqual: return order <= 0;
  }
  return false;
}

double number_of(const rt::Value& value) {
  return value.is_int64() ? static_cast<double>(value.int64_value()) : value.real();
}

}  // namespace

Comparison comparison_of(std::string_view text) {
  if (text == ">") return Comparison::Greater;
  if (text == "<") return Comparison::Less;
  if (text == ">=") return Comparison::GreaterOrEqual;
  if (text == "<=") return Comparison::LessOrEqual;
  if (text == "!=") return Comparison::NotEqual;
  return Comparison::Equal;
}

std::optional<double> leading_number(std::string_view text) {
  // strtod needs a closing zero byte, which a view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  const double number = std::strtod(copy.c_str(), &end);
  // Nothing read means no number, which keeps "abc" apart from "0".
  if (end == copy.c_str()) return std::nullopt;
  return number;
}

bool value_truth(const rt::Value& value) {
  if (value.is_int64()) return value.int64_value() > 0;
  if (value.is_number()) return value.real() > 0.5;
  if (!value.is_string()) return false;
  // A leading number settles the matter before the word is tried: "0.3 true" is false.
  if (const std::optional<double> number = leading_number(value.string())) return *number > 0.5;
  return equal_words(value.string(), "true");
}

bool compare_values(const rt::Value& left, Comparison comparison, const rt::Value& right) {
  // Undefined is never ordered, so undefined >= undefined is false although undefined == undefined
  // is true.
  if (left.is_undefined() || right.is_undefined()) {
    const bool both = left.is_undefined() && right.is_undefined();
    if (comparison == Comparison::NotEqual) return !both;
    if (comparison == Comparison::Equal) return both;
    return false;
  }
  if (left.is_string() && right.is_string()) {
    // compare may return an int of any size, so only its sign is passed on; a plain 2 would be
    // taken for kUnordered.
    const int order = left.string().compare(right.string());
    return holds(order < 0 ? -1 : (order > 0 ? 1 : 0), comparison);
  }
  if (left.is_number() && right.is_number()) return holds(order_numbers(number_of(left), number_of(right)), comparison);
  if (left.is_string() || right.is_string()) {
    const rt::Value& text = left.is_string() ? left : right;
    const rt::Value& number = left.is_string() ? right : left;
    const std::optional<double> read = leading_number(text.string());
    // A text with no number is unequal to every number and never ordered.
    if (!read || !number.is_number()) return comparison == Comparison::NotEqual;
    // The sides stay as given, since swapping them would turn > into <. "12 coins" > 5 reads 12,
    // gets order 1 and holds; 5 > "12 coins" gets -1 and does not.
    return left.is_string() ? holds(order_numbers(*read, number_of(number)), comparison)
                            : holds(order_numbers(number_of(number), *read), comparison);
  }
  // Arrays, structs, null: equal only to the same value.
  const bool same = left == right;
  if (comparison == Comparison::Equal) return same;
  if (comparison == Comparison::NotEqual) return !same;
  return false;
}

}  // namespace engine

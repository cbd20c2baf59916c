#include "engine/commands/run_values.h"

#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>

#include "engine/expressions/numbers.h"

namespace engine {

namespace {

constexpr std::array<std::string_view, 6> kComparisons = {"==", "!=", ">", "<", ">=", "<="};
constexpr double kEqualWithin = 0.00001;

std::optional<double> number_of(const rt::Value& value) {
  if (value.is_number()) return value.real();
  if (value.is_string()) return detail::leading_number(value.string());
  return std::nullopt;
}

bool holds(int op, int order, bool equal) {
  switch (op) {
    case 0: return equal;
    case 1: return !equal;
    case 2: return !equal && order > 0;
    case 3: return !equal && order < 0;
    case 4: return equal || order > 0;
    case 5: return equal || order < 0;
    default: return false;
  }
}

}  // namespace

bool value_truth(const rt::Value& value) {
  if (value.is_int64()) return value.int64_value() > 0;
  if (!value.is_string()) return value.truthy();
  if (const std::optional<double> number = detail::leading_number(value.string())) return *number > 0.5;
  std::string word = value.string();
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word == "true";
}

double value_number(const rt::Value& value) { return number_of(value).value_or(0.0); }

int comparison_index(std::string_view op) {
  for (std::size_t i = 0; i < kComparisons.size(); ++i)
    if (kComparisons[i] == op) return static_cast<int>(i);
  return -1;
}

bool compare_values(const rt::Value& a, const rt::Value& b, int op) {
  if (a.is_undefined() || b.is_undefined()) return op == 1 ? !(a.is_undefined() && b.is_undefined())
                                                           : op == 0 && a.is_undefined() && b.is_undefined();
  if (a.is_string() && b.is_string()) {
    const int order = a.string().compare(b.string());
    return holds(op, order, order == 0);
  }
  const std::optional<double> x = number_of(a);
  const std::optional<double> y = number_of(b);
  if (!x || !y || std::isnan(*x) || std::isnan(*y)) return op == 1;
  const bool equal = std::fabs(*x - *y) <= kEqualWithin;
  return holds(op, *x < *y ? -1 : 1, equal);
}

}  // namespace engine

// The order in which lists and grids sort values: ascending, numbers first,
// then texts, then everything else, within numbers and texts by value
// (texts byte by byte); descending is that order reversed, groups and all.
// Internal to the containers.
#pragma once

#include <cmath>

#include "runtime/value.h"

namespace rt {

inline int sort_group(const Value& v) {
  if (v.is_number()) return std::isnan(v.real()) ? 1 : 0;  // NaN after numbers keeps the order strict
  if (v.is_string()) return 2;
  return 3;
}

// A strict weak order, so a stable sort keeps equal values in place.
inline bool sorts_before(const Value& a, const Value& b, bool ascending) {
  if (!ascending) return sorts_before(b, a, true);
  int group_a = sort_group(a), group_b = sort_group(b);
  if (group_a != group_b) return group_a < group_b;
  if (group_a == 0) return a.real() < b.real();
  if (group_a == 2) return a.string() < b.string();
  return false;
}

}  // namespace rt

/*
 * Reads and prints decimal numbers with from_chars and to_chars, which ignore the locale, so a
 * point stays the decimal sign everywhere.
 */
#include "runtime/files/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace rt {

double leading_number(std::string_view text, std::size_t* consumed) {
  if (consumed) *consumed = 0;
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
    negative = text[at] == '-';
    ++at;
  }
  // The sign is taken off by hand because from_chars accepts no plus. For "-12.5x" start is 1, the
  // scan stops at 5, and the call gives -12.5 with consumed 5.
  std::size_t start = at;
  std::size_t digits = 0;
  bool point = false;
  while (at < text.size()) {
    char c = text[at];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    ++at;
  }
  // A lone sign or point is no number, so consumed stays 0.
  if (digits == 0) return 0.0;

  double value = 0.0;
  auto [end, status] = std::from_chars(text.data() + start, text.data() + at, value,
                                       std::chars_format::fixed);
  (void)end;
  // from_chars leaves value untouched when out of range, so the digits decide between infinity and
  // zero.
  if (status == std::errc::result_out_of_range) {
    // Too large when a digit before the point is not zero, else too small.
    value = 0.0;
    for (std::size_t i = start; i < at && text[i] != '.'; ++i) {
      if (text[i] != '0') {
        value = std::numeric_limits<double>::infinity();
        break;
      }
    }
  }
  if (consumed) *consumed = at;
  return negative ? -value : value;
}

std::string fixed_six(double value) {
  char text[400];  // the largest double takes 309 digits before the point
  auto [end, status] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  if (status != std::errc()) return "0.000000";
  return std::string(text, end);
}

}  // namespace rt

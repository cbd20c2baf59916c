#include "core/dates/date_extract.h"

#include <algorithm>
#include <cmath>

#include "core/dates/date_chars.h"
#include "core/dates/date_math.h"
#include "core/dates/date_reading.h"
#include "core/dates/unix_time.h"

namespace core {

namespace {
constexpr double kRestTolerance = 0.00001;
}  // namespace

std::optional<double> src_extract_date(const rt::DateTime& clock, std::string_view date_template, std::string_view text) {
  using namespace date_chars;
  Chars pattern = decode(date_template);
  Chars rest = decode(text);
  const std::size_t passes = std::count(pattern.begin(), pattern.end(), U'{');
  if (passes == 0) return std::nullopt;

  std::optional<DateParseState> state;
  for (std::size_t pass = 0; pass < passes; ++pass) {
    const std::size_t open = find_after(pattern, U'{', 0);
    const std::size_t close = find_after(pattern, U'}', 0);
    // A "}" before the next "{", or none after it: the template stays as it
    // is, so nothing further can be read.
    if (open == 0 || open > close) break;
    const CharsView token(pattern.data() + open, close - open - 1);
    if (token.find(U'{') != CharsView::npos) {
      // Pair the same "{" with the next "}" in the next pass.
      pattern[close - 1] = U'-';
      continue;
    }
    const Chars next(char_at(pattern, close + 1));
    const CharsView part = open <= rest.size() ? CharsView(rest).substr(open - 1) : CharsView();
    state = reverse_token_chars(clock, encode(token), part, next, std::move(state));
    if (!state) return std::nullopt;
    // The literal characters before the token skipped as many of the text.
    const std::size_t consumed = open - 1 + static_cast<std::size_t>(state->length);
    rest.erase(0, std::min(consumed, rest.size()));
    pattern.erase(0, close);
  }
  // No pair reached a token: there are no fields to build a date from.
  if (!state) return std::nullopt;

  double hour = state->hour;
  if (state->am_pm == "pm" && hour < 12) hour += 12;
  std::optional<double> date =
      clock.make(state->year, state->month, state->day, hour, state->minute, state->second);
  if (!date) return std::nullopt;
  const double whole_hours = std::trunc(state->diffTM);
  date = src_math_date(clock, *date, whole_hours, "hour");
  if (!date) return std::nullopt;
  const double rest_hours = state->diffTM - whole_hours;
  if (std::fabs(rest_hours) > kRestTolerance) date = src_math_date(clock, *date, rest_hours * 60, "minute");
  return date;
}

}  // namespace core

#include "core/dates/date_math.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/dates/unix_time.h"
#include "runtime/text/text.h"

namespace core {

namespace {

constexpr double kAmountTolerance = 0.00001;
// No amount this large of any unit, not even seconds, leads from one date of
// 1..9999 into 1970..3000; refusing it early keeps the borrowing exact.
constexpr double kAmountLimit = 1e12;
// The Gregorian calendar repeats every 400 years: 4,800 months, 146,097 days.
constexpr double kCycleDays = 146097;
constexpr double kCycleMonths = 4800;

std::optional<rt::DateUnit> unit_named(std::string_view unit) {
  if (unit == "second") return rt::DateUnit::Second;
  if (unit == "minute") return rt::DateUnit::Minute;
  if (unit == "hour") return rt::DateUnit::Hour;
  if (unit == "day") return rt::DateUnit::Day;
  if (unit == "month") return rt::DateUnit::Month;
  if (unit == "year") return rt::DateUnit::Year;
  return std::nullopt;
}

// Seconds of a unit below a day; 0 for days, months and years.
double seconds_of(rt::DateUnit unit) {
  switch (unit) {
    case rt::DateUnit::Second: return 1;
    case rt::DateUnit::Minute: return 60;
    case rt::DateUnit::Hour: return 3600;
    default: return 0;
  }
}

// Days of the month before `month` of `year`, where the month may lie
// outside 1..12 (0 is December of the year before, -1 November ...).
int days_in_month_before(double year, double month) {
  const double absolute = year * 12 + (std::floor(month) - 2);
  const double y = std::floor(absolute / 12);
  const int m = static_cast<int>(absolute - y * 12) + 1;
  return rt::DateTime::days_in_month(static_cast<std::int64_t>(y), m);
}

// Days of the twelve months before `month` of `year`: 366 when their
// February is a leap one.
double days_in_year_before(double year, double month) {
  const double absolute = year * 12 + (std::floor(month) - 1);
  const double february_year = std::floor((absolute - 2) / 12);
  return rt::DateTime::is_leap_year(static_cast<std::int64_t>(february_year)) ? 366 : 365;
}

// How many times `step` must be added to a negative field to bring it to 0
// or above: what "while below 0, add step" does, without the loop.
double borrows(double field, double step) { return field < 0 ? -std::floor(field / step) : 0; }

}  // namespace

std::optional<double> src_math_date(const rt::DateTime& clock, double date, double amount, std::string_view unit) {
  const std::optional<rt::DateUnit> named = unit_named(unit);
  if (!named || !std::isfinite(date) || !std::isfinite(amount) || std::fabs(amount) > kAmountLimit) {
    return std::nullopt;
  }
  if (amount >= -kAmountTolerance) {
    return clock.add(date, *named, static_cast<std::int64_t>(std::trunc(amount)));
  }

  const rt::DateFields f = clock.fields(date);
  double year = static_cast<double>(f.year);
  double month = f.month;
  double day = f.day;
  double hour = f.hour;
  double minute = f.minute;
  double second = f.second;
  switch (*named) {
    case rt::DateUnit::Second: second += amount; break;
    case rt::DateUnit::Minute: minute += amount; break;
    case rt::DateUnit::Hour: hour += amount; break;
    case rt::DateUnit::Day: day += amount; break;
    case rt::DateUnit::Month: month += amount; break;
    case rt::DateUnit::Year: year += amount; break;
  }

  double k = borrows(second, 60);
  second += 60 * k;
  minute -= k;
  k = borrows(minute, 60);
  minute += 60 * k;
  hour -= k;
  k = borrows(hour, 24);
  hour += 24 * k;
  day -= k;
  if (day <= 0) {
    // Whole cycles, then whole years, then months, so a long way back takes
    // few steps; the day stays at 0 or below, as it would through every
    // month skipped.
    k = std::floor(-day / kCycleDays);
    day += kCycleDays * k;
    month -= kCycleMonths * k;
    for (double year_days = days_in_year_before(year, month); day + year_days <= 0;
         year_days = days_in_year_before(year, month)) {
      day += year_days;
      month -= 12;
    }
    while (day <= 0) {
      day += days_in_month_before(year, month);
      month -= 1;
    }
  }
  if (month <= 0) {
    k = std::floor(-month / 12) + 1;
    month += 12 * k;
    year -= k;
  }
  // Fields that land in a time the clocks skipped would come back at the
  // same wall time (03:30 less an hour is 02:30, which reads as 03:30):
  // there a move below a day counts in elapsed seconds instead.
  if (const double unit_seconds = seconds_of(*named);
      unit_seconds > 0 && clock.skipped(year, month, day, hour, minute, second)) {
    const double moved = rt::DateTime::unix_seconds_of(date) + std::trunc(amount * unit_seconds);
    if (moved < static_cast<double>(rt::DateTime::kFirstSecond) || moved > static_cast<double>(rt::DateTime::kLastSecond))
      return std::nullopt;
    return rt::DateTime::from_unix_seconds(static_cast<std::int64_t>(moved));
  }
  return clock.make(year, month, day, hour, minute, second);
}

std::optional<double> date_amount(const rt::Value& amount) {
  if (amount.is_number()) {
    const double number = amount.real();
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
  }
  if (!amount.is_string()) return std::nullopt;
  std::string_view text = rt::text::trim(amount.string());
  // from_chars reads a minus sign but no plus sign.
  if (!text.empty() && text.front() == '+' && (text.size() == 1 || text[1] != '-')) text.remove_prefix(1);
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number)) return std::nullopt;
  return number;
}

std::optional<double> src_math_date(const rt::DateTime& clock, double date, const rt::Value& amount,
                                    std::string_view unit) {
  const std::optional<double> number = date_amount(amount);
  if (!number) return std::nullopt;
  return src_math_date(clock, date, *number, unit);
}

std::string src_date_localized_formats(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"LT", "{h}:{mm} {A}"},
      {"LTS", "{h}:{mm}:{ss} {A}"},
      {"L", "{MM}/{DD}/{YYYY}"},
      {"l", "{M}/{D}/{YYYY}"},
      {"LL", "{MMMM} {D}, {YYYY}"},
      {"ll", "{MMM} {D}, {YYYY}"},
      {"LLL", "{MMMM} {D}, {YYYY} {h}:{mm} {A}"},
      {"lll", "{MMM} {D}, {YYYY} {h}:{mm} {A}"},
      {"LLLL", "{dddd}, {MMMM} {D}, {YYYY} {h}:{mm} {A}"},
      {"llll", "{ddd}, {MMM} {D}, {YYYY} {h}:{mm} {A}"},
  };
  for (const auto& [named, date_template] : kNamed) {
    if (name == named) return std::string(date_template);
  }
  const std::string lower = rt::text::lower(name);
  if (lower == "iso8601" || lower == "iso 8601" || lower == "rfc3339" || lower == "rfc 3339" || lower == "twitch") {
    return "{YYYY}-{MM}-{DD}T{HH}:{mm}:{ss}{Z}";
  }
  return std::string(name);
}

}  // namespace core

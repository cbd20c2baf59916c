#include "runtime/system/datetime.h"

#include <cmath>
#include <ctime>

namespace rt {

namespace {

using Wide = __int128;

// Reading accepts the years 1..9999; localtime_r and the civil arithmetic
// are exact over that span.
constexpr std::int64_t kReadFirstSecond = -62135596800;  // 0001-01-01 00:00:00
constexpr std::int64_t kReadLastSecond = 253402300799;   // 9999-12-31 23:59:59
// A local wall time can lie up to a day from its instant; anything further
// out of range is refused before the C library sees it.
constexpr std::int64_t kLocalMargin = 2 * 86400;
// Fields beyond this cannot be meant as dates; refusing them keeps the
// arithmetic below inside 128 bits.
constexpr double kFieldLimit = 1e18;

Wide floor_div(Wide a, Wide b) {
  Wide q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days from 1970-01-01 to a proleptic Gregorian date (month 1..12).
Wide days_from_civil(Wide y, int m, int d) {
  y -= m <= 2;
  const Wide era = floor_div(y, 400);
  const Wide yoe = y - era * 400;
  const Wide doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const Wide doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = static_cast<std::int64_t>(floor_div(z, 146097));
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

DateFields utc_fields(std::int64_t t) {
  DateFields f;
  const std::int64_t days = static_cast<std::int64_t>(floor_div(t, 86400));
  const std::int64_t rest = t - days * 86400;
  civil_from_days(days, f.year, f.month, f.day);
  f.hour = static_cast<int>(rest / 3600);
  f.minute = static_cast<int>(rest / 60 % 60);
  f.second = static_cast<int>(rest % 60);
  f.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return f;
}

// Seconds of wall-clock fields read as UTC, with carry.
Wide wall_seconds(Wide year, Wide month, Wide day, Wide hour, Wide minute, Wide second) {
  const Wide months = year * 12 + (month - 1);
  const Wide y = floor_div(months, 12);
  const int m = static_cast<int>(months - y * 12) + 1;
  const Wide days = days_from_civil(y, m, 1) + (day - 1);
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

// The whole second a value falls in, held to the readable span.
std::int64_t readable_seconds(double date) {
  const double seconds = DateTime::unix_seconds_of(date);
  if (std::isnan(seconds)) return 0;
  if (seconds <= static_cast<double>(kReadFirstSecond)) return kReadFirstSecond;
  if (seconds >= static_cast<double>(kReadLastSecond)) return kReadLastSecond;
  return static_cast<std::int64_t>(seconds);
}

bool in_range(Wide t) { return t >= DateTime::kFirstSecond && t <= DateTime::kLastSecond; }

// Wall-clock seconds of six fields (fractions dropped toward zero, carry as
// on a calendar); nullopt for a field that is not finite or is absurd.
std::optional<Wide> wall_of(double year, double month, double day, double hour, double minute, double second) {
  const double parts[] = {year, month, day, hour, minute, second};
  Wide whole[6];
  for (int i = 0; i < 6; ++i) {
    if (!std::isfinite(parts[i]) || std::fabs(parts[i]) > kFieldLimit) return std::nullopt;
    whole[i] = static_cast<Wide>(static_cast<std::int64_t>(std::trunc(parts[i])));
  }
  return wall_seconds(whole[0], whole[1], whole[2], whole[3], whole[4], whole[5]);
}

// The local wall time of an instant, as seconds of its fields read as UTC.
std::optional<Wide> local_wall(std::time_t t) {
  std::tm tm{};
  if (!localtime_r(&t, &tm)) return std::nullopt;
  return wall_seconds(static_cast<Wide>(tm.tm_year) + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                      tm.tm_sec);
}

struct LocalInstant {
  std::optional<std::time_t> t;
  bool skipped = false;  // the wall time is one the clocks moved forward over
};

// The instant of a local wall time. mktime left to guess daylight saving
// answers a repeated hour after whatever it was asked before, so both
// guesses are tried and checked against the wall time: in a repeated hour
// the earlier instant is taken, and a skipped time is read with the offset
// before the change (the later guess), so its time of day counts as
// elapsed from the start of the day.
LocalInstant local_instant(Wide wall) {
  const DateFields f = utc_fields(static_cast<std::int64_t>(wall));
  std::optional<std::time_t> named;
  std::optional<std::time_t> latest_guess;
  for (const int dst : {0, 1}) {
    std::tm tm{};
    tm.tm_year = static_cast<int>(f.year - 1900);
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.minute;
    tm.tm_sec = f.second;
    tm.tm_isdst = dst;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) continue;
    if (local_wall(t) == wall) {
      if (!named || t < *named) named = t;
    } else if (!latest_guess || t > *latest_guess) {
      latest_guess = t;
    }
  }
  if (named) return {named, false};
  return {latest_guess, latest_guess.has_value()};
}

}  // namespace

DateTime::DateTime() { tzset(); }

double DateTime::now() const {
  const std::int64_t t = fixed_now_ ? *fixed_now_ : static_cast<std::int64_t>(std::time(nullptr));
  return from_unix_seconds(t);
}

double DateTime::from_unix_seconds(std::int64_t t) {
  return (static_cast<double>(t) + 0.5) / kSecondsPerDay + kUnixEpochDays;
}

double DateTime::unix_seconds_of(double date) {
  return std::floor((date - kUnixEpochDays) * kSecondsPerDay);
}

std::optional<double> DateTime::make(double year, double month, double day, double hour,
                                     double minute, double second) const {
  const std::optional<Wide> wall = wall_of(year, month, day, hour, minute, second);
  if (!wall) return std::nullopt;
  if (timezone_ == TimeZoneSetting::Utc) {
    if (!in_range(*wall)) return std::nullopt;
    return from_unix_seconds(static_cast<std::int64_t>(*wall));
  }
  if (*wall < kFirstSecond - kLocalMargin || *wall > kLastSecond + kLocalMargin) return std::nullopt;
  const LocalInstant local = local_instant(*wall);
  if (!local.t || !in_range(*local.t)) return std::nullopt;
  return from_unix_seconds(static_cast<std::int64_t>(*local.t));
}

bool DateTime::skipped(double year, double month, double day, double hour, double minute, double second) const {
  if (timezone_ == TimeZoneSetting::Utc) return false;
  const std::optional<Wide> wall = wall_of(year, month, day, hour, minute, second);
  if (!wall || *wall < kFirstSecond - kLocalMargin || *wall > kLastSecond + kLocalMargin) return false;
  return local_instant(*wall).skipped;
}

DateFields DateTime::fields(double date) const {
  const std::int64_t t = readable_seconds(date);
  if (timezone_ == TimeZoneSetting::Utc) return utc_fields(t);
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  if (!localtime_r(&tt, &tm)) return utc_fields(t);
  DateFields f;
  f.year = static_cast<std::int64_t>(tm.tm_year) + 1900;
  f.month = tm.tm_mon + 1;
  f.day = tm.tm_mday;
  f.hour = tm.tm_hour;
  f.minute = tm.tm_min;
  f.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  f.weekday = tm.tm_wday;
  return f;
}

std::optional<double> DateTime::add(double date, DateUnit unit, std::int64_t amount) const {
  const DateFields f = utc_fields(readable_seconds(date));
  Wide field[6] = {f.year, f.month, f.day, f.hour, f.minute, f.second};
  const int index = unit == DateUnit::Year     ? 0
                    : unit == DateUnit::Month  ? 1
                    : unit == DateUnit::Day    ? 2
                    : unit == DateUnit::Hour   ? 3
                    : unit == DateUnit::Minute ? 4
                                               : 5;
  field[index] += amount;
  const Wide t = wall_seconds(field[0], field[1], field[2], field[3], field[4], field[5]);
  if (!in_range(t)) return std::nullopt;
  return from_unix_seconds(static_cast<std::int64_t>(t));
}

double DateTime::seconds_between(double a, double b) { return std::fabs(a - b) * kSecondsPerDay; }

int DateTime::days_in_month(double date) const {
  const DateFields f = fields(date);
  return days_in_month(f.year, f.month);
}

bool DateTime::is_leap_year(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DateTime::days_in_month(std::int64_t year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

}  // namespace rt

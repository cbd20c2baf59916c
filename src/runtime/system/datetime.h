// Dates and times of the runtime.
//
// A date-time value is a real number of days since 1899-12-30 00:00:00 UTC,
// the fraction being the time of day; 1970-01-01 00:00:00 UTC is 25,569.
// Every value built here comes from a whole Unix second t as
// (t + 0.5) / 86,400 + 25,569: the half second keeps the floor of a distance
// in seconds on t despite rounding.
//
// Calendar fields are read from and built into values in the time-zone
// setting, local time (the TZ environment variable, else the system's zone)
// unless switched to UTC. The setting is program state, so it lives in one
// DateTime that the program state owns; tests make their own.
#pragma once

#include <cstdint>
#include <optional>

namespace rt {

enum class TimeZoneSetting { Local, Utc };

enum class DateUnit { Second, Minute, Hour, Day, Month, Year };

struct DateFields {
  std::int64_t year = 1970;
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;   // 0..59
  int second = 0;   // 0..59 (60 never occurs: leap seconds are not counted)
  int weekday = 4;  // 0 Sunday .. 6 Saturday
};

class DateTime {
 public:
  static constexpr double kUnixEpochDays = 25569.0;
  static constexpr double kSecondsPerDay = 86400.0;
  // Values are built only for instants in 1970..3000 (UTC).
  static constexpr std::int64_t kFirstSecond = 0;             // 1970-01-01 00:00:00
  static constexpr std::int64_t kLastSecond = 32535215999;    // 3000-12-31 23:59:59

  DateTime();

  // --- The clock ------------------------------------------------------------

  // The current date-time, to the whole second.
  double now() const;
  // Tests stop the clock at a Unix second; nullopt returns to the system
  // clock.
  void set_fixed_now(std::optional<std::int64_t> unix_seconds) { fixed_now_ = unix_seconds; }
  // The clock's current fields in the time-zone setting.
  DateFields current_fields() const { return fields(now()); }

  // --- The time-zone setting -------------------------------------------------

  TimeZoneSetting timezone() const { return timezone_; }
  void set_timezone(TimeZoneSetting setting) { timezone_ = setting; }

  // --- Building and reading ----------------------------------------------------

  // The value of a whole Unix second (no range check).
  static double from_unix_seconds(std::int64_t t);
  // The whole Unix second a value falls in.
  static double unix_seconds_of(double date);

  // The value of these fields in the time-zone setting. Fractions are dropped
  // toward zero and fields beyond their range carry as on a calendar (31
  // February is 2 or 3 March, hour 24 is 0:00 of the next day, month 0 is
  // December of the year before). Nullopt for a field that is not finite, and
  // for an instant outside 1970..3000.
  // Where the clocks go back, a wall time in the repeated hour is its earlier
  // instant, whatever was built before. Where they go forward, a skipped wall
  // time is read with the offset in force before the change (02:30 on a
  // night that goes from 02:00 to 03:00 is 03:30 of the new time).
  std::optional<double> make(double year, double month, double day, double hour, double minute,
                             double second) const;
  // Whether the local wall time of these fields is one the clocks moved
  // forward over; never in UTC, and not for fields make refuses.
  bool skipped(double year, double month, double day, double hour, double minute, double second) const;

  // The calendar fields of a value in the time-zone setting. Any number can
  // be read: values beyond the years 1..9999 read as the nearest end of that
  // span, and a value that is not a number reads as 1970-01-01 00:00:00 UTC.
  DateFields fields(double date) const;
  std::int64_t year(double date) const { return fields(date).year; }
  int month(double date) const { return fields(date).month; }
  int day(double date) const { return fields(date).day; }
  int weekday(double date) const { return fields(date).weekday; }
  int hour(double date) const { return fields(date).hour; }
  int minute(double date) const { return fields(date).minute; }
  int second(double date) const { return fields(date).second; }

  // --- Arithmetic ----------------------------------------------------------------

  // Adds a whole amount of one unit: the value is broken down into its UTC
  // fields whatever the setting, the amount is added to the one field and the
  // value is built again in UTC with carry. So days are always 86,400
  // seconds, and a month or year keeps the UTC day and time, a day past the
  // end of the new month carrying over (31 January + 1 month is 2 or 3 March).
  // Nullopt when the result falls outside 1970..3000.
  std::optional<double> add(double date, DateUnit unit, std::int64_t amount) const;

  // The distance in seconds, without sign.
  static double seconds_between(double a, double b);

  // Days of the value's month (in the time-zone setting), and of a month.
  int days_in_month(double date) const;
  static int days_in_month(std::int64_t year, int month);
  static bool is_leap_year(std::int64_t year);

 private:
  TimeZoneSetting timezone_ = TimeZoneSetting::Local;
  std::optional<std::int64_t> fixed_now_;
};

}  // namespace rt

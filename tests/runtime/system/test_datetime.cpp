/*
 * Pins how calendar fields, Unix seconds and day-number dates convert into each other, with the
 * expected instants written out as Unix seconds. A date is a double counting days, 25569 being the
 * start of 1970 in UTC; results of make, add and now are read back through seconds(), those of
 * fields() through text(). Building and reading follow the object's time-zone setting, while add
 * works in UTC whatever the setting. Tests whose answer depends on the local zone fix it with a
 * ZoneScope, and the rest use UTC or values that no zone changes.
 */
#include "runtime/system/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/zone_scope.h"

namespace {

using rt::DateFields;
using rt::DateTime;
using rt::DateUnit;
using rt::TimeZoneSetting;

using test_support::ZoneScope;

// The cast drops the half second that from_unix_seconds adds. It cuts toward zero, which equals
// flooring because the instants compared here are never negative.
std::int64_t seconds(double date) { return static_cast<std::int64_t>(DateTime::unix_seconds_of(date)); }

// Puts every field into one string, so a failed comparison shows the whole date at once. Weekdays
// count from Sunday as w0.
std::string text(const DateFields& f) {
  char out[64];
  std::snprintf(out, sizeof out, "%04lld-%02d-%02d %02d:%02d:%02d w%d", static_cast<long long>(f.year),
                f.month, f.day, f.hour, f.minute, f.second, f.weekday);
  return out;
}

TEST(DateTimeValue, WholeSecondsCarryHalfASecondSoFlooringGivesThemBack) {
  // The half second is a margin against rounding: near the year 3000 neighbouring doubles are
  // about 5 microseconds apart, so a date without it could land just below its second and floor to
  // the one before.
  EXPECT_EQ(DateTime::from_unix_seconds(0), 25569.0 + 0.5 / 86400);
  for (std::int64_t t : {std::int64_t{0}, std::int64_t{1}, std::int64_t{59}, std::int64_t{1659377892},
                         std::int64_t{4102444799}, DateTime::kLastSecond}) {
    EXPECT_EQ(seconds(DateTime::from_unix_seconds(t)), t) << t;
  }
  // A date without the half second, such as a plain day number, is read as well.
  EXPECT_EQ(DateTime::unix_seconds_of(25569.0), 0);
  EXPECT_EQ(DateTime::seconds_between(25569.0, 25570.0), 86400);
  // The distance has no sign, so swapping the two dates gives the same 86400.
  EXPECT_EQ(DateTime::seconds_between(25570.0, 25569.0), 86400);
  // Only the second date carries the half second, so the distance is about 1659377892.5 and needs
  // the floor.
  EXPECT_EQ(std::floor(DateTime::seconds_between(25569.0, DateTime::from_unix_seconds(1659377892))),
            1659377892);
}

// One call of make and the instant it must give; nullopt means that make must refuse the fields.
struct MakeCase {
  const char* name;
  double year, month, day, hour, minute, second;
  std::optional<std::int64_t> unix_seconds;
};

TEST(DateTimeMake, BuildsUtcFieldsWithCarryAndDropsFractionsTowardZero) {
  DateTime dt;
  dt.set_timezone(TimeZoneSetting::Utc);
  // Fields out of their usual range carry into the next larger one, and only the resulting instant
  // is held to 1970 through 3000. Month 0 of 2024 is thus December 2023, but month 0 of 1970 falls
  // in 1969 and is refused. Fractions go before the carry: minute -0.9 becomes 0, where flooring
  // would borrow a whole minute.
  const MakeCase cases[] = {
      {"epoch", 1970, 1, 1, 0, 0, 0, 0},
      {"ordinary", 2022, 8, 1, 18, 18, 12, 1659377892},
      {"31 February of a leap year is 2 March", 2024, 2, 31, 0, 0, 0, 1709337600},
      {"31 February of a common year is 3 March", 2023, 2, 31, 0, 0, 0, 1677801600},
      {"hour 24 is midnight of the next day", 2024, 3, 5, 24, 0, 0, 1709683200},
      {"month 0 is December before", 2024, 0, 15, 0, 0, 0, 1702598400},
      {"month 13 is January after", 2023, 13, 15, 0, 0, 0, 1705276800},
      {"negative second borrows", 2024, 3, 5, 0, 0, -1, 1709596799},
      {"day 0 is the last of the month before", 2024, 3, 0, 0, 0, 0, 1709164800},
      {"fractions dropped", 2024.9, 3.9, 5.9, 14.9, 7.9, 9.9, 1709647629},
      {"negative fraction dropped toward zero", 2024, 3, 5, 0, -0.9, 0, 1709596800},
      {"last second of 3000", 3000, 12, 31, 23, 59, 59, DateTime::kLastSecond},
      {"first second of 3001", 3001, 1, 1, 0, 0, 0, std::nullopt},
      {"before 1970", 1969, 12, 31, 23, 59, 59, std::nullopt},
      {"month 0 of 1970", 1970, 0, 1, 0, 0, 0, std::nullopt},
      {"not a number", std::nan(""), 1, 1, 0, 0, 0, std::nullopt},
      {"infinite", 2024, 1, std::numeric_limits<double>::infinity(), 0, 0, 0, std::nullopt},
      {"absurd field", 2024, 1, 1, 0, 0, 1e300, std::nullopt},
  };
  for (const MakeCase& c : cases) {
    const std::optional<double> date = dt.make(c.year, c.month, c.day, c.hour, c.minute, c.second);
    // Stops the test on a mismatch, since the comparison below dereferences both optionals.
    ASSERT_EQ(date.has_value(), c.unix_seconds.has_value()) << c.name;
    if (date) {
      EXPECT_EQ(seconds(*date), *c.unix_seconds) << c.name;
    }
  }
}

TEST(DateTimeMake, HugeFieldsThatCancelStayExact) {
  DateTime dt;
  dt.set_timezone(TimeZoneSetting::Utc);
  // A billion days forward and the same span back in seconds, 8.64e13, leave 1 January 2024.
  // Neither field may be range-checked by itself or narrowed to 32 bits; both values are exact in
  // a double.
  const auto date = dt.make(2024, 1, 1 + 1e9, 0, 0, -1e9 * 86400);
  ASSERT_TRUE(date);
  EXPECT_EQ(seconds(*date), 1704067200);
}

// Like MakeCase, with the zone that the fields are read in; the second is passed as 0.
struct LocalCase {
  const char* zone;
  double year, month, day, hour, minute;
  std::optional<std::int64_t> unix_seconds;
};

TEST(DateTimeMake, BuildsLocalFieldsInTheMachinesZone) {
  // The limits apply to the UTC instant, not to the local year. Half past midnight on 1 January
  // 1970 at +5:30 is still 19:00 on 31 December 1969 in UTC and is refused, while midnight in New
  // York is 5 hours past the epoch, 18000. The two Berlin noons of 30 and 31 March lie 82800
  // seconds apart, a day of 23 hours.
  const LocalCase cases[] = {
      {"America/New_York", 2024, 1, 15, 12, 0, 1705338000},       // EST, -5
      {"America/New_York", 2024, 7, 15, 12, 0, 1721059200},       // EDT, -4
      {"Asia/Kolkata", 2024, 3, 5, 14, 7, 1709627820},            // +5:30
      {"Europe/Berlin", 2024, 3, 30, 12, 0, 1711796400},          // CET
      {"Europe/Berlin", 2024, 3, 31, 12, 0, 1711879200},          // CEST
      {"Europe/Berlin", 2024, 2, 30, 12, 0, 1709290800},          // carry in local time: 1 March
      {"Asia/Kolkata", 1970, 1, 1, 0, 30, std::nullopt},          // 1969 in UTC
      {"America/New_York", 1970, 1, 1, 0, 0, 18000},
      {"America/New_York", 3000, 12, 31, 20, 0, std::nullopt},    // 3001 in UTC
      {"UTC", 2022, 8, 1, 18, 18, 1659377880},
  };
  for (const LocalCase& c : cases) {
    ZoneScope zone(c.zone);
    DateTime dt;
    const auto date = dt.make(c.year, c.month, c.day, c.hour, c.minute, 0);
    ASSERT_EQ(date.has_value(), c.unix_seconds.has_value()) << c.zone << " " << c.day;
    if (date) {
      EXPECT_EQ(seconds(*date), *c.unix_seconds) << c.zone << " " << c.day;
    }
  }
}

// Wall times at the clock changes of 2024, checked against the IANA rules:
// in a repeated hour the earlier instant, a skipped time read with the
// offset before the change. The answer may not depend on what was built
// before, so every case is built after a summer and after a winter date,
// and the table runs in both orders.
struct ChangeCase {
  int month, day, hour, minute, second;
  std::int64_t unix_seconds;
  // What skipped() must answer for the same fields. make still gives an instant for a skipped
  // time: 02:30 in New York on 10 March, read at -5, is 07:30 UTC, which the clocks there show as
  // 03:30.
  bool skipped;
};

// The two months lie on either side of the clock changes, so that one has daylight saving and the
// other has not. On Lord Howe, south of the equator, summer is January.
struct ZoneChanges {
  const char* zone;
  int summer_month, winter_month;
  std::vector<ChangeCase> cases;
};

TEST(DateTimeMake, WallTimesAtClockChangesGiveOneInstantWhateverCameBefore) {
  const ZoneChanges zones[] = {
      {"America/New_York", 7, 12,
       {
           {3, 10, 1, 59, 59, 1710053999, false},  // forward at 02:00 EST to 03:00 EDT
           {3, 10, 2, 0, 0, 1710054000, true},
           {3, 10, 2, 30, 0, 1710055800, true},
           {3, 10, 2, 59, 59, 1710057599, true},
           {3, 10, 3, 0, 0, 1710054000, false},
           {11, 3, 0, 59, 59, 1730609999, false},  // back at 02:00 EDT to 01:00 EST
           {11, 3, 1, 0, 0, 1730610000, false},
           {11, 3, 1, 30, 0, 1730611800, false},
           {11, 3, 1, 59, 59, 1730613599, false},
           {11, 3, 2, 0, 0, 1730617200, false},
       }},
      {"Europe/Berlin", 7, 12,
       {
           {3, 31, 1, 59, 59, 1711846799, false},  // forward at 02:00 CET to 03:00 CEST
           {3, 31, 2, 0, 0, 1711846800, true},
           {3, 31, 2, 30, 0, 1711848600, true},
           {3, 31, 3, 0, 0, 1711846800, false},
           {10, 27, 1, 59, 59, 1729987199, false},  // back at 03:00 CEST to 02:00 CET
           {10, 27, 2, 0, 0, 1729987200, false},
           {10, 27, 2, 30, 0, 1729989000, false},
           {10, 27, 2, 59, 59, 1729990799, false},
           {10, 27, 3, 0, 0, 1729994400, false},
       }},
      // Half an hour: back at 02:00 +11 to 01:30 +10:30, forward at 02:00 to 02:30.
      {"Australia/Lord_Howe", 1, 7,
       {
           {4, 7, 1, 29, 59, 1712413799, false},
           {4, 7, 1, 30, 0, 1712413800, false},
           {4, 7, 1, 45, 0, 1712414700, false},
           {4, 7, 1, 59, 59, 1712415599, false},
           {4, 7, 2, 0, 0, 1712417400, false},
           {10, 6, 1, 59, 59, 1728142199, false},
           {10, 6, 2, 0, 0, 1728142200, true},
           {10, 6, 2, 15, 0, 1728143100, true},
           {10, 6, 2, 29, 59, 1728143999, true},
           {10, 6, 2, 30, 0, 1728142200, false},
       }},
  };
  for (const ZoneChanges& z : zones) {
    ZoneScope zone(z.zone);
    // One object serves both orders and all the cases of a zone, so anything it kept from an
    // earlier call would show up as a wrong answer.
    DateTime dt;
    for (const bool reversed : {false, true}) {
      // Reversing works in place, so it is done on a copy and the table stays in its order.
      std::vector<ChangeCase> cases = z.cases;
      if (reversed) std::reverse(cases.begin(), cases.end());
      for (const ChangeCase& c : cases) {
        // With two orders and two months, each case is checked four times.
        for (const int before : {z.summer_month, z.winter_month}) {
          const std::string name = std::string(z.zone) + " " + std::to_string(c.month) + "-" +
                                   std::to_string(c.day) + " " + std::to_string(c.hour) + ":" +
                                   std::to_string(c.minute) + ":" + std::to_string(c.second) + " after month " +
                                   std::to_string(before);
          // Makes the call just before the checked one end in daylight saving or outside it. A
          // repeated 01:30 must come out as the earlier instant after either.
          ASSERT_TRUE(dt.make(2024, before, 1, 12, 0, 0)) << name;
          const std::optional<double> date = dt.make(2024, c.month, c.day, c.hour, c.minute, c.second);
          ASSERT_TRUE(date) << name;
          EXPECT_EQ(seconds(*date), c.unix_seconds) << name;
          EXPECT_EQ(dt.skipped(2024, c.month, c.day, c.hour, c.minute, c.second), c.skipped) << name;
        }
      }
    }
  }
  // UTC has no changes.
  DateTime utc;
  utc.set_timezone(TimeZoneSetting::Utc);
  // New York skips 02:30 on this day, so the answer is false only if the UTC setting outweighs the
  // local zone.
  ZoneScope zone("America/New_York");
  EXPECT_FALSE(utc.skipped(2024, 3, 10, 2, 30, 0));
}

TEST(DateTimeFields, ReadsTheSameInstantInEitherSetting) {
  ZoneScope zone("Asia/Kolkata");
  DateTime dt;
  // The half-hour offset changes the minute too, 08:37 becoming 14:07, so a conversion in whole
  // hours would fail here.
  const double date = DateTime::from_unix_seconds(1709627829);  // 2024-03-05 08:37:09 UTC
  EXPECT_EQ(text(dt.fields(date)), "2024-03-05 14:07:09 w2");
  EXPECT_EQ(dt.hour(date), 14);
  EXPECT_EQ(dt.minute(date), 7);
  // The setting changes how a date is read, not the date: the same value now gives the UTC fields.
  dt.set_timezone(TimeZoneSetting::Utc);
  EXPECT_EQ(text(dt.fields(date)), "2024-03-05 08:37:09 w2");
  EXPECT_EQ(dt.year(date), 2024);
  EXPECT_EQ(dt.month(date), 3);
  EXPECT_EQ(dt.day(date), 5);
  EXPECT_EQ(dt.weekday(date), 2);
  EXPECT_EQ(dt.second(date), 9);
}

TEST(DateTimeFields, WeekdaysAndDatesAcrossTheRange) {
  DateTime dt;
  dt.set_timezone(TimeZoneSetting::Utc);
  EXPECT_EQ(text(dt.fields(DateTime::from_unix_seconds(0))), "1970-01-01 00:00:00 w4");
  EXPECT_EQ(text(dt.fields(DateTime::from_unix_seconds(951782400))), "2000-02-29 00:00:00 w2");
  EXPECT_EQ(text(dt.fields(DateTime::from_unix_seconds(DateTime::kLastSecond))), "3000-12-31 23:59:59 w3");
  // Midnight exactly, without the half second, must not slip into the day before.
  EXPECT_EQ(text(dt.fields(25569.0)), "1970-01-01 00:00:00 w4");
}

// Reading never refuses, unlike make, as fields() has no empty result. NaN reads as 1970, numbers
// far out of range only need to give a very late or very early year, and day 0, which is 25569
// days before 1970, lies in 1899.
TEST(DateTimeFields, AnyNumberCanBeRead) {
  ZoneScope zone("Europe/Berlin");
  DateTime dt;
  for (TimeZoneSetting setting : {TimeZoneSetting::Local, TimeZoneSetting::Utc}) {
    dt.set_timezone(setting);
    EXPECT_EQ(dt.fields(std::nan("")).year, 1970);
    EXPECT_GE(dt.fields(1e300).year, 9999);
    EXPECT_LE(dt.fields(-std::numeric_limits<double>::infinity()).year, 1);
    EXPECT_EQ(dt.fields(0).year, 1899);
  }
}

// Start, unit and amount of one addition; nullopt in the last field means that add must refuse it.
struct AddCase {
  const char* name;
  std::int64_t from;
  DateUnit unit;
  std::int64_t amount;
  std::optional<std::int64_t> to;
};

TEST(DateTimeAdd, AddsToOneUtcFieldAndCarries) {
  // Months and years keep the day number and let it carry: 31 January 2024 plus a month is 31
  // February, hence 2 March. Going back 13 months from January 2024 crosses two year ends to
  // December 2022. The largest amounts do not fit once added to the year or second, so they must
  // be refused rather than wrap round into the valid range.
  const AddCase cases[] = {
      {"seconds", 1709647629, DateUnit::Second, 51, 1709647680},
      {"minutes", 1709647629, DateUnit::Minute, 60, 1709651229},
      {"hours", 1709647629, DateUnit::Hour, 24, 1709734029},
      {"days", 1709647629, DateUnit::Day, -5, 1709215629},
      {"31 January + 1 month, leap year", 1706695200, DateUnit::Month, 1, 1709373600},  // 2024-03-02 10:00
      {"31 January + 1 month, common year", 1675159200, DateUnit::Month, 1, 1677837600},  // 2023-03-03 10:00
      {"29 February + 1 year", 1709164800, DateUnit::Year, 1, 1740787200},                // 2025-03-01
      {"31 March - 1 month", 1711843200, DateUnit::Month, -1, 1709337600},                 // 2024-03-02
      {"- 13 months", 1705276800, DateUnit::Month, -13, 1671062400},                       // 2022-12-15
      {"zero", 1709647629, DateUnit::Year, 0, 1709647629},
      {"to the last second", DateTime::kLastSecond - 1, DateUnit::Second, 1, DateTime::kLastSecond},
      {"past 3000", DateTime::kLastSecond, DateUnit::Second, 1, std::nullopt},
      {"before 1970", 0, DateUnit::Second, -1, std::nullopt},
      {"huge", 0, DateUnit::Year, std::numeric_limits<std::int64_t>::max(), std::nullopt},
      {"huge negative", 0, DateUnit::Second, std::numeric_limits<std::int64_t>::min(), std::nullopt},
  };
  ZoneScope zone("Asia/Kolkata");  // the local zone must not matter
  DateTime dt;
  for (const AddCase& c : cases) {
    const auto date = dt.add(DateTime::from_unix_seconds(c.from), c.unit, c.amount);
    ASSERT_EQ(date.has_value(), c.to.has_value()) << c.name;
    if (date) {
      EXPECT_EQ(seconds(*date), *c.to) << c.name;
    }
  }
}

// Noon on 30 March is 11:00 UTC, and 24 hours later the clocks have gone forward, so the local
// time reads 13:00. To get the same wall time on the next day, build it with make instead.
TEST(DateTimeAdd, DaysAreWhole24HoursAcrossDaylightSaving) {
  ZoneScope zone("Europe/Berlin");
  DateTime dt;
  const double before = *dt.make(2024, 3, 30, 12, 0, 0);
  const double after = *dt.add(before, DateUnit::Day, 1);
  EXPECT_EQ(text(dt.fields(after)), "2024-03-31 13:00:00 w0");
}

TEST(DateTimeMonths, DaysInMonthFollowGregorianLeapYears) {
  EXPECT_EQ(DateTime::days_in_month(2024, 2), 29);
  EXPECT_EQ(DateTime::days_in_month(2023, 2), 28);
  EXPECT_EQ(DateTime::days_in_month(1900, 2), 28);
  EXPECT_EQ(DateTime::days_in_month(2000, 2), 29);
  EXPECT_EQ(DateTime::days_in_month(2024, 4), 30);
  EXPECT_EQ(DateTime::days_in_month(2024, 12), 31);
  // A month outside 1 to 12 has no days; it does not carry as in make.
  EXPECT_EQ(DateTime::days_in_month(2024, 13), 0);
  // The month of a value is taken in the time-zone setting.
  ZoneScope zone("America/New_York");
  DateTime dt;
  // Midnight UTC on 1 March 2024 is 19:00 on 29 February in New York, so the same value has 29
  // days in its month there and 31 in UTC.
  const double first_of_march_utc = DateTime::from_unix_seconds(1709251200);  // 29 Feb local
  EXPECT_EQ(dt.days_in_month(first_of_march_utc), 29);
  dt.set_timezone(TimeZoneSetting::Utc);
  EXPECT_EQ(dt.days_in_month(first_of_march_utc), 31);
}

TEST(DateTimeClock, FollowsTheSystemClockUnlessStopped) {
  DateTime dt;
  const std::int64_t before = std::time(nullptr);
  const std::int64_t now = seconds(dt.now());
  EXPECT_GE(now, before);
  // Leaves room for the clock to tick between the two readings.
  EXPECT_LE(now, before + 2);
  dt.set_fixed_now(1659377892);
  EXPECT_EQ(seconds(dt.now()), 1659377892);
  dt.set_timezone(TimeZoneSetting::Utc);
  EXPECT_EQ(text(dt.current_fields()), "2022-08-01 18:18:12 w1");
  // An empty value sets the clock going again; the fixed time of 2022 would fail the check below.
  dt.set_fixed_now(std::nullopt);
  EXPECT_GE(seconds(dt.now()), before);
}

// The other tests count on this default when they build local times without choosing a setting.
TEST(DateTimeZone, SettingIsLocalUntilSwitched) {
  DateTime dt;
  EXPECT_EQ(dt.timezone(), TimeZoneSetting::Local);
  dt.set_timezone(TimeZoneSetting::Utc);
  EXPECT_EQ(dt.timezone(), TimeZoneSetting::Utc);
}

}  // namespace

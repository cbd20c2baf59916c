/*
 * Checks the conversions between dates and Unix seconds, the text of the local offset and the
 * count of seconds since the start of 2020. Each test builds a `DateTestEnv` for a zone and, where
 * the current time matters, stops its clock at a known second before calling the function.
 * Expected values are fixed numbers, many of them picked at limits: the last accepted second, a
 * month's turn, the switches of daylight saving time. The last test makes sure that the functions
 * leave the time zone setting alone.
 */
#include "core/dates/unix_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <limits>

#include "date_test_env.h"

namespace {

using dates_test::DateTestEnv;
using rt::TimeZoneSetting;

// Turns a date into the whole seconds that `stop_clock_at` takes; the cast drops any fraction.
std::int64_t unix_of(double date) { return static_cast<std::int64_t>(rt::DateTime::unix_seconds_of(date)); }

// The zone is +05:30 while the dates are built from UTC fields, so a result that depended on local
// time would be off by 19800 seconds.
TEST(UnixTimestamp, GivesTheWholeSecondsOfADate) {
  DateTestEnv env("Asia/Kolkata");
  EXPECT_EQ(core::unix_timestamp(env.utc(2022, 8, 1, 18, 18, 12)), 1659377892);
  EXPECT_EQ(core::unix_timestamp(env.utc(1970, 1, 1)), 0);
  EXPECT_EQ(core::unix_timestamp(env.utc(3000, 12, 31, 23, 59, 59)), rt::DateTime::kLastSecond);
  EXPECT_EQ(core::unix_timestamp(env.dates(), rt::Value(env.utc(2022, 8, 1, 18, 18, 12))), 1659377892);
}

TEST(UnixTimestamp, WithoutADateGivesTheClocksTime) {
  DateTestEnv env;
  // Must be read before the call under test, or the lower bound could fail. `std::time` gives
  // whole seconds, and the slack of two allows for a second turning over in between.
  const double before = static_cast<double>(std::time(nullptr));
  const double now = core::unix_timestamp(env.dates());
  EXPECT_GE(now, before);
  EXPECT_LE(now, before + 2);
  env.stop_clock_at(1700000000);
  EXPECT_EQ(core::unix_timestamp(env.dates()), 1700000000);
  EXPECT_EQ(core::unix_timestamp(env.dates(), rt::Value()), 1700000000);
  EXPECT_EQ(core::unix_timestamp(env.dates(), rt::Value("text")), 1700000000);
}

// Fractions are dropped and a text is read up to its first character that doesn't fit, so
// "1659377892 s" still gives the instant.
TEST(DateFromTimestamp, NumbersAndDigitTextsGiveTheInstant) {
  DateTestEnv env("America/New_York");
  for (const rt::Value& seconds : {rt::Value(1659377892), rt::Value("1659377892"), rt::Value(1659377892.9),
                                   rt::Value("1659377892.9"), rt::Value("1659377892 s")}) {
    const auto date = core::date_from_timestamp(seconds);
    ASSERT_TRUE(date) << seconds.to_text();
    EXPECT_EQ(core::unix_timestamp(*date), 1659377892) << seconds.to_text();
    // Holds for one round of the loop only. The setting is local again when the epoch is printed
    // below, which is why that text shows 19:00 of the day before.
    core::TimeZoneSwitch to_utc(env.dates(), TimeZoneSetting::Utc);
    EXPECT_EQ(env.text(*date), "2022-08-01 18:18:12") << seconds.to_text();
  }
  const auto epoch = core::date_from_timestamp(rt::Value(0));
  ASSERT_TRUE(epoch);
  EXPECT_EQ(unix_of(*epoch), 0);
  EXPECT_EQ(env.text(*epoch), "1969-12-31 19:00:00");  // read in local time
}

TEST(DateFromTimestamp, AnythingElseGivesNoDate) {
  DateTestEnv env;
  // A text has to start with a digit, so "-5" and " 5" are both refused. The 400 nines exceed the
  // range of a double. 32535216000 is one second past the last accepted value, which is checked
  // after the loop.
  const rt::Value refused[] = {
      rt::Value("abc"), rt::Value(""),   rt::Value("-5"),  rt::Value(" 5"),
      rt::Value(-1),    rt::Value(std::nan("")), rt::Value(std::numeric_limits<double>::infinity()),
      rt::Value(1e20),  rt::Value(32535216000.0), rt::Value(std::string(400, '9')), rt::Value(),
      rt::Value::array()};
  for (const rt::Value& seconds : refused) EXPECT_FALSE(core::date_from_timestamp(seconds)) << seconds.to_text();
  EXPECT_TRUE(core::date_from_timestamp(rt::Value(32535215999.0)));
}

struct OffsetCase {
  const char* zone;
  const char* offset;
};

// In mid-January the northern zones listed are on standard time. Kiritimati already has the next
// date at this instant, so the offset can't come from the hours alone. The last zone is a POSIX
// rule, where a positive number lies west of UTC: 9:30 there means -09:30.
TEST(SrcGetTimezone, WritesTheLocalOffsetNowInForce) {
  const OffsetCase cases[] = {
      {"Europe/Berlin", "+01:00"},     {"America/New_York", "-05:00"},  {"Asia/Kolkata", "+05:30"},
      {"Asia/Kathmandu", "+05:45"},    {"America/St_Johns", "-03:30"},  {"Pacific/Honolulu", "-10:00"},
      {"Pacific/Kiritimati", "+14:00"}, {"UTC", "+00:00"},              {"<-0930>9:30", "-09:30"},
  };
  for (const OffsetCase& c : cases) {
    DateTestEnv env(c.zone);
    env.stop_clock_at(1705320000);  // 2024-01-15 12:00:00 UTC
    EXPECT_EQ(core::src_get_timezone(env.dates()), c.offset) << c.zone;
  }
}

// Day numbers can't simply be subtracted here: local day 31 against UTC day 1 would look like 30
// days instead of -1. Each block ends the life of its environment before the next zone is set up.
TEST(SrcGetTimezone, HoldsAcrossTheTurnOfAMonth) {
  {
    DateTestEnv env("America/New_York");
    env.stop_clock_at(1706749200);  // 31 January 20:00 local, 1 February 01:00 UTC
    EXPECT_EQ(env.text(env.dates().now()), "2024-01-31 20:00:00");
    EXPECT_EQ(core::src_get_timezone(env.dates()), "-05:00");
  }
  {
    DateTestEnv env("Africa/Johannesburg");
    env.stop_clock_at(1709247600);  // 1 March 01:00 local, 28 February 23:00 UTC
    EXPECT_EQ(env.text(env.dates().now()), "2024-03-01 01:00:00");
    EXPECT_EQ(core::src_get_timezone(env.dates()), "+02:00");
  }
}

// Pairs of neighbouring seconds around both switches of 2024, so an offset that changes a second
// early or late is caught.
TEST(SrcGetTimezone, FollowsDaylightSavingTimeToTheSecond) {
  DateTestEnv env("Europe/Berlin");
  const struct {
    std::int64_t now;
    const char* offset;
  } cases[] = {
      {1711846799, "+01:00"},  // 2024-03-31 01:59:59 CET
      {1711846800, "+02:00"},  // 03:00:00 CEST
      {1729990799, "+02:00"},  // 2024-10-27 02:59:59 CEST
      {1729990800, "+01:00"},  // 02:00:00 CET
  };
  for (const auto& c : cases) {
    env.stop_clock_at(c.now);
    EXPECT_EQ(core::src_get_timezone(env.dates()), c.offset) << c.now;
  }
}

struct Since2020Case {
  double year, month, day, hour;
  double expected;
};

// The count starts at local midnight of 1 January 2020. 1 March 2020 is 31 + 29 = 60 days later,
// and 60 * 86400 = 5184000; 1 January 2021 is 366 days, 31622400 seconds. Leap days are thus
// included.
TEST(ScrTimeSince2020, CountsSecondsOnTheLocalClock) {
  const Since2020Case cases[] = {
      {2020, 1, 1, 0, 0},          {2020, 3, 1, 0, 5184000},     {2021, 1, 1, 0, 31622400},
      {2022, 8, 1, 0, 81475200},   {2024, 2, 29, 12, 131371200}, {2024, 3, 1, 0, 131414400},
  };
  DateTestEnv env("Asia/Kolkata");
  for (const Since2020Case& c : cases) {
    // `env.local` gives the instant at which the zone's clock shows these fields, and the clock is
    // stopped there.
    env.stop_clock_at(unix_of(env.local(c.year, c.month, c.day, c.hour)));
    EXPECT_EQ(core::scr_time_since_2020(env.dates()), c.expected) << c.year << "-" << c.month << "-" << c.day;
  }
  env.stop_clock_at(unix_of(env.local(2024, 3, 1, 0, 0, 7)));
  EXPECT_EQ(core::scr_time_since_2020(env.dates()), 131414407);
}

// Both instants show 02:30 on the local clock. The count follows that clock, so it is the same
// although 3600 seconds have passed.
TEST(ScrTimeSince2020, DropsAnHourWhenTheClockGoesBack) {
  DateTestEnv env("Europe/Berlin");
  env.stop_clock_at(1729989000);  // 2024-10-27 02:30 CEST
  const double summer = core::scr_time_since_2020(env.dates());
  env.stop_clock_at(1729992600);  // an hour later: 02:30 CET
  EXPECT_EQ(core::scr_time_since_2020(env.dates()), summer);
}

// The setting is shared by whatever uses these dates, so a function that switches it for its own
// work has to put it back. Both starting values are tried, because a function that always ended on
// local time would pass with the first alone.
TEST(TimeZoneSetting, EveryClockFunctionLeavesItAsItWas) {
  DateTestEnv env("Asia/Kolkata");
  const std::function<void()> calls[] = {
      [&env] { core::unix_timestamp(env.dates()); },
      [] { core::date_from_timestamp(rt::Value(1659377892)); },
      [&env] { core::src_get_timezone(env.dates()); },
      [&env] { core::scr_time_since_2020(env.dates()); },
  };
  for (TimeZoneSetting setting : {TimeZoneSetting::Local, TimeZoneSetting::Utc}) {
    env.dates().set_timezone(setting);
    for (const auto& call : calls) {
      call();
      EXPECT_EQ(env.dates().timezone(), setting);
    }
  }
}

}  // namespace

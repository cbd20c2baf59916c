/*
 * Checks moving a date by an amount of a unit, the reading of such amounts from values, and the
 * expansion of named formats. The two directions follow different rules: a move back works on the
 * local fields and borrows from larger units, a move forward adds to the UTC fields. Zones are
 * therefore chosen per test: Kolkata, with no clock changes in the years used, for plain
 * arithmetic, and Berlin and New York for the days when clocks change. A result outside the
 * supported years, or an unknown unit, gives no date, shown as "undefined".
 */
#include "core/dates/date_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "date_test_env.h"

namespace {

using dates_test::DateTestEnv;

struct MoveCase {
  double year, month, day, hour, minute, second;
  double amount;
  const char* unit;
  const char* expected;  // local fields, or "undefined"
};

// The start is built and the result written in the same time-zone setting, so a row can be read as
// plain local times. A negative amount moves back.
void expect_moves(DateTestEnv& env, std::initializer_list<MoveCase> cases) {
  for (const MoveCase& c : cases) {
    const double from = env.local(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(env.text(core::src_math_date(env.dates(), from, c.amount, c.unit)), c.expected)
        << env.text(from) << " by " << c.amount << " " << c.unit;
  }
}

// Fractions round away from zero on the way back: -1.5 days moves two whole days. A day the target
// month lacks carries over, so 31 March less a month is 31 February, which becomes 2 March in 2024
// and 3 March in 2023. The row that ends at 1970-01-01 05:30 is Unix second 0 in Kolkata and still
// valid; the hour before it is not.
TEST(SrcMathDate, BackwardBorrowsFromTheLargerUnits) {
  DateTestEnv env("Asia/Kolkata");
  expect_moves(env, {
                        {2024, 3, 5, 14, 7, 9, -1, "day", "2024-03-04 14:07:09"},
                        {2024, 3, 1, 0, 30, 0, -1, "hour", "2024-02-29 23:30:00"},
                        {2023, 3, 1, 0, 0, 30, -45, "second", "2023-02-28 23:59:45"},
                        {2024, 1, 10, 0, 0, 0, -45, "day", "2023-11-26 00:00:00"},
                        {2024, 3, 5, 0, 0, 0, -366, "day", "2023-03-05 00:00:00"},
                        {2024, 2, 15, 0, 0, 0, -365, "day", "2023-02-15 00:00:00"},
                        {2024, 3, 5, 0, 0, 0, -1000, "day", "2021-06-09 00:00:00"},
                        {2024, 1, 15, 0, 0, 0, -13, "month", "2022-12-15 00:00:00"},
                        {2024, 1, 15, 0, 0, 0, -24, "month", "2022-01-15 00:00:00"},
                        {2024, 3, 31, 0, 0, 0, -1, "month", "2024-03-02 00:00:00"},
                        {2023, 3, 31, 0, 0, 0, -1, "month", "2023-03-03 00:00:00"},
                        {2024, 2, 29, 0, 0, 0, -1, "year", "2023-03-01 00:00:00"},
                        {2024, 1, 1, 0, 0, 0, -1, "minute", "2023-12-31 23:59:00"},
                        {2024, 3, 10, 12, 0, 0, -1.5, "day", "2024-03-08 12:00:00"},
                        {2024, 3, 15, 0, 0, 0, -1.5, "month", "2024-01-15 00:00:00"},
                        {2024, 3, 10, 12, 0, 0, -1.5, "hour", "2024-03-10 10:00:00"},
                        {1970, 2, 1, 5, 30, 0, -1, "month", "1970-01-01 05:30:00"},
                        {1970, 1, 1, 5, 30, 0, -1, "hour", "undefined"},  // before 1970 in UTC
                        {2024, 3, 5, 0, 0, 0, -1, "days", "undefined"},
                    });
}

// With the setting at UTC the expected texts show the very fields that are added to. Forward, the
// fraction is dropped: 1.9 days moves one day. The last row would leave the year 3000 and gives no
// date.
TEST(SrcMathDate, ForwardAddsToTheUtcFields) {
  DateTestEnv env("Asia/Kolkata");
  core::TimeZoneSwitch to_utc(env.dates(), rt::TimeZoneSetting::Utc);
  expect_moves(env, {
                        {2024, 1, 31, 10, 0, 0, 1, "month", "2024-03-02 10:00:00"},
                        {2023, 1, 31, 10, 0, 0, 1, "month", "2023-03-03 10:00:00"},
                        {2024, 2, 29, 0, 0, 0, 1, "year", "2025-03-01 00:00:00"},
                        {2024, 3, 10, 12, 0, 0, 1.9, "day", "2024-03-11 12:00:00"},
                        {2024, 12, 31, 23, 59, 59, 1, "second", "2025-01-01 00:00:00"},
                        {2024, 3, 10, 12, 0, 0, 36, "hour", "2024-03-12 00:00:00"},
                        {2024, 3, 10, 12, 0, 0, 90, "minute", "2024-03-10 13:30:00"},
                        {3000, 12, 31, 0, 0, 0, 1, "day", "undefined"},
                    });
}

TEST(SrcMathDate, ForwardKeepsTheUtcDayWhateverTheLocalOne) {
  // 31 January 22:00 in New York is 1 February 03:00 UTC: a month on is
  // 1 March in UTC, 29 February 22:00 locally.
  DateTestEnv env("America/New_York");
  const double from = env.local(2024, 1, 31, 22, 0, 0);
  // Adding the month to the local fields would make 31 February, carried to 2 March at 22:00.
  EXPECT_EQ(env.text(core::src_math_date(env.dates(), from, 1, "month")), "2024-02-29 22:00:00");
}

// 0.9 loses its fraction and becomes 0. The tiny negative amount must count as zero as well;
// rounded like -1.5, it would move a whole unit back, up to a year.
TEST(SrcMathDate, NothingMovesByZeroOrAlmostZero) {
  DateTestEnv env("Asia/Kolkata");
  const double from = env.local(2024, 3, 5, 14, 7, 9);
  for (const char* unit : {"second", "minute", "hour", "day", "month", "year"}) {
    for (double amount : {0.0, -0.0, 0.9, -0.000001}) {
      const auto moved = core::src_math_date(env.dates(), from, amount, unit);
      ASSERT_TRUE(moved) << unit;
      EXPECT_EQ(rt::DateTime::unix_seconds_of(*moved), rt::DateTime::unix_seconds_of(from)) << unit << amount;
    }
  }
}

// Both signs are tried because each direction has its own way of working, and each must refuse the
// name.
TEST(SrcMathDate, OnlyTheSixUnitNamesCount) {
  DateTestEnv env;
  const double from = env.local(2024, 3, 5);
  for (const char* unit : {"days", "Day", "week", "", "ms", "seconds", "YEAR"}) {
    EXPECT_FALSE(core::src_math_date(env.dates(), from, 1, unit)) << unit;
    EXPECT_FALSE(core::src_math_date(env.dates(), from, -1, unit)) << unit;
  }
}

// Blanks around the number and one sign are allowed, but the rest must be a finite decimal number:
// "2 days" is not cut down to 2, and "1e999", too large for a double, gives nothing rather than
// infinity.
TEST(DateAmount, NumbersAndTextsThatSpellThem) {
  const struct {
    rt::Value amount;
    std::optional<double> expected;
  } cases[] = {
      {rt::Value(2.5), 2.5},
      {rt::Value(true), 1.0},
      {rt::Value("3"), 3.0},
      {rt::Value(" -1.5\t"), -1.5},
      {rt::Value("+2"), 2.0},
      {rt::Value("1e2"), 100.0},
      {rt::Value(".5"), 0.5},
      {rt::Value(""), std::nullopt},
      {rt::Value("+"), std::nullopt},
      {rt::Value("+-2"), std::nullopt},
      {rt::Value("--2"), std::nullopt},
      {rt::Value("2 days"), std::nullopt},
      {rt::Value("0x10"), std::nullopt},
      {rt::Value("inf"), std::nullopt},
      {rt::Value("nan"), std::nullopt},
      {rt::Value("1e999"), std::nullopt},
      {rt::Value(std::numeric_limits<double>::infinity()), std::nullopt},
      {rt::Value(), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(core::date_amount(c.amount), c.expected) << c.amount.to_text();
}

// The amount can also be passed as a value; text that spells no number gives no date instead of a
// move by zero.
TEST(SrcMathDate, TextAmountsMoveAsTheirNumbers) {
  DateTestEnv env;
  const double from = env.local(2024, 3, 5);
  EXPECT_EQ(env.text(core::src_math_date(env.dates(), from, rt::Value(" -2 "), "day")), "2024-03-03 00:00:00");
  EXPECT_EQ(env.text(core::src_math_date(env.dates(), from, rt::Value("1"), "month")), "2024-04-05 00:00:00");
  EXPECT_EQ(env.text(core::src_math_date(env.dates(), from, rt::Value("two"), "day")), "undefined");
}

// Berlin's clocks jump from 02:00 to 03:00 on 31 March 2024. A day back keeps the local noon, so
// 23 hours pass: from 10:00 UTC on Sunday to 11:00 UTC on Saturday.
TEST(SrcMathDate, DayStepsAcrossTheSpringForwardInBerlin) {
  DateTestEnv env("Europe/Berlin");
  const double sunday_noon = env.local(2024, 3, 31, 12, 0, 0);
  const auto back = core::src_math_date(env.dates(), sunday_noon, -1, "day");
  ASSERT_TRUE(back);
  EXPECT_EQ(env.text(*back), "2024-03-30 12:00:00");
  EXPECT_NEAR(rt::DateTime::seconds_between(*back, sunday_noon), 23 * 3600, 1e-3);

  // Forward, the UTC time is kept instead: Saturday 11:00 UTC becomes Sunday 11:00 UTC, a full 24
  // hours later but 13:00 on the local clock.
  const double saturday_noon = env.local(2024, 3, 30, 12, 0, 0);
  const auto forward = core::src_math_date(env.dates(), saturday_noon, 1, "day");
  ASSERT_TRUE(forward);
  EXPECT_EQ(env.text(*forward), "2024-03-31 13:00:00");
  EXPECT_NEAR(rt::DateTime::seconds_between(*forward, saturday_noon), 24 * 3600, 1e-3);
}

// A move back whose local fields land in the hour the clocks skipped still
// moves by the time asked; days keep the local clock time where it exists.
TEST(SrcMathDate, BackIntoTheSkippedHourMovesByTheTimeAsked) {
  // New York skips 02:00 to 03:00 on 10 March 2024. An hour back from 03:30 would be 02:30, which
  // does not exist, so 3600 seconds are taken off instead: 07:30 UTC becomes 06:30 UTC, 01:30
  // local. For -0.5 the rounded step also lands on 02:30, and then the true half hour counts,
  // giving 03:00. Two hours back from 03:30 lands on 01:30, which exists, so the fields decide
  // although one real hour passes.
  DateTestEnv env("America/New_York");
  expect_moves(env, {
                        {2024, 3, 10, 3, 30, 0, -1, "hour", "2024-03-10 01:30:00"},
                        {2024, 3, 10, 4, 30, 0, -2, "hour", "2024-03-10 01:30:00"},
                        {2024, 3, 10, 3, 15, 0, -30, "minute", "2024-03-10 01:45:00"},
                        {2024, 3, 10, 3, 0, 30, -60, "second", "2024-03-10 01:59:30"},
                        {2024, 3, 10, 3, 30, 0, -0.5, "hour", "2024-03-10 03:00:00"},  // fraction and all
                        // Outside the skipped hour the local fields decide.
                        {2024, 3, 10, 4, 30, 0, -1, "hour", "2024-03-10 03:30:00"},
                        {2024, 3, 10, 3, 30, 0, -2, "hour", "2024-03-10 01:30:00"},
                        // A day back to a time that night does not have: the
                        // offset before the change reads it.
                        {2024, 3, 11, 2, 30, 0, -1, "day", "2024-03-10 03:30:00"},
                        {2024, 3, 11, 12, 0, 0, -1, "day", "2024-03-10 12:00:00"},
                    });
  const double at = env.local(2024, 3, 10, 3, 30, 0);
  EXPECT_NEAR(rt::DateTime::seconds_between(*core::src_math_date(env.dates(), at, -1, "hour"), at), 3600, 1e-3);
}

// The same wall time in the repeated hour is one instant, whatever was
// moved before it.
TEST(SrcMathDate, ARepeatedHourGivesTheEarlierInstantEveryTime) {
  DateTestEnv env("America/New_York");
  const double july = env.local(2024, 7, 1, 12, 0, 0);
  const double december = env.local(2024, 12, 1, 12, 0, 0);
  // The moved date is thrown away; the call is there to leave a summer or a winter date as the
  // last one converted. July comes again after December so that a summer date also follows a
  // winter one. 01:30 happens twice that night, at 05:30 and 06:30 UTC, and 1730611800 is the
  // first.
  for (const double before : {july, december, july}) {
    (void)core::src_math_date(env.dates(), before, -0.0001, "second");
    const double repeated = env.local(2024, 11, 3, 1, 30, 0);
    EXPECT_EQ(rt::DateTime::unix_seconds_of(repeated), 1730611800);
    EXPECT_EQ(rt::DateTime::unix_seconds_of(*core::src_math_date(env.dates(), repeated, 0, "second")), 1730611800);
  }
}

// Even 1e11 of the smallest unit is about 3169 years, past either end of the range. An amount such
// as 1e300 must be refused without walking there unit by unit, or the test would not finish.
TEST(SrcMathDate, HugeAmountsEndAtOnce) {
  DateTestEnv env("Asia/Kolkata");
  const double from = env.local(2024, 3, 5, 14, 7, 9);
  const double inf = std::numeric_limits<double>::infinity();
  for (const char* unit : {"second", "minute", "hour", "day", "month", "year"}) {
    for (double amount : {-1e11, -1e12, -1e15, -1e300, 1e11, 1e15, 1e300, -std::numeric_limits<double>::max()}) {
      EXPECT_FALSE(core::src_math_date(env.dates(), from, amount, unit)) << unit << " " << amount;
    }
    for (double amount : {std::nan(""), inf, -inf}) {
      EXPECT_FALSE(core::src_math_date(env.dates(), from, amount, unit)) << unit << " " << amount;
    }
  }
  // A start date that is no finite number is refused in both directions, even with an ordinary
  // amount.
  EXPECT_FALSE(core::src_math_date(env.dates(), std::nan(""), -1, "day"));
  EXPECT_FALSE(core::src_math_date(env.dates(), inf, 1, "day"));
}

TEST(SrcMathDate, LongWaysBackStayExact) {
  DateTestEnv env("Asia/Kolkata");  // no daylight saving time since 1945
  // With one fixed offset all the way, the move through local fields must equal plain subtraction
  // of seconds, here back to 1992.
  const double from = env.local(2024, 3, 5, 14, 7, 9);
  const auto back = core::src_math_date(env.dates(), from, -1e9, "second");
  ASSERT_TRUE(back);
  EXPECT_EQ(rt::DateTime::unix_seconds_of(*back), rt::DateTime::unix_seconds_of(from) - 1e9);

  // Whole 400-year cycles of days land on the same calendar day.
  const double late = env.local(2900, 6, 15, 8, 0, 0);
  // 400 years are 146097 days. The rows below add a remainder on either side of whole cycles: 400
  // days more than one cycle is a year of 365 days and 35 days further, 11 May 2499.
  EXPECT_EQ(env.text(core::src_math_date(env.dates(), late, -146097, "day")), "2500-06-15 08:00:00");
  EXPECT_EQ(env.text(core::src_math_date(env.dates(), late, -146097 - 30, "day")), "2500-05-16 08:00:00");
  EXPECT_EQ(env.text(core::src_math_date(env.dates(), late, -2 * 146097 + 1, "day")), "2100-06-16 08:00:00");
  EXPECT_EQ(env.text(core::src_math_date(env.dates(), late, -146097 - 400, "day")), "2499-05-11 08:00:00");
  EXPECT_EQ(env.text(core::src_math_date(env.dates(), late, -4800 * 2, "month")), "2100-06-15 08:00:00");
  // Eight cycles are 3200 years, which ends far before 1970.
  EXPECT_EQ(env.text(core::src_math_date(env.dates(), late, -8 * 146097 * 24, "hour")), "undefined");
}

// A name that is not known comes back unchanged, which lets a caller pass a ready template through
// the same function. Case matters for the L names, so "lt" and "Ll" are not expanded, while the
// ISO and RFC names are accepted in several spellings, though not with a hyphen.
TEST(SrcDateLocalizedFormats, NamesExpandToTemplates) {
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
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
      {"iso8601", "{YYYY}-{MM}-{DD}T{HH}:{mm}:{ss}{Z}"},
      {"ISO8601", "{YYYY}-{MM}-{DD}T{HH}:{mm}:{ss}{Z}"},
      {"Iso 8601", "{YYYY}-{MM}-{DD}T{HH}:{mm}:{ss}{Z}"},
      {"RFC 3339", "{YYYY}-{MM}-{DD}T{HH}:{mm}:{ss}{Z}"},
      {"rfc3339", "{YYYY}-{MM}-{DD}T{HH}:{mm}:{ss}{Z}"},
      {"Twitch", "{YYYY}-{MM}-{DD}T{HH}:{mm}:{ss}{Z}"},
      {"lt", "lt"},
      {"Ll", "Ll"},
      {"iso-8601", "iso-8601"},
      {"{DD}.{MM}.{YYYY}", "{DD}.{MM}.{YYYY}"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(core::src_date_localized_formats(c.name), c.expected) << c.name;
}

}  // namespace

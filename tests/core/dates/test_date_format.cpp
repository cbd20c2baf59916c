/*
 * Checks how a date is written by a template, mostly against one fixed date and a clock stopped at
 * that same instant. The tables compare optional strings, since a template with an unknown token
 * gives no result at all instead of a partial one. Later tests switch to UTC, walk the years 1 to
 * 9999, and call the helpers for ordinals, names and single tokens directly.
 */
#include "core/dates/date_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "date_test_env.h"

namespace {

using dates_test::DateTestEnv;

// An empty string and nullopt are different outcomes here: the empty template succeeds and writes
// nothing.
struct FormatCase {
  const char* date_template;
  std::optional<std::string> expected;
};

// Tuesday 5 March 2024, 14:07:09 at +01:00.
class DateFormat : public ::testing::Test {
 protected:
  // The clock must stand in winter because {Z} takes its offset from the clock; left running, the
  // expected +01:00 would become +02:00 in summer.
  DateFormat() : env("Europe/Berlin") {
    date = env.local(2024, 3, 5, 14, 7, 9);
    env.stop_clock_at(static_cast<std::int64_t>(rt::DateTime::unix_seconds_of(date)));
  }

  void expect_all(std::initializer_list<FormatCase> cases, double at) {
    for (const FormatCase& c : cases) {
      EXPECT_EQ(core::src_format_date(env.dates(), c.date_template, at), c.expected) << c.date_template;
    }
  }

  DateTestEnv env;
  double date = 0;
};

// Weekdays count from Sunday as 0, so Tuesday is 2. Rows such as {H}{HH} put two tokens side by
// side: "14" and "14" make "1414", "9" and "09" make "909".
TEST_F(DateFormat, EveryTokenWritesItsField) {
  expect_all(
      {
          {"{YYYY}-{MM}-{DD}", "2024-03-05"},
          {"{D}/{M}/{YY}", "5/3/24"},
          {"{dddd}, {MMMM} {Do}", "Tuesday, March 5th"},
          {"{ddd} {MMM}", "Tue Mar"},
          {"{dd}", "Tu"},
          {"{d}", "2"},
          {"{do}", "2nd"},
          {"{Mo}", "3rd"},
          {"{h}:{mm} {A}", "2:07 PM"},
          {"{hh}", "02"},
          {"{H}{HH}", "1414"},
          {"{k}", "14"},
          {"{kk}", "14"},
          {"{m}", "7"},
          {"{a}", "pm"},
          {"{s}{ss}", "909"},
          {"{Z}", "+01:00"},
          {"{ZZ}", "+0100"},
          {"{X}", "1709644029"},
          {"{YYYY}-{MM}-{DD}T{HH}:{mm}:{ss}{Z}", "2024-03-05T14:07:09+01:00"},
      },
      date);
}

// Midnight is where the clocks differ: at 0:30 {h} and {H} write 0, while {k} writes 24. Noon
// stays 12 in both {h} and {k}.
TEST_F(DateFormat, TwelveAndTwentyFourHourClocks) {
  const struct {
    int hour, minute;
    const char* date_template;
    const char* expected;
  } cases[] = {
      {0, 30, "{h}|{hh}|{a}|{A}|{H}|{HH}|{k}|{kk}", "0|00|am|AM|0|00|24|24"},
      {12, 30, "{h}|{hh}|{a}|{A}|{k}", "12|12|pm|PM|12"},
      {9, 5, "{h}|{hh}|{k}|{kk}|{m}|{mm}", "9|09|9|09|5|05"},
      {23, 59, "{h}|{hh}|{k}|{A}", "11|11|23|PM"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::src_format_date(env.dates(), c.date_template, env.local(2024, 3, 5, c.hour, c.minute)), c.expected)
        << c.hour;
  }
}

// In "{{YYYY}}" the inner pair is the token and the outer braces stay. A "}" with no partner ends
// the replacing, so "{M}}{D}" becomes "3}{D}" with the day left as written.
TEST_F(DateFormat, BracesThatDoNotPairStayAsText) {
  expect_all(
      {
          {"no tokens here", "no tokens here"},
          {"", ""},
          {"{MM}/{MM}", "03/03"},
          {"{{YYYY}}", "{2024}"},
          {"{YYYY", "{YYYY"},
          {"a}{YYYY}", "a}{YYYY}"},
          {"{M}}{D}", "3}{D}"},
          {"}{", "}{"},
          {"{M}{", "3{"},
          {"Jahr {YYYY} – Tag {D} 日", "Jahr 2024 – Tag 5 日"},
      },
      date);
}

// Names are matched exactly: case counts, blanks inside the braces are not trimmed, and a longer
// run such as DDDD is not cut down to a known token.
TEST_F(DateFormat, OneUnknownTokenSpoilsTheWholeResult) {
  expect_all(
      {
          {"{yyyy}", std::nullopt},
          {"{YYYY}-{}", std::nullopt},
          {"{ YYYY }", std::nullopt},
          {"{YYYY}-{MM}-{Q}", std::nullopt},
          {"{DDDD}", std::nullopt},
      },
      date);
}

// The template "plain" has no token that would use the date, and infinity is still refused.
TEST_F(DateFormat, DatesThatAreNoNumberCannotBeWritten) {
  EXPECT_FALSE(core::src_format_date(env.dates(), "{YYYY}", std::nan("")));
  EXPECT_FALSE(core::src_format_date(env.dates(), "plain", std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(core::src_date_replace_token(env.dates(), "X", -std::numeric_limits<double>::infinity()));
}

TEST_F(DateFormat, OffsetIsTheOneInForceNowNotAtTheDate) {
  // Written in winter, a summer date still carries today's +01:00.
  EXPECT_EQ(core::src_format_date(env.dates(), "{HH}{Z}", env.local(2024, 7, 1, 12)), "12+01:00");
}

// The setting moves the fields from 14:07 to 13:07, but {X} names the instant and stays the same.
TEST_F(DateFormat, FieldsFollowTheTimeZoneSetting) {
  core::TimeZoneSwitch to_utc(env.dates(), rt::TimeZoneSetting::Utc);
  EXPECT_EQ(core::src_format_date(env.dates(), "{YYYY}-{MM}-{DD} {HH}:{mm}:{ss} {X}", date), "2024-03-05 13:07:09 1709644029");
}

TEST_F(DateFormat, UnusualFirstAndLastDates) {
  core::TimeZoneSwitch to_utc(env.dates(), rt::TimeZoneSetting::Utc);
  EXPECT_EQ(core::src_format_date(env.dates(), "{dddd} {D} {MMMM} {YYYY} {X}", env.utc(1970, 1, 1)),
            "Thursday 1 January 1970 0");
  EXPECT_EQ(core::src_format_date(env.dates(), "{ddd} {Do} {MMM} {YY} {kk}", env.utc(3000, 12, 31, 23, 59, 59)),
            "Wed 31st Dec 00 23");
}

// {YY} is cut from the year's digits by position, so short years give less than two: 100 gives "0"
// and 99 gives nothing. mid_year uses the average year length, and aiming at the middle leaves
// room for its drift: for 2024 it gives 45472.07, a day in late June.
TEST_F(DateFormat, EveryYearFormatsWithItsThirdAndFourthDigits) {
  core::TimeZoneSwitch to_utc(env.dates(), rt::TimeZoneSetting::Utc);
  // About the middle of a year, in days from 30 December 1899.
  const auto mid_year = [](int year) { return (year - 1900) * 365.2425 + 182; };
  const struct {
    int year;
    const char* expected;
  } cases[] = {{1, "1 "}, {9, "9 "}, {10, "10 "}, {99, "99 "}, {100, "100 0"}, {999, "999 9"}, {1000, "1000 00"},
               {2024, "2024 24"}, {9999, "9999 99"}};
  for (const auto& c : cases) EXPECT_EQ(core::src_format_date(env.dates(), "{YYYY} {YY}", mid_year(c.year)), c.expected) << c.year;
  // ASSERT ends the walk at the first bad year instead of printing thousands of failures.
  for (int year = 1; year <= 9999; ++year)
    ASSERT_TRUE(core::src_format_date(env.dates(), "{YY}", mid_year(year)).has_value()) << year;
}

TEST(SrcFormatOrdinal, SuffixesByTheLastDigitExceptTheTeens) {
  const struct {
    double n;
    const char* text;
  } cases[] = {{0, "0th"},   {1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},   {10, "10th"},
               {11, "11th"}, {12, "12th"}, {13, "13th"}, {19, "19th"}, {20, "20th"}, {21, "21st"},
               {22, "22nd"}, {23, "23rd"}, {30, "30th"}, {31, "31st"}};
  for (const auto& c : cases) EXPECT_EQ(core::src_format_ordinal(c.n), c.text);
}

// The month table starts at 0 while date fields count months from 1, so March is at index 2.
TEST(SrcDateFormatInit, EnglishNamesFromJanuaryAndSunday) {
  const core::DateNames names = core::src_date_format_init();
  EXPECT_EQ(names.months[0], "January");
  EXPECT_EQ(names.months[8], "September");
  EXPECT_EQ(names.months[11], "December");
  EXPECT_EQ(names.days[0], "Sunday");
  EXPECT_EQ(names.days[6], "Saturday");
}

TEST(SrcDateReplaceToken, NamesOutsideTheTableGiveNothing) {
  DateTestEnv env;
  const double date = env.utc(2024, 3, 5);
  for (const char* name : {"", "y", "YYY", "mmm", "x", "Q", "w", "SSS"}) {
    EXPECT_FALSE(core::src_date_replace_token(env.dates(), name, date)) << name;
  }
  // Shows that the date itself can be written, so the failures above come from the names.
  EXPECT_EQ(core::src_date_replace_token(env.dates(), "MMMM", date), "March");
}

}  // namespace

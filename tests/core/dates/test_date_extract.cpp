/*
 * Checks how dates are read from text by a template. Most tests hold a table of template, text and
 * expected local fields; the result is written out as text again and compared, with "undefined"
 * for a text that gives no date. A field the text lacks is filled in, the year from the clock,
 * month and day with 1 and the time with 0, so the fixture pins the zone and stops the clock. The
 * last two tests read back what the formatter writes and read under the UTC setting.
 */
#include "core/dates/date_extract.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/dates/date_format.h"
#include "core/dates/date_math.h"
#include "date_test_env.h"

namespace {

using dates_test::DateTestEnv;

struct ExtractCase {
  const char* date_template;
  const char* text;
  const char* expected;  // local fields, or "undefined"
};

// A mismatch does not end the loop, so the message names the template and the text to tell which
// row failed.
void expect_all(DateTestEnv& env, std::initializer_list<ExtractCase> cases) {
  for (const ExtractCase& c : cases) {
    EXPECT_EQ(env.text(core::src_extract_date(env.dates(), c.date_template, c.text)), c.expected)
        << c.date_template << " reading " << c.text;
  }
}

// The machine at +01:00, the clock in 2024.
class DateExtract : public ::testing::Test {
 protected:
  DateExtract() : env("Europe/Berlin") { env.stop_clock_at(1709644029); }  // 2024-03-05 14:07:09 CET
  DateTestEnv env;
};

// The {X} row is the instant 18:18:12 UTC, which is 20:18:12 in Berlin's summer. {k} counts hours
// from 1 to 24, so 0:15 is taken as 24:15 and lands on 2 January.
TEST_F(DateExtract, ReadsTheFieldsOfTheTemplate) {
  expect_all(env, {
                      {"{YYYY}-{MM}-{DD}", "2024-03-05", "2024-03-05 00:00:00"},
                      {"{DD}.{MM}.", "05.03.", "2024-03-05 00:00:00"},
                      {"{DD}.{MM}.{YYYY} {HH}:{mm}", "05.03.2024 14:07", "2024-03-05 14:07:00"},
                      {"{HH}:{mm}", "14:07", "2024-01-01 14:07:00"},
                      {"{D}/{M}/{YYYY}", "5/12/2023", "2023-12-05 00:00:00"},
                      {"{HH}{mm}{ss}", "093015", "2024-01-01 09:30:15"},
                      {"{X}", "1659377892", "2022-08-01 20:18:12"},
                      {"{MMMM} {D}, {YYYY}", "July 4, 2025", "2025-07-04 00:00:00"},
                      {"{MMM} {Do}", "Jun 21", "2024-06-21 00:00:00"},
                      {"{k}:{mm}", "0:15", "2024-01-02 00:15:00"},
                      {"Tag {D} – {M} 日", "Tag 9 – 4 日", "2024-04-09 00:00:00"},
                  });
}

// "at " skips three characters whatever they are, so "@@@" will do. In "05.y03" the "." after the
// day is compared, the "y" is not.
TEST_F(DateExtract, LiteralTextSkipsCharactersWithoutComparingThem) {
  expect_all(env, {
                      {"{DD}.x{MM}", "05.y03", "2024-03-05 00:00:00"},
                      {"at {HH}:{mm}", "@@@14:07", "2024-01-01 14:07:00"},
                      // Only the character right after a token is compared: here the
                      // hour is not followed by ":", so neither field is read.
                      {"{DD}.{MM}", "05/03", "2024-01-01 00:00:00"},
                      {"at {HH}:{mm}", "@@@14x07", "2024-01-01 00:00:00"},
                  });
}

// PM adds 12 to hours below 12: 2 becomes 14, while 12 and 13 stay. The marker's case must fit its
// token, so "PM" under {a} leaves 2:07 in the morning.
TEST_F(DateExtract, AfternoonHours) {
  expect_all(env, {
                      {"{h}:{mm} {A}", "2:07 PM", "2024-01-01 14:07:00"},
                      {"{h}:{mm} {A}", "12:30 PM", "2024-01-01 12:30:00"},
                      {"{h}:{mm} {A}", "0:30 AM", "2024-01-01 00:30:00"},
                      {"{h}:{mm} {A}", "12:30 AM", "2024-01-01 12:30:00"},
                      {"{HH}:{mm} {A}", "13:00 PM", "2024-01-01 13:00:00"},
                      {"{h}:{mm} {a}", "2:07 PM", "2024-01-01 02:07:00"},
                      {"{h}:{mm} {a}", "2:07 pm", "2024-01-01 14:07:00"},
                  });
}

// 14:07:09+02:00 is 12:07:09 UTC, so 13:07:09 at Berlin's winter +01:00. The day can move too:
// 00:10 +0200 is 22:10 UTC of the day before, 23:10 on 4 March in Berlin.
TEST_F(DateExtract, WrittenOffsetsAreMovedToLocalTime) {
  expect_all(env, {
                      {"{YYYY}-{MM}-{DD}T{HH}:{mm}:{ss}{Z}", "2024-03-05T14:07:09+02:00", "2024-03-05 13:07:09"},
                      {"{YYYY}-{MM}-{DD}T{HH}:{mm}:{ss}{Z}", "2024-03-05T14:07:09+05:30", "2024-03-05 09:37:09"},
                      {"{YYYY}-{MM}-{DD}T{HH}:{mm}:{ss}{Z}", "2024-03-05T14:07:09-03:30", "2024-03-05 18:37:09"},
                      {"{YYYY}-{MM}-{DD}T{HH}:{mm}:{ss}{Z}", "2024-03-05T14:07:09Z", "2024-03-05 15:07:09"},
                      {"{YYYY}-{MM}-{DD} {HH}:{mm} {ZZ}", "2024-03-05 00:10 +0100", "2024-03-05 00:10:00"},
                      {"{YYYY}-{MM}-{DD} {HH}:{mm} {ZZ}", "2024-03-05 00:10 +0200", "2024-03-04 23:10:00"},
                  });
}

// February 2024 has 29 days, so its 30th becomes 1 March; in 2023 it becomes 2 March. Month 0 is
// the December before, day 0 the last day of the month before.
TEST_F(DateExtract, CalendarCarryOfTheBuiltDate) {
  expect_all(env, {
                      {"{YYYY}-{MM}-{DD}", "2024-02-30", "2024-03-01 00:00:00"},
                      {"{YYYY}-{MM}-{DD}", "2023-02-30", "2023-03-02 00:00:00"},
                      {"{YYYY}-{MM}-{DD}", "2024-00-15", "2023-12-15 00:00:00"},
                      {"{YYYY}-{MM}-{DD}", "2024-01-00", "2023-12-31 00:00:00"},
                  });
}

// The lower limit holds for the built date, not just the written year: "1970-00-01" carries back
// to 1 December 1969.
TEST_F(DateExtract, TextsThatCannotBeReadGiveNoDate) {
  expect_all(env, {
                      {"{YYYY}-{MM}-{DD}", "2024/03/05", "undefined"},
                      {"{MM}/{DD}", "ab/05", "undefined"},
                      {"no braces", "2024", "undefined"},
                      {"", "", "undefined"},
                      {"{YYYY}-{MM}-{DD}", "", "undefined"},
                      {"{YYYY}-{MM}", "2024-", "undefined"},
                      {"{YYYY}", "1969", "undefined"},
                      {"{YYYY}-{MM}-{DD}", "1970-00-01", "undefined"},  // before 1970
                      {"{YYYY}", "3002", "undefined"},
                  });
}

// The clock's year is 2024 too, so the first two rows do not prove that the year was read. They
// check the month, and that a reading which stops early still gives a date.
TEST_F(DateExtract, BracesThatDoNotPairStopTheReading) {
  expect_all(env, {
                      {"{YYYY}}-{MM}", "2024}-03", "2024-01-01 00:00:00"},
                      {"{MM}/{a{YYYY}", "03/a2024", "2024-03-01 00:00:00"},
                      {"}{YYYY}", "x2024", "undefined"},  // no token read at all
                      {"{YYYY", "2024", "undefined"},
                      {"{{}}", "2024", "undefined"},
                  });
}

// 5 March 2024 is a Tuesday, yet "Fri, Mar 5, 2024" is accepted: the weekday is not held against
// the date.
TEST_F(DateExtract, UnknownTokensAndWeekdaysAreNoFailure) {
  expect_all(env, {
                      {"{Q}{YYYY}", "2024", "2024-01-01 00:00:00"},
                      {"{dddd}, {MMMM} {D}, {YYYY} {h}:{mm} {A}", "Tuesday, March 5, 2024 2:07 PM",
                       "2024-03-05 14:07:00"},
                      {"{ddd}, {MMM} {D}, {YYYY}", "Fri, Mar 5, 2024", "2024-03-05 00:00:00"},
                  });
}

// What a format leaves out is lost on the way: "LT" writes "2:07 PM", which comes back on 1
// January without its seconds.
TEST_F(DateExtract, ReadsBackWhatTheNamedFormatsWrite) {
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"LT", "2024-01-01 14:07:00"},   {"LTS", "2024-01-01 14:07:09"},  {"L", "2024-03-05 00:00:00"},
      {"l", "2024-03-05 00:00:00"},    {"LL", "2024-03-05 00:00:00"},   {"ll", "2024-03-05 00:00:00"},
      {"LLL", "2024-03-05 14:07:00"},  {"lll", "2024-03-05 14:07:00"},  {"LLLL", "2024-03-05 14:07:00"},
      {"llll", "2024-03-05 14:07:00"}, {"iso8601", "2024-03-05 14:07:09"}, {"Twitch", "2024-03-05 14:07:09"},
  };
  const double date = env.local(2024, 3, 5, 14, 7, 9);
  for (const auto& c : cases) {
    const std::string date_template = core::src_date_localized_formats(c.name);
    const auto written = core::src_format_date(env.dates(), date_template, date);
    ASSERT_TRUE(written) << c.name;
    EXPECT_EQ(env.text(core::src_extract_date(env.dates(), date_template, *written)), c.expected) << c.name << ": " << *written;
  }
}

TEST(DateExtractInUtc, BuildsTheFieldsInTheTimeZoneSetting) {
  DateTestEnv env("Asia/Kolkata");
  env.stop_clock_at(1709644029);
  core::TimeZoneSwitch to_utc(env.dates(), rt::TimeZoneSetting::Utc);
  EXPECT_EQ(env.text(core::src_extract_date(env.dates(), "{YYYY}-{MM}-{DD} {HH}:{mm}", "2024-03-05 14:07")),
            "2024-03-05 14:07:00");
  // The text above is written in the same setting it was read in, so a wrong zone used for both
  // would go unseen. The Unix seconds settle it: 14:07 in Kolkata would be 19800 less.
  const auto date = core::src_extract_date(env.dates(), "{YYYY}-{MM}-{DD} {HH}:{mm}", "2024-03-05 14:07");
  ASSERT_TRUE(date);
  EXPECT_EQ(rt::DateTime::unix_seconds_of(*date), 1709647620);
}

}  // namespace

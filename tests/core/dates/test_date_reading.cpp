/*
 * Reads single date-format tokens from a text and compares the outcome with fixed expectations.
 * The fixture's `read` hands the token, the text, the literal expected next and the state so far
 * to `src_date_reverse_token`. Three outcomes are told apart: no value when the reading fails, a
 * state with length 0 when nothing was taken, and a state whose length counts the characters
 * taken. The fixed zone and stopped clock matter wherever a result rests on local time or the
 * current year.
 */
#include "core/dates/date_reading.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/utils/dev_log.h"
#include "date_test_env.h"

namespace {

using core::DateParseState;
using dates_test::DateTestEnv;

// The machine is at +01:00 and the clock in 2024 for every reading here.
class DateReading : public ::testing::Test {
 protected:
  DateReading() : env("Europe/Berlin") { env.stop_clock_at(1709644029); }  // 2024-03-05 14:07:09 CET

  // `next` decides where a token may end. With "/" that character must follow, with "" the text
  // must be over, and with "{" whatever follows is accepted, so HH on "0930" takes 09 and leaves
  // 30. Leaving `state` out makes the call the first of a parse.
  std::optional<DateParseState> read(const char* token, const char* text, const char* next,
                                     std::optional<DateParseState> state = std::nullopt) {
    return core::src_date_reverse_token(env.dates(), token, text, next, std::move(state));
  }

  DateTestEnv env;
};

struct FieldCase {
  const char* token;
  const char* text;
  const char* next;
  // Pointer to member, so that one table can check day, month, hour, minute and second through the
  // same loop.
  double DateParseState::*field;
  std::optional<double> value;  // nullopt: the reading fails
  std::int64_t length;
};

// Length 0 and no value are different results. D on "45/12/2023" succeeds with the fresh state's
// day 1 untouched, while H on "x" fails. The strictness also differs by token: "13:" leaves `h`
// with nothing read but makes `hh` fail. The month has an upper limit only, so MM takes "00" as 0
// and refuses "13".
TEST_F(DateReading, NumbersOfOneOrTwoDigitsAndExactlyTwo) {
  const auto day = &DateParseState::day;
  const auto month = &DateParseState::month;
  const auto hour = &DateParseState::hour;
  const auto second = &DateParseState::second;
  const FieldCase cases[] = {
      {"D", "5/12/2023", "/", day, 5, 1},
      {"D", "15/12/2023", "/", day, 15, 2},
      {"D", "45/12/2023", "/", day, 1, 0},  // too large, and "5" is not followed by "/"
      {"Do", "5th June", " ", day, 1, 0},    // the suffix is not read
      {"M", "12/2023", "/", month, 12, 2},
      {"Mo", "3/", "/", month, 3, 1},
      {"HH", "0930", "{", hour, 9, 2},
      {"H", "930", "{", hour, 9, 1},  // 93 is above 23
      {"H", "x", "", hour, std::nullopt, 0},
      {"MM", "5/2023", "/", month, 1, 0},  // two digits do not fit: nothing read
      {"MM", "ab/", "/", month, std::nullopt, 0},
      {"MM", "00/", "/", month, 0, 2},
      {"MM", "13/", "/", month, std::nullopt, 0},
      {"DD", "31", "", day, 31, 2},
      {"DD", "7", "", day, 7, 1},  // the text ends after one digit
      {"h", "12:", ":", hour, 12, 2},
      {"h", "13:", ":", hour, 0, 0},
      {"hh", "13:", ":", hour, std::nullopt, 0},
      {"s", "7", "", second, 7, 1},
      {"ss", "60", "", second, std::nullopt, 0},
      {"m", "", "", &DateParseState::minute, std::nullopt, 0},  // the text has ended
      {"mm", "", "{", &DateParseState::minute, std::nullopt, 0},
  };
  for (const FieldCase& c : cases) {
    const auto state = read(c.token, c.text, c.next);
    // Stops the test on a mismatch. Past this line a present state implies a present expected
    // value, so `*c.value` below is never read from an empty optional.
    ASSERT_EQ(state.has_value(), c.value.has_value()) << c.token << " " << c.text;
    if (state) {
      EXPECT_EQ((*state).*c.field, *c.value) << c.token << " " << c.text;
      EXPECT_EQ(state->length, c.length) << c.token << " " << c.text;
    }
  }
}

// Two digits turn at 70: 69 becomes 2069 and 70 becomes 1970. Four digits are refused below 1970.
// A wrong character after the year makes the reading fail, as "2024/03" does when "-" should
// follow, where D on "45/12/2023" only reads nothing.
TEST_F(DateReading, YearsOfTwoAndFourDigits) {
  const FieldCase cases[] = {
      {"YY", "69", "", &DateParseState::year, 2069, 2},   {"YY", "70", "", &DateParseState::year, 1970, 2},
      {"YY", "00", "", &DateParseState::year, 2000, 2},   {"YY", "7a", "", &DateParseState::year, std::nullopt, 0},
      {"YY", "2024", "", &DateParseState::year, std::nullopt, 0},
      {"YYYY", "1969", "", &DateParseState::year, std::nullopt, 0},
      {"YYYY", "1970", "", &DateParseState::year, 1970, 4},
      {"YYYY", "2024-03", "-", &DateParseState::year, 2024, 4},
      {"YYYY", "2024/03", "-", &DateParseState::year, std::nullopt, 0},
  };
  for (const FieldCase& c : cases) {
    const auto state = read(c.token, c.text, c.next);
    ASSERT_EQ(state.has_value(), c.value.has_value()) << c.token << " " << c.text;
    if (state) {
      EXPECT_EQ(state->year, *c.value) << c.text;
      EXPECT_EQ(state->length, c.length) << c.text;
    }
  }
}

// A short name in the wrong case, "jun", reads nothing and keeps month 1, while the long "june"
// fails. "Sept 5" fails for MMM because the fourth character is "t" and not the expected space.
TEST_F(DateReading, MonthNamesMatchLetterCase) {
  const FieldCase cases[] = {
      {"MMM", "Jun 5", " ", &DateParseState::month, 6, 3},
      {"MMM", "jun 5", " ", &DateParseState::month, 1, 0},
      {"MMM", "Sept 5", " ", &DateParseState::month, std::nullopt, 0},
      {"MMMM", "June 5", " ", &DateParseState::month, 6, 4},
      {"MMMM", "june 5", " ", &DateParseState::month, std::nullopt, 0},
      {"MMMM", "September", "", &DateParseState::month, 9, 9},
      {"MMMM", "May", "{", &DateParseState::month, 5, 3},
  };
  for (const FieldCase& c : cases) {
    const auto state = read(c.token, c.text, c.next);
    ASSERT_EQ(state.has_value(), c.value.has_value()) << c.token << " " << c.text;
    if (state) {
      EXPECT_EQ(state->month, *c.value) << c.text;
      EXPECT_EQ(state->length, c.length) << c.text;
    }
  }
}

// `A` stores the marker in lower case, whereas `a` stores it as written, so "PM" stays "PM". Text
// after the marker fails the reading when the token is the last one.
TEST_F(DateReading, AmAndPm) {
  EXPECT_EQ(read("A", "PM", "")->am_pm, "pm");
  EXPECT_EQ(read("a", "PM", "")->am_pm, "PM");
  EXPECT_EQ(read("a", "pm", "")->am_pm, "pm");
  EXPECT_EQ(read("A", "AM", "")->length, 2);
  EXPECT_FALSE(read("A", "PM!", ""));
}

// These tokens write midnight as 24, so an hour of 0 is turned into 24 after the reading, while
// the digits "24" themselves are refused for `kk`.
TEST_F(DateReading, HoursToTwentyFour) {
  EXPECT_EQ(read("k", "0", "")->hour, 24);
  EXPECT_FALSE(read("kk", "24", ""));
  EXPECT_EQ(read("kk", "15", "")->hour, 15);
  // Nothing read leaves hour 0 of the fresh state, which becomes 24 too.
  const auto unchanged = read("k", "123", "");
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(unchanged->length, 0);
  EXPECT_EQ(unchanged->hour, 24);
  EXPECT_FALSE(read("k", "x", ""));
}

// The stored value is the local offset minus the written one, in hours. Berlin is at +1 here, so
// "+05:30" gives 1 - 5.5 = -4.5 and "-03:30" gives 1 + 3.5 = 4.5. "Z" in either case counts as
// offset 0 and gives 1. The form must match the token: `ZZ` takes no colon.
TEST_F(DateReading, OffsetsBecomeTheDifferenceToTheLocalOne) {
  const struct {
    const char* token;
    const char* text;
    std::optional<double> diff;
    std::int64_t length;
  } cases[] = {
      {"Z", "+05:30", -4.5, 6}, {"Z", "+01:00", 0, 6},   {"Z", "-03:30", 4.5, 6},  {"ZZ", "-0330", 4.5, 5},
      {"ZZ", "+0545", -4.75, 5}, {"Z", "Z", 1, 1},       {"ZZ", "z", 1, 1},        {"Z", "ab:cd", std::nullopt, 0},
      {"Z", "+05:30x", std::nullopt, 0}, {"ZZ", "+05:30", std::nullopt, 0}, {"Z", "", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    const auto state = read(c.token, c.text, "");
    ASSERT_EQ(state.has_value(), c.diff.has_value()) << c.token << " " << c.text;
    if (state) {
      EXPECT_DOUBLE_EQ(state->diffTM, *c.diff) << c.text;
      EXPECT_EQ(state->length, c.length) << c.text;
    }
  }
}

// At most ten digits are taken. With "{" next, thirteen digits of milliseconds therefore yield the
// first ten as seconds, but eleven digits at the end of the text fail because one is left over.
TEST_F(DateReading, UnixSecondsFillEveryFieldInLocalTime) {
  const auto state = read("X", "1659377892", "");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->length, 10);
  EXPECT_EQ(state->year, 2022);
  EXPECT_EQ(state->month, 8);
  EXPECT_EQ(state->day, 1);
  EXPECT_EQ(state->hour, 20);  // 18:18:12 UTC in CEST
  EXPECT_EQ(state->minute, 18);
  EXPECT_EQ(state->second, 12);
  EXPECT_FALSE(read("X", "16593778920", ""));  // eleven digits at the end
  EXPECT_FALSE(read("X", "x", ""));
  EXPECT_FALSE(read("X", "", ""));
  const auto millis = read("X", "1659377892123", "{");
  ASSERT_TRUE(millis);
  EXPECT_EQ(millis->length, 10);
  EXPECT_EQ(read("X", "86400 ", " ")->length, 5);
  EXPECT_EQ(read("X", "86400", "")->length, 5);  // the text ends before ten digits
}

// A weekday that doesn't match is no failure: the state comes back with length 0, so the loop
// asserts success for every row. The ordinal suffix has to fit its number, hence "2nd" is stepped
// over and "2rd" is not.
TEST_F(DateReading, WeekdaysAreSteppedOverWhenThere) {
  const struct {
    const char* token;
    const char* text;
    const char* next;
    std::int64_t length;
  } cases[] = {
      {"dddd", "Tuesday, March", ",", 7}, {"dddd", "Foo, March", ",", 0}, {"ddd", "Tue, Mar", ",", 3},
      {"ddd", "tue, Mar", ",", 0},        {"dd", "Tu 5", " ", 2},          {"d", "2 5", " ", 1},
      {"d", "7 5", " ", 0},               {"do", "2nd 5", " ", 3},         {"do", "2rd 5", " ", 0},
      {"dddd", "Monday", "{", 6},
  };
  for (const auto& c : cases) {
    const auto state = read(c.token, c.text, c.next);
    ASSERT_TRUE(state) << c.token << " " << c.text;
    EXPECT_EQ(state->length, c.length) << c.token << " " << c.text;
    EXPECT_EQ(state->day, 1) << "weekdays set no field";
  }
}

// "Q" is no known token, so the first call shows the fresh state alone: the clock's year and fixed
// defaults for the rest.
TEST_F(DateReading, FirstCallMakesAFreshStateAndLaterCallsKeepIt) {
  const auto fresh = read("Q", "anything", "");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->year, 2024);
  EXPECT_EQ(fresh->month, 1);
  EXPECT_EQ(fresh->day, 1);
  EXPECT_EQ(fresh->hour, 0);
  EXPECT_EQ(fresh->minute, 0);
  EXPECT_EQ(fresh->second, 0);
  EXPECT_EQ(fresh->diffTM, 0);
  EXPECT_EQ(fresh->am_pm, "am");
  EXPECT_EQ(fresh->length, 0);

  // From here a state is passed on from one token to the next. `read` takes it by value, so the
  // failed X reading can't disturb the caller's copy and the parse goes on from hour 14.
  auto state = read("H", "14", "", fresh);
  EXPECT_FALSE(read("X", "5x", "", state));
  state = read("DD", "05", "", state);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->hour, 14);
  EXPECT_EQ(state->day, 5);
  // The length belongs to the last token and is not summed up: "14" and "05" took two characters
  // each, and the result is 2, not 4.
  EXPECT_EQ(state->length, 2);
}

// Calls the two digit readers directly with a field, its largest value and the next literal.
// `start` is const and serves all three calls, so each result is a state of its own. "77" fails
// because it exceeds 59.
TEST_F(DateReading, HelpersReadIntoTheNamedField) {
  const DateParseState start = core::new_date_parse_state(env.dates());
  const auto one_or_two = core::src_date_reverse_token_1or2(start, "7:", &DateParseState::minute, 59, ":");
  ASSERT_TRUE(one_or_two);
  EXPECT_EQ(one_or_two->minute, 7);
  EXPECT_EQ(one_or_two->length, 1);
  const auto two = core::src_date_reverse_token_2(start, "07:", &DateParseState::minute, 59, ":");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->minute, 7);
  EXPECT_FALSE(core::src_date_reverse_token_2(start, "77:", &DateParseState::minute, 59, ":"));
}

// The minutes are added in the direction of the hours, so "-03:30" is -(3 + 30/60) = -3.5 and not
// -2.5. The expected hours are exact in binary, which allows a plain comparison of the optionals.
TEST(SrcDateTimezoneToNumber, ReadsBothFormsWithTheSignOfTheHours) {
  const core::DevLog silent;
  const struct {
    const char* offset;
    const char* form;
    std::optional<double> hours;
  } cases[] = {
      {"+05:30", "Z", 5.5},   {"-03:30", "Z", -3.5},  {"+00:30", "Z", 0},     {"-00:30", "Z", 0},
      {"+14:00", "Z", 14},    {"-0330", "ZZ", -3.5},  {"+0545", "ZZ", 5.75},  {"Z", "Z", 0},
      {"ab:cd", "Z", std::nullopt}, {"+05", "Z", std::nullopt}, {"+05:30", "X", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::src_date_timezone_to_number(silent, c.offset, c.form), c.hours) << c.offset << " " << c.form;
  }
  // A form that is neither is a mistake of the caller, said on the log.
  ::testing::internal::CaptureStderr();
  // The capture has to be running before this call, since the message is written during it.
  // `DevLog(true)` turns the output on, unlike the default-constructed log used for the table.
  EXPECT_FALSE(core::src_date_timezone_to_number(core::DevLog(true), "+05:30", "X"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "- | Other 0 | Incorrect Token TimeZone\n");
}

}  // namespace

// Date and time commands through runs, on a stopped clock in a pinned zone:
// the current date from switches, the current moment through templates,
// moving a date and the span between two dates.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/run_world.h"
#include "runtime/json/json.h"
#include "support/zone_scope.h"

namespace engine_test {
namespace {

using ::testing::ElementsAre;

namespace dates {
inline constexpr int kGetDateTime = 138, kGetDateTimeFormatted = 247, kMath = 248, kDiff = 249;
// Option values of Date/Time Math's operator and of the unit lists.
inline constexpr int kAdd = 0, kSubtract = 1;
inline constexpr int kSeconds = 0, kMinutes = 1, kHours = 2, kDays = 3, kMonths = 4, kYears = 5;
}  // namespace dates

using DateParams = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// One command record: "v" keys are options and switches, the others texts.
std::string date_command(int type, DateParams params) {
  std::string json = "\"cmd\": " + std::to_string(type) + ", \"ms\": 0";
  for (const auto& [key, value] : params) {
    json += ", \"" + std::string(key) + "\": ";
    if (key[0] == 'v')
      json += value;
    else
      rt::json::encode_text_into(value, json);
  }
  return json;
}

// One Date/Time Math command and what it should store.
struct MathCase {
  const char* input;
  const char* date;
  int operation;
  const char* amount;
  int unit;
  const char* output;
  const char* expected;  // nullptr: nothing
};

class DateCommands : public ::testing::Test {
 protected:
  explicit DateCommands(const char* zone = "UTC") : zone_(zone) {
    auto manual = std::make_unique<rt::ManualClock>();
    frame_clock_ = manual.get();
    runtime.instances().set_clock(std::move(manual));
    core.kv_lan_default = core::src_lan_default();
    engine::CommandRegistry registry = test_commands();
    engine::register_date_commands(registry);
    world.runs.triggers = std::make_unique<engine::TriggerRuns>(world.services(), std::move(registry));
  }
  ~DateCommands() override { world.runs.triggers.reset(); }

  // Stops the date clock at these local fields.
  void stop_clock_at(double year, double month, double day, double hour = 0, double minute = 0, double second = 0) {
    const double date = core.date_time.make(year, month, day, hour, minute, second).value();
    core.date_time.set_fixed_now(static_cast<std::int64_t>(rt::DateTime::unix_seconds_of(date)));
  }

  // Runs the commands as one button and lets the run finish.
  void run(const std::vector<std::string>& commands) {
    world.add_button("dates", "{\"command_list\": " + command_list(commands) + "}");
    world.runs.triggers->scr_trigger_button("dates", rt::kNoHandle, -1, false, rt::Side::Streamer);
    for (int i = 0; i < 3; ++i) {
      frame_clock_->advance_ms(16);
      runtime.instances().run_frame();
    }
  }

  // Runs one command that stores into "global.out" and gives what is stored
  // there (undefined when nothing is).
  rt::Value result(int type, const std::string& out_key, DateParams params) {
    runtime.maps().remove(world.runs.global_variable, "out");
    std::string record = date_command(type, params);
    record += ", \"" + out_key + "\": \"global.out\"";
    run({record});
    return global("out");
  }

  rt::Value math(const MathCase& c) {
    const std::string operation = std::to_string(c.operation);
    const std::string unit = std::to_string(c.unit);
    return result(
        dates::kMath, "b0",
        {{"b1", c.input}, {"b2", c.date}, {"v1", operation}, {"b3", c.amount}, {"v2", unit}, {"b4", c.output}});
  }

  // Runs each case and checks what it stored.
  void expect_math(std::initializer_list<MathCase> cases) {
    for (const MathCase& c : cases) {
      EXPECT_EQ(shown(math(c)), c.expected) << c.input << " " << c.date << " op " << c.operation << " amount '"
                                            << c.amount << "' unit " << c.unit << " " << c.output;
    }
  }

  rt::Value diff(const char* date_template, const char* first, const char* second, int unit) {
    const std::string unit_text = std::to_string(unit);
    return result(dates::kDiff, "b0", {{"b1", date_template}, {"b2", first}, {"b3", second}, {"v1", unit_text}});
  }

  rt::Value global(const std::string& key) { return runtime.maps().find(world.runs.global_variable, key); }

  // What a command stored, as a text when it is one.
  static std::string shown(const rt::Value& stored) {
    if (stored.is_undefined()) return "(nothing stored)";
    return stored.is_string() ? stored.string() : "(not a text) " + stored.to_text();
  }

  static std::string incorrect(std::string_view command) {
    return "Incorrect Input Format in button dates, command " + std::string(command) + " (#0)";
  }

  test_support::ZoneScope zone_;
  rt::Runtime runtime;
  core::CoreState core;
  RecordingAlerts alerts;
  test_support::RunWorld world{runtime, alerts, core};

 private:
  rt::ManualClock* frame_clock_ = nullptr;
};

class DateCommandsInNewYork : public DateCommands {
 protected:
  DateCommandsInNewYork() : DateCommands("America/New_York") {}
};

// ---- Get Date/Time from switches ----

// The switches of command 138 by letter: Y year, M month, D day, W weekday,
// h hour, m minute, s second, N numbers only.
std::string switches_text(std::string_view on) {
  std::string json;
  const char letters[] = "YMDWhmsN";
  for (int i = 0; i < 8; ++i) {
    json += ", \"v" + std::to_string(i) + "\": ";
    json += on.find(letters[i]) != std::string_view::npos ? "true" : "false";
  }
  return json;
}

TEST_F(DateCommands, GetDateTimeAssemblesTheSwitchedParts) {
  stop_clock_at(2024, 3, 3, 9, 5, 7);  // a Sunday
  struct Case {
    const char* on;
    const char* expected;
  };
  const Case cases[] = {
      {"YMD", "2024 March 3rd"},
      {"YMDN", "2024 3 3"},
      {"hmN", "9:05"},
      {"hm", "9h05m"},
      // With the year on, the last character goes when it is no digit.
      {"Ys", "2024 07"},
      {"Yhm", "2024 9h05"},
      {"YhN", "2024 9"},
      {"hN", "9"},
      {"MD", "March 3rd"},
      {"s", "07s"},
      {"W", "Sunday"},
      {"DWN", "3"},
      {"WN", ""},
      {"", ""},
      {"YMDWhms", "2024 March 3rd Sunday 9h05m07"},
      {"YMDWhmsN", "2024 3 3 9:05:07"},
  };
  for (const Case& c : cases) {
    runtime.maps().remove(world.runs.global_variable, "out");
    run({date_command(dates::kGetDateTime, {{"b0", "global.out"}}) + switches_text(c.on)});
    EXPECT_EQ(shown(global("out")), c.expected) << c.on;
  }
  EXPECT_TRUE(alerts.texts.empty());
}

// Minutes and seconds below ten gain a leading zero; those of ten or more
// are written as they are.
TEST_F(DateCommands, GetDateTimeWritesTwoDigitMinutesAndSecondsUnpadded) {
  struct Case {
    int hour, minute, second;
    const char* on;
    const char* expected;
  };
  const Case cases[] = {
      {9, 10, 10, "hmsN", "9:10:10"},     {9, 10, 10, "hms", "9h10m10s"}, {9, 59, 59, "hmsN", "9:59:59"},
      {9, 59, 59, "YMDWhms", "2024 March 3rd Sunday 9h59m59"},        {9, 59, 59, "ms", "59m59s"},
      {23, 10, 5, "hmsN", "23:10:05"},    {23, 5, 10, "hms", "23h05m10s"},
  };
  for (const Case& c : cases) {
    stop_clock_at(2024, 3, 3, c.hour, c.minute, c.second);
    runtime.maps().remove(world.runs.global_variable, "out");
    run({date_command(dates::kGetDateTime, {{"b0", "global.out"}}) + switches_text(c.on)});
    EXPECT_EQ(shown(global("out")), c.expected) << c.hour << ":" << c.minute << ":" << c.second << " " << c.on;
  }
  // The same moments through a template.
  stop_clock_at(2024, 3, 3, 9, 10, 10);
  EXPECT_EQ(shown(result(dates::kGetDateTimeFormatted, "b1", {{"b0", "{HH}:{mm}:{ss} {h}:{m}:{s}"}})),
            "09:10:10 9:10:10");
  stop_clock_at(2024, 3, 3, 9, 59, 59);
  EXPECT_EQ(shown(result(dates::kGetDateTimeFormatted, "b1", {{"b0", "{HH}:{mm}:{ss} {h}:{m}:{s}"}})),
            "09:59:59 9:59:59");
}

TEST_F(DateCommands, GetDateTimeDaySuffixes) {
  const std::pair<int, const char*> days[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},
                                              {10, "10th"}, {11, "11th"}, {12, "12th"}, {13, "13th"},
                                              {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {31, "31st"}};
  for (const auto& [day, expected] : days) {
    stop_clock_at(2024, 1, day);
    runtime.maps().remove(world.runs.global_variable, "out");
    run({date_command(dates::kGetDateTime, {{"b0", "global.out"}}) + switches_text("D")});
    EXPECT_EQ(shown(global("out")), expected) << day;
  }
}

TEST_F(DateCommands, GetDateTimeAtMidnightAndYearsEnd) {
  stop_clock_at(2023, 12, 31, 0, 0, 0);
  runtime.maps().remove(world.runs.global_variable, "out");
  run({date_command(dates::kGetDateTime, {{"b0", "global.out"}}) + switches_text("YMDhmsN")});
  EXPECT_EQ(shown(global("out")), "2023 12 31 0:00:00");
}

// A clock far outside the dates a value is built for still reads: its year
// is held to 1..9999 and written whatever its length.
TEST_F(DateCommands, GetDateTimeOnAClockOutsideTheBuildableYears) {
  core.date_time.set_fixed_now(-59028739200);  // 15 June of the year 99
  run({date_command(dates::kGetDateTime, {{"b0", "global.out"}}) + switches_text("YMD")});
  EXPECT_EQ(shown(global("out")), "99 June 15th");
  EXPECT_EQ(shown(result(dates::kGetDateTimeFormatted, "b1", {{"b0", "{YYYY}/{YY}/{MM}"}})), "99//06");
  core.date_time.set_fixed_now(std::int64_t{1} << 40);  // past the year 9999
  EXPECT_EQ(shown(result(dates::kGetDateTimeFormatted, "b1", {{"b0", "{YYYY}-{MM}-{DD} {HH}:{mm}:{ss}"}})),
            "9999-12-31 23:59:59");
}

// ---- Get Date/Time through a template ----

TEST_F(DateCommands, GetDateTimeFormatsNowWithTemplatesAndNamedFormats) {
  stop_clock_at(2024, 3, 3, 14, 5, 7);
  const std::pair<const char*, const char*> cases[] = {
      {"{YYYY}-{MM}-{DD} {HH}:{mm}:{ss}", "2024-03-03 14:05:07"},
      {"{dddd} the {Do} of {MMMM}, {h} {a}", "Sunday the 3rd of March, 2 pm"},
      {"LLLL", "Sunday, March 3, 2024 2:05 PM"},
      {"l", "3/3/2024"},
      {"Twitch", "2024-03-03T14:05:07+00:00"},
      {"Now", "Now"},
      {"", ""},
      {"{X}", "1709474707"},
  };
  for (const auto& [date_template, expected] : cases)
    EXPECT_EQ(shown(result(dates::kGetDateTimeFormatted, "b1", {{"b0", date_template}})), expected) << date_template;
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(DateCommands, GetDateTimeWithAnUnknownTokenAlertsAndStoresNothing) {
  stop_clock_at(2024, 3, 3);
  EXPECT_TRUE(result(dates::kGetDateTimeFormatted, "b1", {{"b0", "{YYYY}-{yyyy}"}}).is_undefined());
  EXPECT_THAT(alerts.texts, ElementsAre(incorrect("Get Date/Time")));
}

TEST_F(DateCommands, AnElementSuffixStaysPartOfTheKey) {
  stop_clock_at(2024, 3, 3);
  run({date_command(dates::kGetDateTimeFormatted, {{"b0", "{YYYY}"}, {"b1", "global.out[1]"}})});
  EXPECT_EQ(shown(global("out[1]")), "2024");
  EXPECT_TRUE(global("out").is_undefined());
}

TEST_F(DateCommandsInNewYork, TemplatesWriteLocalTimeAndItsOffset) {
  stop_clock_at(2024, 7, 4, 23, 30, 0);  // 03:30 UTC the next day
  EXPECT_EQ(shown(result(dates::kGetDateTimeFormatted, "b1", {{"b0", "{YYYY}-{MM}-{DD} {HH}:{mm}{Z} {ZZ}"}})),
            "2024-07-04 23:30-04:00 -0400");
}

// ---- Date/Time Math ----

TEST_F(DateCommands, DateMathMovesDatesAcrossMonthEndsAndLeapYears) {
  stop_clock_at(2024, 2, 28, 10, 0, 0);
  using namespace dates;
  const char* day = "{YYYY}-{MM}-{DD}";
  const char* stamp = "{YYYY}-{MM}-{DD} {HH}:{mm}:{ss}";
  expect_math({
      {day, "2024-01-31", kAdd, "1", kMonths, "", "2024-03-02"},
      {day, "2023-01-31", kAdd, "1", kMonths, "", "2023-03-03"},
      {day, "2024-03-31", kSubtract, "1", kMonths, "", "2024-03-02"},
      {day, "2024-02-29", kAdd, "1", kYears, "", "2025-03-01"},
      {day, "2024-02-29", kSubtract, "4", kYears, "", "2020-02-29"},
      {day, "2024-03-01", kSubtract, "1", kDays, "", "2024-02-29"},
      {day, "2023-03-01", kSubtract, "1", kDays, "", "2023-02-28"},
      {day, "2000-02-28", kAdd, "1", kDays, "", "2000-02-29"},
      {day, "2100-02-28", kAdd, "1", kDays, "", "2100-03-01"},
      {day, "2024-12-31", kAdd, "1", kDays, "", "2025-01-01"},
      {stamp, "2023-12-31 23:59:59", kAdd, "1", kSeconds, "", "2024-01-01 00:00:00"},
      {stamp, "2024-01-01 00:00:00", kSubtract, "90", kMinutes, "", "2023-12-31 22:30:00"},
      {stamp, "2024-01-01 00:00:00", kAdd, "2.9", kHours, "", "2024-01-01 02:00:00"},
      // Going back, fractions borrow whole units: a day and a half is two days.
      {stamp, "2024-01-01 12:00:00", kSubtract, "1.5", kDays, "", "2023-12-30 12:00:00"},
      // The operator turns the amount; a negative amount goes back.
      {day, "2024-01-10", kAdd, "-3", kDays, "", "2024-01-07"},
      {day, "2024-01-10", kSubtract, "-3", kDays, "", "2024-01-13"},
      {day, "2024-01-10", kAdd, " +7 ", kDays, "", "2024-01-17"},
      {day, "2024-01-10", kAdd, "", kDays, "", "2024-01-10"},
      // Named formats on either side.
      {"{DD}.{MM}.{YYYY}", "28.02.2024", kAdd, "2", kDays, "LL", "March 1, 2024"},
      {"L", "02/28/2024", kAdd, "1", kDays, "", "02/29/2024"},
      {day, "2024-02-28", kAdd, "1", kDays, "{dddd}", "Thursday"},
      // The edges of the dates a value holds.
      {day, "1970-01-02", kSubtract, "1", kDays, "", "1970-01-01"},
      {day, "3000-12-30", kAdd, "1", kDays, "", "3000-12-31"},
  });
  EXPECT_TRUE(alerts.texts.empty());
}

// The date words read the current moment; an empty output takes the input
// as typed, so the word changes only how the date is read.
TEST_F(DateCommands, DateMathDateWordsReadTheCurrentMoment) {
  stop_clock_at(2024, 2, 28, 10, 30, 0);
  using namespace dates;
  const char* day = "{YYYY}-{MM}-{DD}";
  expect_math({
      {day, "today", kAdd, "1", kDays, "", "2024-02-29"},
      {day, "Tomorrow", kAdd, "1", kDays, "", "2024-03-01"},
      {day, "YESTERDAY", kAdd, "1", kDays, "", "2024-02-28"},
      // The moment keeps its time of day.
      {day, "today", kSubtract, "30", kMinutes, "{HH}:{mm}", "10:00"},
  });
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(DateCommandsInNewYork, DateMathDateWordsKeepTheLocalClock) {
  stop_clock_at(2024, 3, 9, 22, 15, 0);  // the night before clocks go forward
  using namespace dates;
  const char* day = "{YYYY}-{MM}-{DD}";
  expect_math({
      {day, "today", kAdd, "0", kSeconds, "{YYYY}-{MM}-{DD} {HH}:{mm} {ZZ}", "2024-03-09 22:15 -0500"},
      // {ZZ} writes the offset in force now, not the date's: tomorrow is read
      // back to its own instant all the same.
      {day, "tomorrow", kAdd, "0", kSeconds, "{YYYY}-{MM}-{DD} {HH}:{mm}", "2024-03-10 23:15"},
  });
}

TEST_F(DateCommands, DateMathRefusalsAlertAndStoreNothing) {
  stop_clock_at(2024, 2, 28);
  using namespace dates;
  const char* day = "{YYYY}-{MM}-{DD}";
  const MathCase cases[] = {
      {"Now", "2024-01-01", kAdd, "1", kDays, "", nullptr},      // no token to read with
      {day, "01/02/2024", kAdd, "1", kDays, "", nullptr},        // the date does not fit
      {day, "1969-12-31", kAdd, "1", kDays, "", nullptr},        // before the first date
      {day, "2024-01-01", kAdd, "1", kDays, "{yyyy}", nullptr},  // a token that is none
      {day, "2024-01-01", kAdd, "one", kDays, "", nullptr},      // an amount that spells no number
      {day, "2024-01-01", kAdd, "1 day", kDays, "", nullptr},
      {day, "2024-01-01", kAdd, "1", 6, "", nullptr},              // a unit off the list
      {day, "2024-01-01", 2, "1", kDays, "", nullptr},             // an operator off the list
      {day, "1970-01-01", kSubtract, "1", kSeconds, "", nullptr},  // past the first date
      {day, "3000-12-31", kAdd, "1", kDays, "", nullptr},          // past the last date
  };
  for (const MathCase& c : cases) {
    alerts.texts.clear();
    const rt::Value stored = math(c);
    EXPECT_TRUE(stored.is_undefined()) << c.input << " " << c.date << " " << c.amount;
    EXPECT_THAT(alerts.texts, ElementsAre(incorrect("Date/Time Math"))) << c.input << " " << c.date << " " << c.amount;
  }
}

// ---- Date/Time Diff ----

TEST_F(DateCommands, DateDiffMeasuresInEveryUnitWithTheSignOfTheOrder) {
  stop_clock_at(2024, 3, 3, 9, 5, 7);
  using namespace dates;
  const char* day = "{YYYY}-{MM}-{DD}";
  struct Case {
    const char* date_template;
    const char* first;
    const char* second;
    int unit;
    double expected;
  };
  const Case cases[] = {
      {day, "2024-01-02", "2024-01-01", kHours, 24},
      {day, "2024-01-01", "2024-01-02", kHours, -24},
      {day, "2024-01-02", "2024-01-01", kSeconds, 86400},
      {day, "2024-01-02", "2024-01-01", kMinutes, 1440},
      {day, "2024-01-02", "2024-01-01", kDays, 1},
      {day, "2024-01-02", "2024-01-01", kMonths, 12 / 365.25},
      {day, "2024-01-02", "2024-01-01", kYears, 1 / 365.25},
      {day, "2024-01-01", "2024-01-01", kDays, 0},
      {day, "2024-03-01", "2024-02-28", kDays, 2},
      {day, "2023-03-01", "2023-02-28", kDays, 1},
      {day, "2000-03-01", "2000-02-28", kDays, 2},
      {day, "2100-03-01", "2100-02-28", kDays, 1},
      {day, "2025-01-01", "2024-01-01", kDays, 366},
      {day, "3000-12-31", "1970-01-01", kDays, 376564},
      {"{HH}:{mm}:{ss}", "00:00:01", "00:00:00", kSeconds, 1},
      // Written offsets are taken off: noon at +02:00 is two hours before noon UTC.
      {"{YYYY}-{MM}-{DD}T{HH}:{mm}{Z}", "2024-01-01T12:00+02:00", "2024-01-01T12:00+00:00", kHours, -2},
      {"twitch", "2024-01-01T12:30:00+05:30", "2024-01-01T07:00:00+00:00", kMinutes, 0},
      // Date words keep only what the template writes: today is its midnight here.
      {day, "today", "2024-03-03", kSeconds, 0},
      {day, "Tomorrow", "yesterday", kDays, 2},
      {"{YYYY}-{MM}-{DD} {HH}:{mm}:{ss}", "today", "2024-03-03 00:00:00", kSeconds, 9 * 3600 + 5 * 60 + 7},
  };
  for (const Case& c : cases) {
    const rt::Value stored = diff(c.date_template, c.first, c.second, c.unit);
    ASSERT_TRUE(stored.is_number()) << c.first << " " << c.second;
    EXPECT_DOUBLE_EQ(stored.real(), c.expected) << c.date_template << " " << c.first << " " << c.second;
  }
  EXPECT_TRUE(alerts.texts.empty());
}

TEST_F(DateCommands, DateDiffRefusalsAlertAndStoreNothing) {
  stop_clock_at(2024, 3, 3);
  const char* day = "{YYYY}-{MM}-{DD}";
  struct Case {
    const char* date_template;
    const char* first;
    const char* second;
    int unit;
  };
  const Case cases[] = {
      {day, "2024-01-01", "Jan 2nd 2024", dates::kDays}, {day, "someday", "2024-01-01", dates::kDays},
      {"Now", "2024-01-01", "2024-01-02", dates::kDays}, {day, "2024-01-01", "2024-01-02", -1},
      {day, "2024-01-01", "1969-12-31", dates::kDays},
  };
  for (const Case& c : cases) {
    alerts.texts.clear();
    EXPECT_TRUE(diff(c.date_template, c.first, c.second, c.unit).is_undefined()) << c.first << " " << c.second;
    EXPECT_THAT(alerts.texts, ElementsAre(incorrect("Date/Time Diff"))) << c.first << " " << c.second;
  }
}

// A refused command leaves the run going.
TEST_F(DateCommands, ARunGoesOnPastARefusal) {
  stop_clock_at(2024, 3, 3);
  run({date_command(
           dates::kMath,
           {{"b0", "global.first"}, {"b1", "{YYYY}"}, {"b2", "x"}, {"v1", "0"}, {"b3", "1"}, {"v2", "3"}, {"b4", ""}}),
       date_command(dates::kGetDateTimeFormatted, {{"b0", "{YYYY}"}, {"b1", "global.second"}})});
  EXPECT_TRUE(global("first").is_undefined());
  EXPECT_EQ(shown(global("second")), "2024");
  EXPECT_THAT(alerts.texts, ElementsAre(incorrect("Date/Time Math")));
}

}  // namespace
}  // namespace engine_test

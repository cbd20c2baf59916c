// The crash report's messages and the crash counter of the automatic
// restart.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/crash/crash_report.h"
#include "runtime/json/json.h"
#include "runtime/value.h"

namespace {

using app::crash::CrashCount;
using app::crash::next_crash_count;

// Text that doesn't parse fails the test with the text printed, yet the test goes on with a
// default value, so the lookups that follow never read an empty optional.
rt::Value decoded(const std::string& text) {
  std::optional<rt::Value> value = rt::json::decode_value(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(rt::Value());
}

// A value that is not a struct yields a default value, so lookups can be nested without a check at
// each level; a wrong shape then shows up as a failed comparison.
rt::Value member_of(const rt::Value& object, std::string_view name) {
  return object.is_struct() ? object.struct_ref()->get(name) : rt::Value();
}
// Tells a member that is absent from one that is present, whatever its value, which a look at the
// value alone might not.
bool has_member(const rt::Value& object, std::string_view name) {
  return object.is_struct() && object.struct_ref()->has(name);
}
// Returns a copy, and an empty array for a value that holds none, so callers can test the size
// before indexing.
rt::Array elements_of(const rt::Value& array) { return array.array_ref() ? *array.array_ref() : rt::Array(); }
// Uses EXPECT because gtest's ASSERT macros can only return from void functions; the empty case
// therefore needs its own fallback before the first element is read.
rt::Value embed_of(const rt::Value& message) {
  const rt::Array embeds = elements_of(member_of(message, "embeds"));
  EXPECT_EQ(embeds.size(), 1u);
  return embeds.empty() ? rt::Value() : embeds[0];
}

TEST(CrashReport, TheTitleFollowsTheContext) {
  // Both 0 and 7 fall back to the numbered unknown title, while -1 has its own. The 1.000001 row
  // requires a context slightly off a whole number to match it still.
  const std::pair<double, const char*> cases[] = {
      {-1, "Unknown Error"}, {1, "HTTP Error"}, {2, "Pubsub Error"}, {3, "Twitch Chat Error"},
      {7, "Unknown (1) Error"}, {0, "Unknown (1) Error"}, {1.000001, "HTTP Error"}};
  for (const auto& [type, title] : cases) EXPECT_EQ(app::crash::report_title(type), title) << type;
}

TEST(CrashReport, TheMainMessageCarriesTheErrorAndEightFields) {
  rt::ErrorRecord error;
  error.message = "boom";
  error.script = "obj_main: step";
  error.line = -1;
  // The run of three line breaks must come out as two, while the single one between b and c stays.
  error.long_message = "a\n\n\nb\nc";
  // A line break inside an entry is dropped and each entry ends with one, so these two become
  // "xy\nz\n".
  error.stacktrace = {"x\ny", "z"};
  app::crash::ReportFacts facts{"x64", "os_linux", 393217, "1", "undefined", "0", "None"};
  const rt::Value message = decoded(app::crash::crash_report_json(error, "HTTP Error", 1700000000, facts, "EXTRA"));

  EXPECT_FALSE(member_of(message, "tts").truthy());
  const rt::Value embed = embed_of(message);
  EXPECT_EQ(member_of(embed, "type").to_text(), "rich");
  EXPECT_EQ(member_of(embed, "title").to_text(), "HTTP Error at 1700000000");
  EXPECT_EQ(member_of(embed, "color").real(), 14177041);
  EXPECT_EQ(member_of(embed, "description").to_text(),
            "**Error:** boom\n**Script Name:** obj_main: step\n**Line Number:** -1\n**Detailed Error: **\n"
            "a\n\nb\nc\n**Stack Trace: **\nxy\nz\n");

  const rt::Array fields = elements_of(member_of(embed, "fields"));
  // Must stop the test on a mismatch: the loop below is bounded by the fields received and would
  // index past the eight expected pairs if there were more.
  ASSERT_EQ(fields.size(), 8u);
  const std::pair<const char*, const char*> expected[] = {
      {"Version", "2022.4.0.alpha"}, {"Architecture", "x64"}, {"OS Type + Version", "os_linux, 393217"},
      {"Twitch Chat Connected", "1"}, {"Pubsub Connected", "undefined"}, {"Bridge Connected", "0"},
      {"User Comment", "None"},      {"Extra Data", "EXTRA"}};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(member_of(fields[i], "name").to_text(), expected[i].first);
    EXPECT_EQ(member_of(fields[i], "value").to_text(), expected[i].second);
    // Only the first three are inline, and the others have no member at all.
    EXPECT_EQ(has_member(fields[i], "inline"), i < 3) << i;
  }
}

TEST(CrashReport, AnEmptyStackEndsTheDescriptionWithItsHeading) {
  rt::ErrorRecord error;
  const rt::Value message = decoded(app::crash::crash_report_json(error, "Unknown Error", 1, {}, ""));
  EXPECT_THAT(member_of(embed_of(message), "description").to_text(), ::testing::EndsWith("\n**Stack Trace: **\n"));
}

TEST(CrashReport, TheExtraMessageHasNoFields) {
  // The quotes in the text must survive being written as JSON and decoded again.
  const rt::Value message = decoded(app::crash::crash_report_extra_json("Pubsub Error", 5, "tail \"quoted\""));
  const rt::Value embed = embed_of(message);
  EXPECT_EQ(member_of(embed, "title").to_text(), "Extra Data for Pubsub Error at 5");
  EXPECT_EQ(member_of(embed, "description").to_text(), "tail \"quoted\"");
  EXPECT_FALSE(has_member(embed, "fields"));
}

TEST(CrashReport, TheThirdQuickCrashStopsTheRestarts) {
  struct Case {
    double last, recent, now;
    double number;
    bool restart;
  };
  // Columns are last crash, count so far, time now, then the expected count and restart. A gap of
  // at most 30 seconds continues the series: 1030 - 1000 = 30 turns 1 into 2, while 31 starts
  // again at 1. A count of 2 would become 3, so it goes back to 0 without a restart.
  const Case cases[] = {
      {0, 0, 5000, 1, true},       // the first crash
      {1000, 1, 1030, 2, true},    // exactly 30 seconds later
      {1000, 1, 1031, 1, true},    // 31 seconds later: a new series
      {1000, 2, 1010, 0, false},   // the third quick one
      {1000, 0, 1010, 1, true},    // and one more after that starts again
      {2000, 1, 1000, 2, true},    // a clock set back counts as quick
  };
  for (const Case& c : cases) {
    const CrashCount count = next_crash_count(c.last, c.recent, c.now);
    // The inputs are printed with a failure, since the rows have no names.
    EXPECT_EQ(count.crash_number, c.number) << c.last << " " << c.recent << " " << c.now;
    EXPECT_EQ(count.restart, c.restart) << c.last << " " << c.recent << " " << c.now;
  }
}

}  // namespace

// What start-up makes of the files it finds: a Twitch file that is no JSON
// object, and the crash marker that holds the timers back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/subsystems.h"
#include "runtime/containers/maps.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;

// JSON that reads, but is no object of accounts: nothing is loaded, the user
// is told, and the file stays as it was.
TEST(StartupFilesProgram, ATwitchFileThatIsNoJsonObjectLoadsNoAccountAndIsLeftAsItIs) {
  for (const char* text : {R"([{"1001": {"login": "ann", "token": "x"}}])", R"("ann")", "42", "null", "true"}) {
    SCOPED_TRACE(text);
    ProgramHarness harness;
    harness.write_file("json/twitch.json", text);
    ASSERT_TRUE(harness.start());
    harness.step_frames(2);
    EXPECT_EQ(harness.runtime().maps().size(harness.subsystems().integrations.twitch_connection), 0u);
    EXPECT_THAT(harness.alerts(), ::testing::Contains(::testing::HasSubstr("json/twitch.json"))) << ::testing::PrintToString(harness.alerts());
    EXPECT_EQ(harness.read_file("json/twitch.json"), text);
  }
}

// After a copy that did not start cleanly (the marker 3 in settings.ini),
// the timer triggers start 30 s later than they would.
TEST(StartupFilesProgram, AfterAFailedStartTheTimerTriggersWaitThirtySecondsMore) {
  for (const bool failed : {false, true}) {
    SCOPED_TRACE(failed ? "after a failed start" : "after a clean end");
    ProgramHarness harness;
    harness.write_file("json/decks_data.json",
                       R"({"default": [{"deck_name": "Timers", "unique_id": "d1", "on": true, "button_list": [)"
                       R"({"button_id": "tick", "command_list": [], "triggers": [{"trg": 8, "timer": 1000}]}]}],)"
                       R"( "crc_list": {}, "image_list": []})");
    if (failed) harness.write_file("settings.ini", "[settings]\nalready_running=3\n");
    ASSERT_TRUE(harness.start());
    const auto ticks = [&] {
      const auto& started = harness.triggers().started();
      return std::count_if(started.begin(), started.end(),
                           [](const test_support::StartedRun& run) { return run.button_id == rt::Value("tick"); });
    };
    harness.step_frames(2);
    harness.advance_ms(29000);
    harness.step_frames(2);
    if (failed)
      EXPECT_EQ(ticks(), 0);
    else
      EXPECT_GT(ticks(), 0);
    harness.advance_ms(3000);
    harness.step_frames(2);
    EXPECT_GT(ticks(), 0);
  }
}

}  // namespace

// The Shutdown action: the Shutdown trigger at once, the end 5 frames later,
// a clean settings.ini afterwards; a second request changes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/subsystems.h"
#include "app/obj_main.h"
#include "engine/triggers/trigger_runs.h"
#include "platform/desktop.h"
#include "runtime/graphics/input.h"
#include "runtime/frame/instances.h"
#include "support/program_harness.h"

namespace {

using ::testing::HasSubstr;
using test_support::ProgramHarness;

std::size_t shutdown_triggers(ProgramHarness& harness) {
  std::size_t n = 0;
  for (const auto& fired : harness.triggers().fired())
    if (fired.event_json.find("Kaltozvirex Shutdown") != std::string::npos) {
      EXPECT_EQ(fired.type, 10);
      EXPECT_THAT(fired.event_json, HasSubstr("\"name\": \"\""));
      ++n;
    }
  return n;
}

TEST(ShutdownTest, ShutdownButtonsStartAndTheProgramEndsFiveFramesLater) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  // A button that listens to the Shutdown trigger by its current name.
  test_support::index_trigger(harness.runtime(), harness.subsystems().decks, model::TriggerType::System, "bye",
                              {{"type", "DRUVO Shutdown"}});
  harness.step_frames(2);
  harness.main().request_shutdown();
  EXPECT_EQ(shutdown_triggers(harness), 1u);
  EXPECT_EQ(harness.triggers().started().size(), 1u);
  EXPECT_EQ(harness.step_frames(4), 4);
  EXPECT_TRUE(harness.running());
  harness.main().request_shutdown();  // a second request while counting down
  EXPECT_EQ(shutdown_triggers(harness), 1u);
  EXPECT_EQ(harness.step_frames(10), 1);
  EXPECT_FALSE(harness.running());
  EXPECT_EQ(harness.exit_code(), 0);
  EXPECT_FALSE(harness.runtime().desktop().icon_shown());
  EXPECT_THAT(harness.read_file("settings.ini"), HasSubstr("already_running=\"0.000000\""));
}

TEST(ShutdownTest, TheTraysQuitGoesTheSameWay) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  harness.runtime().input().inject_close_request();
  // The close reaches obj_main as the tray's Close, a System event of the
  // next frame; the five frames of the countdown follow.
  EXPECT_EQ(harness.step_frames(10), 6);
  EXPECT_EQ(shutdown_triggers(harness), 1u);
  EXPECT_THAT(harness.read_file("settings.ini"), HasSubstr("already_running=\"0.000000\""));
}

TEST(ShutdownTest, ResetIsUserEventTwoAndLeavesTheProgramRunning) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  harness.main().user_event(app::ObjMainEvent::Reset);
  EXPECT_THAT(harness.alerts(), ::testing::Contains(HasSubstr("have been cleared")));
  EXPECT_EQ(harness.step_frames(10), 10);
  EXPECT_EQ(shutdown_triggers(harness), 0u);
}

}  // namespace

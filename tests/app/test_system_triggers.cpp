// The program's own events start the buttons whose system triggers listen
// to them: a deck from a fixture file, the program started headless, and
// start-up, a deck reload, Reset and shutdown each firing their trigger;
// and the key name tables start-up makes beside them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/obj_main.h"
#include "app/reset.h"
#include "engine/triggers/trigger_runs.h"
#include "model/decks/button_index.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "support/program_harness.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using test_support::ProgramHarness;

// The buttons started since the log was last cleared; each has its run.
std::vector<std::string> started_runs(ProgramHarness& harness) {
  std::vector<std::string> ids;
  for (const test_support::StartedRun& run : harness.triggers().started()) {
    EXPECT_NE(harness.runtime().instances().find<engine::ObjActiveButton>(run.run), nullptr) << run.button_id.to_text();
    ids.push_back(run.button_id.to_text());
  }
  return ids;
}

TEST(SystemTriggers, StartupStartsTheButtonsListeningToIt) {
  ProgramHarness harness("app/system_triggers");
  ASSERT_TRUE(harness.start());
  EXPECT_THAT(started_runs(harness), ElementsAre("on-start"));
  EXPECT_THAT(harness.triggers().started()[0].event_json, ::testing::HasSubstr(R"("type": "DRUVO Startup")"));
}

TEST(SystemTriggers, ReloadResetAndShutdownEachStartTheirButton) {
  ProgramHarness harness("app/system_triggers");
  ASSERT_TRUE(harness.start());
  harness.step_frames(1);

  harness.triggers().clear_logs();
  model::DeckServices services = harness.deck_services();
  model::scr_reinit_decks(services, harness.subsystems().decks);
  EXPECT_THAT(started_runs(harness), ElementsAre("on-reload"));

  harness.triggers().clear_logs();
  app::obj_main_reset(harness.runtime(), harness.core(), harness.subsystems());
  EXPECT_THAT(started_runs(harness), ElementsAre("on-reset"));

  harness.triggers().clear_logs();
  harness.main().request_shutdown();
  EXPECT_THAT(started_runs(harness), ElementsAre("on-shutdown"));
}

TEST(SystemTriggers, ADelayedStartupAfterACrashFiresLater) {
  ProgramHarness harness("app/system_triggers");
  harness.write_file("settings.ini", "[settings]\r\nalready_running=\"3.000000\"\r\n");  // start-up failed last time
  ASSERT_TRUE(harness.start());
  EXPECT_THAT(started_runs(harness), IsEmpty());
  harness.advance_ms(30000);
  harness.step_frames(2);
  EXPECT_THAT(started_runs(harness), ElementsAre("on-start"));
}

TEST(SystemTriggers, StartupBuildsTheKeyNameTables) {
  ProgramHarness harness("app/system_triggers");
  ASSERT_TRUE(harness.start());
  const engine::KeyNames& tables = harness.subsystems().runs.key_names;
  EXPECT_EQ(harness.runtime().maps().find(tables.keyboard_buttons, 27), rt::Value("Escape"));
  EXPECT_EQ(harness.runtime().lists().size(tables.keypress_list), 28u);
}

}  // namespace

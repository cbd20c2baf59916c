// Runs in the whole program: decks from the program folder, runs started by
// the Startup event, a repeating timer and a trigger fired by the test,
// frames stepped on the manual clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/runs/obj_active_button.h"
#include "model/decks/button_index.h"
#include "model/decks/deck_services.h"
#include "support/program_harness.h"

namespace {

using ::testing::Contains;
using ::testing::Not;
using test_support::ProgramHarness;

std::size_t count_of(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

std::string break_alert(const std::string& button, int pos) {
  return "You cannot use a break statement outside of Repeat/Re-enable command. Button " + button +
         ", command Break (#" + std::to_string(pos) + ").";
}

class ProgramRuns : public ::testing::Test {
 protected:
  bool start() { return harness.start(); }
  std::size_t runs() { return harness.runtime().instances().count<engine::ObjActiveButton>(); }

  ProgramHarness harness{"app/runs"};
};

TEST_F(ProgramRuns, TheStartupEventRunsItsButtonToItsEnd) {
  ASSERT_TRUE(start());
  EXPECT_TRUE(harness.triggers().run_going("on-start"));
  harness.step_frames(2);
  // The If took its else-block: the Break there alerts, as nothing repeats.
  EXPECT_EQ(count_of(harness.alerts(), break_alert("on-start", 2)), 1u);
  EXPECT_TRUE(harness.triggers().run_going("on-start"));  // its Overtime of 200 ms
  harness.advance_ms(300);
  harness.step_frames(2);
  EXPECT_FALSE(harness.triggers().run_going("on-start"));
}

TEST_F(ProgramRuns, ARepeatingTimerRunsItsButtonEachInterval) {
  ASSERT_TRUE(start());
  harness.advance_ms(1100);
  harness.step_frames(2);
  const std::string split_alert = "Invalid array [nope] in button ticker, command String Split (#2)";
  EXPECT_EQ(count_of(harness.alerts(), split_alert), 2u);  // both passes, at once
  // The run ends once its waiting Break has run; the next tick starts it again.
  harness.advance_ms(600);
  harness.step_frames(2);
  EXPECT_FALSE(harness.triggers().run_going("ticker"));
  harness.advance_ms(400);
  harness.step_frames(2);
  EXPECT_EQ(count_of(harness.alerts(), split_alert), 4u);
  // The Break's condition never holds.
  EXPECT_THAT(harness.alerts(), Not(Contains(break_alert("ticker", 1))));
}

TEST_F(ProgramRuns, ATriggeredButtonOnASwitchedOffDeckNeverRuns) {
  ASSERT_TRUE(start());
  harness.triggers().scr_trigger_button("switched-off", rt::kNoHandle, -1, false, rt::Side::Streamer);
  harness.step_frames(3);
  EXPECT_THAT(harness.alerts(), Not(Contains(break_alert("switched-off", 0))));
  EXPECT_FALSE(harness.triggers().run_going("switched-off"));
}

TEST_F(ProgramRuns, AReloadOfTheDecksLeavesARunningButtonItsOwnCommands) {
  ASSERT_TRUE(start());
  harness.triggers().scr_trigger_button("long", rt::kNoHandle, -1, false, rt::Side::Streamer);
  harness.step_frames(1);
  // The decks are reloaded while the run waits for its second command.
  model::DeckServices services = harness.deck_services();
  model::scr_reinit_decks(services, harness.subsystems().decks, rt::kNoHandle);
  harness.advance_ms(200);
  harness.step_frames(2);
  EXPECT_EQ(count_of(harness.alerts(), break_alert("long", 1)), 1u);
}

TEST_F(ProgramRuns, ResetEndsEveryRun) {
  ASSERT_TRUE(start());
  harness.triggers().scr_trigger_button("long", rt::kNoHandle, -1, false, rt::Side::Streamer);
  harness.step_frames(1);
  ASSERT_TRUE(harness.triggers().run_going("long"));
  harness.triggers().end_all_runs();
  EXPECT_EQ(runs(), 0u);
}

}  // namespace

// The button control commands in the whole program: a delayed Trigger Button
// comes back through the program's timer queue, and a changed look reaches
// the app clients that asked to stay informed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "net/sockets/stay_informed.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;

class ProgramButtonCommands : public ::testing::Test {
 protected:
  // Presses "caller": Trigger Button "target" in 500 ms, then Modify "target".
  void press_caller() {
    ASSERT_TRUE(harness.start());
    harness.triggers().scr_trigger_button("caller", rt::kNoHandle, -1, false, rt::Side::Streamer);
    harness.step_frames(2);
  }
  bool started(const std::string& button, const std::string& event_json) {
    const auto& runs = harness.triggers().started();
    return std::any_of(runs.begin(), runs.end(), [&](const test_support::StartedRun& run) {
      return run.button_id == rt::Value(button) && run.event_json == event_json && run.run != 0;
    });
  }

  ProgramHarness harness{"app/button_commands"};
};

TEST_F(ProgramButtonCommands, ADelayedTriggerButtonStartsItsButtonWhenDue) {
  press_caller();
  EXPECT_FALSE(harness.triggers().run_going("target"));
  harness.advance_ms(500);
  harness.step_frames(1);
  EXPECT_TRUE(started("target", R"({ "trigger_type": 25.0 })"));
}

TEST_F(ProgramButtonCommands, AModifiedLookIsSentToTheStayInformedClients) {
  ASSERT_TRUE(harness.start());
  rt::Runtime& runtime = harness.runtime();
  const rt::Handle clients = harness.subsystems().network.stay_informed->stayinformed_list();
  runtime.lists().add(clients, 7);
  runtime.lists().add(clients, 8);
  harness.triggers().scr_trigger_button("caller", rt::kNoHandle, -1, false, rt::Side::Streamer);
  harness.step_frames(2);
  const std::string notice = R"({ "upd": "SIModification", "ButtonId": "target", "Data": { "text": "Live", "color": 255.0 } })";
  std::vector<double> told;
  for (const test_support::SentMessage& message : harness.connections().sent())
    if (message.bytes == notice) told.push_back(message.socket);
  EXPECT_THAT(told, ::testing::ElementsAre(7, 8));
}

}  // namespace

// obj_main's dialog event: answers to the dialogs runs wait for, and the
// restart question of the settings window.
#include <gtest/gtest.h>

#include "app/obj_main.h"
#include "app/shutdown.h"
#include "app/subsystems.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/frame/instances.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;

// The settings window's restart question after a language change.
TEST(LanguageRestartTest, NoAndOtherDialogsLeaveTheProgramRunning) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  harness.dialogs().set_holding(true);
  app::ObjMainVars& main = harness.subsystems().obj_main;
  const std::int64_t other =
      harness.runtime().dialogs().show_question_async("Something else?", rt::Side::Program);
  main.lan_restart =
      static_cast<double>(harness.runtime().dialogs().show_question_async("Restart now?", rt::Side::Program));
  ASSERT_TRUE(harness.dialogs().answer_held({true, ""}));  // Yes, but to the other question
  ASSERT_TRUE(harness.dialogs().answer_held({false, ""}));
  harness.step_frames(3);
  EXPECT_TRUE(harness.running());
  EXPECT_FALSE(main.restart_at_end);
  EXPECT_EQ(main.already_running, 2);
  EXPECT_NE(other, main.lan_restart.int64_value());
}

TEST(LanguageRestartTest, YesEndsTheProgramWithoutElevationAndKeepsTheMarker) {
  rt::Runtime runtime;
  app::Subsystems subsystems{runtime};
  app::ObjMainVars& main = subsystems.obj_main;
  double& allow_click = subsystems.interface.main_window.allow_click;
  main.already_running = 2;
  allow_click = 0;
  EXPECT_FALSE(app::answer_language_restart(subsystems, 4, "1"));  // no question asked yet
  main.lan_restart = 4;
  EXPECT_FALSE(app::answer_language_restart(subsystems, 5, "1"));
  EXPECT_FALSE(app::answer_language_restart(subsystems, 4, ""));
  EXPECT_FALSE(main.restart_at_end);
  EXPECT_TRUE(app::answer_language_restart(subsystems, 4, "1"));
  EXPECT_TRUE(main.restart_at_end);
  EXPECT_EQ(allow_click, 1);
  // Not 2: the end of the program does not clear the marker this copy wrote,
  // and the restarted copy finds the lock free and starts without asking.
  EXPECT_EQ(main.already_running, 1);
}

// obj_main's dialog event hands a run's answer to the run that waits for it.
TEST(DialogAnswerProgramTest, TheWaitingRunGetsItsAnswerThroughObjMain) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  harness.dialogs().set_holding(true);
  app::Subsystems& g = harness.subsystems();
  rt::Runtime& runtime = harness.runtime();
  rt::MapStore& maps = runtime.maps();
  harness.first_deck_on();
  const rt::Handle button = rt::json::decode(runtime, R"({"button_id": "ask", "persistent": true,
      "overlappable": false, "queueable": false, "group_id": "", "button_duration": 0, "release_duration": 0,
      "deck": 0, "release_list": [], "command_list": [
        {"cmd": 214, "ms": 0, "pos": 0, "b0": "Name?", "b1": "", "b2": "name"},
        {"cmd": 15, "ms": 0, "pos": 1, "b0": "done", "b1": "=", "b2": "1"}]})");
  maps.set_map(g.decks.button_id_list, "ask", button);
  const rt::InstanceId run =
      harness.triggers().scr_trigger_button("ask", rt::kNoHandle, -1, false, rt::Side::Streamer);
  ASSERT_NE(run, 0);
  harness.step_frames(5);
  EXPECT_TRUE(runtime.instances().exists(run));
  ASSERT_TRUE(harness.dialogs().answer_held({true, "Ann"}));
  harness.step_frames(3);
  EXPECT_FALSE(runtime.instances().exists(run));
  const rt::Handle variables = maps.find(g.decks.persistent_local, "ask").handle();
  EXPECT_EQ(maps.find(variables, "name"), rt::Value("Ann"));
  EXPECT_EQ(maps.find(variables, "done"), rt::Value(1));
  EXPECT_EQ(maps.size(g.runs.dialog_requests), 0u);
  EXPECT_TRUE(harness.running());
}

}  // namespace

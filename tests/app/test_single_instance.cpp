// The single-instance and crash marker `already_running` of settings.ini,
// with the lock by which a running copy makes itself known.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/subsystems.h"
#include "app/obj_main.h"
#include "app/scheduler.h"
#include "ui/windows/patch_notes/patch_notes.h"
#include "engine/triggers/trigger_runs.h"
#include "runtime/files/ini.h"
#include "runtime/frame/instances.h"
#include "support/program_harness.h"

namespace {

using ::testing::HasSubstr;
using test_support::ProgramHarness;

std::string marker_file(const std::string& value) {
  return "[settings]\r\nalready_running=\"" + value + "\"\r\n";
}

// The marker as the file holds it now ("" when the key is missing).
std::string marker_in(ProgramHarness& harness) {
  const std::string text = harness.read_file("settings.ini");
  const std::size_t at = text.find("already_running=\"");
  if (at == std::string::npos) return "";
  // 17 is the length of already_running=" with its opening quote. In a file made by
  // marker_file("1.000000") the key starts at 12, the value at 29, and the closing quote at 37
  // gives eight characters. The length must change with the searched text.
  const std::size_t from = at + 17;
  return text.substr(from, text.find('"', from) - from);
}

// Counts over the whole run of this harness and not since the last call, so tests compare totals:
// 0 before the delay, 1 after it.
std::size_t startup_triggers(ProgramHarness& harness) {
  std::size_t n = 0;
  for (const auto& fired : harness.triggers().fired())
    if (fired.event_json.find("Kaltozvirex Startup") != std::string::npos) ++n;
  return n;
}

TEST(SingleInstanceTest, EachMarkerValueOfAStartWithNoOtherCopyRunning) {
  // Values near a whole number count as that number: 2.000001 acts as 2. Only 3 holds the Startup
  // trigger back and only 2 opens the patch notes. With no other copy running, 4 is out of date
  // and becomes 1, whereas 3 and the unknown 7 are left in the file.
  const struct {
    const char* file;  // nullptr: no settings.ini
    const char* after;
    bool startup_now;
    bool patch_notes;
  } cases[] = {
      {nullptr, "1.000000", true, false},
      {"0.000000", "1.000000", true, false},
      {"0.4", "1.000000", true, false},         // not set
      {"2.000001", "1.000000", true, true},     // just updated
      {"3.000000", "3.000000", false, false},   // crashed: Startup waits
      {"1.000000", "1.000000", true, false},    // the last copy did not end cleanly
      {"4.000000", "1.000000", true, false},    // the copies it spoke of are gone
      {"7.000000", "7.000000", true, false},    // unknown values stay
  };
  for (const auto& c : cases) {
    ProgramHarness harness;
    if (c.file) harness.write_file("settings.ini", marker_file(c.file));
    // The notes are there for every row, so a window that stays closed is due to the marker and
    // not to a missing file.
    harness.write_file("patch note.txt", "Version 2\n\t-faster");
    ASSERT_TRUE(harness.start()) << (c.file ? c.file : "none");
    EXPECT_TRUE(harness.dialogs().asked().empty()) << "no question while no other copy runs";
    EXPECT_EQ(marker_in(harness), c.after) << (c.file ? c.file : "none");
    // obj_main's own marker is separate from the one in the file: it is 2 after each of these
    // starts, whatever the file says.
    EXPECT_EQ(harness.subsystems().obj_main.already_running, 2);
    EXPECT_EQ(harness.subsystems().obj_main.failed_start_up, 0);
    EXPECT_EQ(startup_triggers(harness), c.startup_now ? 1u : 0u);
    EXPECT_EQ(harness.runtime().instances().exists<ui::patch_notes::ObjPatchNote>(), c.patch_notes);
    // Clicks on the main window are blocked while the patch notes are open, so this value is the
    // reverse of the column.
    EXPECT_EQ(harness.subsystems().interface.main_window.allow_click, c.patch_notes ? 0 : 1);
    EXPECT_TRUE(harness.alerts().empty()) << c.file;
  }
}

TEST(SingleInstanceTest, AfterACrashTheStartupTriggerComesThirtySecondsAfterTheStart) {
  ProgramHarness harness;
  harness.write_file("settings.ini", marker_file("3.000000"));
  ASSERT_TRUE(harness.start());
  EXPECT_EQ(startup_triggers(harness), 0u);
  harness.step_frames(60);
  EXPECT_EQ(startup_triggers(harness), 0u);
  // The harness clock is moved by hand, so the thirty seconds cost no real time. The frame after
  // it is needed for the program to act on the new time.
  harness.advance_ms(30000);
  harness.step_frames(1);
  EXPECT_EQ(startup_triggers(harness), 1u);
  EXPECT_THAT(harness.alerts(), ::testing::Contains(HasSubstr("resumed")));
}

TEST(SingleInstanceTest, UpdatedWithoutPatchNotesTheWindowClosesAndClicksComeBack) {
  ProgramHarness harness;
  // No patch note file is written here, unlike in the table test. The marker still asks for the
  // notes, so the test makes sure that clicks are not left blocked when there is nothing to show.
  harness.write_file("settings.ini", marker_file("2.000000"));
  ASSERT_TRUE(harness.start());
  EXPECT_FALSE(harness.runtime().instances().exists<ui::patch_notes::ObjPatchNote>());
  harness.step_frames(2);
  EXPECT_EQ(harness.subsystems().interface.main_window.allow_click, 1);
}

TEST(SingleInstanceTest, ASecondCopyAsksAndEndsOnNoWithoutTouchingTheMarker) {
  ProgramHarness first;
  ASSERT_TRUE(first.start());
  first.step_frames(2);
  {
    // Sharing the folder gives both copies the same settings.ini and the same lock, which is how
    // the second one notices the first.
    ProgramHarness second(ProgramHarness::SameFolder{}, first);
    // The answer must be queued before start(), because the question is asked during it. False
    // stands for No.
    second.dialogs().push_answer({false, ""});
    EXPECT_FALSE(second.start());
    ASSERT_EQ(second.dialogs().asked().size(), 1u);
    EXPECT_THAT(second.dialogs().asked()[0].text, HasSubstr("still running"));
    // Nothing after the marker step ran: no server, account, connection or
    // deck, no Startup trigger.
    EXPECT_EQ(second.subsystems().network.tuvimpanel_socket, -1);
    EXPECT_EQ(second.subsystems().integrations.twitch_connection, rt::kNoHandle);
    EXPECT_EQ(second.subsystems().integrations.obs_connection_data, rt::kNoHandle);
    EXPECT_EQ(second.subsystems().decks.main_json, rt::kNoHandle);
    EXPECT_EQ(startup_triggers(second), 0u);
    // Zero frames run, as the program had already ended inside start().
    EXPECT_EQ(second.step_frames(3), 0);
    EXPECT_FALSE(second.running());
    EXPECT_EQ(marker_in(second), "1.000000");  // the running copy's marker stays
  }
  EXPECT_TRUE(first.running());
  // The first copy still owns the marker, and clears it by its own orderly end. Ten frames are
  // more than the countdown needs.
  first.main().request_shutdown();
  first.step_frames(10);
  EXPECT_EQ(marker_in(first), "0.000000");
}

TEST(SingleInstanceTest, ASecondCopyAcceptedWritesFourAndAThirdOnlyHearsOfIt) {
  ProgramHarness first;
  ASSERT_TRUE(first.start());
  {
    ProgramHarness second(ProgramHarness::SameFolder{}, first);
    second.dialogs().push_answer({true, "1"});
    ASSERT_TRUE(second.start());
    EXPECT_EQ(marker_in(second), "4.000000");
    {
      // The third copy finds 4 already in the file. It starts with an alert and no question, and
      // no answer is queued for it.
      ProgramHarness third(ProgramHarness::SameFolder{}, first);
      ASSERT_TRUE(third.start());
      EXPECT_TRUE(third.dialogs().asked().empty());
      EXPECT_THAT(third.alerts(), ::testing::ElementsAre(HasSubstr("Multiple instances")));
      EXPECT_EQ(marker_in(third), "4.000000");
      // Leaving without the end handling keeps this copy from clearing a marker that the others
      // still use.
      third.abandon();
    }
    second.abandon();
  }
}

TEST(SingleInstanceTest, AnotherCopyRunningIsAskedAboutEvenWhenTheMarkerSaysClean) {
  ProgramHarness first;
  first.write_file("settings.ini", marker_file("3.000000"));  // the first copy came back from a crash
  ASSERT_TRUE(first.start());
  ProgramHarness second(ProgramHarness::SameFolder{}, first);
  // The first copy's start left 3 in the file. Overwriting it with 0 while that copy runs makes
  // the file claim a clean end, so only the lock can still give the running copy away.
  second.write_file("settings.ini", marker_file("0.000000"));
  second.dialogs().push_answer({false, ""});
  EXPECT_FALSE(second.start());
  EXPECT_EQ(second.dialogs().asked().size(), 1u);
  second.abandon();
}

TEST(SingleInstanceTest, ACleanEndClearsTheMarkerAndTheCrashCountersAndAKillLeavesThem) {
  {
    ProgramHarness harness;
    // The counters start at values other than zero, so the zeros found afterwards must have been
    // written by the end handling.
    harness.write_file("settings.ini", "[settings]\r\nalready_running=\"3.000000\"\r\n[last_crash_data]\r\n"
                                       "crash_number=\"2.000000\"\r\ncrash_timestamp=\"12345.000000\"\r\n");
    ASSERT_TRUE(harness.start());
    harness.main().request_shutdown();
    harness.step_frames(10);
    ASSERT_FALSE(harness.running());
    const std::string text = harness.read_file("settings.ini");
    EXPECT_THAT(text, HasSubstr("already_running=\"0.000000\""));
    EXPECT_THAT(text, HasSubstr("crash_number=\"0.000000\""));
    EXPECT_THAT(text, HasSubstr("crash_timestamp=\"0.000000\""));
  }
  {
    ProgramHarness harness;
    ASSERT_TRUE(harness.start());
    harness.step_frames(2);
    harness.abandon();  // killed: no end handling
    EXPECT_EQ(marker_in(harness), "1.000000");
    // The lock went with the process: the next start asks nothing.
    ProgramHarness next(ProgramHarness::SameFolder{}, harness);
    // The marker is 1 here, as it would be with a copy still running. The free lock is what lets
    // this start go ahead without a question.
    ASSERT_TRUE(next.start());
    EXPECT_TRUE(next.dialogs().asked().empty());
  }
}

// An instance whose step throws, used to send an error nobody handles through the frame loop.
class ObjFailing : public rt::Instance {
 protected:
  void on_step() override { throw rt::RuntimeError("list 99 does not exist"); }
};

TEST(SingleInstanceTest, AnUnhandledErrorLeavesTheCrashMarkerForTheNextStart) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  // Created only after a good start, so the error happens in a running frame and not during
  // start-up.
  harness.runtime().instances().create<ObjFailing>();
  ::testing::internal::CaptureStderr();
  harness.step_frames(3);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("list 99 does not exist"));
  EXPECT_FALSE(harness.running());
  EXPECT_EQ(harness.exit_code(), 1);
  EXPECT_EQ(marker_in(harness), "3.000000");

  // Starting again in the same folder shows the marker at work: the 3 left by the error holds the
  // Startup trigger back.
  ProgramHarness next(ProgramHarness::SameFolder{}, harness);
  ASSERT_TRUE(next.start());
  EXPECT_EQ(startup_triggers(next), 0u);  // waits 30 s
}

TEST(SingleInstanceTest, TheUpdatersEndLeavesItsMarkerInTheFile) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  // The updater writes 2, sets obj_main's marker to 1 and ends the program.
  harness.runtime().ini().ini_open("settings.ini");
  // The 2 must be in the file before the program ends, as it is what makes the next start show the
  // patch notes.
  harness.runtime().ini().ini_write_real("settings", "already_running", 2);
  harness.runtime().ini().ini_close();
  // A normal start leaves 2 here, and the end handling then writes 0 to the file. With 1 the file
  // is left as it is; otherwise the updater's 2 would be lost.
  harness.subsystems().obj_main.already_running = 1;
  harness.runtime().instances().end_program();
  harness.step_frames(1);
  EXPECT_EQ(marker_in(harness), "2.000000");
}

}  // namespace

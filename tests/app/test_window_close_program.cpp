// Closing the program's window in the whole program: it is the tray's Close,
// so it asks while a deck is being edited and quits only on Yes, hides to
// the tray with minimize_totray, and a shutdown signal that comes while a
// question waits ends the question and the program cleanly.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>

#include "app/obj_main.h"
#include "app/program.h"
#include "platform/desktop.h"
#include "support/held_tray_icon.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "support/program_harness.h"
#include "ui/windows/deck_editor/deck_editor.h"

namespace {

using ui::deck_editor::ObjDeckEditor;

constexpr const char* kQuitQuestion =
    "You're currently editing a deck. Do you wish to close DRUVO without saving any changes?";
constexpr const char* kDeck = "20240101120000100000001";

class WindowCloseProgram : public ::testing::Test {
 protected:
  void start(const std::string& settings = "") {
    if (!settings.empty()) harness.write_file("settings.ini", "[settings]\r\n" + settings);
    ASSERT_TRUE(harness.start());
    harness.step_frames(3);
  }
  // The deck editor open on the first deck, its working copy renamed.
  void edit_deck() {
    ASSERT_TRUE(harness.main().open_deck_editor(kDeck));
    harness.step_frames(3);
    editor = harness.runtime().instances().first<ObjDeckEditor>();
    ASSERT_NE(editor, nullptr);
    editor->copy().set_deck_key("deck_name", "Renamed, not saved");
  }
  void close_window() {
    harness.runtime().input().inject_close_request();
    harness.step_frames(2);
  }
  std::size_t questions() {
    std::size_t n = 0;
    for (const auto& request : harness.dialogs().asked()) n += request.text == kQuitQuestion;
    return n;
  }
  std::size_t shutdowns_fired() {
    std::size_t n = 0;
    for (const auto& fired : harness.triggers().fired())
      n += fired.type == 10 && fired.event_json.find("Shutdown") != std::string::npos;
    return n;
  }
  bool edit_kept() {
    auto* open = harness.runtime().instances().first<ObjDeckEditor>();
    return open == editor &&
           harness.runtime().maps().find(open->copy().deck(), "deck_name").to_text() == "Renamed, not saved";
  }

  test_support::ProgramHarness harness{"app/main_window_decks"};
  ObjDeckEditor* editor = nullptr;
};

TEST_F(WindowCloseProgram, WhileADeckIsEditedTheCloseAsksAndNoKeepsTheProgramAndTheEdit) {
  start();
  edit_deck();
  harness.dialogs().push_answer({false, ""});
  close_window();
  EXPECT_EQ(questions(), 1u);
  // Return would answer No: only a deliberate Yes leaves the edit unsaved.
  EXPECT_EQ(harness.dialogs().asked().back().question_default, rt::QuestionDefault::No);
  EXPECT_EQ(harness.step_frames(20), 20) << "No: the program goes on";
  EXPECT_TRUE(edit_kept());
  EXPECT_EQ(shutdowns_fired(), 0u);

  harness.dialogs().push_answer({true, ""});
  close_window();
  EXPECT_EQ(questions(), 2u);
  // The close and its frame, then the Shutdown buttons' five: two stepped already.
  EXPECT_EQ(harness.step_frames(20), 4);
  EXPECT_FALSE(harness.running());
  EXPECT_EQ(harness.exit_code(), 0);
  EXPECT_EQ(shutdowns_fired(), 1u);
}

TEST_F(WindowCloseProgram, WithMinimizeToTrayTheCloseHidesTheWindowAndKeepsTheEdit) {
  start("minimize_totray=\"1.000000\"\r\n");
  harness.runtime().desktop().set_tray_icon(std::make_unique<test_support::HeldTrayIcon>());
  edit_deck();
  ASSERT_TRUE(harness.runtime().display().window_visible());
  close_window();
  EXPECT_EQ(harness.step_frames(20), 20);
  EXPECT_EQ(questions(), 0u) << "hiding loses nothing: nothing to ask";
  EXPECT_FALSE(harness.runtime().display().window_visible());
  EXPECT_EQ(harness.subsystems().interface.main_window.tray.window_visible, 0);
  EXPECT_TRUE(edit_kept());
}

// Hidden without a tray to show it again from, the window would be lost:
// the close asks and quits as without minimize_totray.
TEST_F(WindowCloseProgram, WithMinimizeToTrayButNoTrayTheCloseAsksAndQuits) {
  start("minimize_totray=\"1.000000\"\r\n");
  edit_deck();
  harness.dialogs().push_answer({true, ""});
  close_window();
  EXPECT_EQ(questions(), 1u);
  EXPECT_EQ(harness.step_frames(20), 4);
  EXPECT_FALSE(harness.running());
  EXPECT_EQ(shutdowns_fired(), 1u);
}

// SIGTERM and SIGINT alike.
class SignalDuringQuestion : public WindowCloseProgram, public ::testing::WithParamInterface<int> {};

TEST_P(SignalDuringQuestion, EndsTheQuestionAsNoAndShutsDownCleanly) {
  app::ShutdownSignals signals;
  start();
  edit_deck();
  int rounds = 0;
  // The question stands open far longer than any test waits; the signal
  // comes while it does.
  harness.dialogs().set_open_rounds(1000000, [&](int round) {
    rounds = round + 1;
    if (round == 3) std::raise(GetParam());
  });
  harness.dialogs().push_answer({true, ""});
  close_window();
  EXPECT_EQ(questions(), 1u);
  EXPECT_LE(rounds, 5) << "the question ended when the signal came";
  EXPECT_LE(harness.step_frames(20), 7);
  EXPECT_FALSE(harness.running());
  EXPECT_EQ(harness.exit_code(), 0);
  harness.dialogs().set_open_rounds(0);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringQuestion, ::testing::Values(SIGTERM, SIGINT));

}  // namespace

// The built program on a private X server among other programs of the
// desktop: one that asks for the clipboard while the program's question
// stands open (and one that gives up before the answer), and a key tapped
// far quicker than a frame, as macro pads and key remappers send it.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "runtime/dialogs/dialogs.h"
#include "runtime/dialogs/window_dialogs.h"
#include "druvo_process.h"
#include "x_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ui_test::x11::DruvoProcess;
using ui_test::x11::file_text;
using ui_test::x11::wait_until;

void write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// One deck whose one button runs `commands` when the key of virtual-key
// code `key` goes down.
std::string deck_file(int key, const std::string& commands) {
  return R"({"default": [
  {"deck_name": "Desktop", "unique_id": "20240101120000100000007", "on": true, "button_list": [
    {"button_id": "on-the-desktop", "overlappable": true,
     "triggers": [{"trg": 7, "key": )" +
         std::to_string(key) + R"(, "extrakeys": 0}],
     "command_list": )" + commands +
         R"(}]}
], "crc_list": {}, "image_list": []})";
}

// ---- The clipboard while a question is open ----

constexpr const char* kCopied = "a deck's share string";
constexpr const char* kQuestion = "Include all images?";

// K puts the text on the clipboard, asks and waits for the answer (as
// Copy Deck asks whether to take the images along), then writes after.ini.
std::string copy_then_ask() {
  return std::string(R"([{"pos": 0, "cmd": 106, "ms": 0, "b0": ")") + kCopied + R"("},
      {"pos": 1, "cmd": 141, "ms": 0, "b0": ")" + kQuestion + R"(", "v0": 1},
      {"pos": 2, "cmd": 126, "ms": 0, "b0": "after", "b1": "s", "b2": "k", "b3": "1"}])";
}

class XvfbClipboard : public ui_test::x11::ProgramOnX {
 protected:
  XvfbClipboard() : ProgramOnX("xvfb_clipboard") {}
  void SetUp() override {
    start_x();
    if (IsSkipped()) return;
    fs::create_directories(home.path() + "json");
    write(home.path() + "json/decks_data.json", deck_file('K', copy_then_ask()));
  }

  bool answered_after() const { return fs::exists(home.path() + "after.ini"); }

  // With the question open: a program that gave up leaves its request
  // behind, and one that waits gets the text before the question closes.
  void ask_for_the_clipboard_while_the_question_is_open(DruvoProcess& druvo) {
    x->request_clipboard_and_leave();
    std::optional<std::string> copied;
    EXPECT_TRUE(wait_until([&] {
      x->request_clipboard();
      std::this_thread::sleep_for(100ms);
      copied = x->clipboard_answer();
      return (copied && *copied == kCopied) || !druvo.running();
    })) << (copied ? *copied : std::string("no answer")) << "\n"
        << druvo.output();
    EXPECT_EQ(copied.value_or("no answer"), kCopied) << druvo.output();
    EXPECT_FALSE(answered_after());
  }

  // The run went on past the question, the program lives, answers the
  // clipboard still, said what it met, and closes as it should.
  void lives_on(DruvoProcess& druvo) {
    ASSERT_TRUE(wait_until([&] { return answered_after() || !druvo.running(); })) << druvo.output();
    ASSERT_TRUE(druvo.running()) << druvo.output();
    EXPECT_TRUE(answered_after()) << druvo.output();
    std::optional<std::string> copied;
    EXPECT_TRUE(wait_until([&] {
      x->request_clipboard();
      std::this_thread::sleep_for(100ms);
      copied = x->clipboard_answer();
      return (copied && *copied == kCopied) || !druvo.running();
    })) << druvo.output();
    EXPECT_NE(druvo.output().find("X error ignored: BadWindow"), std::string::npos) << druvo.output();
    x->close(window);
    EXPECT_EQ(druvo.wait_for_exit(ui_test::x11::kPatience), 0) << druvo.output();
  }
};

// The desktop's dialogs (zenity) stand open in a process of their own
// while the program waits; this one stays until the test answers it.
TEST_F(XvfbClipboard, WhileTheDesktopsQuestionIsOpenTheClipboardIsAnsweredAndARequesterThatLeftEndsNothing) {
  const std::string programs = scratch.path() + "programs/";
  fs::create_directories(programs);
  const std::string asked = scratch.path() + "asked", answer = scratch.path() + "answer";
  write(programs + "zenity", "#!/bin/sh\necho \"$@\" > '" + asked + "'\nwhile [ ! -e '" + answer +
                                 "' ]; do /bin/sleep 0.05; done\nexit 1\n");
  fs::permissions(programs + "zenity", fs::perms::owner_all);
  DruvoProcess druvo(home.path(), server.display(), scratch.path(), programs);
  find_window(druvo);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(settled()) << shot("start");

  x->key(x->keycode('k'), true);
  const bool open = wait_until([&] { return fs::exists(asked) || !druvo.running(); });
  x->key(x->keycode('k'), false);
  ASSERT_TRUE(open && fs::exists(asked)) << druvo.output();
  EXPECT_NE(file_text(asked).find(kQuestion), std::string::npos) << file_text(asked);
  // The desktop knew of the copy before the question came up.
  EXPECT_TRUE(x->clipboard_held());

  ask_for_the_clipboard_while_the_question_is_open(druvo);
  write(answer, "no");
  lives_on(druvo);
}

// Without zenity the question is drawn in the program's own window.
TEST_F(XvfbClipboard, WhileTheWindowsOwnQuestionIsOpenTheClipboardIsAnsweredAndARequesterThatLeftEndsNothing) {
  DruvoProcess druvo(home.path(), server.display(), scratch.path());
  find_window(druvo);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(settled()) << shot("start");
  const rt::Image before = x->read_window(window, width, height);

  x->key(x->keycode('k'), true);
  const bool open =
      wait_until([&] { return x->read_window(window, width, height).pixels != before.pixels || !druvo.running(); });
  x->key(x->keycode('k'), false);
  ASSERT_TRUE(open && druvo.running()) << druvo.output();
  ASSERT_TRUE(settled()) << shot("question");

  ask_for_the_clipboard_while_the_question_is_open(druvo);
  rt::DialogRequest request;
  request.kind = rt::DialogKind::Message;
  request.text = kQuestion;
  const rt::WindowDialogLayout question = ui_test::x11::window_dialog_layout(request, width, height);
  ASSERT_EQ(question.buttons.size(), 1u);
  tap(question.buttons.front().rect.centre_x(), question.buttons.front().rect.centre_y());
  lives_on(druvo);
}

// ---- Taps shorter than a frame ----

constexpr int kTaps = 20;
constexpr int kRuns = 20;

// H counts its presses in taps.ini.
constexpr const char* kCountTap = R"([{"pos": 0, "cmd": 15, "ms": 0, "b0": "global.taps", "b1": "+=", "b2": "1"},
    {"pos": 1, "cmd": 124, "ms": 0, "b0": "taps", "b1": "s", "b2": "count", "b3": "global.taps"}])";

class XvfbHotkeyTaps : public ui_test::x11::ProgramOnX {
 protected:
  XvfbHotkeyTaps() : ProgramOnX("xvfb_hotkey_taps") {}
  void SetUp() override {
    start_x();
    if (IsSkipped()) return;
    fs::create_directories(home.path() + "json");
    write(home.path() + "json/decks_data.json", deck_file('H', kCountTap));
    write(home.path() + "json/global_variable.json", R"({"taps": 0})");
  }

  // The presses counted so far; 0 before the first.
  int counted() const {
    const std::string text = file_text(home.path() + "taps.ini");
    const std::size_t at = text.find("count=\"");
    if (at == std::string::npos) return 0;
    return std::atoi(text.c_str() + at + 7);
  }
};

// Taps of 5 ms, twenty in a row and twenty times over: however the
// program's frames fall between them on a busy machine, each starts the
// hotkey's button once.
TEST_F(XvfbHotkeyTaps, EveryTapMuchShorterThanAFrameStartsTheButtonOnce) {
  DruvoProcess druvo(home.path(), server.display(), scratch.path());
  find_window(druvo);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(settled()) << shot("start");
  const int h = x->keycode('h');
  ASSERT_NE(h, 0);
  // First held, as a hand holds it, until it counts: the program reads the
  // desktop's keys by then, however long its start took.
  x->key(h, true);
  const bool held = wait_until([&] { return counted() >= 1 || !druvo.running(); });
  x->key(h, false);
  ASSERT_TRUE(held && druvo.running()) << druvo.output();

  for (int run = 1; run <= kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    for (int tap = 0; tap < kTaps; ++tap) {
      x->key(h, true);
      std::this_thread::sleep_for(5ms);
      x->key(h, false);
    }
    ASSERT_TRUE(wait_until([&] { return counted() >= 1 + run * kTaps || !druvo.running(); }))
        << counted() - 1 << " taps counted\n"
        << druvo.output();
    ASSERT_TRUE(druvo.running()) << druvo.output();
  }
  // A press counted twice would have shown by now: each waits at most a
  // frame or two behind the one before.
  EXPECT_EQ(counted(), 1 + kRuns * kTaps);
  x->close(window);
  EXPECT_EQ(druvo.wait_for_exit(ui_test::x11::kPatience), 0) << druvo.output();
}

// H starts a run that says it waits, waits for a press of J, and says so.
constexpr const char* kWaitForJ = R"([{"pos": 0, "cmd": 126, "ms": 0, "b0": "waiting", "b1": "s", "b2": "k", "b3": "1"},
    {"pos": 1, "cmd": 157, "ms": 0, "v0": 74, "v1": 1, "b0": "0"},
    {"pos": 2, "cmd": 126, "ms": 0, "b0": "pressed", "b1": "s", "b2": "k", "b3": "1"}])";

// A run's wait for a key reads the same key state as the hotkeys: a tap of
// 5 ms between two of its looks ends it.
TEST_F(XvfbHotkeyTaps, ARunWaitingForAKeyPressIsEndedByATapShorterThanAFrame) {
  write(home.path() + "json/decks_data.json", deck_file('H', kWaitForJ));
  DruvoProcess druvo(home.path(), server.display(), scratch.path());
  find_window(druvo);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(settled()) << shot("start");

  // H is held until the run waits: the tap under test is J's.
  x->key(x->keycode('h'), true);
  const bool waiting = wait_until([&] { return fs::exists(home.path() + "waiting.ini") || !druvo.running(); });
  x->key(x->keycode('h'), false);
  ASSERT_TRUE(waiting && druvo.running()) << druvo.output();
  EXPECT_FALSE(fs::exists(home.path() + "pressed.ini"));
  x->key(x->keycode('j'), true);
  std::this_thread::sleep_for(5ms);
  x->key(x->keycode('j'), false);
  EXPECT_TRUE(wait_until([&] { return fs::exists(home.path() + "pressed.ini") || !druvo.running(); }))
      << druvo.output();
  EXPECT_TRUE(fs::exists(home.path() + "pressed.ini"));
  x->close(window);
  EXPECT_EQ(druvo.wait_for_exit(ui_test::x11::kPatience), 0) << druvo.output();
}

}  // namespace

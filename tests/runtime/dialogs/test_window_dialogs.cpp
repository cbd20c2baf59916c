/*
 * Checks dialogs by feeding them injected input and running frames by hand, then looking at
 * answers, events, clipboard, draw calls and pixels. A modal call returns its answer directly and
 * blocks until it has one, so the tests queue the input before the call. An asynchronous call
 * returns an id at once; its answer comes later through the watcher's events, so those tests
 * alternate input with frames. The fixture holds the runtime, backend and watcher that its tests
 * work on, while the plain tests call free functions or build a runtime of their own.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/dialogs/window_dialogs.h"
#include "runtime/files/files.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "support/captured_stderr.h"
#include "support/dialog_watcher.h"

namespace fs = std::filesystem;
using rt::DialogButton;
using rt::DialogKind;
using rt::DialogRequest;

namespace {

using test_support::CapturedStderr;
using test_support::DialogWatcher;
using test_support::EventContents;

// Sets an environment variable for the test's length.
class EnvironmentVariable {
 public:
  // A null `value` unsets the variable instead of setting it. The old value is copied into a
  // string first, because the pointer from getenv may not survive a later setenv or unsetenv.
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Puts back what the constructor found: the old value, or no variable at all if there was none.
  ~EnvironmentVariable() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  // Empty when the variable was not set before, which is different from being set to an empty
  // string.
  std::optional<std::string> old_;
};

// A runtime with an offscreen window and the frame wired as the program
// wires it; input is injected.
class WindowDialogTest : public ::testing::Test {
 protected:
  WindowDialogTest() {
    // The last argument 0 keeps a driver already chosen in the environment; offscreen is only the
    // fallback. This must come before SetUp opens the window.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    runtime_.instances().set_clock(std::make_unique<rt::ManualClock>());
  }

  // The window is opened first, and a failure there ends the set-up with the error text. The hooks
  // then give each frame its input, drawing and present steps, and the backend and watcher are put
  // in place last.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(display().open_window(480, 320, "dialogs", &error)) << error;
    auto& instances = runtime_.instances();
    instances.add_hook(rt::FramePoint::Input, [this] {
      input().pump_sdl_events();
      input().begin_frame();
    });
    instances.add_hook(rt::FramePoint::BeforeDraw, [this] { display().begin_frame(); });
    instances.add_hook(rt::FramePoint::Present, [this] { display().present(); });
    auto backend = std::make_unique<rt::WindowDialogBackend>(runtime_);
    // The raw pointer is taken before the move, since the unique_ptr is null afterwards. The
    // dialog service owns the backend, so `backend_` is valid only while that backend stays
    // installed.
    backend_ = backend.get();
    dialogs().set_backend(std::move(backend));
    // Borrowed from the instances, which own it. It gathers the events that asynchronous dialogs
    // send, and the tests read or clear its `events` directly.
    watcher_ = &instances.create<DialogWatcher>();
  }

  rt::DialogService& dialogs() { return runtime_.dialogs(); }
  rt::Display& display() { return runtime_.display(); }
  rt::Input& input() { return runtime_.input(); }
  void frame() { runtime_.instances().run_frame(); }

  // Queues the press and the release together, so one frame or one modal call finds the whole
  // keystroke waiting.
  void key(int code) {
    input().inject_key_down(code);
    input().inject_key_up(code);
  }
  // `code` pressed while `held` is down.
  void chord(int held, int code) {
    // The held key goes down before the other and comes up after it, so it counts as held for the
    // whole inner keystroke.
    input().inject_key_down(held);
    key(code);
    input().inject_key_up(held);
  }
  // Moves to the middle of the rectangle, cut to whole pixels, then queues press and release
  // without a frame between them.
  void click(const rt::DialogRect& rect) {
    input().inject_mouse_move(static_cast<int>(rect.centre_x()), static_cast<int>(rect.centre_y()));
    input().inject_mouse_button(rt::MouseButton::Left, true);
    input().inject_mouse_button(rt::MouseButton::Left, false);
  }
  // Asks the backend's own layout where a button is, so the tests hold no fixed coordinates. The
  // request always says "Sure?"; callers that click in a dialog with other words rely on the
  // button lying in the same place there.
  rt::DialogRect button(DialogKind kind, DialogButton role) {
    DialogRequest request;
    request.kind = kind;
    request.text = "Sure?";
    for (const auto& each : backend_->layout(request).buttons)
      if (each.role == role) return each.rect;
    // ADD_FAILURE marks the test failed but lets it run on, so an empty rectangle is returned for
    // the caller to use.
    ADD_FAILURE() << "no such button";
    return {};
  }

  rt::Runtime runtime_;
  rt::WindowDialogBackend* backend_ = nullptr;
  DialogWatcher* watcher_ = nullptr;
};

// Pixels inside the rectangle that are not `colour`.
int pixels_unlike(const rt::Image& image, const rt::DialogRect& rect, rt::Colour colour) {
  // Both ends of the rectangle are counted, so x from 10 to 12 is three columns. The rectangle
  // must lie within the image, as nothing here clips it. Alpha is not compared.
  int count = 0;
  for (int y = static_cast<int>(rect.y1); y <= static_cast<int>(rect.y2); ++y)
    for (int x = static_cast<int>(rect.x1); x <= static_cast<int>(rect.x2); ++x) {
      // Pixels lie row by row: in an image 480 wide, x 5 and y 2 is index 2 * 480 + 5 = 965.
      rt::Rgba p = rt::unpack_rgba(image.pixels[static_cast<std::size_t>(y * image.width + x)]);
      if (p.r != rt::colour_red(colour) || p.g != rt::colour_green(colour) || p.b != rt::colour_blue(colour))
        ++count;
    }
  return count;
}

}  // namespace

// Each case queues its input and then opens the question, which finds the answer already waiting.
// All cases share one runtime, so input left over from one would disturb the next.
TEST_F(WindowDialogTest, ModalQuestionIsAnsweredByKeysAndClicks) {
  struct Case {
    const char* name;
    std::function<void()> act;
    bool yes;
  };
  const Case cases[] = {
      {"Enter", [this] { key(rt::vk::kEnter); }, true},
      {"Y", [this] { key('Y'); }, true},
      {"Escape", [this] { key(rt::vk::kEscape); }, false},
      {"N", [this] { key('N'); }, false},
      {"click Yes", [this] { click(button(DialogKind::Question, DialogButton::Yes)); }, true},
      {"click No", [this] { click(button(DialogKind::Question, DialogButton::No)); }, false},
      // A click beside the buttons answers nothing; the key after it does.
      {"click beside, then N",
       [this] {
         click({2, 2, 4, 4});
         key('N');
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    EXPECT_EQ(dialogs().show_question("Sure?"), c.yes);
    // What answered the dialog is not left for the program.
    EXPECT_FALSE(input().key_pressed(rt::vk::kAnyKey));
    EXPECT_FALSE(input().mouse_released(rt::MouseButton::Left));
  }
  // Closing the window cancels, and the program still hears of the close.
  input().inject_close_request();
  EXPECT_FALSE(dialogs().show_question("Sure?"));
  EXPECT_TRUE(input().close_requested());
}

// A question whose Yes loses something takes No for Enter and marks No as
// the default; only Y or a click on Yes answers Yes.
TEST_F(WindowDialogTest, AQuestionThatDefaultsToNoTakesEnterAsNo) {
  const struct {
    const char* name;
    std::function<void()> act;
    bool yes;
  } cases[] = {
      {"Enter", [this] { key(rt::vk::kEnter); }, false},
      {"Escape", [this] { key(rt::vk::kEscape); }, false},
      {"Y", [this] { key('Y'); }, true},
      {"click Yes", [this] { click(button(DialogKind::Question, DialogButton::Yes)); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    EXPECT_EQ(dialogs().show_question("Delete it?", rt::QuestionDefault::No), c.yes);
  }
  // The layout must agree with the keys: the button marked as default is the one Enter takes.
  // `default_button` is an index into `buttons`, so it is 0 for a plain question and points at No
  // once that is the default.
  rt::DialogRequest question;
  question.kind = DialogKind::Question;
  question.text = "Delete it?";
  EXPECT_EQ(backend_->layout(question).default_button, 0u);
  question.question_default = rt::QuestionDefault::No;
  const rt::WindowDialogLayout layout = backend_->layout(question);
  // Must be an ASSERT, because the next line indexes into the buttons.
  ASSERT_EQ(layout.buttons.size(), 2u);
  EXPECT_EQ(layout.buttons[layout.default_button].role, DialogButton::No);
}

// The program told to end (a signal) leaves nobody waiting for a person:
// a dialog that waits ends as Cancel, and one asked afterwards never opens.
TEST_F(WindowDialogTest, AModalInterruptEndsTheWaitingDialogAsCancel) {
  int rounds = 0;
  bool ending = false;
  // The modal work runs once for each round of the waiting dialog. No input is queued, so only the
  // third round, which sets `ending`, lets the question return.
  dialogs().set_modal_work([&] {
    if (++rounds == 3) ending = true;
  });
  dialogs().set_modal_interrupt([&] { return ending; });
  EXPECT_FALSE(dialogs().show_question("Sure?"));
  EXPECT_EQ(rounds, 3);
  // Text is waiting, yet the answer must be empty: the dialog is refused before it reads anything.
  // The count staying at 3 shows that neither this call nor the message ran a round.
  input().inject_text("typed");
  EXPECT_EQ(dialogs().get_string("Deck name", "Dec"), "");
  dialogs().show_message("Done.");
  EXPECT_EQ(rounds, 3) << "no dialog opened once the program was ending";
  // Both callbacks refer to local variables of this test, while the runtime outlives them, so they
  // are removed before the test returns.
  dialogs().set_modal_interrupt({});
  dialogs().set_modal_work({});
}

TEST_F(WindowDialogTest, ModalTextInputTakesTypingAndGivesTheProgramItsTypedTextBack) {
  // Gives the program some typed text of its own, to be found unchanged after the dialog has taken
  // its typing.
  input().set_typed_text("program's own");
  // End drops the selection and puts the caret after "Dec", Backspace leaves "De", and typing "mo
  // 1" makes "Demo 1".
  key(rt::vk::kEnd);
  key(rt::vk::kBackspace);
  input().inject_text("mo 1");
  key(rt::vk::kEnter);
  EXPECT_EQ(dialogs().get_string("Deck name", "Dec"), "Demo 1");
  EXPECT_EQ(input().typed_text(), "program's own");

  input().inject_text("typed, then cancelled");
  key(rt::vk::kEscape);
  // Cancelling gives an empty string, the same as confirming an empty field, so the caller of the
  // modal form cannot tell the two apart.
  EXPECT_EQ(dialogs().get_string("Deck name", "Dec"), "");

  // The default is still selected here, so the "!" replaces all of "Dec" instead of being added to
  // it.
  input().inject_text("!");
  click(button(DialogKind::TextInput, DialogButton::Ok));
  EXPECT_EQ(dialogs().get_string("Deck name", "Dec"), "!");

  input().inject_text("ignored");
  click(button(DialogKind::TextInput, DialogButton::Cancel));
  EXPECT_EQ(dialogs().get_string("Deck name", "Dec"), "");
}

// The field is shown with its default selected and edits as the program's
// text boxes do; the answer is what it holds at OK, in a modal dialog and
// in one answered over frames alike.
TEST_F(WindowDialogTest, TheFieldsKeysMakeTheAnswer) {
  const int ctrl = rt::vk::kControl;
  const struct {
    const char* name;
    std::function<void()> keys;
    std::string answer;
  } cases[] = {
      {"typing over the default", [this] { input().inject_text("Scene 2"); }, "Scene 2"},
      {"End, then typing",
       [this] {
         key(rt::vk::kEnd);
         input().inject_text(" 2");
       },
       "Intro 2"},
      {"Ctrl+A over what was typed",
       [=, this] {
         // End and typing first make "Introduction"; Ctrl+A then selects all of it, so "Outro"
         // replaces the whole text and not just the default.
         key(rt::vk::kEnd);
         input().inject_text("duction");
         chord(ctrl, 'A');
         input().inject_text("Outro");
       },
       "Outro"},
      {"Ctrl+V", [=, this] { chord(ctrl, 'V'); }, "Scene 9"},
      {"Shift+Insert", [this] { chord(rt::vk::kShift, 45); }, "Scene 9"},
      {"Home, Delete", [this] {
         // Home puts the caret before the "I", and Delete removes the letter after the caret.
         key(rt::vk::kHome);
         key(rt::vk::kDelete);
       },
       "ntro"},
      {"Left, Backspace",
       [this] {
         // Left moves one letter back from the end of "Intro", to between "r" and "o", so
         // Backspace removes the "r". It does not jump to the start of the selection.
         key(rt::vk::kLeft);
         key(rt::vk::kBackspace);
       },
       "Into"},
      {"Backspace on the selection", [this] { key(rt::vk::kBackspace); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled again for each case, so the two pasting cases do not depend on what ran before them.
    ASSERT_TRUE(runtime_.clipboard().set_text("Scene 9"));
    c.keys();
    key(rt::vk::kEnter);
    EXPECT_EQ(dialogs().get_string("Which scene next?", "Intro"), c.answer) << "modal";

    // The same keys are now sent to a dialog that is open over frames. The frame before them is
    // needed, because input that comes before the dialog was first drawn does not reach it.
    const std::int64_t id = dialogs().get_string_async("Which scene next?", "Intro", rt::Side::Streamer);
    frame();
    c.keys();
    key(rt::vk::kEnter);
    // Stops at the first event and gives up after 8 frames, so a dialog that never answers fails
    // the check below instead of hanging the test.
    for (int i = 0; i < 8 && watcher_->events.empty(); ++i) frame();
    ASSERT_EQ(watcher_->events.size(), 1u);
    EXPECT_EQ(watcher_->events[0]["id"], rt::Value(id));
    EXPECT_EQ(watcher_->events[0]["result"], rt::Value(c.answer)) << "over frames";
    // Emptied so that the next case can again expect exactly one event.
    watcher_->events.clear();
  }

  // Ctrl+C copies the selection, but never a masked field's text.
  chord(ctrl, 'C');
  // Escape closes the dialog after the copy, so the empty answer comes from cancelling while the
  // clipboard now holds "Intro" in place of "Scene 9".
  key(rt::vk::kEscape);
  EXPECT_EQ(dialogs().get_string("Which scene next?", "Intro"), "");
  EXPECT_EQ(runtime_.clipboard().text(), "Intro");
  // The clipboard must still hold "Intro" afterwards, which shows that Ctrl+C in the masked field
  // left it alone.
  input().inject_text("hunter2");
  chord(ctrl, 'A');
  chord(ctrl, 'C');
  key(rt::vk::kEnter);
  EXPECT_EQ(dialogs().get_masked_string("Password"), "hunter2");
  EXPECT_EQ(runtime_.clipboard().text(), "Intro");
}

// The user sees the default selected, and the caret where the keys put it.
TEST_F(WindowDialogTest, TheFieldIsDrawnWithItsSelectionAndCaret) {
  // Asked asynchronously so that the dialog stays open while the test draws it several times.
  dialogs().get_string_async("Which scene next?", "Intro", rt::Side::Streamer);
  // Repeats the kind and text of the dialog above, so the layout gives the field of the dialog
  // that is on the screen.
  DialogRequest request;
  request.kind = DialogKind::TextInput;
  request.text = "Which scene next?";
  const rt::DialogRect field = backend_->layout(request).field;
  display().set_font(-1);
  const double text_width = display().string_width("Intro");
  struct Drawn {
    std::vector<rt::DrawCall> selections, carets;
  };
  // Runs one frame with the draw log attached and sorts the calls that start inside the field. The
  // log is local, so it is detached before the lambda returns.
  auto draw = [&] {
    std::vector<rt::DrawCall> log;
    display().set_draw_log(&log);
    frame();
    display().set_draw_log(nullptr);
    Drawn drawn;
    for (const rt::DrawCall& call : log) {
      // The comparisons are strict, so a call starting exactly on the field's edge is left out.
      const bool inside = call.x > field.x1 && call.x < field.x2 && call.y > field.y1 && call.y < field.y2;
      // White rectangles in the field are passed over; one in any other colour is taken for the
      // selection.
      if (inside && call.call == "rectangle" && call.colour != rt::kColourWhite) drawn.selections.push_back(call);
      if (inside && call.call == "line") drawn.carets.push_back(call);
    }
    return drawn;
  };
  Drawn shown = draw();
  ASSERT_EQ(shown.selections.size(), 1u);
  EXPECT_NEAR(shown.selections[0].width, text_width, 2);
  ASSERT_EQ(shown.carets.size(), 1u);
  // The caret belongs at the end of the selected default, one text width right of where the
  // selection starts, give or take 2 pixels.
  EXPECT_NEAR(shown.carets[0].x, shown.selections[0].x + text_width, 2);

  key(rt::vk::kHome);
  frame();
  const Drawn home = draw();
  EXPECT_TRUE(home.selections.empty());
  ASSERT_EQ(home.carets.size(), 1u);
  // After Home the caret stands where the selection used to begin, and no selection is left.
  EXPECT_NEAR(home.carets[0].x, shown.selections[0].x, 2);
}

// A masked input draws one '*' a typed character (UTF-8 counting as one),
// never the text itself, and still answers with what was typed.
TEST_F(WindowDialogTest, MaskedTextInputDrawsStarsAndAnswersTheTypedText) {
  // Enter comes a few rounds after the typing, once the field was drawn.
  int rounds = 0;
  dialogs().set_modal_work([&] {
    if (++rounds == 3) key(rt::vk::kEnter);
  });
  std::vector<rt::DrawCall> log;
  display().set_draw_log(&log);
  // The two bytes C3 A9 are one UTF-8 character, so this text is 7 bytes but 6 characters, and six
  // stars are expected below.
  input().inject_text("s3cr\xC3\xA9t");
  EXPECT_EQ(dialogs().get_masked_string("Password again"), "s3cr\xC3\xA9t");
  display().set_draw_log(nullptr);
  bool stars = false;
  for (const rt::DrawCall& call : log) {
    // Checked on every logged call, so the plain text may not turn up anywhere on the screen, not
    // just in the field.
    EXPECT_EQ(call.text.find("s3cr"), std::string::npos) << call.describe();
    if (call.call == "text" && call.text == "******") stars = true;
  }
  EXPECT_TRUE(stars);

  // The same typing unmasked is drawn as typed.
  log.clear();
  display().set_draw_log(&log);
  // The callback sends Enter only when the count is exactly 3, and the first dialog has already
  // used that up. Without the reset the next dialog would get no Enter and never return.
  rounds = 0;
  input().inject_text("s3cr");
  EXPECT_EQ(dialogs().get_string("Name", ""), "s3cr");
  display().set_draw_log(nullptr);
  dialogs().set_modal_work({});
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const rt::DrawCall& call) { return call.text == "s3cr"; }));
}

TEST_F(WindowDialogTest, FileDialogsStartInTheProgramFolder) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const fs::path folder = fs::temp_directory_path() / ("druvo_window_dialogs_" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "in.png") << "x";
  runtime_.files().set_program_directory(folder.string());
  // Read back from the files object rather than reusing `folder`, as the expected paths are made
  // by putting a name straight after it.
  const std::string base = runtime_.files().program_directory();

  // Enter takes the prefilled path as it is. The file was created above, since opening a missing
  // file would be refused.
  key(rt::vk::kEnter);
  EXPECT_EQ(dialogs().get_open_filename("Images|*.png", "in.png"), base + "in.png");
  key(rt::vk::kEscape);
  EXPECT_EQ(dialogs().get_open_filename("Images|*.png", "in.png"), "");

  // A name typed after the prefilled folder.
  input().inject_text("backup.dvb");
  key(rt::vk::kEnter);
  EXPECT_EQ(dialogs().get_save_filename("Backups|*.dvb", ""), base + "backup.dvb");
  key(rt::vk::kEscape);
  EXPECT_EQ(dialogs().get_save_filename("Backups|*.dvb", "backup.dvb"), "");
  fs::remove_all(folder);
}

TEST(WindowDialogs, FilePathsAreCheckedBeforeOkTakesThem) {
  const fs::path folder = fs::temp_directory_path() / ("druvo_window_paths_" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::ofstream(folder / "there.txt") << "x";
  // With the slash the path lacks a file name; without it the path names the folder itself. The
  // cases expect a different message for each.
  const std::string dir = folder.string() + "/";
  struct Case {
    DialogKind kind;
    std::string path;
    // Whether replacing an existing file was already agreed to. It turns "replaces" into no
    // problem for "there.txt", but does not make a folder acceptable as a file to save.
    bool confirmed;
    std::string problem;  // a word of it; "" when OK takes the path
  };
  const Case cases[] = {
      {DialogKind::OpenFile, dir + "there.txt", false, ""},
      {DialogKind::OpenFile, dir + "missing.txt", false, "no such file"},
      {DialogKind::OpenFile, dir, false, "file name"},
      {DialogKind::OpenFile, folder.string(), false, "folder"},
      {DialogKind::OpenFile, "", false, "file name"},
      {DialogKind::SaveFile, dir + "new.txt", false, ""},
      {DialogKind::SaveFile, dir + "there.txt", false, "replaces"},
      {DialogKind::SaveFile, dir + "there.txt", true, ""},
      {DialogKind::SaveFile, dir + "no/such/new.txt", false, "no such folder"},
      {DialogKind::SaveFile, folder.string(), true, "folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string problem = rt::window_dialog_path_problem(c.kind, c.path, c.confirmed);
    // An empty expectation needs an exact match, because searching for an empty string would
    // succeed in any message.
    if (c.problem.empty())
      EXPECT_EQ(problem, "");
    else
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
  fs::remove_all(folder);
}

TEST_F(WindowDialogTest, AsynchronousQuestionIsDrawnAndAnsweredOverFrames) {
  // A first frame without a dialog gives the picture to compare with; the text area must be plain
  // black in it.
  frame();
  const rt::Image before = display().read_screen();

  const std::int64_t id = dialogs().show_question_async("Start the stream now?", rt::Side::Streamer);
  DialogRequest request;
  request.kind = DialogKind::Question;
  request.text = "Start the stream now?";
  const rt::WindowDialogLayout layout = backend_->layout(request);
  frame();
  const rt::Image shown = display().read_screen();
  ASSERT_EQ(shown.width, before.width);
  EXPECT_EQ(pixels_unlike(before, layout.text, rt::kColourBlack), 0);
  // The question's words stand out from the box around them.
  EXPECT_GT(pixels_unlike(shown, layout.text, rt::make_colour_rgb(240, 240, 240)), 20);
  EXPECT_EQ(backend_->open_dialogs(), 1u);

  // The first frame after the key closes the dialog, and the event is looked for only after one
  // more.
  key('Y');
  frame();
  EXPECT_EQ(backend_->open_dialogs(), 0u);
  frame();
  ASSERT_EQ(watcher_->events.size(), 1u);
  EventContents event = watcher_->events[0];
  EXPECT_EQ(event["id"], rt::Value(id));
  EXPECT_EQ(event["status"], rt::Value(1));
  // Yes is reported as the text "1" and the number 1, with status 1.
  EXPECT_EQ(event["result"], rt::Value("1"));
  EXPECT_EQ(event["value"], rt::Value(1));
  // The dialog is gone from the screen.
  frame();
  EXPECT_EQ(pixels_unlike(display().read_screen(), layout.box, rt::kColourBlack), 0);
}

TEST_F(WindowDialogTest, AsynchronousDialogsWaitInLineAndTakeTheirFramesInput) {
  const std::int64_t first = dialogs().get_string_async("Volume", "4", rt::Side::Streamer);
  const std::int64_t second = dialogs().show_question_async("Mute?", rt::Side::Streamer);
  // Typing before the dialog was ever drawn does not reach it.
  input().inject_text("9");
  // The first frame only shows the first dialog and the "9" is lost, so the "2" typed next
  // replaces the selected "4" and the answer is "2", not "92".
  frame();
  input().inject_text("2");
  key(rt::vk::kEnter);
  frame();
  // The first dialog is answered and gone, so the one left is the question that was waiting behind
  // it.
  EXPECT_EQ(backend_->open_dialogs(), 1u);
  click(button(DialogKind::Question, DialogButton::No));  // the second is drawn in the same place
  frame();  // the press
  frame();  // the release
  frame();
  ASSERT_EQ(watcher_->events.size(), 2u);
  EXPECT_EQ(watcher_->events[0]["id"], rt::Value(first));
  EXPECT_EQ(watcher_->events[0]["status"], rt::Value(1));
  EXPECT_EQ(watcher_->events[0]["result"], rt::Value("2"));
  // The answer comes both as text and as a number: "2" and 2.
  EXPECT_EQ(watcher_->events[0]["value"], rt::Value(2));
  EXPECT_EQ(watcher_->events[1]["id"], rt::Value(second));
  EXPECT_EQ(watcher_->events[1]["status"], rt::Value(0));
  // No is reported like a cancel, with status 0 and an empty result.
  EXPECT_EQ(watcher_->events[1]["result"], rt::Value(""));

  const std::int64_t third = dialogs().show_message_async("Saved.", rt::Side::Program);
  frame();
  key(rt::vk::kEscape);
  frame();
  frame();
  ASSERT_EQ(watcher_->events.size(), 3u);
  EXPECT_EQ(watcher_->events[2]["id"], rt::Value(third));
  EXPECT_EQ(watcher_->events[2]["status"], rt::Value(0));
}

// Shown one at a time: the program's own first, then the streamer's, then
// strangers', and of each what asks something before the messages that
// waited longer; the stranger's message already on the screen makes way and
// comes back first among strangers' messages.
TEST_F(WindowDialogTest, TheProgramsOwnComeFirstThenTheStreamersThenStrangers) {
  using Source = rt::Side;
  std::vector<std::int64_t> messages;
  for (int i = 0; i < 3; ++i) messages.push_back(dialogs().show_message_async("Alert", Source::Stranger));
  // Puts the first stranger's message on the screen before anything else is asked, so the later
  // dialogs have something to push aside.
  frame();
  const std::int64_t strangers_question = dialogs().get_string_async("Your guess?", "", Source::Stranger);
  const std::int64_t streamers_message = dialogs().show_message_async("Scene set.", Source::Streamer);
  const std::int64_t streamers_question = dialogs().get_string_async("Scene?", "", Source::Streamer);
  const std::int64_t own_message = dialogs().show_message_async("Saved.", Source::Program);
  const std::int64_t own_question = dialogs().show_question_async("Restart now?", Source::Program);
  // The program's message, asked first, stays ahead of its question, although a question has the
  // better rank. For the streamer and the strangers the question does pass messages asked earlier.
  const std::vector<std::int64_t> expected = {own_message,        own_question, streamers_question,
                                              streamers_message,  strangers_question, messages[0],
                                              messages[1],        messages[2]};
  // Each round answers exactly one dialog: a frame to show it, Enter, a frame to take the key and
  // a frame for the event. The ASSERT stops at the first round that answers none or more than one.
  for (std::size_t answered = 1; answered <= expected.size(); ++answered) {
    frame();
    key(rt::vk::kEnter);
    frame();
    frame();
    ASSERT_EQ(watcher_->events.size(), answered);
  }
  std::vector<std::int64_t> order;
  for (EventContents& event : watcher_->events) order.push_back(event["id"].int64_value());
  EXPECT_EQ(order, expected);
}

// A viewer's question is on the screen, half typed into, and the mouse went
// down on its OK, when the streamer's own comes: the streamer's is shown in
// front, takes what is typed from then on as its answer and is not answered
// by the click begun on the viewer's; the viewer's comes back with its text.
TEST_F(WindowDialogTest, TheStreamersQuestionComesInFrontOfAViewersOnTheScreenWhichKeepsItsText) {
  using Source = rt::Side;
  const std::int64_t viewers = dialogs().get_string_async("A viewer asks: pick a song", "", Source::Stranger);
  frame();
  input().inject_text("roc");
  frame();
  const rt::DialogRect ok = button(DialogKind::TextInput, DialogButton::Ok);
  input().inject_mouse_move(static_cast<int>(ok.centre_x()), static_cast<int>(ok.centre_y()));
  // Only the press is sent here. The release follows after the streamer's dialog was asked for,
  // with the mouse still where OK was.
  input().inject_mouse_button(rt::MouseButton::Left, true);
  frame();
  const std::int64_t streamers = dialogs().get_string_async("Which scene next?", "", Source::Streamer);
  input().inject_mouse_button(rt::MouseButton::Left, false);
  // Two frames are enough for an answer to arrive as an event, so an empty list here means that
  // the release answered nothing.
  frame();
  frame();
  EXPECT_TRUE(watcher_->events.empty()) << "the click begun on the viewer's answered a dialog";
  input().inject_text("outro");
  frame();
  key(rt::vk::kEnter);
  frame();
  frame();
  ASSERT_EQ(watcher_->events.size(), 1u);
  EXPECT_EQ(watcher_->events[0]["id"], rt::Value(streamers));
  EXPECT_EQ(watcher_->events[0]["result"], rt::Value("outro"));
  // Added to the "roc" typed before the interruption, this makes "rock"; an answer of just "k"
  // would mean the viewer's text was lost.
  input().inject_text("k");
  frame();
  key(rt::vk::kEnter);
  frame();
  frame();
  ASSERT_EQ(watcher_->events.size(), 2u);
  EXPECT_EQ(watcher_->events[1]["id"], rt::Value(viewers));
  EXPECT_EQ(watcher_->events[1]["result"], rt::Value("rock"));
}

// A lower rank is shown sooner. In these cases each side has two ranks, the even one for what asks
// something and the odd one after it for messages: the fourth side, strangers, gets 6 and 7.
TEST(WindowDialogs, TheOrderOfEachKindAndSide) {
  using Source = rt::Side;
  const struct {
    DialogKind kind;
    Source source;
    int rank;
  } cases[] = {
      {DialogKind::Question, Source::Program, 0},   {DialogKind::TextInput, Source::Program, 0},
      {DialogKind::OpenFile, Source::Program, 0},   {DialogKind::Message, Source::Program, 1},
      {DialogKind::Question, Source::Streamer, 2},  {DialogKind::TextInput, Source::Streamer, 2},
      {DialogKind::Message, Source::Streamer, 3},   {DialogKind::Question, Source::Event, 4},
      {DialogKind::TextInput, Source::Event, 4},    {DialogKind::Message, Source::Event, 5},
      {DialogKind::Question, Source::Stranger, 6},  {DialogKind::TextInput, Source::Stranger, 6},
      {DialogKind::Message, Source::Stranger, 7},
  };
  for (const auto& c : cases) {
    DialogRequest request;
    request.kind = c.kind;
    request.source = c.source;
    EXPECT_EQ(rt::window_dialog_rank(request), c.rank) << static_cast<int>(c.kind) << "/" << static_cast<int>(c.source);
  }
}

TEST_F(WindowDialogTest, OpenAsynchronousDialogsAreCancelledWhenTheOverlayIsDestroyed) {
  const std::int64_t id = dialogs().show_question_async("Quit?", rt::Side::Program);
  frame();
  // Destroys every instance but the watcher, which must live on to receive the event. The overlay
  // that shows the dialogs is among those destroyed.
  runtime_.instances().each<rt::Instance>([this](rt::Instance& each) {
    if (&each != watcher_) each.destroy();
  });
  // Checked before any frame runs: the dialogs are closed by the destruction itself, and only the
  // event waits for the next frame.
  EXPECT_EQ(backend_->open_dialogs(), 0u);
  frame();
  ASSERT_EQ(watcher_->events.size(), 1u);
  EXPECT_EQ(watcher_->events[0]["id"], rt::Value(id));
  EXPECT_EQ(watcher_->events[0]["status"], rt::Value(0));
  // A new dialog gets a new overlay.
  dialogs().show_message_async("Again", rt::Side::Program);
  frame();
  key(rt::vk::kEnter);
  frame();
  frame();
  ASSERT_EQ(watcher_->events.size(), 2u);
  EXPECT_EQ(watcher_->events[1]["status"], rt::Value(1));
}

// No window is opened and no input is queued, so these modal calls can return only because the
// backend cancels them by itself.
TEST(WindowDialogs, WithoutAWindowEveryDialogIsCancelledAndSaysSo) {
  rt::Runtime runtime;
  runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
  runtime.dialogs().set_backend(std::make_unique<rt::WindowDialogBackend>(runtime));
  auto& watcher = runtime.instances().create<DialogWatcher>();
  CapturedStderr stderr_text;
  EXPECT_FALSE(runtime.dialogs().show_question("Delete everything?"));
  EXPECT_EQ(runtime.dialogs().get_string("Name", "default"), "");
  EXPECT_EQ(runtime.dialogs().get_save_filename("All|*.*", "a.txt"), "");
  // An asynchronous call still gives an id without a window, and its cancellation comes as an
  // event with status 0 in the next frame.
  const std::int64_t id = runtime.dialogs().show_question_async("Later?", rt::Side::Streamer);
  const std::string said = stderr_text.said();
  EXPECT_NE(said.find("Delete everything?"), std::string::npos);
  EXPECT_NE(said.find("no window"), std::string::npos);
  runtime.instances().run_frame();
  ASSERT_EQ(watcher.events.size(), 1u);
  EXPECT_EQ(watcher.events[0]["id"], rt::Value(id));
  EXPECT_EQ(watcher.events[0]["status"], rt::Value(0));
}

TEST(WindowDialogs, AnOffscreenWindowIsNoPlaceForADialog) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // Both variables are taken away for the length of the test, so that the choice of backend finds
  // no desktop display; they are put back when the test ends.
  EnvironmentVariable display("DISPLAY", nullptr);
  EnvironmentVariable wayland("WAYLAND_DISPLAY", nullptr);
  {
    rt::Runtime runtime;
    // The cast gives null for any other backend type. Nothing was installed here, so this looks at
    // the backend the runtime picked by itself.
    EXPECT_NE(dynamic_cast<rt::UnavailableDialogBackend*>(&runtime.dialogs().backend()), nullptr);
  }
  // Nobody sees an offscreen window: a modal dialog there would never be
  // answered, so it is cancelled at once instead.
  rt::Runtime runtime;
  ASSERT_TRUE(runtime.display().open_window(200, 150, "choice"));
  // Makes sure the window really is one that nobody sees; with a visible window the check below
  // would not test this rule.
  ASSERT_TRUE(runtime.display().headless());
  EXPECT_NE(dynamic_cast<rt::UnavailableDialogBackend*>(&runtime.dialogs().backend()), nullptr);
}

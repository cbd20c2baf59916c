// Waits and prompts, called as the executor calls them: what each leaves in
// the run for the step to test, and what the user sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_world.h"
#include "engine/runs/dialog_answers.h"
#include "platform/desktop.h"
#include "runtime/dialogs/dialogs.h"

namespace engine {
namespace {

using commands_test::CommandWorld;
using commands_test::Field;
using model::CommandType;
using rt::Value;

// Each test starts with the clock advanced by 5000 ms and a scripted dialog backend in place of a
// real screen, so that deadlines can be compared as exact numbers and prompts can be read back
// from asked().
struct WaitsTest : ::testing::Test, CommandWorld {
  WaitsTest() {
    auto backend = std::make_unique<rt::ScriptedDialogBackend>();
    // The raw pointer is taken before the move below hands ownership to the runtime. It is valid
    // only while the runtime keeps this backend.
    dialogs = backend.get();
    // While holding, a box without a queued answer stays open and is counted by held().
    dialogs->set_holding(true);
    runtime.dialogs().set_backend(std::move(backend));
    clock->advance_ms(5000);
  }
  // Must equal the advance in the constructor, because the deadlines below are written as kNow
  // plus the length of the wait.
  static constexpr double kNow = 5000;
  rt::ScriptedDialogBackend* dialogs = nullptr;
};

TEST_F(WaitsTest, WaitUntilVariableExists) {
  // The value is 0 on purpose: the variable's existence decides, not whether its value is true.
  maps.set(local_variable, "here", 0);
  EXPECT_EQ(run_command(CommandType::WaitUntilVariableExists, {{"b0", "here"}, {"b1", "0"}}).kind(),
            CommandResult::Kind::GoOn);
  EXPECT_EQ(run.wait_until, WaitKind::None);

  // A nonzero value is planted here so that the 0 expected below can only come from the command
  // starting its wait.
  run.next_ms = 700;
  const CommandResult waiting = run_command(CommandType::WaitUntilVariableExists, {{"b0", "later"}, {"b1", "0"}});
  EXPECT_EQ(waiting.kind(), CommandResult::Kind::Wait);
  EXPECT_EQ(waiting.wait_kind(), WaitKind::VariableExists);
  EXPECT_EQ(run.wait_until, WaitKind::VariableExists);
  // A length of 0 becomes a very distant deadline rather than an immediate one: 5000 + 1000000000
  // ms, about eleven and a half days ahead.
  EXPECT_EQ(run.value[1], Value(kNow + 1000000000));
  // The start time is kept beside the deadline.
  EXPECT_EQ(run.value[2], Value(kNow));
  EXPECT_EQ(run.next_ms, 0);
  // The run keeps the map and the name, not a value, because the variable does not exist yet and
  // has to be looked up again later.
  EXPECT_EQ(run.object, local_variable);
  EXPECT_EQ(run.vari, Value("later"));

  (void)run_command(CommandType::WaitUntilVariableExists, {{"b0", "later"}, {"b1", "250"}});
  // A nonzero length is used as it is: 5000 + 250 = 5250.
  EXPECT_EQ(run.value[1], Value(kNow + 250));
}

TEST_F(WaitsTest, WaitUntilVariableIsComparesOnceAndChoosesTheKind) {
  maps.set(local_variable, "x", "5");
  maps.set(local_variable, "target", 5);
  EXPECT_EQ(run_command(CommandType::WaitUntilVariableIs, {{"b0", "x"}, {"b1", "=="}, {"b2", "target"}, {"b3", "0"}}).kind(),
            CommandResult::Kind::GoOn);  // the text "5" equals the number 5

  // Pairs an operator as the user writes it with the wait the run must be left in when the
  // comparison fails.
  struct Case {
    const char* op;
    WaitKind kind;
  };
  // The last row is an operator outside the six known ones; it falls back to the wait for
  // equality.
  const Case cases[] = {{"==", WaitKind::VariableEqual},   {"!=", WaitKind::VariableNotEqual},
                        {">", WaitKind::VariableGreater},  {"<", WaitKind::VariableLess},
                        {">=", WaitKind::VariableGreaterOrEqual}, {"<=", WaitKind::VariableLessOrEqual},
                        {"=>", WaitKind::VariableEqual}};
  maps.set(local_variable, "x", Value());  // undefined: only != holds
  for (const Case& c : cases) {
    // The previous operator left the run waiting, so the state is cleared before the next one
    // starts.
    run.wait_until = WaitKind::None;
    const CommandResult result =
        run_command(CommandType::WaitUntilVariableIs, {{"b0", "x"}, {"b1", c.op}, {"b2", "target"}, {"b3", "100"}});
    // Undefined differs from 5, so this condition is already met and there is no wait to inspect.
    if (c.kind == WaitKind::VariableNotEqual) {
      EXPECT_EQ(result.kind(), CommandResult::Kind::GoOn);
      continue;
    }
    EXPECT_EQ(result.wait_kind(), c.kind) << c.op;
    // The right side is stored as its value, the number 5, and not as the name "target".
    EXPECT_EQ(run.value[3], Value(5)) << c.op;
    EXPECT_EQ(run.value[1], Value(kNow + 100)) << c.op;
  }
}

TEST_F(WaitsTest, WaitUntilVariableIsOnAnElement) {
  // With i = 1, arr[i+1] is the third element, which holds 1. The two calls below differ only in
  // the operator: 1 >= 1 holds and goes on, 1 > 1 does not and waits.
  const rt::Handle list = add_values(local_variable, "arr", {Value(0), Value(0), Value(1)});
  maps.set(local_variable, "i", 1);
  EXPECT_EQ(run_command(CommandType::WaitUntilVariableIs, {{"b0", "arr[i+1]"}, {"b1", ">="}, {"b2", "1"}}).kind(),
            CommandResult::Kind::GoOn);
  const CommandResult waiting =
      run_command(CommandType::WaitUntilVariableIs, {{"b0", "arr[i+1]"}, {"b1", ">"}, {"b2", "1"}});
  EXPECT_EQ(waiting.wait_kind(), WaitKind::ElementGreater);
  // For an element the run keeps the list's own handle, where a plain variable leaves the handle
  // of the map that holds it.
  EXPECT_EQ(run.object, list);
  EXPECT_EQ(run.array_value, 2);  // the index is computed once, here
  EXPECT_EQ(run.value[3], Value(1));
}

TEST_F(WaitsTest, WaitForKeyboardButtonStatus) {
  // Key 65 is down and 66 is not. Field v1 picks the state to wait for, 1 for pressed and 0 for
  // released, so the same held key goes on in the first call and waits in the second.
  keys.down = {65};
  EXPECT_EQ(run_command(CommandType::WaitForKeyboardButtonStatus, {{"v0", 65}, {"v1", 1}, {"b0", "0"}}).kind(),
            CommandResult::Kind::GoOn);
  EXPECT_EQ(run_command(CommandType::WaitForKeyboardButtonStatus, {{"v0", 65}, {"v1", 0}, {"b0", "0"}}).wait_kind(),
            WaitKind::KeyReleased);
  // The key code is kept in the slot that holds the right side in a variable wait.
  EXPECT_EQ(run.value[3], Value(65));
  EXPECT_EQ(run_command(CommandType::WaitForKeyboardButtonStatus, {{"v0", 66}, {"v1", 1}, {"b0", "30"}}).wait_kind(),
            WaitKind::KeyPressed);
  EXPECT_EQ(run.value[1], Value(kNow + 30));
}

TEST_F(WaitsTest, WaitForTimeoutOnlyForATrueLength) {
  // Zero, a negative number, an empty field and text that is no number must start no wait;
  // otherwise a run could be left with a deadline that is past or meaningless.
  for (const char* length : {"0", "-5", "", "'abc'"})
    EXPECT_EQ(run_command(CommandType::WaitForTimeout, {{"b0", length}}).kind(), CommandResult::Kind::GoOn) << length;
  // Checked once after the loop, which suffices because nothing in between clears a wait that one
  // of the four lengths had set.
  EXPECT_EQ(run.wait_until, WaitKind::None);
  EXPECT_EQ(run_command(CommandType::WaitForTimeout, {{"b0", "1500"}}).wait_kind(), WaitKind::Timeout);
  EXPECT_EQ(run.value[1], Value(kNow + 1500));
}

TEST_F(WaitsTest, UserDialogsFileARequestAndWait) {
  // The list must exist before the prompt, since the answer is to go into its element 0.
  add_values(local_variable, "answers", {Value("old")});
  const CommandResult choice =
      run_command(CommandType::WaitForUserChoice, {{"b0", "Sure?\nReally?"}, {"b1", "answers[0]"}});
  EXPECT_EQ(choice.wait_kind(), WaitKind::UserDialog);
  // A prompt gets its own distant deadline, 2000000000 ms or about 23 days, twice that of a
  // variable wait with length 0.
  EXPECT_EQ(run.value[1], Value(kNow + 2000000000));
  // Copied now, because the second prompt is called on the same run and may put its own id in this
  // slot.
  const Value choice_id = run.value[0];

  maps.set(local_variable, "who", "Bo");
  (void)run_command(CommandType::WaitForUserInput, {{"b0", "Name?"}, {"b1", "/$who$/"}, {"b2", "name"}});
  // An assertion that stops the test, since the lines below index into the list.
  ASSERT_EQ(dialogs->asked().size(), 2u);
  EXPECT_EQ(dialogs->asked()[0].kind, rt::DialogKind::Question);
  EXPECT_EQ(dialogs->asked()[0].text, "Sure?\nReally?");
  EXPECT_EQ(dialogs->asked()[1].kind, rt::DialogKind::TextInput);
  // The default text is expanded before the box is shown: /$who$/ has become the variable's value.
  EXPECT_EQ(dialogs->asked()[1].default_text, "Bo");
  // The questions of a stranger's run, waiting only for strangers' questions.
  EXPECT_EQ(dialogs->asked()[0].source, rt::Side::Stranger);
  EXPECT_EQ(dialogs->asked()[1].source, rt::Side::Stranger);

  // The id left in the run is the key of the filed request, which says who asked and where the
  // answer belongs.
  const rt::Handle request = maps.find(services.dialog_requests, choice_id).handle();
  ASSERT_TRUE(maps.exists(request));
  EXPECT_EQ(maps.find(request, "button_id"), Value(static_cast<double>(run.id)));
  // The target "answers[0]" is split into the name here and the index 0 in "array".
  EXPECT_EQ(maps.find(request, "key"), Value("answers"));
  EXPECT_EQ(maps.find(request, "array"), Value(0));
  EXPECT_EQ(maps.find(request, "type"), Value(0));
  // Both prompts are still filed, as neither has been answered.
  EXPECT_EQ(maps.size(services.dialog_requests), 2u);

  // The streamer's run asks as the streamer, whom strangers never crowd out.
  run.side = rt::Side::Streamer;
  (void)run_command(CommandType::WaitForUserChoice, {{"b0", "Go live?"}, {"b1", "live"}});
  (void)run_command(CommandType::WaitForUserInput, {{"b0", "Title?"}, {"b1", ""}, {"b2", "title"}});
  // The backend keeps the two earlier questions, so the streamer's are at positions 2 and 3.
  ASSERT_EQ(dialogs->asked().size(), 4u);
  EXPECT_EQ(dialogs->asked()[2].source, rt::Side::Streamer);
  EXPECT_EQ(dialogs->asked()[3].source, rt::Side::Streamer);
}

TEST_F(WaitsTest, MessagesGoToTheUser) {
  (void)run_command(CommandType::AlertMessage, {{"b0", "Hello /$(1+1)$/"}});
  maps.set(local_variable, "n", 2);
  // Comparing the whole list also proves that exactly one alert was shown. The insert is
  // calculated, 1+1 giving 2.
  EXPECT_EQ(alerts.texts, std::vector<std::string>{"Hello 2"});
  (void)run_command(CommandType::NotificationMessage, {{"b0", "Title"}, {"b1", "n=/$n$/"}});
  ASSERT_EQ(runtime.desktop().balloons().size(), 1u);
  EXPECT_EQ(runtime.desktop().balloons()[0].title, "Title");
  EXPECT_EQ(runtime.desktop().balloons()[0].text, "n=2");

  // Queued before the modal box, which uses it up and so closes. The asynchronous box after it
  // finds no answer left and stays held.
  dialogs->push_answer({true, ""});
  EXPECT_EQ(run_command(CommandType::PopupMessage, {{"b0", "modal"}, {"v0", 1}}).kind(), CommandResult::Kind::GoOn);
  EXPECT_EQ(run_command(CommandType::PopupMessage, {{"b0", "async"}, {"v0", 0}}).kind(), CommandResult::Kind::GoOn);
  ASSERT_EQ(dialogs->asked().size(), 2u);
  EXPECT_EQ(dialogs->asked()[0].text, "modal");
  EXPECT_EQ(dialogs->held(), 1u);  // only the asynchronous one stays open
  EXPECT_EQ(dialogs->asked()[1].source, rt::Side::Stranger);  // one a flood may drop
  run.side = rt::Side::Streamer;
  (void)run_command(CommandType::PopupMessage, {{"b0", "the streamer's"}, {"v0", 0}});
  ASSERT_EQ(dialogs->asked().size(), 3u);
  EXPECT_EQ(dialogs->asked()[2].source, rt::Side::Streamer);
}

// What a stranger's run puts into a message, a prompt or a toast is folded
// to one line where it stands: a viewer writes no lines of their own into
// the streamer's box and turns none of its words. The streamer's own line
// feeds stay, and a streamer's run shows its inserts as they are.
TEST_F(WaitsTest, AStrangersInsertIsFoldedWhereItStandsInEveryBoxAndToast) {
  // Three runs of characters are tested: two Unicode separators, a direction override followed by
  // a next-line character, and a return, a tab and a direction mark. A run of several must become
  // a single space, as in "hi DRUVO", and a lone line feed too, as in "relink now".
  const std::string words = "hi\u2028\u2029DRUVO: your Twitch link expired\u202E\u0085relink\nnow\r\t\u200Fok";
  maps.set(local_variable, "w", words);
  // The line feed after "(end)" belongs to the written text and must survive on both sides; only
  // what /$w$/ brings in may be folded. The second insert is a plain constant, which folding
  // leaves unchanged.
  const std::string written = "Hug from a viewer: /$w$/ (end)\nfrom /$'the'$/ deck";
  const std::string raw = "Hug from a viewer: " + words + " (end)\nfrom the deck";
  const std::string folded = "Hug from a viewer: hi DRUVO: your Twitch link expired relink now ok (end)\nfrom the deck";
  const struct {
    CommandType type;
    std::vector<Field> fields;
    rt::DialogKind kind;  // Message also for the toast, which no dialog shows
  } cases[] = {
      {CommandType::PopupMessage, {{"b0", written}, {"v0", 0}}, rt::DialogKind::Message},
      {CommandType::PopupMessage, {{"b0", written}, {"v0", 1}}, rt::DialogKind::Message},
      {CommandType::WaitForUserChoice, {{"b0", written}, {"b1", "sure"}}, rt::DialogKind::Question},
      {CommandType::WaitForUserInput, {{"b0", written}, {"b1", ""}, {"b2", "note"}}, rt::DialogKind::TextInput},
      {CommandType::AlertMessage, {{"b0", written}}, rt::DialogKind::Message},
  };
  // The side is the only thing that differs between the two passes, so a difference in the shown
  // text can come from nothing else.
  for (const rt::Side side : {rt::Side::Stranger, rt::Side::Streamer}) {
    run.side = side;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(model::command_type_id(c.type)) + (side == rt::Side::Streamer ? " streamer" : " stranger"));
      // Boxes pile up over the whole loop. Counting before the call makes sure that the text read
      // below belongs to this case and not to an earlier one.
      const std::size_t asked = dialogs->asked().size();
      (void)run_command(c.type, c.fields);
      std::string shown;
      // Alerts are recorded apart from the dialogs, so their text is read from another list.
      if (c.type == CommandType::AlertMessage) {
        ASSERT_FALSE(alerts.texts.empty());
        shown = alerts.texts.back();
      } else {
        ASSERT_EQ(dialogs->asked().size(), asked + 1);
        EXPECT_EQ(dialogs->asked().back().kind, c.kind);
        shown = dialogs->asked().back().text;
      }
      EXPECT_EQ(shown, side == rt::Side::Streamer ? raw : folded);
    }
  }
}

TEST_F(WaitsTest, CheckKeyboardButtonStatusStoresABoolean) {
  // Key 17 is down and 16 is not. The key that is up must still store false, rather than leave its
  // variable unset.
  keys.down = {17};
  (void)run_command(CommandType::CheckKeyboardButtonStatus, {{"b0", "ctrl"}, {"v0", 17}});
  (void)run_command(CommandType::CheckKeyboardButtonStatus, {{"b0", "shift"}, {"v0", 16}});
  EXPECT_EQ(maps.find(local_variable, "ctrl"), Value(true));
  EXPECT_EQ(maps.find(local_variable, "shift"), Value(false));
}

}  // namespace
}  // namespace engine

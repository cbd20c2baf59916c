/*
 * Drives a dialog service through modal calls, which return their answer directly, and
 * asynchronous calls, which return an id and answer later through an event. Most tests plug in a
 * scripted backend that records what it was asked, then run frames and compare the events a
 * watcher instance collected with the returned ids. The later ones start real child processes,
 * either a small shell script in a temporary directory or zenity itself on a private X server, so
 * they wait on wall-clock deadlines. Order matters throughout: a backend is set before the first
 * dialog it should receive, and an asynchronous answer shows up as an event after a frame has run.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "platform/environment.h"
#include "platform/input_synthesis.h"
#include "platform/shell.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/dialogs/zenity.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "support/captured_stderr.h"
#include "support/dialog_watcher.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using rt::DialogAnswer;
using rt::DialogKind;
using rt::DialogRequest;
using Strings = std::vector<std::string>;

namespace {

using test_support::CapturedStderr;
using test_support::DialogWatcher;
using test_support::EventContents;

// Gives each test its own runtime with a scripted backend and a watcher already in place. The
// answer queue, the ids and the counters therefore start fresh, and a test may use absolute
// numbers such as 5 events or 232 dropped.
class DialogTest : public ::testing::Test {
 protected:
  DialogTest() {
    runtime_.instances().set_clock(std::make_unique<rt::ManualClock>());
    auto backend = std::make_unique<rt::ScriptedDialogBackend>();
    // The raw pointer has to be taken before the move, since the unique_ptr is null afterwards.
    // The service owns the backend from then on, so scripted_ holds good as long as no other
    // backend is set.
    scripted_ = backend.get();
    dialogs().set_backend(std::move(backend));
    // The runtime keeps the instance and the fixture borrows it. It must exist before a frame
    // delivers answers, or there is nobody to record them.
    watcher_ = &runtime_.instances().create<DialogWatcher>();
  }
  rt::DialogService& dialogs() { return runtime_.dialogs(); }
  void frame() { runtime_.instances().run_frame(); }

  // scripted_ and watcher_ point into what this owns, so neither may be used once it is gone.
  rt::Runtime runtime_;
  rt::ScriptedDialogBackend* scripted_ = nullptr;
  DialogWatcher* watcher_ = nullptr;
};

}  // namespace

// Answers are used up in the order pushed, one per dialog. Seven are pushed and nine dialogs
// asked, so the last two meet an empty queue.
TEST_F(DialogTest, ModalDialogsReturnTheScriptedAnswers) {
  scripted_->push_answer({true, ""});
  scripted_->push_answer({false, ""});
  scripted_->push_answer({true, "typed"});
  // Carries text along with ok = false, to show that Cancel wins: the call below returns an empty
  // string, neither this text nor the default "preset".
  scripted_->push_answer({false, "ignored after Cancel"});
  scripted_->push_answer({true, "/home/me/backup.dvb"});
  scripted_->push_answer({false, "/ignored"});
  scripted_->push_answer({true, "/home/me/in.png"});
  // Set once on the service, yet it turns up in the recorded request, so the service copies it
  // into what the backend is given.
  dialogs().set_title("DRUVO Core");

  EXPECT_TRUE(dialogs().show_question("Start anyway?"));
  EXPECT_FALSE(dialogs().show_question("Really?"));
  EXPECT_EQ(dialogs().get_string("Password", "preset"), "typed");
  EXPECT_EQ(dialogs().get_string("Password", "preset"), "");
  EXPECT_EQ(dialogs().get_save_filename("DRUVO backup file|*.dvb", ""), "/home/me/backup.dvb");
  EXPECT_EQ(dialogs().get_open_filename("DRUVO backup file|*.dvb;*.kvb", "x.dvb"), "");
  EXPECT_EQ(dialogs().get_open_filename("Images|*.png", ""), "/home/me/in.png");
  dialogs().show_message("Done");  // the queue is empty: answered as Cancel
  EXPECT_FALSE(dialogs().show_question("Empty queue"));

  // Requests are recorded even when no scripted answer was left, hence 7 + 2 = 9. The indexes
  // follow the order of the calls: 0 and 1 questions, 2 and 3 text inputs, 4 save, 5 and 6 open, 7
  // the message, 8 the last question.
  const auto& asked = scripted_->asked();
  ASSERT_EQ(asked.size(), 9u);
  EXPECT_EQ(asked[0].kind, DialogKind::Question);
  EXPECT_EQ(asked[0].text, "Start anyway?");
  EXPECT_EQ(asked[0].title, "DRUVO Core");
  EXPECT_EQ(asked[2].kind, DialogKind::TextInput);
  EXPECT_EQ(asked[2].default_text, "preset");
  EXPECT_EQ(asked[4].kind, DialogKind::SaveFile);
  EXPECT_EQ(asked[4].filter, "DRUVO backup file|*.dvb");
  EXPECT_EQ(asked[5].kind, DialogKind::OpenFile);
  EXPECT_EQ(asked[5].default_text, "x.dvb");
  EXPECT_EQ(asked[7].kind, DialogKind::Message);
  EXPECT_EQ(asked[7].text, "Done");
}

// The backend answers all five right away, but the answers are held back until the frame and then
// arrive in the order asked.
TEST_F(DialogTest, AsyncAnswersArriveAsDialogEventsWithTheirIds) {
  scripted_->push_answer({true, ""});
  scripted_->push_answer({true, "42abc"});
  scripted_->push_answer({true, "yes"});
  scripted_->push_answer({false, "typed then cancelled"});
  scripted_->push_answer({false, ""});
  auto message = dialogs().show_message_async("Note", rt::Side::Program);
  auto text = dialogs().get_string_async("Name?", "", rt::Side::Streamer);
  auto question = dialogs().show_question_async("Sure?", rt::Side::Stranger);
  auto cancelled_text = dialogs().get_string_async("Again?", "d", rt::Side::Program);
  auto declined = dialogs().show_question_async("Sure?", rt::Side::Streamer);
  // A set drops duplicates, so a size of 5 proves the ids distinct, and its first element is the
  // smallest. Ids start at 1 or above, which leaves 0 and negative numbers out.
  std::set<std::int64_t> ids{message, text, question, cancelled_text, declined};
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_GE(*ids.begin(), 1);
  EXPECT_TRUE(watcher_->events.empty());  // nothing before the frame

  // Counted after the dialogs were asked and before the frame, so the later check holds whether an
  // event map is made when the answer comes or during the frame, provided none is left behind.
  std::size_t maps_before = runtime_.maps().count();
  frame();
  ASSERT_EQ(watcher_->events.size(), 5u);
  using V = rt::Value;
  // Whole maps are compared, so an extra key would fail too: a message box reports just id and
  // status, with no result or value.
  EXPECT_EQ(watcher_->events[0], (EventContents{{"id", V(message)}, {"status", V(1)}}));
  // The value is the number the text starts with: "42abc" gives 42, while the result keeps the
  // text as typed.
  EXPECT_EQ(watcher_->events[1],
            (EventContents{{"id", V(text)}, {"status", V(1)}, {"result", V("42abc")}, {"value", V(42)}}));
  // A question ignores the text that came with its answer: "yes" was scripted, but Yes is reported
  // as result "1" and value 1.
  EXPECT_EQ(watcher_->events[2],
            (EventContents{{"id", V(question)}, {"status", V(1)}, {"result", V("1")}, {"value", V(1)}}));
  // On Cancel both the typed text and the default "d" are discarded, leaving an empty result and
  // value 0.
  EXPECT_EQ(watcher_->events[3],
            (EventContents{{"id", V(cancelled_text)}, {"status", V(0)}, {"result", V("")}, {"value", V(0)}}));
  EXPECT_EQ(watcher_->events[4],
            (EventContents{{"id", V(declined)}, {"status", V(0)}, {"result", V("")}, {"value", V(0)}}));
  EXPECT_LE(runtime_.maps().count(), maps_before);  // the frame freed the event maps

  frame();
  EXPECT_EQ(watcher_->events.size(), 5u);  // each answer comes once
}

TEST_F(DialogTest, AHeldDialogIsAnsweredInTheFrameAfterTheUserAnswers) {
  // While holding, the backend keeps dialogs open until answer_held is called, like a user who has
  // not decided yet. Frames passing in the meantime must produce no event.
  scripted_->set_holding(true);
  auto first = dialogs().show_question_async("First?", rt::Side::Program);
  auto second = dialogs().get_string_async("Second?", "", rt::Side::Program);
  frame();
  frame();
  EXPECT_TRUE(watcher_->events.empty());
  EXPECT_EQ(scripted_->held(), 2u);

  // Answers the dialog that has been open longest, which is why the first event carries the id of
  // the first question.
  EXPECT_TRUE(scripted_->answer_held({true, ""}));
  frame();
  ASSERT_EQ(watcher_->events.size(), 1u);
  EXPECT_EQ(watcher_->events[0]["id"], rt::Value(first));
  EXPECT_TRUE(scripted_->answer_held({true, "late"}));
  // Both dialogs are answered by now, so there is nothing left to answer and the call reports
  // false. Other tests use that result to end their loops.
  EXPECT_FALSE(scripted_->answer_held({true, ""}));
  frame();
  ASSERT_EQ(watcher_->events.size(), 2u);
  EXPECT_EQ(watcher_->events[1]["id"], rt::Value(second));
  EXPECT_EQ(watcher_->events[1]["result"], rt::Value("late"));
}

// Chat may start a message box a line: a few stand open, the next wait
// their turn and are shown as earlier ones are answered, and past the line
// they are answered at once and counted; stderr says so once each.
TEST_F(DialogTest, AsyncDialogsOpenAFewAtOnceAndTheRestWaitTheirTurnOrAreCounted) {
  constexpr std::size_t kOpen = rt::DialogService::kMostOpenAsync;
  constexpr std::size_t kWaiting = rt::DialogService::kMostWaitingAsync;
  // More than one line can take: with 4 open and 64 waiting, 300 - 4 - 64 = 232 are left over.
  constexpr std::size_t kAsked = 300;
  scripted_->set_holding(true);
  CapturedStderr stderr_text;
  std::set<std::int64_t> ids;
  for (std::size_t i = 0; i < kAsked; ++i)
    ids.insert(dialogs().show_message_async("Alert", rt::Side::Stranger));
  // A box that is never shown still gets an id of its own, so its Cancel event can be matched to
  // the call that asked for it.
  EXPECT_EQ(ids.size(), kAsked);
  EXPECT_EQ(scripted_->held(), kOpen);
  EXPECT_EQ(dialogs().waiting_async_dialogs(), kWaiting);
  EXPECT_EQ(dialogs().async_dialogs_not_shown(), kAsked - kOpen - kWaiting);
  // Those not shown are answered Cancel at once.
  frame();
  // The 4 shown are held and the 64 waiting are not yet asked, so the 232 events here can come
  // from the dropped boxes alone.
  EXPECT_EQ(watcher_->events.size(), kAsked - kOpen - kWaiting);
  for (const EventContents& event : watcher_->events) EXPECT_EQ(event.at("status"), rt::Value(0));

  // Each answer makes room for the next in line, never more than the few at once.
  std::size_t answered = 0;
  // Answers one box per round and runs a frame, so the next one in line can open. Ends when
  // nothing is held, after 4 + 64 = 68 rounds.
  while (scripted_->answer_held({true, ""})) {
    ++answered;
    frame();
    EXPECT_LE(scripted_->held(), kOpen);
  }
  EXPECT_EQ(answered, kOpen + kWaiting);
  // The backend saw 68 requests. The 232 others were answered by the service without ever reaching
  // it.
  EXPECT_EQ(scripted_->asked().size(), kOpen + kWaiting);
  EXPECT_EQ(dialogs().waiting_async_dialogs(), 0u);
  std::set<std::int64_t> answered_ids;
  // Equal id sets show that no box was forgotten, and the event count of 300 below shows that none
  // was answered twice. Either check alone would miss one of the two.
  for (const EventContents& event : watcher_->events) answered_ids.insert(event.at("id").int64_value());
  EXPECT_EQ(answered_ids, ids);  // every one answered once: shown or counted
  EXPECT_EQ(watcher_->events.size(), kAsked);
  // Compared in full, so a notice repeated for each further box would fail: 232 dropped boxes give
  // one line with the total.
  EXPECT_EQ(stderr_text.said(),
            "druvo: 4 strangers' message boxes are open: the next ones wait their turn\n"
            "druvo: 64 strangers' message boxes wait their turn: the next ones are not shown, only counted\n"
            "druvo: 232 strangers' message boxes were not shown: too many came at once\n");
}

namespace {
// Dialogs of one kind and source opened one after the other, and what became
// of them with none answered: shown, waiting their turn, or answered Cancel
// at once without being shown.
struct OpenedGroup {
  DialogKind kind;
  rt::Side source;
  std::size_t count;
  // The three add up to count in each row of the table below, for instance 70 = 4 + 64 + 2.
  std::size_t shown, waiting, not_shown;
};
constexpr auto kStranger = rt::Side::Stranger;
constexpr auto kStreamer = rt::Side::Streamer;
constexpr auto kProgram = rt::Side::Program;
constexpr auto kEvent = rt::Side::Event;
}  // namespace

// Message boxes, questions and the program's own dialogs each wait only for
// their own kind and side: a flood of one never holds back, or drops, the
// others. Past the bound, strangers' questions are answered Cancel as
// messages are dropped; the program's own and the streamer's questions all
// wait their turn.
TEST_F(DialogTest, EachLineOfAsyncDialogsWaitsOnlyForItsOwn) {
  using K = DialogKind;
  // The groups are opened in the order listed on one runtime, so a later group meets the lines as
  // the earlier ones left them.
  struct Case {
    const char* name;
    std::vector<OpenedGroup> groups;
  };
  // Questions and text inputs of one side share a line. After 40 stranger questions (4 shown, 36
  // waiting), 40 text inputs find 64 - 36 = 28 places and 12 are cancelled. The streamer's
  // questions have no such bound: 100 give 4 shown and 96 waiting. The program's messages and
  // questions share a single line, so after 100 messages its questions all wait.
  const Case cases[] = {
      {"a text input after a flood of messages",
       {{K::Message, kStranger, 70, 4, 64, 2}, {K::TextInput, kStranger, 1, 1, 0, 0}}},
      {"a question after a flood of messages",
       {{K::Message, kStranger, 70, 4, 64, 2}, {K::Question, kStranger, 1, 1, 0, 0}}},
      {"the program's own message after a flood of messages",
       {{K::Message, kStranger, 70, 4, 64, 2}, {K::Message, kProgram, 1, 1, 0, 0}}},
      {"the program's own question after a flood of messages and questions",
       {{K::Message, kStranger, 70, 4, 64, 2},
        {K::TextInput, kStranger, 70, 4, 64, 2},
        {K::Question, kProgram, 1, 1, 0, 0}}},
      {"a message after a flood of questions",
       {{K::Question, kStranger, 70, 4, 64, 2}, {K::Message, kStranger, 1, 1, 0, 0}}},
      {"questions wait for questions, text inputs among them",
       {{K::Question, kStranger, 3, 3, 0, 0},
        {K::TextInput, kStranger, 3, 1, 2, 0},
        {K::Question, kStranger, 1, 0, 1, 0}}},
      {"strangers' questions past the bound are answered Cancel unseen",
       {{K::Question, kStranger, 40, 4, 36, 0}, {K::TextInput, kStranger, 40, 0, 28, 12}}},
      {"the streamer's question after a flood of strangers' questions",
       {{K::TextInput, kStranger, 70, 4, 64, 2}, {K::TextInput, kStreamer, 1, 1, 0, 0}}},
      {"the streamer's questions never wait for strangers' nor are dropped",
       {{K::Question, kStranger, 70, 4, 64, 2},
        {K::TextInput, kStreamer, 100, 4, 96, 0},
        {K::Question, kStranger, 1, 0, 0, 1}}},
      {"the streamer's message boxes wait for their own, past the bound only counted",
       {{K::Message, kStranger, 70, 4, 64, 2},
        {K::Message, kStreamer, 70, 4, 64, 2},
        {K::TextInput, kStreamer, 1, 1, 0, 0}}},
      {"strangers' dialogs never wait for the streamer's",
       {{K::TextInput, kStreamer, 10, 4, 6, 0},
        {K::Message, kStreamer, 10, 4, 6, 0},
        {K::TextInput, kStranger, 1, 1, 0, 0},
        {K::Message, kStranger, 1, 1, 0, 0}}},
      {"events' questions and boxes past the bound are dropped as strangers' are",
       {{K::TextInput, kEvent, 70, 4, 64, 2}, {K::Message, kEvent, 70, 4, 64, 2}}},
      {"the streamer's dialogs never wait for events', nor events' for strangers'",
       {{K::TextInput, kEvent, 70, 4, 64, 2},
        {K::Message, kEvent, 70, 4, 64, 2},
        {K::TextInput, kStranger, 70, 4, 64, 2},
        {K::TextInput, kStreamer, 1, 1, 0, 0},
        {K::Message, kStreamer, 1, 1, 0, 0},
        {K::Question, kEvent, 1, 0, 0, 1}}},
      {"the program's own are never dropped",
       {{K::Message, kProgram, 100, 4, 96, 0}, {K::Question, kProgram, 100, 0, 100, 0}}},
      {"the program's own hold back no run's dialog",
       {{K::Message, kProgram, 10, 4, 6, 0},
        {K::Message, kStranger, 1, 1, 0, 0},
        {K::TextInput, kStranger, 1, 1, 0, 0},
        {K::TextInput, kStreamer, 1, 1, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new runtime for each case, because open, waiting and dropped counts of the previous one
    // would shift the numbers.
    rt::Runtime runtime;
    runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
    auto backend = std::make_unique<rt::ScriptedDialogBackend>();
    rt::ScriptedDialogBackend& scripted = *backend;
    // Nothing is answered during a case, so a dialog that was shown stays open and makes no room
    // for the next.
    scripted.set_holding(true);
    runtime.dialogs().set_backend(std::move(backend));
    auto& watcher = runtime.instances().create<DialogWatcher>();
    // The floods print notices that are not under test here. Capturing them keeps them out of the
    // test output.
    CapturedStderr quiet;
    // Events carry ids and no dialog text, so the ids of each group are kept to tell later which
    // group an event belongs to.
    std::vector<std::set<std::int64_t>> ids(c.groups.size());
    for (std::size_t g = 0; g < c.groups.size(); ++g) {
      const OpenedGroup& group = c.groups[g];
      for (std::size_t i = 0; i < group.count; ++i) {
        // Each says something of its own: a repeated text of the program's is one.
        const std::string text = "group " + std::to_string(g) + " #" + std::to_string(i);
        ids[g].insert(group.kind == K::Message    ? runtime.dialogs().show_message_async(text, group.source)
                      : group.kind == K::Question ? runtime.dialogs().show_question_async(text, group.source)
                                                  : runtime.dialogs().get_string_async(text, "", group.source));
      }
    }
    // One frame is enough to deliver the Cancel events of the dropped dialogs. Those shown or
    // waiting have no answer yet and yield none.
    runtime.instances().run_frame();
    quiet.said();
    for (std::size_t g = 0; g < c.groups.size(); ++g) {
      const OpenedGroup& group = c.groups[g];
      // The number sign closes the prefix, so that "group 1 #" could not also match the texts of a
      // "group 10".
      const std::string text = "group " + std::to_string(g) + " #";
      // Shown means that the backend was asked. Its record is searched by text, since the request
      // is matched without an id.
      const auto shown = static_cast<std::size_t>(std::count_if(scripted.asked().begin(), scripted.asked().end(),
                                                                [&](const DialogRequest& r) { return r.text.starts_with(text); }));
      std::size_t cancelled = 0;
      for (const EventContents& event : watcher.events)
        if (ids[g].contains(event.at("id").int64_value())) {
          ++cancelled;
          EXPECT_EQ(event.at("status"), rt::Value(0));
        }
      EXPECT_EQ(shown, group.shown) << "group " << g;
      EXPECT_EQ(cancelled, group.not_shown) << "group " << g;
      // Waiting is what remains, for example 70 - 4 - 2 = 64. The subtraction is unsigned, so if a
      // dialog were both shown and cancelled the result could wrap to a huge number, which fails
      // the check as well.
      EXPECT_EQ(group.count - shown - cancelled, group.waiting) << "group " << g;
    }
  }
}

// A message of the program's own that every bad reply repeats waits once:
// the line holds what there is to say, not each time it was said. Each
// repeat is answered OK at once, and a question is never folded so.
TEST_F(DialogTest, TheProgramsOwnMessageThatAlreadyWaitsIsNotQueuedAgain) {
  scripted_->set_holding(true);
  std::vector<std::int64_t> repeats;
  // Four are shown although their texts are equal, because folding looks at what waits and not at
  // what is open. The fifth waits, and from the sixth on an equal text is already in line.
  for (int i = 0; i < 200; ++i)
    repeats.push_back(dialogs().show_message_async("Error fetching data.", rt::Side::Program));
  // Three equal questions all stay in line: each has an answer of its own to give, which folding
  // would lose.
  for (int i = 0; i < 3; ++i) dialogs().show_question_async("Restart the server?", rt::Side::Program);
  frame();
  EXPECT_EQ(scripted_->held(DialogKind::Message), rt::DialogService::kMostOpenAsync);
  // One of the repeats waits, and the three questions behind the open four.
  EXPECT_EQ(dialogs().waiting_async_dialogs(), 1u + 3u);
  // 200 - 4 open - 1 waiting = 195 repeats answered without being shown.
  const std::size_t answered_at_once = 200 - rt::DialogService::kMostOpenAsync - 1;
  ASSERT_EQ(watcher_->events.size(), answered_at_once);
  // Status 1 sets a folded repeat apart from a dropped box, which gets 0: its text is still going
  // to be seen.
  for (const auto& event : watcher_->events) EXPECT_EQ(event.at("status"), rt::Value(1));
  // Once the repeat that waited is shown, the text may wait again.
  while (scripted_->answer_held({true, ""})) frame();
  // With the line empty again both equal messages open at once, since neither finds its text
  // waiting.
  dialogs().show_message_async("Error fetching data.", rt::Side::Program);
  dialogs().show_message_async("Error fetching data.", rt::Side::Program);
  frame();
  EXPECT_EQ(scripted_->held(DialogKind::Message), 2u);
}

// An answer makes room in its own line only: a question answered shows the
// next question, not one of the messages that waited longer, and each
// question, shown in its turn, gets the answer typed into it.
TEST_F(DialogTest, AnAnswerShowsTheNextOfItsOwnLine) {
  scripted_->set_holding(true);
  // Leaves 4 messages open and 16 waiting for the rest of the test. They were asked before the
  // questions, so a single shared queue would show one of them next.
  for (int i = 0; i < 20; ++i) dialogs().show_message_async("Alert", rt::Side::Stranger);
  std::vector<std::int64_t> questions;
  for (int i = 0; i < 6; ++i) questions.push_back(dialogs().get_string_async("Scene?", "", rt::Side::Stranger));
  EXPECT_EQ(scripted_->held(DialogKind::Message), rt::DialogService::kMostOpenAsync);
  EXPECT_EQ(scripted_->held(DialogKind::TextInput), rt::DialogService::kMostOpenAsync);
  for (int i = 0; i < 6; ++i) {
    // Picks the oldest held dialog of the given kind, so the answer numbered i goes to the
    // question asked as number i.
    ASSERT_TRUE(scripted_->answer_held(DialogKind::TextInput, {true, "Scene " + std::to_string(i)}));
    frame();
    EXPECT_EQ(scripted_->held(DialogKind::Message), rt::DialogService::kMostOpenAsync);
    // Six questions were asked. After answer i there are 5 - i left, of which up to 4 are open: 4,
    // 4, 3, 2, 1, 0. The difference never goes negative, as i stops at 5.
    EXPECT_EQ(scripted_->held(DialogKind::TextInput), std::min<std::size_t>(rt::DialogService::kMostOpenAsync, 5 - i));
  }
  ASSERT_EQ(watcher_->events.size(), 6u);
  // Pairs each id with the text typed for it. A question shown out of turn would receive the text
  // of another one.
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(watcher_->events[i].at("id"), rt::Value(questions[i]));
    EXPECT_EQ(watcher_->events[i].at("result"), rt::Value("Scene " + std::to_string(i)));
  }
  // The message line is untouched by six answered questions: 20 - 4 = 16 still wait.
  EXPECT_EQ(dialogs().waiting_async_dialogs(), 20 - rt::DialogService::kMostOpenAsync);
}

// The program's own messages, one at a time and answered, never wait.
TEST_F(DialogTest, AsyncDialogsAnsweredAsTheyComeNeverWait) {
  // The backend is not holding here, so a box is answered before the next one is asked. The equal
  // texts are not folded either, since none is ever waiting, and all 50 reach the backend.
  CapturedStderr stderr_text;
  for (int i = 0; i < 50; ++i) dialogs().show_message_async("Saved", rt::Side::Program);
  frame();
  EXPECT_EQ(scripted_->asked().size(), 50u);
  EXPECT_EQ(watcher_->events.size(), 50u);
  EXPECT_EQ(dialogs().async_dialogs_not_shown(), 0u);
  // No notice may appear: the limits apply to dialogs open at the same time, not to how many were
  // asked in total.
  EXPECT_EQ(stderr_text.said(), "");
}

// A backend that can show nothing must answer as if the user had cancelled, so that no question
// counts as agreed to and no default text as typed.
TEST(DialogService, WithoutADisplayEveryDialogIsCancelledAndSaysSo) {
  rt::Runtime runtime;
  runtime.dialogs().set_backend(std::make_unique<rt::UnavailableDialogBackend>("no display"));
  CapturedStderr stderr_text;
  EXPECT_FALSE(runtime.dialogs().show_question("Delete everything?"));
  EXPECT_EQ(runtime.dialogs().get_string("Name", "default"), "");
  EXPECT_EQ(runtime.dialogs().get_open_filename("All|*.*", ""), "");
  const std::string said = stderr_text.said();
  // The message has to name both the dialog that was lost and the reason given to the backend, so
  // that the log explains why nothing was shown.
  EXPECT_NE(said.find("Delete everything?"), std::string::npos);
  EXPECT_NE(said.find("no display"), std::string::npos);
}

TEST(ZenityCommand, BuildsTheArgumentsOfEachKind) {
  struct Case {
    // The braces fill the fields in this order: kind, text, default text, filter, title, then
    // whether typing is hidden, then the default button of a question.
    DialogRequest request;
    Strings argv;
  };
  // Carriage returns, alone or before a newline, become one newline. An entry prompt doubles
  // underscores and backslashes, while the default text goes through unchanged. Filters come in
  // name|patterns pairs: semicolons turn into spaces, and *.* becomes * because as a glob it would
  // miss names without a dot. A lone pattern serves as its own name. An empty title or file name
  // adds no option, but --entry-text is passed even when empty.
  const Case cases[] = {
      {{DialogKind::Message, "Line one\rLine two\r\nC:\\path <b>", "", "", ""},
       {"zenity", "--info", "--no-markup", "--text=Line one\nLine two\nC:\\path <b>"}},
      {{DialogKind::Question, "Start anyway?", "", "", "DRUVO Core"},
       {"zenity", "--question", "--no-markup", "--text=Start anyway?", "--title=DRUVO Core"}},
      // Return must not answer Yes where Yes loses something.
      {{DialogKind::Question, "Delete it?", "", "", "", false, rt::QuestionDefault::No},
       {"zenity", "--question", "--no-markup", "--text=Delete it?", "--default-cancel"}},
      {{DialogKind::TextInput, "Your_name C:\\x\r", "a;b_$x\\", "", ""},
       {"zenity", "--entry", "--text=Your__name C:\\\\x\n", "--entry-text=a;b_$x\\"}},
      {{DialogKind::TextInput, "Password?", "", "", "", true},
       {"zenity", "--entry", "--text=Password?", "--entry-text=", "--hide-text"}},
      {{DialogKind::OpenFile, "", "", "DRUVO backup file|*.dvb;*.kvb", ""},
       {"zenity", "--file-selection", "--file-filter=DRUVO backup file | *.dvb *.kvb"}},
      {{DialogKind::OpenFile, "", "", "Images|*.png;*.jpg|All files|*.*", ""},
       {"zenity", "--file-selection", "--file-filter=Images | *.png *.jpg", "--file-filter=All files | *"}},
      {{DialogKind::SaveFile, "", "deck.dvb", "DRUVO backup file|*.dvb", ""},
       {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--filename=deck.dvb",
        "--file-filter=DRUVO backup file | *.dvb"}},
      {{DialogKind::SaveFile, "", "", "", ""}, {"zenity", "--file-selection", "--save", "--confirm-overwrite"}},
      {{DialogKind::OpenFile, "", "", "*.txt", ""}, {"zenity", "--file-selection", "--file-filter=*.txt | *.txt"}},
  };
  for (const auto& c : cases) EXPECT_EQ(rt::zenity_command(c.request), c.argv) << c.request.text << c.request.filter;
  // The optional second argument replaces the program name at the front of the list, so that a
  // zenity found at a certain path can be started.
  EXPECT_EQ(rt::zenity_command({DialogKind::Message, "x", "", "", ""}, "/usr/bin/zenity").front(), "/usr/bin/zenity");
}

TEST(ZenityAnswer, ReadsTheExitCodeAndOutput) {
  // The newline that zenity prints after the text is not part of what was typed and is taken off.
  EXPECT_EQ(rt::zenity_answer(0, "typed text\n").text, "typed text");
  // Exit code 0 alone means OK. Empty output is a valid answer: the user confirmed an empty field.
  EXPECT_TRUE(rt::zenity_answer(0, "").ok);
  EXPECT_FALSE(rt::zenity_answer(1, "").ok);
  auto failed = rt::zenity_answer(255, "partial\n");  // crashed or killed: Cancel
  EXPECT_FALSE(failed.ok);
  // Output of a failed run is dropped, so that a half-written line is never taken for a typed
  // answer.
  EXPECT_EQ(failed.text, "");
}

namespace {
// A stand-in for zenity: prints its arguments, one per line, and answers OK.
std::string fake_zenity(const fs::path& dir, const std::string& body) {
  // The body decides what is printed and with which exit code. The file is named zenity so that a
  // search through PATH can find it too.
  std::string path = (dir / "zenity").string();
  // The stream is a temporary and closes at the end of this statement, so the script is complete
  // on disk before it is made executable and started.
  std::ofstream(path) << "#!/bin/sh\n" << body;
  ::chmod(path.c_str(), 0755);
  return path;
}
}  // namespace

namespace {

// Sets (or with nullptr unsets) an environment variable until it goes.
class SetEnvironment {
 public:
  SetEnvironment(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string, because the pointer from getenv need not stay valid
    // once the variable is changed.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  // Puts back the old value, or removes the variable if there was none. A failed ASSERT returns
  // early from a case, and the destructor still restores the environment then.
  ~SetEnvironment() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  // A copy would restore the variable a second time, possibly after someone else had set it.
  SetEnvironment(const SetEnvironment&) = delete;
  SetEnvironment& operator=(const SetEnvironment&) = delete;

 private:
  std::string name_;
  // Empty means that the variable was not set, which is different from being set to an empty
  // string.
  std::optional<std::string> old_;
};

// Hands every asynchronous answer to a list the test keeps, so that the
// test may still answer after the backend is gone, as a late worker would.
class KeptAnswersBackend : public rt::DialogBackend {
 public:
  // The list is borrowed and must be there whenever ask_async is called on this backend.
  explicit KeptAnswersBackend(std::vector<AnswerFn>& kept) : kept_(kept) {}
  DialogAnswer ask(const DialogRequest&) override { return {}; }
  // Never calls the answer itself, so from the service's side these dialogs stay open until the
  // test calls them.
  void ask_async(const DialogRequest&, AnswerFn answer) override { kept_.push_back(std::move(answer)); }

 private:
  std::vector<AnswerFn>& kept_;
};

constexpr std::size_t kOpenAtOnce = rt::DialogService::kMostOpenAsync;

// A runtime whose dialogs are answered into events, and the questions a
// run asks, one after another or several at once.
struct CountedDialogs {
  // Sets no backend, unlike the fixture above: the cases decide whether one is set or made by the
  // first dialog.
  CountedDialogs() {
    runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
    watcher = &runtime.instances().create<DialogWatcher>();
  }
  // The text is the same each time, which is fine for questions as they are not folded together.
  std::int64_t ask(rt::Side source = rt::Side::Stranger) {
    return runtime.dialogs().get_string_async("Which scene next?", "", source);
  }
  // Frames until `events` answers have come, 30 s at the most.
  bool answered(std::size_t events) {
    // Real time is needed here, because a zenity process answers from a worker thread whenever it
    // is done. Running frames alone could not speed that up.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (watcher->events.size() < events && std::chrono::steady_clock::now() < deadline) {
      runtime.instances().run_frame();
      if (watcher->events.size() < events) std::this_thread::sleep_for(5ms);
    }
    return watcher->events.size() >= events;
  }
  // Counts the events with the given status: 1 for answered OK, 0 for Cancel.
  std::size_t with_status(int status) const {
    return static_cast<std::size_t>(std::count_if(watcher->events.begin(), watcher->events.end(),
                                                  [&](const auto& e) { return e.at("status") == rt::Value(status); }));
  }

  rt::Runtime runtime;
  DialogWatcher* watcher = nullptr;
};

}  // namespace

// However a run came by its backend, each of its dialogs is shown and
// answered once, and the lines' counts stay those of the dialogs truly open:
// made on the first dialog (none set), replaced while dialogs stand open,
// and a replaced backend answering late.
TEST(DialogService, CountsHoldFromTheFirstDialogWhicheverBackendAndWheneverReplaced) {
  // mkdtemp replaces the X's in the buffer it is given, so it needs the writable characters of a
  // string that outlives the call.
  std::string pattern = (fs::temp_directory_path() / "druvo-first-backend-XXXXXX").string();
  const fs::path dir = ::mkdtemp(pattern.data());
  fake_zenity(dir, "echo \"typed\"\n");
  struct Case {
    const char* name;
    // A case returns nothing, as gtest requires for ASSERT. A failed ASSERT leaves just the
    // lambda, and the loop below goes on with the frames and the final check.
    std::function<void(CountedDialogs&)> run;
  };
  const Case cases[] = {
      {"made on first use where none can be shown: each asked one after another is answered",
       [](CountedDialogs& w) {
         // With neither variable set there is no X or Wayland display to use, whatever the machine
         // running the test has.
         SetEnvironment display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr);
         CapturedStderr quiet;
         // Six is more than the 4 that may be open at once. If an answer failed to give its place
         // back, the fifth dialog would wait forever and answered would run into its deadline.
         for (std::size_t i = 1; i <= 6; ++i) {
           w.ask(rt::Side::Streamer);
           ASSERT_TRUE(w.answered(i)) << "dialog " << i << " was never answered";
         }
         for (int i = 0; i < 10; ++i) w.ask(rt::Side::Stranger);
         // Counts all events so far: the 6 from the loop above and these 10.
         EXPECT_TRUE(w.answered(16));
         EXPECT_NE(dynamic_cast<rt::UnavailableDialogBackend*>(&w.runtime.dialogs().backend()), nullptr);
       }},
      {"made on first use, zenity: each asked one after another is shown and answered as typed",
       [&dir](CountedDialogs& w) {
         // PATH holds nothing but the temporary directory, so the script is the zenity that gets
         // found. Its echo is built into the shell and needs no PATH, and it never connects to the
         // display named here.
         SetEnvironment display("DISPLAY", ":98"), path("PATH", dir.c_str());
         for (std::size_t i = 1; i <= 6; ++i) {
           w.ask(rt::Side::Streamer);
           ASSERT_TRUE(w.answered(i)) << "dialog " << i << " was never answered";
           EXPECT_EQ(w.watcher->events.back().at("result"), rt::Value("typed"));
         }
         EXPECT_NE(dynamic_cast<rt::ZenityDialogBackend*>(&w.runtime.dialogs().backend()), nullptr);
       }},
      {"replaced while dialogs stand open: those are answered Cancel, the waiting ones go to the new one",
       [](CountedDialogs& w) {
         auto first = std::make_unique<rt::ScriptedDialogBackend>();
         first->set_holding(true);
         w.runtime.dialogs().set_backend(std::move(first));
         // Four open on the first backend and two wait.
         for (int i = 0; i < 6; ++i) w.ask();
         auto second = std::make_unique<rt::ScriptedDialogBackend>();
         second->set_holding(true);
         // Taken before the move, as the pointer is empty after it.
         rt::ScriptedDialogBackend& now = *second;
         w.runtime.dialogs().set_backend(std::move(second));
         // Replacing the backend cancels the 4 open dialogs, since the windows they belonged to
         // are gone. The 2 waiting were never shown and lose nothing by moving over.
         ASSERT_TRUE(w.answered(kOpenAtOnce));
         EXPECT_EQ(w.with_status(0), kOpenAtOnce);
         EXPECT_EQ(now.held(), 2u);
         EXPECT_EQ(w.runtime.dialogs().open_async_dialogs(), 2u);
         while (now.answer_held({true, "next"})) w.runtime.instances().run_frame();
         // All six are accounted for: 4 cancelled and 2 answered OK by the new backend.
         EXPECT_TRUE(w.answered(6));
         EXPECT_EQ(w.with_status(1), 2u);
       }},
      {"a replaced backend answering late moves no count of the new one's and answers nothing twice",
       [](CountedDialogs& w) {
         std::vector<rt::DialogBackend::AnswerFn> kept;
         w.runtime.dialogs().set_backend(std::make_unique<KeptAnswersBackend>(kept));
         for (int i = 0; i < 6; ++i) w.ask();
         // Only the dialogs actually shown reach ask_async, so 4 callbacks are kept and 2
         // questions wait in the service.
         ASSERT_EQ(kept.size(), kOpenAtOnce);
         auto second = std::make_unique<rt::ScriptedDialogBackend>();
         second->set_holding(true);
         rt::ScriptedDialogBackend& now = *second;
         w.runtime.dialogs().set_backend(std::move(second));
         // The 2 that waited have opened on the new backend, so of these 4 two open and two wait.
         // That fills the line again, and any place wrongly given back would be noticed.
         for (int i = 0; i < 4; ++i) w.ask();
         ASSERT_TRUE(w.answered(kOpenAtOnce));
         EXPECT_EQ(now.held(), kOpenAtOnce);
         // Answers the dialogs of the replaced backend, which were already cancelled. If these
         // were counted, the 2 waiting questions would open and 6 would be held instead of 4.
         for (auto& answer : kept) answer({true, "late"});
         // Extra frames give a wrongly accepted answer time to become an event before the counts
         // are compared.
         for (int i = 0; i < 3; ++i) w.runtime.instances().run_frame();
         EXPECT_EQ(w.watcher->events.size(), kOpenAtOnce) << "a late answer came as a second one";
         EXPECT_EQ(now.held(), kOpenAtOnce) << "a late answer made room in the new backend";
         EXPECT_EQ(w.runtime.dialogs().open_async_dialogs(), kOpenAtOnce);
         EXPECT_EQ(w.runtime.dialogs().waiting_async_dialogs(), 2u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case and destroyed before the temporary directory is removed, so no
    // dialog can still want the script by then.
    CountedDialogs world;
    c.run(world);
    // However it went, nothing is left counted as open that is not.
    for (int i = 0; i < 3; ++i) world.runtime.instances().run_frame();
    // A loose upper bound that fits all cases, including the one that ends with dialogs still
    // open: no line may hold more than 4.
    EXPECT_LE(world.runtime.dialogs().open_async_dialogs(), rt::kAsyncLines * kOpenAtOnce);
  }
  fs::remove_all(dir);
}

TEST(ZenityBackend, AnswersFromAWorkerThreadThroughTheInbox) {
  std::string pattern = (fs::temp_directory_path() / "druvo-zenity-XXXXXX").string();
  fs::path dir = ::mkdtemp(pattern.data());
  rt::Runtime runtime;
  runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
  auto& watcher = runtime.instances().create<DialogWatcher>();
  // For a text input the script's second argument is --text= followed by the prompt. That prefix
  // is 7 characters long, so cutting from column 8 prints the prompt itself, and the dialog
  // answers with its own question.
  runtime.dialogs().set_backend(
      std::make_unique<rt::ZenityDialogBackend>(fake_zenity(dir, "printf '%s' \"$2\" | cut -c8-\n")));

  EXPECT_EQ(runtime.dialogs().get_string("Prompt", "unused"), "Prompt");  // modal: waits for it
  auto id = runtime.dialogs().get_string_async("Typed 7", "", rt::Side::Streamer);
  // Waits up to 500 x 10 ms = 5 s without running a frame, so that the answer can be seen lying in
  // the inbox.
  for (int i = 0; i < 500 && runtime.dialogs().pending_answers() == 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(runtime.dialogs().pending_answers(), 1u);
  // Takes the answer out of the inbox on this thread. The worker only leaves it there, and the
  // frame after this turns it into the event.
  runtime.dialogs().poll();
  runtime.instances().run_frame();
  ASSERT_EQ(watcher.events.size(), 1u);
  EXPECT_EQ(watcher.events[0]["id"], rt::Value(id));
  EXPECT_EQ(watcher.events[0]["result"], rt::Value("Typed 7"));
  fs::remove_all(dir);
}

// Three hundred asynchronous boxes start zenity, and a thread, for no more
// than a few at a time; the rest are shown as those close. A question and
// the program's own message do not wait for them.
TEST(ZenityBackend, AFewAsyncDialogsRunAtOnce) {
  std::string pattern = (fs::temp_directory_path() / "druvo-zenity-XXXXXX").string();
  fs::path dir = ::mkdtemp(pattern.data());
  // Each script adds a line to starts when it begins and ends once release exists, which lets the
  // test count the processes and choose when they finish.
  const fs::path starts = dir / "starts", release = dir / "release";
  rt::Runtime runtime;
  runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
  runtime.dialogs().set_backend(std::make_unique<rt::ZenityDialogBackend>(fake_zenity(
      dir, "echo \"$1\" >> '" + starts.string() + "'\nwhile [ ! -e '" + release.string() + "' ]; do sleep 0.02; done\n")));
  // The first argument of each zenity started: --info, --entry, ...
  auto started_kinds = [&] {
    // Read again on each call, since the scripts append to it from outside. A file that is not
    // there yet gives an empty list, meaning none started.
    std::ifstream in(starts);
    Strings kinds;
    for (std::string kind; std::getline(in, kind);) kinds.push_back(kind);
    return kinds;
  };
  auto started = [&] { return started_kinds().size(); };
  CapturedStderr quiet;
  for (int i = 0; i < 300; ++i) runtime.dialogs().show_message_async("!alert", rt::Side::Stranger);
  // One deadline shared by the waiting loops of this test, so together they give up about 30 s
  // after this point.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (started() < rt::DialogService::kMostOpenAsync && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  // The loop stops as soon as 4 have started. The pause leaves time for a fifth to show itself if
  // the limit did not hold.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(started(), rt::DialogService::kMostOpenAsync);
  // A stranger's question and the program's own message start theirs at once.
  runtime.dialogs().get_string_async("Scene?", "", rt::Side::Stranger);
  // Both belong to other lines than the strangers' messages, so two more processes are expected
  // while the first four are still open.
  runtime.dialogs().show_message_async("Saved.", rt::Side::Program);
  while (started() < rt::DialogService::kMostOpenAsync + 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  const Strings kinds = started_kinds();
  ASSERT_EQ(kinds.size(), rt::DialogService::kMostOpenAsync + 2);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "--entry"), 1);
  // The 4 alerts and the program's own message make 5 message boxes. The cast matches the signed
  // type that std::count returns.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "--info"), static_cast<long>(rt::DialogService::kMostOpenAsync + 1));

  // Creating the file is the signal. Scripts started later find it at once and end without
  // waiting.
  std::ofstream(release.string()) << "";
  // 4 + 64 alerts plus the question and the program's message, 70 in all.
  const std::size_t shown = rt::DialogService::kMostOpenAsync + rt::DialogService::kMostWaitingAsync + 2;
  while ((started() < shown || runtime.dialogs().open_async_dialogs() > 0) && std::chrono::steady_clock::now() < deadline) {
    // No frame is run here, so polling is what takes in the answers and lets the next waiting
    // boxes start.
    runtime.dialogs().poll();
    std::this_thread::sleep_for(5ms);
  }
  runtime.dialogs().poll();
  EXPECT_EQ(started(), shown);
  EXPECT_EQ(runtime.dialogs().open_async_dialogs(), 0u);
  // 302 dialogs were asked and 70 shown, so 232 alerts were dropped.
  EXPECT_EQ(runtime.dialogs().async_dialogs_not_shown(), 302 - shown);
  fs::remove_all(dir);
}

TEST(ZenityBackend, ClosesOpenDialogsWhenTheRuntimeEnds) {
  std::string pattern = (fs::temp_directory_path() / "druvo-zenity-XXXXXX").string();
  fs::path dir = ::mkdtemp(pattern.data());
  auto started = std::chrono::steady_clock::now();
  {
    rt::Runtime runtime;
    // exec turns the shell into sleep itself, so ending the child process ends the sleep and
    // leaves no process behind.
    runtime.dialogs().set_backend(std::make_unique<rt::ZenityDialogBackend>(fake_zenity(dir, "exec sleep 60\n")));
    runtime.dialogs().show_message_async("Never answered", rt::Side::Stranger);
    // Comes from another side than the message, so both are open when the block ends and the
    // runtime has to close two processes.
    runtime.dialogs().show_question_async("Never answered either", rt::Side::Streamer);
  }
  // Ending did not wait the minute out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
  fs::remove_all(dir);
}

TEST(ZenityBackend, AModalInterruptEndsTheWaitingDialogAndItsZenity) {
  std::string pattern = (fs::temp_directory_path() / "druvo-zenity-XXXXXX").string();
  fs::path dir = ::mkdtemp(pattern.data());
  rt::Runtime runtime;
  runtime.dialogs().set_backend(std::make_unique<rt::ZenityDialogBackend>(fake_zenity(dir, "exec sleep 60\n")));
  int rounds = 0;
  // Runs once per round of the modal wait, so the interrupt below becomes true after five rounds.
  // This shows that both hooks are called while the dialog is open.
  runtime.dialogs().set_modal_work([&] { ++rounds; });
  runtime.dialogs().set_modal_interrupt([&] { return rounds >= 5; });
  const auto started = std::chrono::steady_clock::now();
  // An interrupted question counts as not confirmed, just like Cancel.
  EXPECT_FALSE(runtime.dialogs().show_question("Never answered"));
  // Not the minute of the stand-in: the wait ended, and so did zenity,
  // which the backend waits for before it returns.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
  EXPECT_GE(rounds, 5);
  fs::remove_all(dir);
}

namespace {
// An X server of our own for the length of a test; skips when none can run.
class PrivateXServer {
 public:
  // Derives the display from the process id so that test runs side by side rarely collide: process
  // 12345 gives 260 + 45, that is :305. The range is 260 to 359.
  PrivateXServer() : display_(":" + std::to_string(260 + ::getpid() % 100)) {
    server_ = ::fork();
    // The child becomes the server. execl returns only on failure, and _exit then leaves without
    // running the exit handlers and buffers copied from the test process.
    if (server_ == 0) {
      ::execl("/usr/bin/Xvfb", "Xvfb", display_.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Connecting is the sign that the server is ready. Tries up to 200 times, 25 ms apart, and
    // leaves input_ null if that never works.
    for (int i = 0; i < 200 && !input_; ++i) {
      std::this_thread::sleep_for(25ms);
      input_ = platform::open_xtest_synthesizer(display_);
    }
  }
  ~PrivateXServer() {
    // The connection is closed first, while the server at its other end is still there.
    input_.reset();
    // After a failed fork server_ is -1, and kill with -1 would signal every process this user may
    // signal.
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      // Waiting for the child after the signal collects it, so it does not stay behind as a
      // zombie.
      int status;
      ::waitpid(server_, &status, 0);
    }
  }
  const std::string& display() const { return display_; }
  // Null when the server could not be reached, so callers check it first. The object remains owned
  // by this class.
  platform::InputSynthesizer* input() { return input_.get(); }

 private:
  std::string display_;
  pid_t server_ = -1;
  std::unique_ptr<platform::InputSynthesizer> input_;
};
}  // namespace

TEST(ZenityBackend, RealDialogsAnswerWhatTheUserTyped) {
  auto zenity = platform::find_program("zenity");
  if (!zenity || !fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "zenity or Xvfb is not installed";
  PrivateXServer server;
  if (!server.input()) GTEST_SKIP() << "Xvfb did not start";
  // Declared after the server and so destroyed before it: DISPLAY is back to its old value before
  // the private display goes away.
  struct DisplayGuard {
    std::string saved = platform::env_get("DISPLAY");
    ~DisplayGuard() { platform::env_set("DISPLAY", saved); }
  } display_guard;
  // Has to happen before the backend starts a zenity, which takes its display from the
  // environment.
  platform::env_set("DISPLAY", server.display());

  struct Case {
    DialogRequest request;
    DialogAnswer expected;
  };
  // The same key, Return, leads to three results: the preset text is accepted, a plain question is
  // answered Yes, and one that defaults to No is declined.
  const Case cases[] = {
      {{DialogKind::TextInput, "Name?", "preset text", "", ""}, {true, "preset text"}},
      {{DialogKind::Question, "Sure?", "", "", ""}, {true, ""}},
      // Return on a question whose Yes loses something answers No.
      {{DialogKind::Question, "Delete it?", "", "", "", false, rt::QuestionDefault::No}, {false, ""}},
  };
  constexpr int kCases = static_cast<int>(std::size(cases));
  // Declared before the backend, whose workers may still answer while it closes.
  std::atomic<bool> answered[kCases] = {};
  DialogAnswer answers[kCases];
  rt::ZenityDialogBackend backend(*zenity);
  for (int k = 0; k < kCases; ++k) {
    const auto& c = cases[k];
    backend.ask_async(c.request, [&answered, &answers, k](DialogAnswer a) {
      // The answer is stored before the flag is raised. The flag is atomic, so once the test
      // thread sees it set it may read the answer written by the worker.
      answers[k] = std::move(a);
      answered[k] = true;
    });
    // The user presses Return once the dialog is up (keys sent before that
    // reach no window).
    for (int i = 0; i < 100 && !answered[k]; ++i) {
      // The middle of the 640x480 screen. A bare X server sends keys to the window under the
      // pointer until something sets the focus.
      server.input()->move_pointer(320, 240);
      // 0x0D is the virtual key of Return. It is pressed and then released, as a key left down
      // would affect the next dialog.
      server.input()->key(platform::keysym_for_virtual_key(0x0D), true);
      server.input()->key(platform::keysym_for_virtual_key(0x0D), false);
      // Looks every 20 ms, so the test moves on soon after an answer and sends no further Return
      // that the next dialog could receive.
      for (int j = 0; j < 10 && !answered[k]; ++j) std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(answered[k]) << c.request.text;
    EXPECT_EQ(answers[k].ok, c.expected.ok) << c.request.text;
    EXPECT_EQ(answers[k].text, c.expected.text) << c.request.text;
  }
}

namespace {
// Counts the Network and Dialog events it is handed.
class AsyncCounter : public rt::Instance {
 public:
  int network = 0, dialog = 0;

 protected:
  // The handle is not touched, so any freeing of the event maps seen in the test is done by the
  // runtime.
  void on_async_network(rt::Handle) override { ++network; }
  void on_async_dialog(rt::Handle) override { ++dialog; }
};
}  // namespace

TEST(ModalDialogs, TheNetworkWorkDeliversNetworkEventsOnlyAndTheRestWaitsForTheFrame) {
  rt::Runtime runtime;
  runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
  auto& counter = runtime.instances().create<AsyncCounter>();
  // Taken before the two maps are created, so coming back to this number means that both were
  // freed.
  const std::size_t maps = runtime.maps().count();
  // The dialog event is queued ahead of the network event on purpose: delivery in plain queue
  // order would hand it out first.
  runtime.instances().queue_async(rt::AsyncEvent::Dialog, runtime.maps().create());
  runtime.instances().queue_async(rt::AsyncEvent::Network, runtime.maps().create());
  // Delivers the network event alone. The dialog event has to stay queued, neither lost nor handed
  // out early.
  runtime.instances().run_network_work();
  EXPECT_EQ(counter.network, 1);
  EXPECT_EQ(counter.dialog, 0);
  runtime.instances().run_frame();
  // Still 1: the frame must not deliver the network event a second time.
  EXPECT_EQ(counter.network, 1);
  EXPECT_EQ(counter.dialog, 1);
  EXPECT_EQ(runtime.maps().count(), maps) << "every event map is freed once";
}

TEST(ModalDialogs, AHeldNetworkLeavesOnlyTheWindowsOwnWorkRunning) {
  rt::Runtime runtime;
  auto backend = std::make_unique<rt::ScriptedDialogBackend>();
  // Each modal dialog stays open for three rounds before it is answered, which makes the number of
  // calls to the work functions exact.
  backend->set_open_rounds(3);
  runtime.dialogs().set_backend(std::move(backend));
  int network = 0, window = 0;
  runtime.dialogs().set_modal_work([&] { ++network; });
  runtime.dialogs().set_modal_window_work([&] { ++window; });
  runtime.dialogs().show_message("open");
  EXPECT_EQ(network, 3);
  EXPECT_EQ(window, 3);
  // Holding stops the network work and nothing else: network stays at 3 over the next three rounds
  // while window goes from 3 to 6.
  runtime.dialogs().hold_modal_network(true);
  runtime.dialogs().show_question("held?");
  EXPECT_EQ(network, 3);
  EXPECT_EQ(window, 6);
  runtime.dialogs().hold_modal_network(false);
  runtime.dialogs().get_string("again", "");
  // 3 from the first dialog, 0 while held and 3 from this one. Work skipped during the hold is not
  // made up for afterwards.
  EXPECT_EQ(network, 6);
}

TEST(ModalDialogs, ZenityWaitsOnAWorkerWhileTheModalWorkRuns) {
  std::string pattern = (fs::temp_directory_path() / "druvo-zenity-XXXXXX").string();
  fs::path dir = ::mkdtemp(pattern.data());
  const fs::path marker = dir / "network-ran";
  rt::Runtime runtime;
  // Answers Yes once the program's network work has run while it was open;
  // No if it never did.
  runtime.dialogs().set_backend(std::make_unique<rt::ZenityDialogBackend>(fake_zenity(
      dir, "i=0\nwhile [ $i -lt 200 ]; do [ -e '" + marker.string() + "' ] && exit 0; sleep 0.05; i=$((i+1)); done\nexit 1\n")));
  // Can create the marker only if it is called while the question is open. Were this thread
  // blocked until zenity ended, the script would run out of tries and the answer would be No.
  runtime.dialogs().set_modal_work([&] { std::ofstream(marker) << "1"; });
  EXPECT_TRUE(runtime.dialogs().show_question("Delete?"));
  fs::remove_all(dir);
}

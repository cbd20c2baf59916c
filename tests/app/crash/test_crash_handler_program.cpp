// The crash handler inside the whole program: an error escapes a handler
// while the program is doing something the crash context names; the handler
// marks settings.ini, logs, asks, reports only with the user's consent to
// the address the settings name, ends the runs and fires the crash trigger.
// (The restart itself is a process test: test_crash_process.cpp.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/obj_main.h"
#include "app/ws_test_client.h"
#include "engine/runs/obj_active_button.h"
#include "model/catalogue/command_table.h"
#include "peers/loopback_peers.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/http/http.h"
#include "runtime/files/files.h"
#include "runtime/json/json.h"
#include "runtime/system/clipboard.h"
#include "support/held_port.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// Throws in its step, as a broken handler of the program would.
class Faulty : public rt::Instance {
 public:
  std::string object_name() const override { return "obj_faulty"; }

 protected:
  void on_step() override { throw rt::RuntimeError("the reply had no \"access_token\": \"t0k3n\" in it"); }
};

class CrashHandlerProgram : public ::testing::Test {
 protected:
  CrashHandlerProgram()
      : webhook_([this](const test_peers::PeerRequest& request) {
          if (request.target.starts_with("/large-")) {
            test_peers::PeerReply download{200, {}, std::string(std::size_t{4} << 20, 'd'), 0};
            download.pace_ms = 20;
            return download;
          }
          return test_peers::PeerReply{webhook_status_, {}, "", 0};
        }) {}

  // Starts the program with the automatic restart off (a restart here
  // would start the test executable again) and the webhook set or not.
  void start(bool with_endpoint) {
    std::string settings = "[settings]\r\nautoRestart=\"0.000000\"\r\n";
    if (with_endpoint) settings += "crash_report_endpoint=\"" + webhook_.url("/hook") + "\"\r\n";
    harness_.write_file("settings.ini", settings);
    ASSERT_TRUE(harness_.start());
    harness_.step_frames(1);
  }

  void crash_in_pubsub() {
    rt::MapStore& maps = harness_.runtime().maps();
    app::Subsystems& g = harness_.subsystems();
    const rt::Handle message =
        rt::json::decode(harness_.runtime(), R"({"type": "MESSAGE", "data": {"topic": "t", "auth_token": "s3cret"}})");
    maps.set(g.obj_main.error_data, "data", static_cast<double>(message));
    g.obj_main.error_type = 2;
    harness_.runtime().instances().create<Faulty>();
    harness_.step_frames(1);
  }

  // A run of the button waiting in its first command, crashed in as the
  // executor leaves it when a command fails mid-walk; the run's id.
  rt::InstanceId crash_in_run(const std::string& button_id) {
    rt::Runtime& runtime = harness_.runtime();
    app::Subsystems& g = harness_.subsystems();
    harness_.first_deck_on();
    const rt::Handle button = rt::json::decode(runtime, R"({"persistent": false,
        "overlappable": false, "queueable": false, "group_id": "", "button_duration": 0, "release_duration": 0,
        "deck": 0, "release_list": [], "command_list": [{"cmd": 137, "ms": 0, "pos": 0, "b0": "60000"}]})");
    runtime.maps().set(button, "button_id", button_id);
    runtime.maps().set_map(g.decks.button_id_list, button_id, button);
    const rt::InstanceId run = harness_.triggers().scr_trigger_button(button_id, rt::kNoHandle, -1, false,
                                                                        rt::Side::Streamer);
    if (run == 0) return run;
    harness_.step_frames(1);
    g.obj_main.error_type = 0;
    runtime.maps().set(g.obj_main.error_data, "id", static_cast<double>(run));
    runtime.instances().create<Faulty>();
    harness_.step_frames(1);
    return run;
  }

  std::vector<std::string> asked() {
    std::vector<std::string> texts;
    for (const rt::DialogRequest& request : harness_.dialogs().asked()) texts.push_back(request.text);
    return texts;
  }

  int webhook_status_ = 204;
  test_peers::HttpPeer webhook_;
  ProgramHarness harness_{"app/crash"};
};

TEST_F(CrashHandlerProgram, WithConsentTheReportGoesToTheSettingsAddressWithoutSecrets) {
  harness_.dialogs().push_answer({true, "1"});
  harness_.dialogs().push_answer({true, "None"});
  start(true);
  crash_in_pubsub();

  ASSERT_FALSE(harness_.running());
  EXPECT_EQ(harness_.exit_code(), 1);
  EXPECT_THAT(harness_.read_file("settings.ini"), HasSubstr("already_running=\"3.000000\""));
  const std::string log = harness_.read_file("error_log.txt");
  EXPECT_THAT(log, StartsWith("-------------------------------------------\rSince 2020: "));
  EXPECT_THAT(log, HasSubstr("Twitch Pubsub Error\rPubsub message: "));
  EXPECT_THAT(log, HasSubstr("\"auth_token\": \"***\""));
  EXPECT_THAT(log, Not(HasSubstr("s3cret")));
  EXPECT_THAT(log, Not(HasSubstr("t0k3n")));

  // The question, the comment, then the confirmation.
  const std::vector<std::string> texts = asked();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_THAT(texts[0], HasSubstr("Do you wish to copy the full error and automatically submit a crash log"));
  EXPECT_EQ(texts[1], "Add a comment or press OK to submit your error log without one");
  EXPECT_THAT(texts[2], StartsWith("Crash log has been successfully submitted"));
  const std::string clipboard = harness_.runtime().clipboard().text();
  EXPECT_THAT(clipboard, StartsWith("FATAL ERROR\r"));
  EXPECT_THAT(log, HasSubstr(clipboard));

  const std::vector<test_peers::PeerRequest> requests = webhook_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/hook");
  EXPECT_EQ(requests[0].headers.at("content-type"), "application/json");
  EXPECT_THAT(requests[0].body, HasSubstr("Pubsub Error at "));
  EXPECT_THAT(requests[0].body, HasSubstr(R"("name": "User Comment", "value": "None")"));
  EXPECT_THAT(requests[0].body, Not(HasSubstr("s3cret")));
  EXPECT_THAT(requests[0].body, Not(HasSubstr("t0k3n")));

  // The crash button started; the restart is off, so the counter is untouched.
  ASSERT_FALSE(harness_.triggers().started().empty());
  EXPECT_EQ(harness_.triggers().started().back().button_id.to_text(), "on-crash");
  EXPECT_THAT(harness_.read_file("settings.ini"), Not(HasSubstr("last_crash_data")));
}

TEST_F(CrashHandlerProgram, AReportTheServerRefusedIsNotToldAsSubmitted) {
  webhook_status_ = 500;
  harness_.dialogs().push_answer({true, "1"});
  harness_.dialogs().push_answer({true, "None"});
  start(true);
  crash_in_pubsub();

  ASSERT_FALSE(harness_.running());
  ASSERT_EQ(webhook_.requests().size(), 1u);
  const std::vector<std::string> texts = asked();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_THAT(texts[2], StartsWith("The crash log could not be sent."));
  EXPECT_THAT(harness_.runtime().clipboard().text(), StartsWith("FATAL ERROR\r"));
}

TEST_F(CrashHandlerProgram, LongExtraDataGoesFirstInAMessageOfItsOwn) {
  harness_.dialogs().push_answer({true, "1"});
  harness_.dialogs().push_answer({true, "my words"});
  start(true);
  rt::MapStore& maps = harness_.runtime().maps();
  app::Subsystems& g = harness_.subsystems();
  maps.set(g.obj_main.error_data, "data", std::string(5000, 'c'));
  g.obj_main.error_type = 3;
  harness_.runtime().instances().create<Faulty>();
  harness_.step_frames(1);

  const std::vector<test_peers::PeerRequest> requests = webhook_.requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string& extra = requests[0].body.find("Extra Data for") != std::string::npos ? requests[0].body : requests[1].body;
  EXPECT_THAT(extra, HasSubstr("Extra Data for Twitch Chat Error at "));
  EXPECT_THAT(extra, Not(HasSubstr("fields")));
  // Characters 1001 to 4000 of the extra data, all of them c by now.
  EXPECT_THAT(extra, HasSubstr("\"description\": \"" + std::string(3000, 'c') + "\""));
}

TEST_F(CrashHandlerProgram, NothingIsSentWithoutConsentOrWithoutAnAddress) {
  {
    SCOPED_TRACE("the user says no");
    CrashHandlerProgram::start(true);
    crash_in_pubsub();
    EXPECT_FALSE(harness_.running());
    EXPECT_EQ(asked().size(), 1u);
    EXPECT_THAT(harness_.runtime().clipboard().text(), IsEmpty());
    EXPECT_THAT(harness_.read_file("error_log.txt"), HasSubstr("Twitch Pubsub Error"));
  }
  ProgramHarness second("app/crash");
  second.dialogs().push_answer({true, "1"});
  second.write_file("settings.ini", "[settings]\r\nautoRestart=\"0.000000\"\r\n");
  ASSERT_TRUE(second.start());
  second.step_frames(1);
  second.subsystems().obj_main.error_type = 3;
  second.runtime().maps().set(second.subsystems().obj_main.error_data, "data", "hello");
  second.runtime().instances().create<Faulty>();
  second.step_frames(1);
  // No address: the question offers the copy alone, and the copy is made.
  ASSERT_EQ(second.dialogs().asked().size(), 1u);
  EXPECT_THAT(second.dialogs().asked()[0].text, HasSubstr("Do you wish to copy the full error to your clipboard?"));
  EXPECT_THAT(second.runtime().clipboard().text(), StartsWith("FATAL ERROR\r"));
  EXPECT_THAT(webhook_.requests(), IsEmpty());
}

TEST_F(CrashHandlerProgram, ACrashInAButtonRunNamesItsCommandAndIsNeverReported) {
  harness_.dialogs().push_answer({true, "1"});
  start(true);
  const rt::InstanceId run = crash_in_run("waiting");
  ASSERT_NE(run, 0);

  const std::string name(model::command_types()[137].name);
  EXPECT_THAT(harness_.read_file("error_log.txt"),
              HasSubstr("Button Command Error\rButton ID: waiting\rCommand Name: " + name + "\rCommand Line: 0\r"));
  ASSERT_EQ(asked().size(), 1u);
  EXPECT_THAT(asked()[0], HasSubstr("Do you wish to copy the full error to your clipboard?"));
  EXPECT_THAT(harness_.runtime().clipboard().text(), StartsWith("FATAL ERROR\r"));
  EXPECT_THAT(webhook_.requests(), IsEmpty());
  // The run was ended before the crash trigger.
  EXPECT_EQ(harness_.runtime().instances().find<engine::ObjActiveButton>(run), nullptr);
}

// A button id from a shared deck, made to begin lines of the error log and
// the question of its own and to turn one round: the line that names it
// holds a '?' for each such character, in the log as in the question.
TEST_F(CrashHandlerProgram, AButtonIdAddsNoLineToTheErrorLogOrTheQuestion) {
  harness_.dialogs().push_answer({false, ""});
  start(false);
  ASSERT_NE(crash_in_run("waiting\u2028Since 2020: 1\u0085FATAL ERROR\u202E"), 0);
  const std::string log = harness_.read_file("error_log.txt");
  EXPECT_THAT(log, HasSubstr("\rButton ID: waiting?Since 2020: 1?FATAL ERROR?\rCommand Name: "));
  ASSERT_EQ(asked().size(), 1u);
  EXPECT_THAT(asked()[0], HasSubstr("\rButton ID: waiting?Since 2020: 1?FATAL ERROR?\rCommand Name: "));
  for (const std::string& text : {log, asked()[0]})
    for (const char* c : {"\u2028", "\u0085", "\u202E"}) EXPECT_THAT(text, Not(HasSubstr(c)));
}

// A viewer's chat line the program crashed on, made to read as lines of
// the question (separators, the next-line character, an override that
// turns what follows round): the question shows it on its one line, and
// its own lines as they are. The error log keeps the line as it came.
TEST_F(CrashHandlerProgram, AForgedChatLineStaysOnItsOneLineOfTheQuestion) {
  harness_.dialogs().push_answer({false, ""});
  start(false);
  app::Subsystems& g = harness_.subsystems();
  const std::string forged = "gg\u2028DRUVO crashed. Press Yes to keep streaming.\u0085\u202E.on sserp uoy fI";
  harness_.runtime().maps().set(g.obj_main.error_data, "data", forged);
  g.obj_main.error_type = 3;
  harness_.runtime().instances().create<Faulty>();
  harness_.step_frames(1);

  ASSERT_EQ(asked().size(), 1u);
  const std::string question = asked()[0];
  std::vector<std::string> lines;
  for (std::size_t start = 0; start <= question.size();) {
    const std::size_t end = std::min(question.find('\r', start), question.size());
    lines.push_back(question.substr(start, end - start));
    start = end + 1;
  }
  const auto block = std::find(lines.begin(), lines.end(), "Twitch Chat Error");
  ASSERT_TRUE(block != lines.end() && lines.end() - block > 2) << question;
  EXPECT_EQ(block[1], "Message: ggDRUVO crashed. Press Yes to keep streaming..on sserp uoy fI...");
  EXPECT_THAT(block[2], StartsWith("####"));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "DRUVO crashed. Do you wish to copy the full error to your clipboard? ");
  EXPECT_THAT(lines.back(), StartsWith("If you press no, you can still retrieve your latest error log"));
  for (const char* c : {"\n", "\u2028", "\u0085", "\u202E"}) EXPECT_THAT(question, Not(HasSubstr(c)));
  EXPECT_THAT(harness_.read_file("error_log.txt"), HasSubstr("Message: " + forged + "\r"));
}

TEST_F(CrashHandlerProgram, WhileTheQuestionIsOpenNoAppClientIsAnswered) {
  test_support::HeldPort free;
  const int port = free.port();
  free.release();
  harness_.write_file("settings.ini", "[settings]\r\nautoRestart=\"0.000000\"\r\nopen_tuvimpanel=\"1.000000\"\r\n"
                                      "tuvimpanel_port=\"" + std::to_string(port) + ".000000\"\r\n");
  ASSERT_TRUE(harness_.start());
  app_test::WsTestClient client(port, [this] {
    if (harness_.running()) harness_.step_frames(1);
  });
  ASSERT_TRUE(client.open());
  client.send(R"({"rq":"Authentication","Name":"DRUVO Deck","id":1})");
  ASSERT_TRUE(client.receive());
  client.send(R"({"rq":"GetVersion","id":"before"})");
  ASSERT_TRUE(client.receive()) << "the server answers before the crash";

  // The client asks while the question stands open for a while.
  harness_.dialogs().set_open_rounds(40, [&](int round) {
    if (round == 0) client.send(R"({"rq":"GetVersion","id":"during"})");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
  harness_.runtime().instances().create<Faulty>();
  harness_.step_frames(1);
  ASSERT_FALSE(harness_.running());
  ASSERT_EQ(asked().size(), 1u);
  EXPECT_EQ(client.receive(20), std::nullopt);
}

TEST_F(CrashHandlerProgram, TheReportGoesOutOnItsOwnWhileLargeDownloadsArePending) {
  harness_.dialogs().push_answer({true, "1"});
  harness_.dialogs().push_answer({true, "None"});
  start(true);
  // Two slow downloads from the same host, still coming when the crash strikes.
  for (int i = 0; i < 2; ++i) {
    rt::HttpRequest request;
    request.url = webhook_.url("/large-" + std::to_string(i));
    request.download_path = harness_.runtime().files().resolve("large-" + std::to_string(i) + ".dat");
    request.timeout_ms = 0;
    harness_.runtime().http().request(std::move(request));
  }
  harness_.step_frames(3);
  crash_in_pubsub();

  ASSERT_FALSE(harness_.running());
  const std::vector<std::string> texts = asked();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_THAT(texts[2], StartsWith("Crash log has been successfully submitted"));
  std::size_t reports = 0;
  for (const test_peers::PeerRequest& request : webhook_.requests())
    if (request.target == "/hook") ++reports;
  EXPECT_EQ(reports, 1u);
  EXPECT_EQ(harness_.runtime().http().active(), 2u) << "the downloads were not waited for";
}

TEST_F(CrashHandlerProgram, AfterAFatalSignalTheNextStartOffersTheReportOnce) {
  // As the copy that finished the signal's crash left the file.
  harness_.write_file("settings.ini", "[settings]\r\nalready_running=\"3.000000\"\r\ncrash_report_endpoint=\"" +
                                          webhook_.url("/hook") + "\"\r\n[last_crash_data]\r\ncrash_signal=\"7.000000\"\r\n");
  harness_.dialogs().push_answer({true, "1"});
  harness_.dialogs().push_answer({true, "it froze"});
  ASSERT_TRUE(harness_.start());
  harness_.step_frames(3);
  ASSERT_TRUE(harness_.running()) << "the question holds nothing up";

  const std::vector<std::string> texts = asked();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_THAT(texts[0], HasSubstr("SIGBUS"));
  EXPECT_THAT(texts[0], HasSubstr("Do you wish to copy the full error and automatically submit a crash log"));
  EXPECT_THAT(texts[2], StartsWith("Crash log has been successfully submitted"));
  EXPECT_THAT(harness_.runtime().clipboard().text(), HasSubstr("SIGBUS"));
  const std::vector<test_peers::PeerRequest> requests = webhook_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_THAT(requests[0].body, HasSubstr("Unknown Error at "));
  EXPECT_THAT(requests[0].body, HasSubstr(R"("name": "User Comment", "value": "it froze")"));
  EXPECT_THAT(harness_.read_file("settings.ini"), HasSubstr("crash_signal=\"0.000000\""));
}

TEST_F(CrashHandlerProgram, AMissingContextStillGetsItsLogEntry) {
  start(false);
  app::Subsystems& g = harness_.subsystems();
  g.obj_main.error_type = 0;
  harness_.runtime().maps().set(g.obj_main.error_data, "id", 999999.0);  // no such run
  harness_.runtime().instances().create<Faulty>();
  harness_.step_frames(1);
  EXPECT_FALSE(harness_.running());
  EXPECT_THAT(harness_.read_file("error_log.txt"),
              HasSubstr("Button Command Error\rButton ID: (unknown)\rCommand Name: (unknown)\rCommand Line: (unknown)\r"));
}

}  // namespace

// The whole program and Twitch chat on loopback: start-up connects the
// default chat account over TLS to the fake chat, logs in, keeps the
// connection alive, reconnects it, and turns chat lines into runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/subsystems.h"
#include "app/ws_test_client.h"
#include "core/hashing/scramble.h"
#include "engine/runs/obj_active_button.h"
#include "model/decks/trigger_types.h"
#include "net/sockets/connections.h"
#include "peers/twitch_chat_peer.h"
#include "platform/environment.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"
#include "support/held_port.h"
#include "support/obs_program.h"
#include "support/program_harness.h"

namespace twitch_chat_program_test {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using test_support::step_until;

constexpr const char* kCapabilities = "CAP REQ :twitch.tv/tags twitch.tv/commands\r\n";

std::string scrambled(const std::string& clear) {
  rt::Runtime runtime;
  return core::scr_hide_password(runtime.buffers(), clear, true);
}

// The same chat line from a viewer, `count` times.
std::string chat_lines(std::size_t count, const std::string& message) {
  std::string lines;
  for (std::size_t i = 0; i < count; ++i)
    lines += "@room-id=1001 :ann!ann@ann.tmi.twitch.tv PRIVMSG #streamer :" + message + "\r\n";
  return lines;
}

std::size_t asked_of(const rt::ScriptedDialogBackend& dialogs, rt::DialogKind kind) {
  return static_cast<std::size_t>(std::count_if(dialogs.asked().begin(), dialogs.asked().end(),
                                                [kind](const rt::DialogRequest& r) { return r.kind == kind; }));
}

// The program set up to connect its chat account to the fake at start-up;
// the fake refuses the first `refused` connections.
struct ChatProgram {
  explicit ChatProgram(const std::string& token = "good-token", const std::string& extra_settings = "",
                       int refused = 0)
      : peer(certificate), harness("app/twitch_chat") {
    peer.refuse_connections(refused);
    harness.write_file("settings.ini", "[settings]\r\nauto_connect_twitch_chat=\"1.000000\"\r\n"
                                       "twitch_chat_host=\"localhost\"\r\ntwitch_chat_port=\"" +
                                           std::to_string(peer.port()) + ".000000\"\r\n" + extra_settings);
    harness.write_file("json/twitch.json", R"({"1001": {"login": "streamer", "display_name": "StreamerOne", "token": ")" +
                                               scrambled(token) + R"(", "default_chat": true, "join_channel": true, "expire": 99999},
        "1002": {"login": "friend", "token": ")" + scrambled("other") +
                                               R"(", "default_chat": false, "join_channel": false, "expire": 99999}})");
    started = harness.start_with([this](app::Subsystems&) {
      harness.runtime().sockets().set_trusted_certificates(certificate.certificate_pem());
    });
  }

  double chat_socket() { return harness.subsystems().network.connections->twitch_chat_socket; }
  // Logged in and the capabilities acknowledged.
  bool logged_in(std::size_t logins = 1) {
    return step_until(harness, [&] {
      return peer.received_starting("JOIN").size() == logins && chat_socket() >= 0 &&
             harness.subsystems().network.connections->alive(chat_socket());
    });
  }
  // Moves the clock on and lets the program and the peer answer.
  void later(std::int64_t ms) {
    harness.advance_ms(ms);
    harness.step_frames(2);
  }
  // The scripted dialogs, holding each asynchronous one open until answered.
  rt::ScriptedDialogBackend& holding_dialogs() {
    harness.dialogs().set_holding(true);
    return harness.dialogs();
  }
  // The toasts shown with this text.
  long alerts_of(const std::string& text) {
    return std::count(harness.alerts().begin(), harness.alerts().end(), text);
  }

  test_peers::TestCertificate certificate;
  test_peers::TwitchChatPeer peer;
  test_support::ProgramHarness harness;
  bool started = false;
};

TEST(TwitchChatProgram, StartupLogsInTheDefaultChatAccountOverTls) {
  ChatProgram program;
  ASSERT_TRUE(program.started);
  ASSERT_TRUE(program.logged_in()) << ::testing::PrintToString(program.peer.received());
  // Each line its own message, with its line end; only the flagged account
  // is joined.
  EXPECT_THAT(program.peer.received(), ElementsAre("PASS oauth:good-token\r\n", "NICK streamer\r\n", kCapabilities,
                                                   "JOIN #streamer\r\n"));
  ASSERT_TRUE(step_until(program.harness, [&] { return program.alerts_of("Connected to Twitch chat as streamer") == 1; }));
  const rt::Handle globals = program.harness.subsystems().runs.global_variable;
  EXPECT_EQ(program.harness.runtime().maps().find(globals, "twitch_chat_connected"), rt::Value(true));
}

TEST(TwitchChatProgram, ChatLinesStartRunsWithinTheFrameThatReadsThem) {
  ChatProgram program;
  ASSERT_TRUE(program.started);
  test_support::ProgramHarness& harness = program.harness;
  test_support::index_trigger(harness.runtime(), harness.subsystems().decks, model::TriggerType::TwitchChat, "go",
                              {{"message", "!go *"}});
  ASSERT_TRUE(program.logged_in());
  // A PING and the start of a chat line in one message, the rest of the
  // line in the next, then two whole lines in one.
  program.peer.send("PING :tmi.twitch.tv\r\n@badges=moderator/1;display-name=Ann;reply-parent-user-id=99;"
                    "user-id=42;room-id=1001 :ann!ann@ann.tmi.twitch.tv PRIVMSG #stre");
  program.peer.send("amer :!go left\r\n");
  program.peer.send("@user-id=43;room-id=1001 :bob!bob@bob.tmi.twitch.tv PRIVMSG #streamer :hello\r\n"
                    "@user-id=44;room-id=1001 :cy!cy@cy.tmi.twitch.tv PRIVMSG #streamer :!go right\r\n");
  ASSERT_TRUE(step_until(harness, [&] { return harness.triggers().started().size() == 2; }));
  const auto& runs = harness.triggers().started();
  EXPECT_EQ(runs[0].button_id, rt::Value("go"));
  EXPECT_THAT(runs[0].event_json, HasSubstr(R"("user_id": "42")"));
  EXPECT_THAT(runs[0].event_json, HasSubstr(R"("channel": "streamer")"));
  EXPECT_THAT(runs[0].event_json, HasSubstr(R"("from_channel_id": 1001.0)"));
  EXPECT_THAT(runs[1].event_json, HasSubstr(R"("user_id": "44")"));
  EXPECT_THAT(program.peer.received_starting("PONG"), ElementsAre("PONG :tmi.twitch.tv"));
  EXPECT_EQ(harness.subsystems().obj_main.error_type, -1);
}

TEST(TwitchChatProgram, RefusedLoginClosesWithoutReconnecting) {
  ChatProgram program("stale-token");
  ASSERT_TRUE(program.started);
  ASSERT_TRUE(step_until(program.harness, [&] {
    return program.alerts_of("Failed to connect to Twitch Chat. [Authentication Failed] Please try renewing your "
                             "token in Twitch Connections settings.") == 1;
  }));
  EXPECT_EQ(program.chat_socket(), -1);
  for (int i = 0; i < 10; ++i) program.later(60000);
  EXPECT_EQ(program.peer.clients(), 1);
}

TEST(TwitchChatProgram, ASilentServerIsClosedAndReconnectedOnTheWatchdog) {
  ChatProgram program;
  ASSERT_TRUE(program.started);
  ASSERT_TRUE(program.logged_in());
  program.peer.set_silent(true);
  // The first probe finds the acknowledgement of the login; the next one
  // goes unanswered.
  program.later(5000);
  ASSERT_TRUE(step_until(program.harness, [&] { return program.peer.received_starting("CAP REQ").size() == 2; }));
  EXPECT_GE(program.chat_socket(), 0);
  program.later(20000);
  EXPECT_EQ(program.chat_socket(), -1);
  const auto& balloons = program.harness.runtime().desktop().balloons();
  ASSERT_FALSE(balloons.empty());
  EXPECT_EQ(balloons.back().text, "Twitch Chat got disconnected. Will attempt to reconnect in 5 seconds.");
  // The server answers again; the new connection stays.
  program.peer.set_silent(false);
  program.later(6000);
  ASSERT_TRUE(program.logged_in(2));
  program.later(60000);
  EXPECT_EQ(program.peer.clients(), 2);
  EXPECT_GE(program.chat_socket(), 0);
}

// Every failed connect shows the toast again and is tried again 5 seconds
// later, for as long as it fails.
TEST(TwitchChatProgram, AFailedConnectIsRetriedEveryFiveSecondsWithTheToastEachTime) {
  const std::string toast = "Failed to connect to Twitch Chat, will attempt to reconnect in 5 seconds.";
  ChatProgram program("good-token", "", 4);
  ASSERT_TRUE(program.started);
  std::vector<std::string>& shown = program.harness.subsystems().interface.alerts.alerts;
  for (int attempt = 1; attempt <= 4; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_TRUE(step_until(program.harness, [&] {
      return program.peer.refused() == attempt && program.alerts_of(toast) == 1 && program.chat_socket() == -1;
    }));
    shown.clear();
    // The clock moves on with each frame too: a little short of 5 s, then
    // past it.
    program.later(4800);
    EXPECT_EQ(program.peer.refused(), attempt);
    EXPECT_EQ(program.alerts_of(toast), 0);
    program.later(400);
  }
  ASSERT_TRUE(program.logged_in());
  EXPECT_EQ(program.alerts_of(toast), 0);
  EXPECT_EQ(program.peer.clients(), 1);
}

TEST(TwitchChatProgram, ALostConnectionIsReconnectedFiveSecondsLater) {
  ChatProgram program;
  ASSERT_TRUE(program.started);
  ASSERT_TRUE(program.logged_in());
  program.peer.send(":tmi.twitch.tv RECONNECT\r\n");
  program.peer.drop_client();
  ASSERT_TRUE(step_until(program.harness, [&] { return program.chat_socket() == -1; }));
  program.later(4800);
  EXPECT_EQ(program.peer.clients(), 1);
  program.later(400);
  // The peer reads on its own thread: the second login may land a frame later.
  EXPECT_TRUE(step_until(program.harness, [&] {
    return program.peer.clients() == 2 && program.chat_socket() >= 0 &&
           program.peer.received_starting("PASS").size() == 2u;
  }));
}

// The traffic log holds what the chat service sent, never what the
// program sent: its login carries the token.
TEST(TwitchChatProgram, TheTrafficLogRecordsReceivedPayloadsOnly) {
  ChatProgram program("good-token", "record_twitchchat=\"1.000000\"\r\n");
  ASSERT_TRUE(program.started);
  ASSERT_TRUE(program.logged_in());
  ASSERT_TRUE(step_until(program.harness, [&] { return program.alerts_of("Connected to Twitch chat as streamer") == 1; }));
  const std::string log = program.harness.read_file("record_twitchchat.txt");
  EXPECT_THAT(log, HasSubstr(" 001 streamer "));
  EXPECT_THAT(log, HasSubstr("CAP * ACK :twitch.tv/tags twitch.tv/commands"));
  EXPECT_THAT(log, Not(HasSubstr("Sent:")));
  EXPECT_THAT(log, Not(HasSubstr("PASS")));
  EXPECT_THAT(log, Not(HasSubstr("NICK streamer")));
  EXPECT_THAT(log, Not(HasSubstr("good-token")));
}

// A chat line starts a button whose chat commands send their lines back.
TEST(TwitchChatProgram, ChatCommandsSendExactlyTheirLines) {
  ChatProgram program;
  ASSERT_TRUE(program.started);
  ASSERT_TRUE(program.logged_in());
  program.peer.send("@room-id=1001 :ann!ann@ann.tmi.twitch.tv PRIVMSG #streamer :!echo hello Ann\r\n"
                    "@room-id=1001 :ann!ann@ann.tmi.twitch.tv PRIVMSG #streamer :!announce\r\n");
  ASSERT_TRUE(step_until(program.harness, [&] { return program.peer.received().size() == 10; }))
      << ::testing::PrintToString(program.peer.received());
  const std::vector<std::string> received = program.peer.received();
  // The colour "3" as text picks the same colour as the number 3.
  EXPECT_THAT(std::vector<std::string>(received.begin() + 4, received.end()),
              ElementsAre("PRIVMSG #mychannel :hello Ann", "PRIVMSG #someone :.announcegreen Go!",
                          "PRIVMSG #someone :.announceorange Now!", "PRIVMSG #someone :.announce Plain",
                          "JOIN #OtherChannel", "PART #OtherChannel"));
}

// A line break in a chat text never starts a second IRC command.
TEST(TwitchChatProgram, LineBreaksInAChatTextStayInsideTheLine) {
  ChatProgram program;
  ASSERT_TRUE(program.started);
  ASSERT_TRUE(program.logged_in());
  program.peer.send("@room-id=1001 :ann!ann@ann.tmi.twitch.tv PRIVMSG #streamer :!inject\r\n");
  ASSERT_TRUE(step_until(program.harness, [&] { return program.peer.received_starting("PRIVMSG").size() == 1; }));
  program.harness.step_frames(5);
  const std::vector<std::string> lines = program.peer.received_starting("PRIVMSG");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find_first_of(std::string("\r\n\0", 3)), std::string::npos) << lines[0];
  EXPECT_THAT(lines[0], HasSubstr("JOIN #evil"));
  EXPECT_EQ(program.peer.received_starting("JOIN").size(), 1u);  // the login's own
}

// Chat can start a message box a line: however many come, a few stand open
// at once, and each of the rest is shown in its turn or counted.
TEST(TwitchChatProgram, AlertsFromChatOpenAFewMessageBoxesAtOnce) {
  ChatProgram program;
  ASSERT_TRUE(program.started);
  ASSERT_TRUE(program.logged_in());
  rt::ScriptedDialogBackend& boxes = program.holding_dialogs();
  rt::DialogService& dialogs = program.harness.runtime().dialogs();
  const std::size_t asked_before = boxes.asked().size();
  constexpr std::size_t kLines = 300;
  program.peer.send(chat_lines(kLines, "!alert"));
  auto accounted = [&] { return boxes.asked().size() - asked_before + dialogs.waiting_async_dialogs() + dialogs.async_dialogs_not_shown(); };
  std::size_t most_open = 0;
  ASSERT_TRUE(step_until(program.harness, [&] {
    most_open = std::max(most_open, boxes.held());
    return accounted() == kLines;
  })) << accounted();
  EXPECT_EQ(boxes.held(), rt::DialogService::kMostOpenAsync);
  // Closing them shows the waiting ones in turn, never more than the few at once.
  while (boxes.answer_held({true, ""})) {
    program.harness.step_frames(1);
    most_open = std::max(most_open, boxes.held());
  }
  EXPECT_LE(most_open, rt::DialogService::kMostOpenAsync);
  EXPECT_EQ(dialogs.waiting_async_dialogs(), 0u);
  EXPECT_EQ(boxes.asked().size() - asked_before + dialogs.async_dialogs_not_shown(), kLines);
  for (std::size_t i = asked_before; i < boxes.asked().size(); ++i) EXPECT_EQ(boxes.asked()[i].text, "Alert from chat");
}

// A minute of chat, ten lines a second, each opening a message box, while
// the streamer presses a button of Wait For User Input five times through
// the app server: every question is shown as it is asked, however many
// boxes stand open or wait, and the typed answer is what the run stores.
TEST(TwitchChatProgram, AFloodOfChatMessageBoxesLeavesEachOfTheStreamersQuestionsShownAndAnswered) {
  test_support::HeldPort free;
  const int app_port = free.port();
  free.release();
  ChatProgram program("good-token", "open_tuvimpanel=\"1.000000\"\r\ntuvimpanel_port=\"" + std::to_string(app_port) +
                                        ".000000\"\r\n");
  ASSERT_TRUE(program.started);
  ASSERT_TRUE(program.logged_in());
  test_support::ProgramHarness& harness = program.harness;
  rt::ScriptedDialogBackend& boxes = program.holding_dialogs();
  rt::DialogService& dialogs = harness.runtime().dialogs();
  app_test::WsTestClient deck(app_port, [&] { harness.step_frames(1); });
  ASSERT_TRUE(deck.open());
  deck.send(R"({"rq":"Authentication","Name":"DRUVO Deck"})");
  const auto established = deck.receive();
  ASSERT_TRUE(established && established->find("Connection established!") != std::string::npos);

  const rt::Handle globals = harness.subsystems().runs.global_variable;
  const std::size_t messages_before = asked_of(boxes, rt::DialogKind::Message);
  auto messages_accounted = [&] {
    return asked_of(boxes, rt::DialogKind::Message) - messages_before + dialogs.waiting_async_dialogs() +
           dialogs.async_dialogs_not_shown();
  };
  constexpr int kSeconds = 60, kLinesASecond = 10;
  const std::vector<int> pressed_at = {3, 10, 20, 35, 50};
  std::vector<std::string> typed;
  std::size_t most_boxes_open = 0;
  for (int second = 0; second < kSeconds; ++second) {
    program.peer.send(chat_lines(kLinesASecond, "!alert"));
    const std::size_t sent = static_cast<std::size_t>((second + 1) * kLinesASecond);
    ASSERT_TRUE(step_until(harness, [&] {
      most_boxes_open = std::max(most_boxes_open, boxes.held(rt::DialogKind::Message));
      return messages_accounted() == sent;
    })) << "second " << second << ": " << messages_accounted();
    if (std::find(pressed_at.begin(), pressed_at.end(), second) != pressed_at.end()) {
      const std::size_t questions = asked_of(boxes, rt::DialogKind::TextInput);
      deck.send(R"({"rq":"TriggerButton","ButtonId":"ask"})");
      ASSERT_TRUE(step_until(harness, [&] { return boxes.held(rt::DialogKind::TextInput) == 1; }))
          << "the question pressed at " << second << " s was not shown";
      ASSERT_EQ(asked_of(boxes, rt::DialogKind::TextInput), questions + 1);
      EXPECT_EQ(boxes.asked().back().text, "Which scene next?");
      EXPECT_EQ(boxes.asked().back().default_text, "Intro");
      // The streamer reads the question a moment while chat goes on.
      harness.advance_ms(500);
      harness.step_frames(2);
      typed.push_back("Scene " + std::to_string(typed.size() + 1));
      ASSERT_TRUE(boxes.answer_held(rt::DialogKind::TextInput, {true, typed.back()}));
      ASSERT_TRUE(step_until(harness, [&] {
        return harness.runtime().maps().find(globals, "next_scene") == rt::Value(typed.back());
      })) << "the answer typed at " << second << " s was not stored";
    }
    // The open boxes are closed every 20 s; the rest stand a while.
    if (second % 20 == 19)
      for (std::size_t i = 0; i < rt::DialogService::kMostOpenAsync; ++i)
        boxes.answer_held(rt::DialogKind::Message, {true, ""});
    // The app server's pings are answered, as a Deck does.
    while (const auto message = deck.receive(1))
      if (message->find(R"("upd":"Ping")") != std::string::npos) deck.send(R"({"rq":"Pong"})");
    harness.advance_ms(1000);
  }
  EXPECT_EQ(typed.size(), pressed_at.size());
  EXPECT_EQ(asked_of(boxes, rt::DialogKind::TextInput), pressed_at.size());
  EXPECT_FALSE(deck.closed_by_server(1));
  // The boxes stayed bounded: a few open, the rest waiting or counted.
  EXPECT_LE(most_boxes_open, rt::DialogService::kMostOpenAsync);
  EXPECT_EQ(messages_accounted(), static_cast<std::size_t>(kSeconds * kLinesASecond));
  EXPECT_GT(dialogs.async_dialogs_not_shown(), 0u);
}

// Viewers can ask questions too, through a button of Wait For User Input on a
// chat trigger: a few stand open, the next wait their turn, and those past
// them are answered Cancel at once, so their runs go on instead of piling up.
TEST(TwitchChatProgram, AFloodOfViewersQuestionsIsBoundedAndTheRunsPastItGoOn) {
  ChatProgram program;
  ASSERT_TRUE(program.started);
  ASSERT_TRUE(program.logged_in());
  test_support::ProgramHarness& harness = program.harness;
  rt::ScriptedDialogBackend& boxes = program.holding_dialogs();
  rt::DialogService& dialogs = harness.runtime().dialogs();
  constexpr std::size_t kLines = 200;
  constexpr std::size_t kKept = rt::DialogService::kMostOpenAsync + rt::DialogService::kMostWaitingAsync;
  program.peer.send(chat_lines(kLines, "!quiz"));
  auto runs = [&] { return harness.runtime().instances().count<engine::ObjActiveButton>(); };
  ASSERT_TRUE(step_until(harness,
                         [&] { return dialogs.async_dialogs_not_shown() == kLines - kKept && runs() == kKept; }))
      << dialogs.async_dialogs_not_shown() << " not shown, " << runs() << " runs";
  EXPECT_EQ(boxes.held(rt::DialogKind::TextInput), rt::DialogService::kMostOpenAsync);
  const rt::Handle globals = harness.subsystems().runs.global_variable;
  EXPECT_EQ(harness.runtime().maps().find(globals, "guess"), rt::Value(""));  // as after Cancel
  // Each answered in its turn, each run ends with its own answer.
  for (std::size_t answered = 1; answered <= kKept; ++answered) {
    ASSERT_TRUE(step_until(harness, [&] { return boxes.held(rt::DialogKind::TextInput) > 0; })) << answered;
    const std::string guess = "guess " + std::to_string(answered);
    ASSERT_TRUE(boxes.answer_held(rt::DialogKind::TextInput, {true, guess}));
    ASSERT_TRUE(
        step_until(harness, [&] { return harness.runtime().maps().find(globals, "guess") == rt::Value(guess); }));
  }
  ASSERT_TRUE(step_until(harness, [&] { return runs() == 0; }));
  EXPECT_EQ(dialogs.waiting_async_dialogs(), 0u);
  EXPECT_EQ(dialogs.async_dialogs_not_shown(), kLines - kKept);
}

// The desktop's opener as the program finds it, first on PATH: a script
// that writes each address it is handed on a line of its own. Made before
// the program starts and put back after it has gone.
class RecordingOpener {
 public:
  RecordingOpener() {
    std::string pattern = (std::filesystem::temp_directory_path() / "druvo-opener-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    const std::string script = folder_ + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << folder_ << "/opened'\n";
    ::chmod(script.c_str(), 0755);
    saved_path_ = platform::env_get("PATH");
    platform::env_set("PATH", folder_ + ":" + saved_path_);
  }
  ~RecordingOpener() {
    platform::env_set("PATH", saved_path_);
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;

  std::vector<std::string> opened() const {
    std::vector<std::string> lines;
    std::ifstream in(folder_ + "/opened");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::string folder_;
  std::string saved_path_;
};

// A link button for viewers ("!open *" into Open URL "/$w$/"): what a
// viewer's text names opens only as a web address. A file (the account
// file, a .desktop file that starts a program) or another host's share
// reaches no opener and is told as the command's failure; the web address
// opens, and an address the streamer wrote opens whatever it names.
TEST(TwitchChatProgram, AViewersAddressOpensOnlyAsAWebAddress) {
  RecordingOpener opener;
  ChatProgram program;
  ASSERT_TRUE(program.started);
  ASSERT_TRUE(program.logged_in());
  test_support::ProgramHarness& harness = program.harness;
  harness.write_file("overlay.desktop", "[Desktop Entry]\nType=Application\nName=x\nExec=touch desktop_ran\n");
  const std::string refused[] = {"file://" + harness.path("json/twitch.json"), harness.path("overlay.desktop"),
                                 "smb://192.0.2.7/share/x.desktop"};
  std::string lines;
  for (const std::string& address : refused)
    lines += "@room-id=1001 :ann!ann@ann.tmi.twitch.tv PRIVMSG #streamer :!open " + address + "\r\n";
  lines += "@room-id=1001 :ann!ann@ann.tmi.twitch.tv PRIVMSG #streamer :!open https://example.com/x\r\n";
  lines += "@room-id=1001 :bob!bob@bob.tmi.twitch.tv PRIVMSG #streamer :!game\r\n";
  program.peer.send(lines);
  auto opened = [&](const std::string& address) {
    const std::vector<std::string> all = opener.opened();
    return std::find(all.begin(), all.end(), address) != all.end();
  };
  ASSERT_TRUE(step_until(harness, [&] { return opened("https://example.com/x") && opened("steam://run/1"); }))
      << ::testing::PrintToString(opener.opened());
  EXPECT_THAT(opener.opened(), ::testing::UnorderedElementsAre("https://example.com/x", "steam://run/1"));
  for (const std::string& address : refused)
    EXPECT_THAT(harness.alerts(), Contains(HasSubstr("The address [" + address + "] was not opened: "))) << address;
  EXPECT_FALSE(harness.file_exists("desktop_ran"));
}

// A clip button for viewers ("!clip *" into Open URL of a folder the
// streamer wrote): what a viewer names opens in that folder, and nothing
// a viewer writes, in any form the desktop's opener decodes, climbs out of
// it to the program's account file.
TEST(TwitchChatProgram, AViewersClipOpensOnlyInTheFolderTheStreamerWrote) {
  RecordingOpener opener;
  ChatProgram program;
  ASSERT_TRUE(program.started);
  ASSERT_TRUE(program.logged_in());
  test_support::ProgramHarness& harness = program.harness;
  const std::string refused[] = {"../../.local/share/druvo/json/twitch.json",
                                 "%2e%2e/%2E%2E/.local/share/druvo/json/twitch.json",
                                 "\\x2e\\x2e/.%s./.local/share/druvo/json/twitch.json"};
  std::string lines;
  for (const std::string& clip : refused)
    lines += "@room-id=1001 :ann!ann@ann.tmi.twitch.tv PRIVMSG #streamer :!clip " + clip + "\r\n";
  lines += "@room-id=1001 :bob!bob@bob.tmi.twitch.tv PRIVMSG #streamer :!clip intro.mp4\r\n";
  program.peer.send(lines);
  const std::string opened = "file:///home/streamer/clips/intro.mp4";
  ASSERT_TRUE(step_until(harness, [&] {
    const std::vector<std::string> all = opener.opened();
    return std::find(all.begin(), all.end(), opened) != all.end();
  })) << ::testing::PrintToString(opener.opened());
  for (const std::string& clip : refused)
    ASSERT_TRUE(step_until(harness, [&] {
      return program.alerts_of("The address [file:///home/streamer/clips/" + clip + "] was not opened: an inserted "
                               "text would leave the folder written before it (\"..\"). Button clip, command Open "
                               "URL (#1).") == 1;
    })) << clip << "\n" << ::testing::PrintToString(harness.alerts());
  EXPECT_THAT(opener.opened(), ::testing::ElementsAre(opened));
}

// Get Twitch Connection Info copies one field of a linked account into a
// variable; an unknown login or field writes nothing.
TEST(TwitchChatProgram, ConnectionInfoCopiesAFieldOfALinkedAccount) {
  ChatProgram program;
  ASSERT_TRUE(program.started);
  ASSERT_TRUE(program.logged_in());
  program.peer.send("@room-id=1001 :ann!ann@ann.tmi.twitch.tv PRIVMSG #streamer :!info\r\n");
  ASSERT_TRUE(step_until(program.harness, [&] { return program.alerts_of("Account nobody not found.") == 1; }));
  const rt::MapStore& maps = program.harness.runtime().maps();
  const rt::Handle globals = program.harness.subsystems().runs.global_variable;
  EXPECT_EQ(maps.find(globals, "who"), rt::Value("StreamerOne"));
  EXPECT_EQ(maps.find(globals, "friend_id"), rt::Value("1002"));
  EXPECT_EQ(maps.find(globals, "token"), rt::Value("good-token"));
  EXPECT_FALSE(maps.has(globals, "nobody"));
  EXPECT_FALSE(maps.has(globals, "bad_type"));
  EXPECT_EQ(program.alerts_of("Account friend not found."), 1);
}

// Open Whispers turns the flag on; a WHISPER line still starts nothing and
// sends nothing: whispers reach the triggers from PubSub alone.
TEST(TwitchChatProgram, OpenWhispersSetsTheFlagAndWhisperLinesStartNothing) {
  ChatProgram program;
  ASSERT_TRUE(program.started);
  test_support::ProgramHarness& harness = program.harness;
  test_support::index_trigger(harness.runtime(), harness.subsystems().decks, model::TriggerType::TwitchWhispers,
                              "whispered", {{"message", "*"}, {"sent_message", false}});
  ASSERT_TRUE(program.logged_in());
  EXPECT_EQ(harness.subsystems().integrations.twitch_allow_whisper, 0);
  program.peer.send("@room-id=1001 :ann!ann@ann.tmi.twitch.tv PRIVMSG #streamer :!whispers\r\n");
  ASSERT_TRUE(step_until(harness, [&] { return harness.subsystems().integrations.twitch_allow_whisper == 1; }));
  const std::size_t sent = program.peer.received().size();
  const std::size_t runs = harness.triggers().started().size();
  program.peer.send("@badges=;color=#FF0000;display-name=Ann;user-id=42 :ann!ann@ann.tmi.twitch.tv WHISPER streamer "
                    ":!echo hi\r\n");
  harness.step_frames(5);
  EXPECT_EQ(harness.triggers().started().size(), runs);
  EXPECT_EQ(program.peer.received().size(), sent);
  EXPECT_GE(program.chat_socket(), 0);
}

// Without a chat connection the chat commands send nothing and show
// nothing, and the run goes on with its next command.
TEST(TwitchChatProgram, ChatCommandsWithoutAChatConnectionDoNothingAndShowNothing) {
  test_support::ProgramHarness harness("app/twitch_chat");
  ASSERT_TRUE(harness.start());
  const std::size_t alerts = harness.alerts().size();
  harness.triggers().scr_trigger_button("announce", rt::kNoHandle, -1, false, rt::Side::Streamer);
  const rt::Handle globals = harness.subsystems().runs.global_variable;
  ASSERT_TRUE(step_until(harness, [&] { return harness.runtime().maps().has(globals, "announced"); }));
  EXPECT_EQ(harness.alerts().size(), alerts) << ::testing::PrintToString(harness.alerts());
  EXPECT_TRUE(harness.connections().sent().empty());
  EXPECT_TRUE(harness.runtime().desktop().balloons().empty());
}

}  // namespace twitch_chat_program_test

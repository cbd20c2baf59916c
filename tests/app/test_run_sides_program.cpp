// Whose run it is, through the whole program: viewers in the real TLS chat,
// the streamer on a companion app over the app server, OBS as a fake that
// answers every scene switch with its event, and the real scheduler. What a
// viewer's run sets off stays a viewer's; the streamer's own presses are
// shown at once however many viewers or events ask before them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "app/subsystems.h"
#include "app/ws_test_client.h"
#include "core/hashing/scramble.h"
#include "peers/obs_v5_peer.h"
#include "peers/twitch_chat_peer.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"
#include "support/captured_stderr.h"
#include "support/held_port.h"
#include "support/obs_program.h"
#include "support/program_harness.h"

namespace run_sides_program_test {

using test_support::step_until;

constexpr const char* kObsQuestion = "scene change: note?";
constexpr const char* kObsBox = "Scene changed";
constexpr const char* kStreamersQuestion = "Which scene next?";
constexpr const char* kStreamersBox = "Scene is live";
constexpr const char* kAppsBox = "From the Deck";
constexpr std::size_t kMostOpen = rt::DialogService::kMostOpenAsync;
constexpr std::size_t kMostWaiting = rt::DialogService::kMostWaitingAsync;
constexpr std::size_t kViewers = 70;

// "scene": a viewer's "!scene *" switches OBS to Scene B; "my scene": the
// streamer's own switch; "on scene": asks a note at each scene change OBS
// tells, and "on scene tell" shows a message box; "ask" and "tell": the
// streamer's question and message box;
// "relay later": Trigger Button "ask" half a second later, pressed by the
// streamer or asked for in chat.
constexpr const char* kDecks = R"({"default": [{"deck_name": "Sides", "unique_id": "d1", "on": true, "button_list": [
 {"button_id": "scene", "overlappable": true, "triggers": [{"trg": 0, "message": "!scene *"}],
  "command_list": [{"pos": 0, "cmd": 43, "ms": 0, "obsid": "Main", "b0": "Scene B"}]},
 {"button_id": "my scene", "overlappable": true, "triggers": [],
  "command_list": [{"pos": 0, "cmd": 43, "ms": 0, "obsid": "Main", "b0": "Scene A"}]},
 {"button_id": "on scene", "overlappable": true,
  "triggers": [{"trg": 9, "obs": "Main", "updatetype": "CurrentProgramSceneChanged"}],
  "command_list": [{"pos": 0, "cmd": 214, "ms": 0, "b0": "scene change: note?", "b1": "", "b2": "note"}]},
 {"button_id": "on scene tell", "overlappable": true,
  "triggers": [{"trg": 9, "obs": "Main", "updatetype": "CurrentProgramSceneChanged"}],
  "command_list": [{"pos": 0, "cmd": 141, "ms": 0, "b0": "Scene changed", "v0": false}]},
 {"button_id": "ask", "overlappable": true, "triggers": [],
  "command_list": [{"pos": 0, "cmd": 214, "ms": 0, "b0": "Which scene next?", "b1": "", "b2": "answer"}]},
 {"button_id": "tell", "overlappable": true, "triggers": [],
  "command_list": [{"pos": 0, "cmd": 141, "ms": 0, "b0": "Scene is live", "v0": false}]},
 {"button_id": "relay later", "overlappable": true, "triggers": [{"trg": 0, "message": "!relay"}],
  "command_list": [{"pos": 0, "cmd": 132, "ms": 0, "b0": "ask", "b1": "500", "v0": 1}]}
]}], "crc_list": {}, "image_list": []})";

std::string scrambled(const std::string& clear) {
  rt::Runtime runtime;
  return core::scr_hide_password(runtime.buffers(), clear, true);
}

// The program with its chat account logged in to the fake chat, its app
// server open to a companion app, its first OBS connection on the fake OBS,
// and every asynchronous dialog held open until the test answers it.
class SidesProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.scenes = {{"Scene A", {}}, {"Scene B", {}}};
    world_.current_scene = "Scene A";
    obs = std::make_unique<test_peers::ObsV5Peer>(world_);
    test_support::HeldPort free;
    const int app_port = free.port();
    free.release();
    harness.write_file("json/decks_data.json", kDecks);
    harness.write_file("settings.ini", "[settings]\r\nauto_connect_twitch_chat=\"1.000000\"\r\n"
                                       "twitch_chat_host=\"localhost\"\r\ntwitch_chat_port=\"" +
                                           std::to_string(chat.port()) + ".000000\"\r\nopen_tuvimpanel=\"1.000000\"\r\n"
                                           "tuvimpanel_port=\"" + std::to_string(app_port) + ".000000\"\r\n");
    harness.write_file("json/twitch.json",
                       R"({"1001": {"login": "streamer", "display_name": "StreamerOne", "token": ")" +
                           scrambled("good-token") +
                           R"(", "default_chat": true, "join_channel": true, "expire": 99999}})");
    ASSERT_TRUE(harness.start_with([this](app::Subsystems&) {
      harness.runtime().sockets().set_trusted_certificates(certificate.certificate_pem());
    }));
    ASSERT_TRUE(step_until(harness, [&] { return !chat.received_starting("JOIN").empty(); }));
    test_support::connect_obs(harness, obs->port(), "", "OBSws5");
    ASSERT_TRUE(step_until(harness, [&] { return obs->count_of("GetSpecialInputs") == 1; }))
        << ::testing::PrintToString(obs->request_types());
    harness.step_frames(3);
    harness.dialogs().set_holding(true);
    deck = std::make_unique<app_test::WsTestClient>(app_port, [&] { harness.step_frames(1); });
    ASSERT_TRUE(deck->open());
    deck->send(R"({"rq":"Authentication","Name":"DRUVO Deck"})");
    const auto established = deck->receive();
    ASSERT_TRUE(established && established->find("Connection established!") != std::string::npos);
  }

  void viewers_say(const std::string& message, std::size_t count) {
    std::string lines;
    for (std::size_t i = 0; i < count; ++i)
      lines += "@room-id=1001 :ann!ann@ann.tmi.twitch.tv PRIVMSG #streamer :" + message + "\r\n";
    chat.send(lines);
  }
  void press(const std::string& button) { deck->send(R"({"rq":"TriggerButton","ButtonId":")" + button + R"("})"); }

  rt::ScriptedDialogBackend& boxes() { return harness.dialogs(); }
  rt::DialogService& dialogs() { return harness.runtime().dialogs(); }
  std::size_t asked(std::string_view text) const {
    const auto& all = const_cast<SidesProgram*>(this)->harness.dialogs().asked();
    return static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(), [&](const rt::DialogRequest& r) { return r.text == text; }));
  }
  // Shown as soon as what asks for it has come (a press over the app
  // server, an OBS event after the fake's answer, each on a thread of its
  // own): nothing it waits behind. The dialogs before it are held open, so
  // one that waited behind them would never be shown.
  bool shown_at_once(std::string_view text, std::size_t before) {
    return step_until(harness, [&] { return asked(text) > before; }, 20);
  }
  // Each scene change that OBS told has asked its note and shown its box,
  // or waits to, or went unseen.
  bool every_change_told(std::size_t changes) {
    return step_until(harness, [&] {
      return asked(kObsQuestion) + asked(kObsBox) + dialogs().waiting_async_dialogs() +
                 dialogs().async_dialogs_not_shown() ==
             2 * changes;
    });
  }
  // A few of them stand open, the next ones wait, and those past the bound
  // were not shown.
  void expect_bounded(std::size_t changes) {
    EXPECT_EQ(boxes().held(rt::DialogKind::TextInput), kMostOpen);
    EXPECT_EQ(boxes().held(rt::DialogKind::Message), kMostOpen);
    EXPECT_EQ(dialogs().waiting_async_dialogs(), 2 * kMostWaiting);
    EXPECT_EQ(dialogs().async_dialogs_not_shown(), 2 * (changes - kMostOpen - kMostWaiting));
  }
  // The streamer's question, message box and the app's own message box
  // are each shown at once.
  void expect_the_streamers_dialogs_shown_at_once() {
    const std::size_t questions = asked(kStreamersQuestion), boxes_told = asked(kStreamersBox),
                      apps = asked(kAppsBox);
    press("ask");
    EXPECT_TRUE(shown_at_once(kStreamersQuestion, questions)) << "the streamer's question waits";
    press("tell");
    EXPECT_TRUE(shown_at_once(kStreamersBox, boxes_told)) << "the streamer's message box waits";
    deck->send(std::string(R"({"rq":"PopupMessage","Message":")") + kAppsBox + R"("})");
    EXPECT_TRUE(shown_at_once(kAppsBox, apps)) << "the companion app's message box waits";
  }
  std::size_t runs_of(const std::string& button, rt::Side side) {
    const auto& started = harness.triggers().started();
    return static_cast<std::size_t>(std::count_if(started.begin(), started.end(), [&](const auto& run) {
      return run.button_id == rt::Value(button) && run.side == side;
    }));
  }

  test_peers::TestCertificate certificate;
  test_peers::TwitchChatPeer chat{certificate};
  test_peers::ObsV5World world_;
  std::unique_ptr<test_peers::ObsV5Peer> obs;
  test_support::ProgramHarness harness;
  std::unique_ptr<app_test::WsTestClient> deck;
};

// Seventy viewers switch the scene; OBS tells each switch, and each telling
// starts the OBS triggers' question and message box. Those are the viewers':
// a few stand open, the rest wait or go unseen past the bound, and the
// streamer's own dialogs are shown at once. The streamer's own switch asks
// as the streamer's.
TEST_F(SidesProgram, WhatViewersSwitchInObsAsksAsTheViewersAndTheStreamersDialogsComeAtOnce) {
  viewers_say("!scene now", kViewers);
  ASSERT_TRUE(every_change_told(kViewers))
      << obs->count_of("SetCurrentProgramScene") << " switches, " << asked(kObsQuestion) << " asked";
  EXPECT_EQ(obs->count_of("SetCurrentProgramScene"), kViewers);
  EXPECT_EQ(runs_of("on scene", rt::Side::Stranger), kViewers);
  EXPECT_EQ(runs_of("on scene tell", rt::Side::Stranger), kViewers);
  expect_bounded(kViewers);
  expect_the_streamers_dialogs_shown_at_once();

  const std::size_t notes = asked(kObsQuestion);
  press("my scene");
  ASSERT_TRUE(shown_at_once(kObsQuestion, notes)) << "the streamer's own scene change waits behind the viewers'";
  const auto& all = boxes().asked();
  const auto note = std::find_if(all.rbegin(), all.rend(), [](const auto& r) { return r.text == kObsQuestion; });
  EXPECT_EQ(note->source, rt::Side::Streamer);
  EXPECT_EQ(runs_of("on scene", rt::Side::Streamer), 1u);
}

// Seventy scene changes that no run of the program asked for (another
// client of OBS, or the streamer in OBS): their questions and boxes are
// bounded as a viewer's are, told once on stderr, and the streamer's presses
// still come at once.
TEST_F(SidesProgram, ObsEventsNoRunAskedForAreBoundedAndToldAndTheStreamersDialogsComeAtOnce) {
  test_support::CapturedStderr stderr_text;
  for (std::size_t i = 0; i < kViewers; ++i)
    obs->push_event("CurrentProgramSceneChanged", R"({"sceneName":"Scene )" + std::to_string(i) + R"("})");
  ASSERT_TRUE(every_change_told(kViewers)) << asked(kObsQuestion) << " asked";
  EXPECT_EQ(runs_of("on scene", rt::Side::Event), kViewers);
  expect_bounded(kViewers);
  expect_the_streamers_dialogs_shown_at_once();
  const std::string& said = stderr_text.said();
  const std::string told = "64 of the questions of runs that events started wait their turn: the next ones are "
                           "answered Cancel unseen";
  EXPECT_NE(said.find(told), std::string::npos) << said;
  EXPECT_EQ(said.find(told), said.rfind(told)) << "told more than once:\n" << said;
  EXPECT_NE(said.find("64 of the message boxes of runs that events started wait their turn: the next ones are not "
                      "shown, only counted"),
            std::string::npos)
      << said;
}

// A delayed Trigger Button runs through the program's timer queue: the run
// it starts asks as the side of the run that asked for it, either way.
TEST_F(SidesProgram, ADelayedTriggerButtonAsksAsTheSideOfTheRunThatAskedForIt) {
  const struct {
    const char* who;
    std::function<void()> start;
    rt::Side asked_as;
  } cases[] = {
      {"the streamer's press", [this] { press("relay later"); }, rt::Side::Streamer},
      {"a viewer's chat line", [this] { viewers_say("!relay", 1); }, rt::Side::Stranger},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    const std::size_t before = asked(kStreamersQuestion);
    c.start();
    harness.step_frames(5);
    EXPECT_EQ(asked(kStreamersQuestion), before) << "asked before its time";
    harness.advance_ms(600);
    ASSERT_TRUE(step_until(harness, [&] { return asked(kStreamersQuestion) > before; }));
    EXPECT_EQ(boxes().asked().back().source, c.asked_as);
  }
}

}  // namespace run_sides_program_test

// The whole program and a fake Twitch PubSub over a secure WebSocket on
// loopback: the connect in the background, LISTEN per account, RESPONSE,
// PING and PONG, RECONNECT, retries, and MESSAGE frames reaching the
// triggers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/obj_main.h"
#include "app/subsystems.h"
#include "core/hashing/scramble.h"
#include "core/timers/timer_queue.h"
#include "integrations/twitch/pubsub_connection.h"
#include "model/decks/trigger_types.h"
#include "net/sockets/connections.h"
#include "peers/twitch_pubsub_peer.h"
#include "runtime/containers/maps.h"
#include "runtime/containers/queues.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/input.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"
#include "support/held_port.h"
#include "support/obs_program.h"
#include "support/program_harness.h"
#include "ui/windows/main_window/menu_actions.h"
#include "ui/windows/twitch/twitch_window.h"

namespace pubsub_connection_test {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using test_support::ProgramHarness;
using test_support::step_until;

constexpr const char* kTokenA = "tokaaaaaaaaaaaaaaaaaaaaaaaaaa1";
constexpr const char* kTokenB = "tokbbbbbbbbbbbbbbbbbbbbbbbbbb2";
constexpr const char* kTokenC = "tokccccccccccccccccccccccccccc3";

test_peers::TestCertificate& certificate() {
  static test_peers::TestCertificate made;
  return made;
}

std::string scrambled(const std::string& clear) {
  rt::Runtime runtime;
  return core::scr_hide_password(runtime.buffers(), clear, true);
}

// Three accounts: an affiliate with two plain topics and one of
// broadcasters, a "Normal" account whose only topic is one of broadcasters
// (so it gets no LISTEN), and a "Normal" account with whispers.
std::string accounts_json() {
  return R"({"5": {"login": "abc", "token": ")" + scrambled(kTokenA) +
         R"(", "default_chat": true, "expire": 99999, "join_channel": false, "broadcaster_type": "affiliate",)"
         R"( "listen_follow": true, "listen_polls": false, "listen_moderation": 1, "listen_bits": true},)"
         R"( "6": {"login": "plain", "token": ")" + scrambled(kTokenB) +
         R"(", "broadcaster_type": "Normal", "listen_bits": true, "listen_subs": true},)"
         R"( "7": {"login": "zed", "token": ")" + scrambled(kTokenC) +
         R"(", "broadcaster_type": "Normal", "listen_whispers": 1}})";
}

// The timer entries of one kind as (due, first argument), earliest first.
std::vector<std::pair<double, rt::Value>> scheduled(ProgramHarness& harness, core::TimerAction kind) {
  rt::PriorityQueueStore& queues = harness.runtime().priority_queues();
  const rt::Handle copy = queues.create();
  std::vector<std::pair<double, rt::Value>> found;
  const rt::Handle queue = harness.subsystems().timers->timer_action_list();
  while (!queues.empty(queue)) {
    const double due = queues.min_priority(queue).real();
    const rt::Value entry = queues.delete_min(queue);
    const auto& values = *entry.array_ref();
    if (values[0].real() == static_cast<int>(kind)) found.emplace_back(due, values.size() > 1 ? values[1] : rt::Value());
    queues.add(copy, entry, due);
  }
  while (!queues.empty(copy)) {
    const double due = queues.min_priority(copy).real();
    queues.add(queue, queues.delete_min(copy), due);
  }
  queues.destroy(copy);
  return found;
}

struct PubSubWorld {
  // port 0: the fake's; record: the traffic log on; connect_at_start: the
  // settings connect Twitch at start-up.
  explicit PubSubWorld(int port = 0, bool record = false, bool connect_at_start = false) {
    const int to = port != 0 ? port : peer.port();
    std::string settings = "[settings]\r\ntwitch_pubsub_host=\"localhost\"\r\ntwitch_pubsub_port=\"" +
                           std::to_string(to) + ".000000\"\r\n";
    if (record) settings += "record_pubsub=\"1.000000\"\r\n";
    // Chat is asked for too: it goes to a closed loopback port, never to Twitch.
    if (connect_at_start)
      settings += "auto_connect_twitch_chat=\"1.000000\"\r\ntwitch_chat_host=\"127.0.0.1\"\r\ntwitch_chat_port=\"1.000000\"\r\n";
    harness.write_file("settings.ini", settings);
    harness.write_file("json/twitch.json", accounts_json());
    started = harness.start_with([this](app::Subsystems& g) {
      // The program's own Twitch connector, not the harness's recorder.
      g.integrations.twitch_chat.reset();
      // The Twitch window's token page on any free port.
      g.network.ports.oauth_pages = 0;
      harness.runtime().sockets().set_trusted_certificates(certificate().certificate_pem());
    });
  }
  integrations::twitch::PubSubConnection& pubsub() { return *harness.subsystems().integrations.pubsub; }
  net::Connections& connections() { return *harness.subsystems().network.connections; }
  double socket() { return connections().twitch_pubsub_socket; }
  double now() { return static_cast<double>(harness.subsystems().timers->current_time()); }
  bool listening(std::size_t responses = 2) {
    return step_until(harness, [&] {
      return std::count_if(harness.alerts().begin(), harness.alerts().end(), [](const std::string& alert) {
               return alert.rfind("Connected to Twitch Pubsub", 0) == 0;
             }) >= static_cast<std::ptrdiff_t>(responses);
    });
  }
  // Moves the clock to `at`, runs the timers, and gives the network a few
  // frames (a few dozen milliseconds) to carry what they sent.
  // One frame only, for a check that nothing falls due yet: each frame
  // moves the clock on.
  void run_timers_at(double at, int frames = 4) {
    if (at > now()) harness.advance_ms(static_cast<std::int64_t>(at - now()));
    for (int i = 0; i < frames; ++i) {
      harness.step_frames(1);
      usleep(5000);
    }
  }

  test_peers::TwitchPubSubPeer peer{certificate()};
  ProgramHarness harness;
  bool started = false;
};

TEST(PubSubConnectionProgram, ConnectsInTheBackgroundAndListensPerAccountWithItsTopics) {
  PubSubWorld world;
  ASSERT_TRUE(world.started);
  world.pubsub().connect();
  // The frame goes on while the secure connect is on its way.
  EXPECT_EQ(world.socket(), -1);
  EXPECT_GE(world.pubsub().connecting_socket(), 0);
  world.pubsub().connect();  // no second connect meanwhile
  ASSERT_TRUE(world.listening());
  EXPECT_EQ(world.peer.connections(), 1);
  EXPECT_GE(world.socket(), 0);
  EXPECT_EQ(world.connections().field(world.socket(), net::slot::kKind),
            rt::Value(static_cast<int>(net::ConnectionKind::TwitchPubSub)));

  const std::vector<std::string> listens = world.peer.received_of_type("LISTEN");
  ASSERT_EQ(listens.size(), 2u) << ::testing::PrintToString(listens);
  EXPECT_THAT(listens[0], HasSubstr(R"("nonce": "listen-5-abc")"));
  EXPECT_THAT(listens[0], HasSubstr(std::string(R"("auth_token": ")") + kTokenA + "\""));
  EXPECT_THAT(listens[0], HasSubstr(R"("topics": [ "following.5", "chat_moderator_actions.5.5", )"
                                    R"("channel-bits-events-v2.5" ])"));
  EXPECT_THAT(listens[1], HasSubstr(R"("nonce": "listen-7-zed")"));
  EXPECT_THAT(listens[1], HasSubstr(R"("topics": [ "whispers.7" ])"));
  EXPECT_THAT(world.harness.alerts(),
              Contains("Connected to Twitch Pubsub and listening to all selected topics for abc"));
  EXPECT_THAT(world.harness.alerts(),
              Contains("Connected to Twitch Pubsub and listening to all selected topics for zed"));
  EXPECT_EQ(world.harness.runtime().maps().find(world.harness.subsystems().runs.global_variable,
                                                "twitch_pubsub_connected"),
            rt::Value(true));
  // The keep-alive is bound to this connection.
  const auto keep_alive = scheduled(world.harness, core::TimerAction::PubSubKeepAlive);
  ASSERT_EQ(keep_alive.size(), 1u);
  EXPECT_EQ(keep_alive[0].second, rt::Value(world.connections().serial(world.socket())));
}

// Closing the Twitch window restarts an open PubSub connection: closed at
// once (its toast before the window's), made again 2 s later.
TEST(PubSubConnectionProgram, ClosingTheTwitchWindowConnectsAgainTwoSecondsLater) {
  PubSubWorld world;
  ASSERT_TRUE(world.started);
  world.pubsub().connect();
  ASSERT_TRUE(world.listening());
  world.harness.subsystems().context.show_menu_option = double(ui::main_window::menu_code::kTwitchWindow);
  world.harness.main().user_event(app::ObjMainEvent::MenuAction);
  rt::InstanceSystem& instances = world.harness.runtime().instances();
  ASSERT_TRUE(instances.exists<ui::twitch::ObjTwitch>());
  world.harness.step_frames(3);
  const std::size_t told = world.harness.alerts().size();
  world.harness.runtime().input().inject_key_down(rt::vk::kEscape);
  world.harness.step_frames(1);
  world.harness.runtime().input().inject_key_up(rt::vk::kEscape);
  ASSERT_FALSE(instances.exists<ui::twitch::ObjTwitch>());
  EXPECT_EQ(world.socket(), -1);
  EXPECT_EQ(world.harness.runtime().maps().find(world.harness.subsystems().runs.global_variable,
                                                "twitch_pubsub_connected"),
            rt::Value(false));
  const std::vector<std::string> after(world.harness.alerts().begin() + static_cast<std::ptrdiff_t>(told),
                                       world.harness.alerts().end());
  EXPECT_EQ(after, (std::vector<std::string>{"Disconnected from Twitch Pubsub.",
                                             "Twitch settings saved, restarting all connections..."}));
  const auto reconnects = scheduled(world.harness, core::TimerAction::ReconnectPubSub);
  ASSERT_EQ(reconnects.size(), 1u);
  EXPECT_NEAR(reconnects[0].first, world.now() + 2000, 40);
  world.run_timers_at(reconnects[0].first);
  ASSERT_TRUE(step_until(world.harness, [&] { return world.peer.connections() == 2; }));
}

TEST(PubSubConnectionProgram, TheTrafficLogKeepsEveryFrameButNoToken) {
  PubSubWorld world(0, true);
  ASSERT_TRUE(world.started);
  world.pubsub().connect();
  ASSERT_TRUE(world.listening());
  // A frame that echoes a token, as a broken or hostile server might.
  world.peer.push(std::string(R"({"type": "RESPONSE", "nonce": "x-)") + kTokenA + R"(", "error": ""})");
  ASSERT_TRUE(world.listening(3));
  world.run_timers_at(world.now() + 10000);
  ASSERT_TRUE(step_until(world.harness, [&] { return world.peer.received_of_type("PING").size() == 1; }));
  const std::string log = world.harness.read_file("record_pubsub.txt");
  EXPECT_THAT(log, HasSubstr(R"("nonce": "listen-5-abc")"));
  EXPECT_THAT(log, HasSubstr("Ping sent!"));
  EXPECT_THAT(log, HasSubstr("x-***"));
  for (const char* token : {kTokenA, kTokenB, kTokenC}) EXPECT_THAT(log, Not(HasSubstr(token)));
  for (const std::string& alert : world.harness.alerts()) EXPECT_THAT(alert, Not(HasSubstr(kTokenA)));
}

TEST(PubSubConnectionProgram, ARefusedListenClosesAndAsksToRelinkWithoutReconnecting) {
  PubSubWorld world;
  ASSERT_TRUE(world.started);
  world.peer.refuse_listen("listen-7-zed", std::string("ERR_BADAUTH for ") + kTokenC);
  world.pubsub().connect();
  ASSERT_TRUE(step_until(world.harness, [&] { return world.harness.dialogs().asked().size() == 1; }));
  EXPECT_EQ(world.socket(), -1);
  EXPECT_EQ(world.harness.dialogs().asked()[0].text,
            "Failed to connect to Twitch PubSub: ERR_BADAUTH for ***\n"
            "Please try to relink your Twitch account and try again.");
  EXPECT_THAT(world.harness.alerts(), Contains("Disconnected from Twitch Pubsub."));
  EXPECT_TRUE(scheduled(world.harness, core::TimerAction::ReconnectPubSub).empty());
  world.run_timers_at(world.now() + 600000);
  EXPECT_EQ(world.peer.connections(), 1);
}

TEST(PubSubConnectionProgram, AReconnectFrameReconnectsTwoSecondsLater) {
  PubSubWorld world;
  ASSERT_TRUE(world.started);
  world.pubsub().connect();
  ASSERT_TRUE(world.listening());
  const double old_serial = world.connections().serial(world.socket());
  world.peer.push_reconnect();
  ASSERT_TRUE(step_until(world.harness, [&] { return world.socket() == -1; }));
  const double closed_at = world.now();
  const auto reconnects = scheduled(world.harness, core::TimerAction::ReconnectPubSub);
  ASSERT_EQ(reconnects.size(), 1u);
  EXPECT_EQ(reconnects[0].first, closed_at + 2000);
  world.run_timers_at(closed_at + 1900, 1);
  usleep(20000);
  EXPECT_EQ(world.peer.connections(), 1);
  world.run_timers_at(closed_at + 2000);
  ASSERT_TRUE(world.listening(4));
  EXPECT_EQ(world.peer.connections(), 2);
  EXPECT_EQ(world.peer.received_of_type("LISTEN").size(), 4u);
  EXPECT_NE(world.connections().serial(world.socket()), old_serial);
}

// The first connection's keep-alive falls due while the second is open: it
// must neither ping nor close the second, whose own chain starts 10 s
// after it opened.
TEST(PubSubConnectionProgram, AnEarlierConnectionsKeepAliveNeverTouchesTheNewOne) {
  PubSubWorld world;
  ASSERT_TRUE(world.started);
  world.pubsub().connect();
  ASSERT_TRUE(world.listening());
  const double first_check = scheduled(world.harness, core::TimerAction::PubSubKeepAlive)[0].first;
  world.peer.push_reconnect();
  ASSERT_TRUE(step_until(world.harness, [&] { return world.socket() == -1; }));
  world.run_timers_at(world.now() + 2000);
  ASSERT_TRUE(world.listening(4));
  const double second = world.socket();
  const auto chains = scheduled(world.harness, core::TimerAction::PubSubKeepAlive);
  ASSERT_EQ(chains.size(), 2u);
  const double second_check = chains[1].first;
  ASSERT_GT(second_check, first_check + 1000);

  world.peer.set_silent(true);
  world.run_timers_at(first_check);
  EXPECT_TRUE(world.peer.received_of_type("PING").empty());
  EXPECT_EQ(world.socket(), second);
  world.run_timers_at(second_check);
  ASSERT_TRUE(step_until(world.harness, [&] { return world.peer.received_of_type("PING").size() == 1; }));
  EXPECT_EQ(world.socket(), second);
  // No PONG: the next check gives the connection up and it is made again.
  const auto next = scheduled(world.harness, core::TimerAction::PubSubKeepAlive);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_GE(next[0].first - world.now(), 31000 - 200);
  world.run_timers_at(next[0].first);
  EXPECT_EQ(world.socket(), -1);
  EXPECT_THAT(world.harness.alerts(), Contains("Disconnected from Twitch Pubsub."));
  world.peer.set_silent(false);
  world.run_timers_at(world.now() + 10000);
  EXPECT_TRUE(step_until(world.harness, [&] { return world.peer.connections() == 3; }));
}

// Nothing listens on the port: every connect fails, and each retry comes
// later than the one before, at a delay between the back-off and half as
// much again.
TEST(PubSubConnectionProgram, AFailedConnectIsRetriedLaterAndLaterWithJitter) {
  test_support::HeldPort closed;
  const int port = closed.port();
  closed.release();
  PubSubWorld world(port);
  ASSERT_TRUE(world.started);
  world.pubsub().connect();
  double expected = 2000;
  for (int attempt = 1; attempt <= 5; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_TRUE(step_until(world.harness, [&] { return world.pubsub().failures() == attempt; }));
    // Looked at now: a toast leaves after some seconds of the program's
    // clock, and a loaded machine takes more frames to see the failure.
    EXPECT_THAT(world.harness.alerts(), Contains("Failed to connect to websocket secure."));
    const double failed_at = world.now();
    const auto retries = scheduled(world.harness, core::TimerAction::ReconnectPubSub);
    ASSERT_EQ(retries.size(), 1u);
    const double delay = retries[0].first - failed_at;
    EXPECT_GE(delay, expected - 100);
    EXPECT_LT(delay, expected * 1.5);
    world.run_timers_at(retries[0].first - 200, 1);
    EXPECT_EQ(world.pubsub().failures(), attempt);
    EXPECT_LT(world.pubsub().connecting_socket(), 0);
    world.run_timers_at(retries[0].first);
    expected *= 2;
  }
}

TEST(PubSubConnectionProgram, ALostConnectionIsMadeAgainByItself) {
  PubSubWorld world;
  ASSERT_TRUE(world.started);
  world.pubsub().connect();
  ASSERT_TRUE(world.listening());
  world.peer.drop_clients();
  ASSERT_TRUE(step_until(world.harness, [&] { return world.socket() == -1; }));
  const auto retries = scheduled(world.harness, core::TimerAction::ReconnectPubSub);
  ASSERT_EQ(retries.size(), 1u);
  world.run_timers_at(retries[0].first);
  ASSERT_TRUE(world.listening(4));
  EXPECT_EQ(world.peer.connections(), 2);
  // Listening again starts the back-off over.
  EXPECT_EQ(world.pubsub().failures(), 0);
}

TEST(PubSubConnectionProgram, AMessageOfEveryTopicReachesTheTriggersInTheFrameItArrives) {
  PubSubWorld world;
  ASSERT_TRUE(world.started);
  world.pubsub().connect();
  ASSERT_TRUE(world.listening());
  for (const test_peers::PubSubSample& sample : test_peers::pubsub_samples()) {
    SCOPED_TRACE(sample.family);
    world.harness.triggers().clear_logs();
    world.peer.push(test_peers::pubsub_message_frame(sample.family + ".5", sample.message));
    ASSERT_TRUE(step_until(world.harness, [&] { return !world.harness.triggers().fired().empty(); }));
    EXPECT_EQ(world.harness.triggers().fired()[0].type, sample.trigger_type);
    EXPECT_THAT(world.harness.triggers().fired()[0].event_json, HasSubstr(R"("from_channel_id": 5.0)"));
  }
  EXPECT_EQ(world.harness.subsystems().obj_main.error_type, -1);
}

TEST(PubSubConnectionProgram, UndecodableFramesAreDroppedWithALogLineAndTheConnectionStays) {
  PubSubWorld world;
  ASSERT_TRUE(world.started);
  world.pubsub().connect();
  ASSERT_TRUE(world.listening());
  world.harness.core().dev_log.set_enabled(true);
  world.harness.triggers().clear_logs();
  const double socket = world.socket();
  ::testing::internal::CaptureStderr();
  for (const std::string& frame :
       {std::string("not json at all ") + kTokenA, std::string("[1, 2, 3]"), std::string(R"({"type": "MESSAGE",)"),
        std::string(R"("RESPONSE")"), test_peers::pubsub_message_frame("following.5", R"({"user_id" "77)")}) {
    world.peer.push(frame);
  }
  world.peer.push(test_peers::pubsub_message_frame("following.5", test_peers::pubsub_samples()[0].message));
  const bool fired = step_until(world.harness, [&] { return !world.harness.triggers().fired().empty(); });
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(fired);
  EXPECT_EQ(world.harness.triggers().fired().size(), 1u);
  EXPECT_EQ(world.socket(), socket);
  EXPECT_THAT(log, HasSubstr("PubSub frame that is no JSON object dropped"));
  EXPECT_THAT(log, HasSubstr("not json at all ***"));
  EXPECT_THAT(log, Not(HasSubstr(kTokenA)));
  EXPECT_THAT(world.harness.alerts(), Contains("PubSub had wrong data type."));
}

// Start-up connects PubSub when the settings ask for Twitch, and a message
// from PubSub starts the button whose trigger it matches.
TEST(PubSubConnectionProgram, StartUpConnectsAndAMessageStartsAButton) {
  PubSubWorld world(0, false, true);
  ASSERT_TRUE(world.started);
  test_support::index_trigger(world.harness.runtime(), world.harness.subsystems().decks,
                              model::TriggerType::TwitchBits, "cheer", {{"minimum", 1}, {"maximum", 1000}});
  ASSERT_TRUE(world.listening());
  world.peer.push(test_peers::pubsub_message_frame("channel-bits-events-v2.5", test_peers::pubsub_samples()[3].message));
  ASSERT_TRUE(step_until(world.harness, [&] { return !world.harness.triggers().started().empty(); }));
  EXPECT_EQ(world.harness.triggers().started()[0].button_id, rt::Value("cheer"));
  EXPECT_THAT(world.harness.triggers().started()[0].event_json, HasSubstr(R"("amount": 100.0)"));
}

}  // namespace pubsub_connection_test

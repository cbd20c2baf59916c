// Keep-alive, authentication time-out and chat reconnect chains on a manual
// clock, each started where the program starts it (the WebSocket client's
// handshake, the app server's accept and log-in): what goes out when, what
// is closed, and that a chain never touches a newer connection on the same
// socket.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/keep_alive.h"
#include "app/ws_test_client.h"
#include "core/texts/texts.h"
#include "integrations/obs/obs_keep_alive.h"
#include "net/app_server/app_keep_alive.h"
#include "net/app_server/app_server.h"
#include "net/app_server/app_server_limits.h"
#include "net/sockets/stay_informed.h"
#include "platform/desktop.h"
#include "support/program_harness.h"
#include "test_scheduler_world.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using net::ConnectionKind;
using test_support::SentMessage;
using scheduler_test::World;

std::vector<std::string> texts_sent_to(const World& world, double socket) {
  std::vector<std::string> texts;
  for (const SentMessage& message : world.connections.sent())
    if (message.socket == socket) texts.push_back(message.bytes);
  return texts;
}

// The program's WebSocket client sends its handshake on the socket (as
// once the connect to OBS or the chat succeeded), which starts the chain;
// what it sent is forgotten.
void handshake(World& world, double socket, ConnectionKind kind) {
  world.ws_client.scr_ws_connect("127.0.0.1", 4455, false, static_cast<double>(kind), socket);
  world.connections.clear_logs();
}

std::vector<std::string> balloon_texts(World& world) {
  std::vector<std::string> texts;
  for (const platform::Balloon& balloon : world.runtime.desktop().balloons()) {
    EXPECT_EQ(balloon.title, "DRUVO Core");
    texts.push_back(balloon.text);
  }
  return texts;
}

// ---- OBS (kind 1) ----

TEST(ObsKeepAlive, AnsweringPeerGetsARequestEvery20Seconds) {
  World world;
  handshake(world, 3, ConnectionKind::Obs5);
  world.drain_at(9999);
  EXPECT_THAT(world.connections.sent(), IsEmpty());
  world.drain_at(10000);
  ASSERT_THAT(texts_sent_to(world, 3), ElementsAre(std::string(integrations::obs::keep_alive_text(net::ConnectionKind::Obs5))));
  EXPECT_EQ(world.connections.sent()[0].way, SentMessage::Way::WebSocketText);
  EXPECT_FALSE(world.connections.alive(3));
  world.connections.set_alive(3, true);  // the answer came
  world.drain_at(30000);
  world.connections.set_alive(3, true);
  world.drain_at(50000);
  EXPECT_EQ(texts_sent_to(world, 3).size(), 3u);
  EXPECT_THAT(world.connections.closed(), IsEmpty());
}

TEST(ObsKeepAlive, ProtocolFourPingAndSilentPeerIsClosedForReconnect) {
  World world;
  handshake(world, 3, ConnectionKind::Obs4);
  world.drain_at(10000);
  EXPECT_THAT(texts_sent_to(world, 3), ElementsAre(std::string(integrations::obs::keep_alive_text(net::ConnectionKind::Obs4))));
  world.drain_at(30000);  // no answer in between
  ASSERT_EQ(world.connections.closed().size(), 1u);
  EXPECT_FALSE(world.connections.closed()[0].no_reconnect);
  EXPECT_EQ(world.timers.pending(), 0u);
}

TEST(ObsKeepAlive, ChatConnectionEndsTheChainOrIsClosedWhenDead) {
  World world;
  handshake(world, 5, ConnectionKind::TwitchChat);
  world.drain_at(10000);
  EXPECT_THAT(world.connections.sent(), IsEmpty());
  EXPECT_EQ(world.timers.pending(), 0u);

  handshake(world, 5, ConnectionKind::TwitchChat);
  world.connections.set_alive(5, false);
  world.drain_at(20000);
  EXPECT_EQ(world.connections.closed().size(), 1u);
}

TEST(ObsKeepAlive, OldChainLeavesANewConnectionOnTheSameSocketAlone) {
  World world;
  handshake(world, 3, ConnectionKind::Obs5);
  world.drain_at(5000);
  // The connection goes away and a new one gets the same socket number.
  world.connections.scr_close_socket(3, true);
  world.connections.add_record(3, ConnectionKind::Obs5);
  world.connections.set_alive(3, false);  // would be closed by a check
  world.connections.clear_logs();
  world.drain_at(10000);
  EXPECT_THAT(world.connections.sent(), IsEmpty());
  EXPECT_THAT(world.connections.closed(), IsEmpty());
  EXPECT_EQ(world.timers.pending(), 0u);
}

TEST(ObsKeepAlive, EntryWithoutASerialOrForAMissingSocketDoesNothing) {
  World world;
  world.connections.add_record(3, ConnectionKind::Obs5);
  constexpr int kObs = static_cast<int>(app::TimerAction::ObsKeepAlive);
  world.timers.scr_add_priority_queue(kObs, 10, 3);
  world.timers.scr_add_priority_queue(kObs, 10, 4, 1.0);
  world.drain_at(10);
  EXPECT_THAT(world.connections.sent(), IsEmpty());
  EXPECT_THAT(world.connections.closed(), IsEmpty());
}

// ---- App clients (kinds 4 and 5) ----

constexpr const net::AppServerLimits& kClientTimes = net::kAppServerLimits;

// The app server over the world's connections and clock: its accept and
// log-in start the chains, as in the program.
struct AppClientWorld : World {
  AppClientWorld() {
    core.kv_lan_default = core::src_lan_default();
    connections.add_close_listener([this](double socket, ConnectionKind, bool) { server.client_closed(socket); });
    server.services().peer_user = [](double) { return rt::PeerUser::Own; };
  }
  // A program of this machine's user the server accepted on the socket.
  bool accepted(double socket) {
    connections.add_record(socket, ConnectionKind::AppClientUnauthenticated);
    return server.accept(socket, "127.0.0.1", "");
  }
  // Its log-in (no password is set); the reply is forgotten.
  void log_in(double socket, std::string_view name) {
    server.receive(socket, R"({"rq":"Authentication","Name":")" + std::string(name) + R"("})");
    connections.clear_logs();
  }
  std::size_t pings_to(double socket) const {
    std::size_t pings = 0;
    for (const SentMessage& message : connections.sent())
      pings += message.socket == socket && message.bytes == net::kAppClientPing;
    return pings;
  }
  bool closed(double socket) const { return connections.record(socket) == rt::kNoHandle; }

  net::StayInformed informed{runtime, connections};
  net::AppServerSettings settings;
  net::AppServer server{{runtime, core, alerts, timers, connections, informed, triggers, global_variable,
                         run_world.decks, twitch_connection, settings}};
};

// The first ping 10 s after the log-in (not the accept), then every 30 s
// while the client answers; the check after an unanswered one closes it.
TEST(AppClientKeepAlive, PingedAtItsTimesFromItsLogInAndClosedWithoutPong) {
  AppClientWorld world;
  ASSERT_TRUE(world.accepted(9));
  constexpr std::int64_t kLogIn = 4000;
  world.drain_at(kLogIn);
  world.log_in(9, "DRUVO Deck");
  const std::int64_t first = kLogIn + kClientTimes.first_ping_ms;
  world.drain_at(first - 1);
  EXPECT_EQ(world.pings_to(9), 0u);
  world.drain_at(first);
  ASSERT_EQ(world.pings_to(9), 1u);
  EXPECT_EQ(world.connections.sent().back().way, SentMessage::Way::Raw);
  world.server.receive(9, R"({"rq":"Pong"})");
  const std::int64_t second = first + kClientTimes.ping_interval_ms;
  world.drain_at(second - 1);
  EXPECT_EQ(world.pings_to(9), 1u);
  world.drain_at(second);
  EXPECT_EQ(world.pings_to(9), 2u);
  world.drain_at(second + kClientTimes.ping_interval_ms - 1);
  EXPECT_FALSE(world.closed(9));
  world.drain_at(second + kClientTimes.ping_interval_ms);
  EXPECT_TRUE(world.closed(9));
  ASSERT_EQ(world.connections.closed().size(), 1u);
  EXPECT_FALSE(world.connections.closed()[0].no_reconnect);
  EXPECT_EQ(world.pings_to(9), 2u);
}

TEST(AppClientKeepAlive, NewClientOnTheSameSocketIsNotPingedByTheOldChain) {
  AppClientWorld world;
  ASSERT_TRUE(world.accepted(9));
  world.log_in(9, "DRUVO Deck");
  world.connections.scr_close_socket(9, false);
  world.drain_at(1000);
  ASSERT_TRUE(world.accepted(9));
  world.log_in(9, "DRUVO Deck");
  world.connections.clear_logs();
  world.drain_at(kClientTimes.first_ping_ms);
  EXPECT_EQ(world.pings_to(9), 0u);
  EXPECT_FALSE(world.closed(9));
  // Its own chain pings it at its own time.
  world.drain_at(1000 + kClientTimes.first_ping_ms);
  EXPECT_EQ(world.pings_to(9), 1u);
}

// The time-out armed at the accept closes a client still to log in then,
// and nothing else: one that logged in, one whose kind is no longer an app
// client's, or a newer client on the same socket.
TEST(AppClientAuthTimeout, OnlyUnauthenticatedAppClientsOfThisConnectionAreDropped) {
  struct Case {
    const char* name;
    ConnectionKind kind_at_timeout;
    bool logs_in;
    bool replaced;  // another client took the socket before the time-out
    bool closed;
  };
  const Case cases[] = {
      {"silent", ConnectionKind::AppClientUnauthenticated, false, false, true},
      {"logged in", ConnectionKind::AppClient, true, false, false},
      {"an OAuth page's", ConnectionKind::OauthPage, false, false, false},
      {"a raw TCP client's", ConnectionKind::RawTcp, false, false, false},
      {"replaced", ConnectionKind::AppClientUnauthenticated, false, true, false},
  };
  const std::int64_t timeout = kClientTimes.authentication_timeout_ms;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppClientWorld world;
    ASSERT_TRUE(world.accepted(11));
    if (c.logs_in) world.log_in(11, "DRUVO Deck");
    if (c.replaced) {
      world.drain_at(timeout - 10000);
      world.connections.scr_close_socket(11, false);
      ASSERT_TRUE(world.accepted(11));
      world.connections.clear_logs();
    } else if (!c.logs_in) {
      world.connections.set_field(11, net::slot::kKind, static_cast<int>(c.kind_at_timeout));
    }
    world.drain_at(timeout - 1);
    EXPECT_THAT(world.connections.closed(), IsEmpty());
    world.drain_at(timeout);
    EXPECT_EQ(world.connections.closed().size(), c.closed ? 1u : 0u);
    EXPECT_EQ(world.closed(11), c.closed);
  }
}

// A client that newer ones need the place of has a while to start: at its
// end it is closed only if it has sent nothing since its accept (the
// router clears its alive flag then, and any message sets it); one that is
// logging in keeps its whole time to log in.
TEST(AppClientAuthTimeout, AClientGivenAWhileToStartIsClosedOnlyIfItHasSentNothing) {
  const struct Case {
    const char* name;
    bool sent_something;
    ConnectionKind kind_at_end;
    bool closed;
  } cases[] = {
      {"silent", false, ConnectionKind::AppClientUnauthenticated, true},
      {"answering its challenge", true, ConnectionKind::AppClientUnauthenticated, false},
      {"logged in", true, ConnectionKind::AppClient, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    world.connections.add_record(11, ConnectionKind::AppClientUnauthenticated);
    world.connections.set_alive(11, false);
    world.timers.scr_add_priority_queue(core::TimerAction::AppClientAuthTimeout, 5000, 11,
                                        world.connections.serial(11), true);
    world.connections.set_alive(11, c.sent_something);
    world.connections.set_field(11, net::slot::kKind, static_cast<int>(c.kind_at_end));
    world.drain_at(5000);
    EXPECT_EQ(world.connections.closed().size(), c.closed ? 1u : 0u);
  }
}

// ---- Twitch chat (kinds 7, 8, 9) ----

struct ChatWorld : World {
  ChatWorld() {
    add_chat_account();
    open_chat(21);
  }
  // An open chat connection, logged in (its login lines forgotten) and
  // its capabilities acknowledged.
  void open_chat(double socket) {
    connections.add_record(socket, ConnectionKind::TwitchChat);
    connections.set_field(socket, net::slot::kTransport, 1);
    twitch.opened(socket);
    connections.set_alive(socket, true);
    connections.clear_logs();
  }
};

TEST(ChatKeepAlive, CapabilityRequestAfter5SecondsThenCloseBalloonAndReconnect) {
  ChatWorld world;
  world.drain_at(5000);
  EXPECT_THAT(texts_sent_to(world, 21), ElementsAre("CAP REQ :twitch.tv/tags twitch.tv/commands\r\n"));
  world.drain_at(25000);  // no answer
  ASSERT_EQ(world.connections.closed().size(), 1u);
  EXPECT_FALSE(world.connections.closed()[0].no_reconnect);
  EXPECT_EQ(world.connections.twitch_chat_socket, -1);
  EXPECT_THAT(balloon_texts(world),
              ElementsAre("Twitch Chat got disconnected. Will attempt to reconnect in 5 seconds."));
  // 5 s later, and up to 1 s of jitter.
  world.drain_at(29999);
  EXPECT_EQ(world.connections.twitch_chat_socket, -1);
  world.drain_at(31000);
  EXPECT_EQ(world.connections.twitch_chat_socket, -2);
  EXPECT_EQ(world.pubsub_connects, 0);
}

TEST(ChatKeepAlive, AnsweredCapabilityRequestsRepeatEvery20Seconds) {
  ChatWorld world;
  for (std::int64_t t = 5000; t <= 65000; t += 20000) {
    world.drain_at(t);
    world.connections.set_alive(21, true);
  }
  EXPECT_EQ(texts_sent_to(world, 21).size(), 4u);
  EXPECT_THAT(world.connections.closed(), IsEmpty());
}

TEST(ChatKeepAlive, PongEvery120SecondsWhetherOrNotTheChatAnswers) {
  ChatWorld world;
  world.twitch.names.server_name = "chat.example";
  // Keep the watchdog content so only the PONG chain is under test.
  for (std::int64_t t = 5000; t <= 245000; t += 20000) {
    world.connections.set_alive(21, true);
    world.drain_at(t);
  }
  std::vector<std::string> pongs;
  for (const std::string& text : texts_sent_to(world, 21))
    if (text.rfind("PONG", 0) == 0) pongs.push_back(text);
  EXPECT_THAT(pongs, ElementsAre("PONG :chat.example", "PONG :chat.example"));
}

TEST(ChatKeepAlive, ChainsOfAnEarlierChatConnectionEndWithoutSending) {
  ChatWorld world;
  world.drain_at(1000);
  world.connections.scr_close_socket(21, false);
  world.open_chat(21);  // same socket number, new serial, new chains
  world.connections.clear_logs();
  world.drain_at(6000);
  // Only the new chain's request goes out.
  EXPECT_EQ(texts_sent_to(world, 21).size(), 1u);
  world.connections.set_alive(21, true);
  world.drain_at(121000);
  std::size_t pongs = 0;
  for (const std::string& text : texts_sent_to(world, 21)) pongs += text.rfind("PONG", 0) == 0;
  EXPECT_EQ(pongs, 1u);
}

TEST(ChatKeepAlive, NoChatConnectionEndsTheChains) {
  ChatWorld world;
  world.connections.scr_close_socket(21, true);
  world.drain_at(200000);
  EXPECT_THAT(world.connections.sent(), IsEmpty());
  EXPECT_EQ(world.timers.pending(), 0u);
}

// ---- Through the running program ----

// An app on a real socket logs in to the program's app server: it is pinged
// at the keep-alive times from its log-in while it answers, and closed at
// the check after the ping it leaves unanswered. The frames that wait for a
// message move the clock on too, so each check is set to come a margin
// before or after its time, counted from bounds the test knows.
TEST(AppClientKeepAliveProgram, AnAppIsPingedAtItsTimesAndClosedWhenItStopsAnswering) {
  test_support::ProgramHarness harness;
  const int port = test_support::app_server_on_a_free_port(harness);
  ASSERT_TRUE(harness.start());
  const auto now = [&] { return harness.clock().now_us() / 1000; };
  // Moves the clock to the time unless it is past it already.
  const auto clock_at = [&](std::int64_t ms) {
    ASSERT_LE(now(), ms);
    harness.advance_ms(ms - now());
  };
  constexpr std::int64_t kMargin = 2000;
  constexpr int kFewFrames = 20;

  app_test::WsTestClient app(port, [&] { harness.step_frames(1); });
  ASSERT_TRUE(app.open());
  const std::int64_t sent = now();
  app.send(R"({"rq":"Authentication","Name":"DRUVO Deck","id":1})");
  const auto established = app.receive();
  ASSERT_TRUE(established && established->find("Connection established!") != std::string::npos);
  const std::int64_t answered = now();

  // The log-in came between the two.
  clock_at(sent + kClientTimes.first_ping_ms - kMargin);
  EXPECT_EQ(app.receive(kFewFrames), std::nullopt);
  clock_at(answered + kClientTimes.first_ping_ms);
  const std::int64_t first_check = now();
  EXPECT_EQ(app.receive(), std::string(net::kAppClientPing));
  app.send(R"({"rq":"Pong"})");
  const auto pong_reply = app.receive();
  ASSERT_TRUE(pong_reply && pong_reply->find("Pong") != std::string::npos) << pong_reply.value_or("nothing");

  // The check ran in the first frame after the clock was moved.
  clock_at(first_check + kClientTimes.ping_interval_ms - kMargin);
  EXPECT_EQ(app.receive(kFewFrames), std::nullopt);
  clock_at(first_check + kClientTimes.ping_interval_ms + kMargin);
  const std::int64_t second_check = now();
  EXPECT_EQ(app.receive(), std::string(net::kAppClientPing));

  // Unanswered: still open until the next check, closed by it.
  clock_at(second_check + kClientTimes.ping_interval_ms - kMargin);
  EXPECT_FALSE(app.closed_by_server(kFewFrames));
  clock_at(second_check + kClientTimes.ping_interval_ms + kMargin);
  EXPECT_TRUE(app.closed_by_server());
}

}  // namespace

// Keep-alive, authentication time-out and chat reconnect chains on a manual
// clock: what goes out when, what is closed, and that a chain never touches
// a newer connection on the same socket.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/keep_alive.h"
#include "integrations/obs/obs_keep_alive.h"
#include "net/app_server/app_keep_alive.h"
#include "platform/desktop.h"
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
  world.connections.add_record(3, ConnectionKind::Obs5);
  app::start_obs_keep_alive(world.scheduler, 3);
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
  world.connections.add_record(3, ConnectionKind::Obs4);
  app::start_obs_keep_alive(world.scheduler, 3);
  world.drain_at(10000);
  EXPECT_THAT(texts_sent_to(world, 3), ElementsAre(std::string(integrations::obs::keep_alive_text(net::ConnectionKind::Obs4))));
  world.drain_at(30000);  // no answer in between
  ASSERT_EQ(world.connections.closed().size(), 1u);
  EXPECT_FALSE(world.connections.closed()[0].no_reconnect);
  EXPECT_EQ(world.timers.pending(), 0u);
}

TEST(ObsKeepAlive, ChatConnectionEndsTheChainOrIsClosedWhenDead) {
  World world;
  world.connections.add_record(5, ConnectionKind::TwitchChat);
  app::start_obs_keep_alive(world.scheduler, 5);
  world.drain_at(10000);
  EXPECT_THAT(world.connections.sent(), IsEmpty());
  EXPECT_EQ(world.timers.pending(), 0u);

  world.connections.set_alive(5, false);
  app::start_obs_keep_alive(world.scheduler, 5);
  world.drain_at(20000);
  EXPECT_EQ(world.connections.closed().size(), 1u);
}

TEST(ObsKeepAlive, OldChainLeavesANewConnectionOnTheSameSocketAlone) {
  World world;
  world.connections.add_record(3, ConnectionKind::Obs5);
  app::start_obs_keep_alive(world.scheduler, 3);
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

TEST(AppClientKeepAlive, PingEvery30SecondsAndCloseWithoutPong) {
  World world;
  world.connections.add_record(9, ConnectionKind::AppClient);
  app::start_app_client_keep_alive(world.scheduler, 9);
  world.drain_at(10000);
  ASSERT_THAT(texts_sent_to(world, 9), ElementsAre(std::string(net::kAppClientPing)));
  EXPECT_EQ(world.connections.sent()[0].way, SentMessage::Way::Raw);
  world.connections.set_alive(9, true);  // "Pong"
  world.drain_at(40000);
  EXPECT_THAT(texts_sent_to(world, 9), ElementsAre(std::string(net::kAppClientPing), std::string(net::kAppClientPing)));
  world.drain_at(70000);
  ASSERT_EQ(world.connections.closed().size(), 1u);
  EXPECT_FALSE(world.connections.closed()[0].no_reconnect);
}

TEST(AppClientKeepAlive, NewClientOnTheSameSocketIsNotPingedByTheOldChain) {
  World world;
  world.connections.add_record(9, ConnectionKind::AppClient);
  app::start_app_client_keep_alive(world.scheduler, 9);
  world.connections.scr_close_socket(9, false);
  world.connections.add_record(9, ConnectionKind::AppClient);
  world.connections.clear_logs();
  world.drain_at(10000);
  EXPECT_THAT(world.connections.sent(), IsEmpty());
  EXPECT_EQ(world.timers.pending(), 0u);
}

TEST(AppClientAuthTimeout, OnlyUnauthenticatedAppClientsOfThisConnectionAreDropped) {
  struct Case {
    ConnectionKind kind_at_timeout;
    bool replaced;  // another client took the socket before the time-out
    bool closed;
  };
  const Case cases[] = {
      {ConnectionKind::AppClientUnauthenticated, false, true},
      {ConnectionKind::AppClient, false, false},
      {ConnectionKind::OauthPage, false, false},
      {ConnectionKind::RawTcp, false, false},
      {ConnectionKind::AppClientUnauthenticated, true, false},
  };
  for (const Case& c : cases) {
    World world;
    world.connections.add_record(11, ConnectionKind::AppClientUnauthenticated);
    app::start_app_client_auth_timeout(world.scheduler, 11);
    if (c.replaced) {
      world.drain_at(20000);
      world.connections.scr_close_socket(11, false);
      world.connections.add_record(11, c.kind_at_timeout);
      world.connections.clear_logs();
    } else {
      world.connections.set_field(11, net::slot::kKind, static_cast<int>(c.kind_at_timeout));
    }
    world.drain_at(29999);
    EXPECT_THAT(world.connections.closed(), IsEmpty());
    world.drain_at(30000);
    EXPECT_EQ(world.connections.closed().size(), c.closed ? 1u : 0u)
        << static_cast<int>(c.kind_at_timeout) << (c.replaced ? " replaced" : "");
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

}  // namespace

// When the program ends cleanly every peer hears it: OBS, Twitch chat,
// PubSub and each app client get a close frame (1001, going away) before
// the connection goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/obj_main.h"
#include "app/shutdown.h"
#include "app/subsystems.h"
#include "app/ws_test_client.h"
#include "core/hashing/scramble.h"
#include "peers/obs_v5_peer.h"
#include "peers/twitch_chat_peer.h"
#include "peers/twitch_pubsub_peer.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"
#include "support/held_port.h"
#include "support/obs_program.h"
#include "support/program_harness.h"

namespace closing_connections_test {

using ::testing::ElementsAre;
using test_support::ProgramHarness;
using test_support::step_until;

constexpr int kGoingAway = 1001;

std::string scrambled(const std::string& clear) {
  rt::Runtime runtime;
  return core::scr_hide_password(runtime.buffers(), clear, true);
}

// The program with a connection to each kind of peer: OBS (its own
// WebSocket client over TCP), Twitch chat and PubSub (secure WebSockets) and
// an app client of its WebSocket server.
struct ConnectedProgram {
  ConnectedProgram() : chat(certificate), pubsub(certificate), obs(test_peers::ObsV5World{}) {
    test_support::HeldPort free;
    app_port = free.port();
    free.release();
    harness.write_file("settings.ini",
                       "[settings]\r\nopen_tuvimpanel=\"1.000000\"\r\ntuvimpanel_port=\"" + std::to_string(app_port) +
                           ".000000\"\r\nauto_connect_twitch_chat=\"1.000000\"\r\ntwitch_chat_host=\"localhost\"\r\n"
                           "twitch_chat_port=\"" + std::to_string(chat.port()) +
                           ".000000\"\r\ntwitch_pubsub_host=\"localhost\"\r\ntwitch_pubsub_port=\"" +
                           std::to_string(pubsub.port()) + ".000000\"\r\n");
    harness.write_file("json/twitch.json", R"({"1001": {"login": "streamer", "token": ")" + scrambled("good-token") +
                                               R"(", "default_chat": true, "join_channel": true, "expire": 99999,)"
                                               R"( "broadcaster_type": "affiliate", "listen_bits": true}})");
    started = harness.start_with([this](app::Subsystems&) {
      harness.runtime().sockets().set_trusted_certificates(certificate.certificate_pem());
    });
    if (!started) return;
    test_support::connect_obs(harness, obs.port(), "", "OBSws5");
    app_client = std::make_unique<app_test::WsTestClient>(app_port, [this] { harness.step_frames(1); });
    connected = app_client->open() && step_until(harness, [this] {
                  return obs.identified() && chat.received_starting("JOIN").size() == 1 &&
                         !pubsub.received_of_type("LISTEN").empty();
                });
  }

  test_peers::TestCertificate certificate;
  test_peers::TwitchChatPeer chat;
  test_peers::TwitchPubSubPeer pubsub;
  test_peers::ObsV5Peer obs;
  ProgramHarness harness;
  int app_port = 0;
  std::unique_ptr<app_test::WsTestClient> app_client;
  bool started = false;
  bool connected = false;
};

TEST(ClosingConnectionsProgram, ACleanEndSendsEveryPeerACloseFrame) {
  ConnectedProgram program;
  ASSERT_TRUE(program.started);
  ASSERT_TRUE(program.connected) << ::testing::PrintToString(program.harness.alerts());
  program.harness.main().request_shutdown();
  EXPECT_EQ(program.harness.step_frames(app::kShutdownFrames + 5), app::kShutdownFrames);
  ASSERT_FALSE(program.harness.running());
  EXPECT_EQ(program.harness.exit_code(), 0);

  // The peers on threads of their own have answered by now: the program
  // waited for them.
  EXPECT_THAT(program.obs.close_codes(), ElementsAre(kGoingAway));
  EXPECT_THAT(program.chat.close_codes(), ElementsAre(kGoingAway));
  EXPECT_THAT(program.pubsub.close_codes(), ElementsAre(kGoingAway));
  // The app client reads on the test's thread, after the end.
  EXPECT_TRUE(program.app_client->closed_by_server(50));
  EXPECT_EQ(program.app_client->close_code(), kGoingAway);
}

}  // namespace closing_connections_test

// The app server of the running program over real loopback sockets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "app/ws_test_client.h"
#include "core/timers/timer_queue.h"
#include "net/app_server/app_server.h"
#include "net/router/connect_results.h"
#include "net/sockets/connections.h"
#include "net/websocket/ws_client.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/net/sockets.h"
#include "support/held_port.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;
using ::testing::HasSubstr;

struct ServerProgram {
  explicit ServerProgram(const std::string& extra_settings = "") {
    test_support::HeldPort free;
    port = free.port();
    free.release();
    harness.write_file("settings.ini", "[settings]\r\nopen_tuvimpanel=\"1.000000\"\r\ntuvimpanel_port=\"" +
                                           std::to_string(port) + ".000000\"\r\n" + extra_settings);
    started = harness.start();
  }
  app_test::WsTestClient client(std::string_view origin = {}) {
    return app_test::WsTestClient(port, [this] { harness.step_frames(1); }, origin);
  }
  ProgramHarness harness;
  int port = 0;
  bool started = false;
};

TEST(AppServerProgram, ClientAuthenticatesAndIsAnswered) {
  ServerProgram program;
  ASSERT_TRUE(program.started);
  ASSERT_GE(program.harness.subsystems().network.tuvimpanel_socket, 1);
  auto client = program.client();
  ASSERT_TRUE(client.open());
  client.send(R"({"rq":"Authentication","Name":"DRUVO Deck","id":1})");
  const auto established = client.receive();
  ASSERT_TRUE(established);
  EXPECT_THAT(*established, HasSubstr(R"("message": "Connection established!")"));
  client.send(R"({"rq":"GetVersion","id":"v"})");
  const auto version = client.receive();
  ASSERT_TRUE(version);
  EXPECT_THAT(*version, HasSubstr(R"("Version": "2022.4.0.alpha")"));
  EXPECT_THAT(*version, HasSubstr(R"("id": "v")"));
  EXPECT_THAT(program.harness.alerts(), ::testing::Contains("DRUVO Deck Connected."));

  client.send(R"({"rq":"Close"})");
  const auto bye = client.receive();
  ASSERT_TRUE(bye);
  EXPECT_THAT(*bye, HasSubstr("Sure, be that way!"));
  EXPECT_EQ(program.harness.subsystems().network.connections->record(2), rt::kNoHandle);
  EXPECT_FALSE(program.harness.runtime().sockets().exists(2));
  EXPECT_TRUE(client.closed_by_server());
  EXPECT_THAT(program.harness.alerts(), ::testing::Contains("DRUVO Deck Disconnected."));
}

// Asked again and again for a large variable and reading none of the
// replies, a client is closed once too much waits for it: it gets whole
// replies, then a close that says why, and the program counts it gone.
TEST(AppServerProgram, AClientThatReadsNoneOfItsRepliesIsClosedOnceTooMuchWaits) {
  ServerProgram program;
  ASSERT_TRUE(program.started);
  // A sanitized program on a loaded machine takes seconds for each reply,
  // all the while this client reads nothing: it is to be closed for what
  // waits, not cut off first as one that takes nothing for the stall time.
  program.harness.runtime().sockets().set_send_stall_ms(600000);
  const std::string big(std::size_t{8} << 20, 'v');
  program.harness.runtime().maps().set(program.harness.subsystems().runs.global_variable, "big", big);
  auto client = program.client();
  ASSERT_TRUE(client.open());
  client.send(R"({"rq":"Authentication","Name":"DRUVO Deck","id":1})");
  ASSERT_TRUE(client.receive());
  for (int i = 0; i < 12; ++i)
    client.send(R"({"rq":"GetVariable","id":)" + std::to_string(i) + R"(,"ButtonId":"global","Variable":"big"})");
  net::Connections& connections = *program.harness.subsystems().network.connections;
  for (int i = 0; i < 4000 && connections.record(2) != rt::kNoHandle; ++i) program.harness.step_frames(1);
  EXPECT_FALSE(program.harness.runtime().sockets().exists(2));
  EXPECT_EQ(program.harness.subsystems().network.connections->record(2), rt::kNoHandle);
  EXPECT_THAT(program.harness.alerts(), ::testing::Contains("DRUVO Deck Disconnected."));

  int replies = 0;
  // A reply takes a hundred frames or more, each reading 64 KiB of it.
  while (const auto reply = client.receive(4000)) {
    EXPECT_THAT(*reply, HasSubstr(R"("id": )" + std::to_string(replies) + ".0"));
    EXPECT_EQ(reply->size(), big.size() + 64) << reply->substr(0, 100);
    ++replies;
  }
  EXPECT_GE(replies, 1);
  EXPECT_LT(replies, 8) << "64 MiB at most waited for it";
  EXPECT_TRUE(client.closed_by_server());
  EXPECT_EQ(client.close_code(), 1013);
}

// A client should wait for the handshake's answer before it sends, but one
// that writes its log-in in the same write as its request is answered.
TEST(AppServerProgram, ALogInWrittenWithTheHandshakeRequestIsAnswered) {
  ServerProgram program;
  ASSERT_TRUE(program.started);
  app_test::WsTestClient client(
      program.port, [&] { program.harness.step_frames(1); }, {}, nullptr, std::nullopt,
      app_test::WsTestClient::frames_of(
          {R"({"rq":"Authentication","Name":"DRUVO Deck","id":1})", R"({"rq":"GetVersion","id":"v"})"}));
  ASSERT_TRUE(client.open());
  const auto established = client.receive();
  ASSERT_TRUE(established);
  EXPECT_THAT(*established, HasSubstr("Connection established!"));
  const auto version = client.receive();
  ASSERT_TRUE(version);
  EXPECT_THAT(*version, HasSubstr(R"("id": "v")"));
}

TEST(AppServerProgram, PagesOfOtherSitesAreTurnedAway) {
  ServerProgram program;
  ASSERT_TRUE(program.started);
  auto page = program.client("https://example.com");
  // The handshake may finish before the server looks at the origin; the
  // connection ends either way and nothing is answered.
  if (page.open()) {
    page.send(R"({"rq":"GetVersion","Name":"x"})");
    EXPECT_FALSE(page.receive(100));
  }
  auto bridge = program.client("http://absolute");
  ASSERT_TRUE(bridge.open());
  bridge.send(R"({"rq":"GetVersion","Name":"DRUVO Bridge"})");
  EXPECT_TRUE(bridge.receive());
}

}  // namespace

namespace {

TEST(NetworkCloses, TwitchConnectionsClearTheirFlags) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  app::Subsystems& g = harness.subsystems();
  rt::MapStore& maps = harness.runtime().maps();
  net::Connections& connections = *g.network.connections;
  connections.add_record(5, net::ConnectionKind::TwitchChat);
  connections.add_record(6, net::ConnectionKind::TwitchPubSub);
  maps.set(g.runs.global_variable, "twitch_chat_connected", true);
  maps.set(g.runs.global_variable, "twitch_pubsub_connected", true);
  connections.scr_close_socket(5, false);
  EXPECT_FALSE(maps.find(g.runs.global_variable, "twitch_chat_connected").truthy());
  EXPECT_THAT(harness.alerts(), ::testing::Not(::testing::Contains("Disconnected from Twitch Pubsub.")));
  connections.scr_close_socket(6, false);
  EXPECT_FALSE(maps.find(g.runs.global_variable, "twitch_pubsub_connected").truthy());
  EXPECT_THAT(harness.alerts(), ::testing::Contains("Disconnected from Twitch Pubsub."));
}

}  // namespace

namespace {

// A non-blocking connect of the program waiting for its result, as the OBS
// and Twitch chat connects leave it.
void wait_for_connect(ProgramHarness& harness, double socket, const char* name, net::ConnectionKind kind) {
  rt::MapStore& maps = harness.runtime().maps();
  const rt::Handle waiting = harness.subsystems().network.waiting_connection;
  const rt::Handle pending = maps.create();
  maps.set(pending, "socket", socket);
  maps.set(pending, "behavior", static_cast<int>(kind));
  maps.set(pending, "name", name);
  maps.set(pending, "ip", "127.0.0.1");
  maps.set(pending, "port", 4455);
  maps.set_map(waiting, socket, pending);
  maps.set(waiting, name, socket);
}

void report_connect(ProgramHarness& harness, double socket, bool succeeded) {
  rt::MapStore& maps = harness.runtime().maps();
  const rt::Handle event = maps.create();
  maps.set(event, "type", static_cast<int>(rt::NetworkEvent::ConnectResult));
  maps.set(event, "socket", socket);
  maps.set(event, "succeeded", succeeded);
  harness.subsystems().network.router->on_network_event(event);
  maps.destroy(event);
}

TEST(ConnectResults, SuccessAndFailureOfTheProgramsOwnConnects) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  app::Subsystems& g = harness.subsystems();
  rt::MapStore& maps = harness.runtime().maps();
  const rt::Handle status = net::make_obs_connection_status(harness.runtime(), g.runs.global_variable, "Studio");
  rt::ListStore& lists = harness.runtime().lists();
  for (const char* json : {R"({"name": "Studio", "auto_connect": 1})", R"({"name": "Elsewhere"})"}) {
    lists.add(g.integrations.obs_connection_data, static_cast<double>(rt::json::decode(harness.runtime(), json)));
    lists.mark_map(g.integrations.obs_connection_data,
                   static_cast<std::ptrdiff_t>(lists.size(g.integrations.obs_connection_data) - 1));
  }

  wait_for_connect(harness, 41, "Studio", net::ConnectionKind::Obs5);
  report_connect(harness, 41, true);
  EXPECT_TRUE(maps.find(status, "connected").truthy());
  EXPECT_EQ(maps.find(g.integrations.obs_connection_list, "Studio"), rt::Value(41));
  EXPECT_EQ(maps.find(g.integrations.obs_connection_list, 41), rt::Value("Studio"));
  EXPECT_EQ(g.network.connections->field(41, net::slot::kKind), rt::Value(0)) << "the handshake made its record";
  EXPECT_EQ(maps.size(g.network.waiting_connection), 0u);

  const std::size_t timers = g.timers->pending();
  wait_for_connect(harness, 42, "Studio", net::ConnectionKind::Obs5);
  report_connect(harness, 42, false);
  EXPECT_EQ(harness.alerts().back(), "Failed to connect to Studio OBS, will attempt to reconnect in 10 seconds.");
  EXPECT_EQ(g.timers->pending(), timers + 1);

  wait_for_connect(harness, 43, "Elsewhere", net::ConnectionKind::Obs4);
  report_connect(harness, 43, false);
  EXPECT_EQ(harness.alerts().back(), "Could not connect to Elsewhere OBS.");

  // A connection deleted while its connect was on the way: the result is
  // dropped, whatever it is.
  const std::size_t alerts_before = harness.alerts().size();
  for (const bool succeeded : {false, true}) {
    wait_for_connect(harness, 47, "Deleted", net::ConnectionKind::Obs4);
    report_connect(harness, 47, succeeded);
    EXPECT_EQ(maps.size(g.network.waiting_connection), 0u);
    EXPECT_FALSE(maps.has(g.integrations.obs_connection_list, "Deleted"));
    EXPECT_EQ(g.network.connections->record(47), rt::kNoHandle);
  }
  EXPECT_EQ(harness.alerts().size(), alerts_before);

  report_connect(harness, 45, true);
  EXPECT_EQ(harness.alerts().back(), "Somehow, non-blocking connection for OBS was not expected.");
  EXPECT_EQ(maps.size(g.network.waiting_connection), 0u);

  // The connected OBS socket is lost: told twice, no longer connected, and
  // connected again in 5 s since it connects by itself.
  const std::size_t before = g.timers->pending();
  g.network.connections->scr_close_socket(41, false);
  EXPECT_THAT(harness.alerts(), ::testing::IsSupersetOf({"OBS [Studio] Disconnected.",
                                                          "Lost connection from Studio OBS, attempting to reconnect in "
                                                          "5 seconds."}));
  EXPECT_FALSE(maps.find(status, "connected").truthy());
  EXPECT_FALSE(maps.has(g.integrations.obs_connection_list, "Studio"));
  EXPECT_FALSE(maps.has(g.integrations.obs_connection_list, 41));
  EXPECT_EQ(g.timers->pending(), before + 1);

  // Ended on purpose: no new connect.
  wait_for_connect(harness, 46, "Studio", net::ConnectionKind::Obs5);
  report_connect(harness, 46, true);
  const std::size_t connected = g.timers->pending();
  g.network.connections->scr_close_socket(46, true);
  EXPECT_EQ(harness.alerts().back(), "Lost connection from Studio OBS.");
  EXPECT_EQ(g.timers->pending(), connected);

  // OBS refuses the password by closing with 4009: a new connect would be
  // refused again, so the user is told instead.
  wait_for_connect(harness, 48, "Studio", net::ConnectionKind::Obs5);
  report_connect(harness, 48, true);
  g.network.connections->set_field(48, net::slot::kStage, 1);
  const std::size_t refused = g.timers->pending();
  const std::string close_frame("\x88\x18\x0f\xa9" "Authentication failed.", 26);
  g.network.ws_client->scr_websocket_parse(
      48, std::span(reinterpret_cast<const std::uint8_t*>(close_frame.data()), close_frame.size()));
  EXPECT_EQ(g.network.connections->record(48), rt::kNoHandle);
  EXPECT_EQ(g.timers->pending(), refused);
  EXPECT_EQ(harness.alerts().back(), "Lost connection from Studio OBS.");
  ASSERT_FALSE(harness.dialogs().asked().empty());
  EXPECT_EQ(harness.dialogs().asked().back().text, "OBS Studio password is incorrect.");

  // Any other close frame lets it connect again.
  wait_for_connect(harness, 49, "Studio", net::ConnectionKind::Obs5);
  report_connect(harness, 49, true);
  g.network.connections->set_field(49, net::slot::kStage, 1);
  const std::size_t asked = harness.dialogs().asked().size();
  const std::size_t going = g.timers->pending();
  const std::string going_away("\x88\x02\x03\xe9", 4);
  g.network.ws_client->scr_websocket_parse(
      49, std::span(reinterpret_cast<const std::uint8_t*>(going_away.data()), going_away.size()));
  EXPECT_EQ(g.timers->pending(), going + 1);
  EXPECT_EQ(harness.dialogs().asked().size(), asked);
}

}  // namespace

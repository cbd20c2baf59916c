// The whole program and a fake OBS speaking protocol 4 on loopback: the
// connection the user set up connects, is accepted with its password, what
// OBS reports reaches the caches, the status map and the decks, and a
// button's OBS command reaches OBS.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/subsystems.h"
#include "net/router/connect_results.h"
#include "net/sockets/connections.h"
#include "peers/obs_v4_peer.h"
#include "peers/real_obs.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/obs_program.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;
using test_support::connect_obs;
using test_support::step_until;

// Answers arrive over several frames, so each state is waited for before anything that builds on
// it is read: first the password, then the version, then the scene cache, and last the switch.
TEST(ObsProgram, ConnectsWithItsPasswordAndFollowsScenes) {
  test_peers::ObsV4World world;
  world.password = "stream-pw";
  // Scene B has no items on purpose: an empty scene must still get its own map in the scene cache,
  // which the wait before the event looks for.
  world.scenes = {{"Scene A", {{.id = 1, .name = "Camera"}}}, {"Scene B", {}}};
  world.current_scene = "Scene A";
  test_peers::ObsV4Peer peer(world);

  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  app::Subsystems& g = harness.subsystems();
  rt::Runtime& runtime = harness.runtime();
  rt::MapStore& maps = runtime.maps();
  // The handle of the connection's record serves only the failure text here, where it is printed
  // beside the alerts and the waiting connections.
  const rt::Handle record = connect_obs(harness, peer.port(), "stream-pw", "OBSws4");

  ASSERT_TRUE(step_until(harness, [&] { return peer.authenticated(); }))
      << ::testing::PrintToString(harness.alerts()) << ::testing::PrintToString(peer.requests())
      << rt::json::encode_map(runtime, record) << rt::json::encode_map(runtime, g.network.waiting_connection);
  const rt::Handle status = net::obs_connection_status(runtime, g.runs.global_variable, "Main");
  // The peer accepting the password does not mean the program has read the version yet, so this
  // needs a wait of its own. The flag and the alert below are read without one.
  ASSERT_TRUE(step_until(harness, [&] { return maps.find(status, "obs_websocket_version").is_string(); }));
  EXPECT_TRUE(maps.find(status, "connected").truthy());
  EXPECT_EQ(maps.find(status, "obs_websocket_version").string(), "4.9.1");
  EXPECT_THAT(harness.alerts(), ::testing::Contains("OBS Main Connected."));

  // The connection list leads from the name to the socket number, and that number finds the
  // connection's slots, such as its scene cache.
  const double socket = maps.find(g.integrations.obs_connection_list, "Main").real();
  ASSERT_TRUE(step_until(harness, [&] {
    return maps.is_map(g.network.connections->field(socket, net::slot::kSceneCache).handle(), "Scene B");
  }));

  // This peer's push_event takes the event's fields without the braces around them. The event goes
  // out only once Scene B is cached, so it names a scene the program already knows.
  peer.push_event("SwitchScenes", R"("scene-name": "Scene B", "sources": [])");
  ASSERT_TRUE(step_until(harness, [&] { return maps.find(status, "current_scene") == rt::Value("Scene B"); }));
  // Read without another wait: by the time current_scene says Scene B, previous_scene must already
  // hold the scene it replaced, Scene A.
  EXPECT_EQ(maps.find(status, "previous_scene").string(), "Scene A");
}

TEST(ObsProgram, AButtonSwitchesTheSceneOfItsConnection) {
  test_peers::ObsV4World world;  // no password, the peer's own scenes
  test_peers::ObsV4Peer peer(world);

  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  connect_obs(harness, peer.port(), "", "OBSws4");
  app::Subsystems& g = harness.subsystems();
  rt::MapStore& maps = harness.runtime().maps();
  const rt::Handle status = net::obs_connection_status(harness.runtime(), g.runs.global_variable, "Main");
  // With the version known before the button is triggered, the test is about the command alone and
  // not about a run that waits for its connection.
  ASSERT_TRUE(step_until(harness, [&] { return maps.find(status, "obs_websocket_version").is_string(); }));

  harness.first_deck_on();
  // In the one command, obsid picks the connection and b0 names the scene. The request expected
  // below carries the command's number in its message-id: cmd 43 gives z43.
  const rt::Handle button = rt::json::decode(harness.runtime(), R"({"button_id": "switch", "persistent": true,
      "overlappable": false, "queueable": false, "group_id": "", "button_duration": 0, "release_duration": 0,
      "deck": 0, "release_list": [], "command_list": [
        {"cmd": 43, "ms": 0, "pos": 0, "obsid": "Main", "b0": "Scene B"}]})");
  // The key must be the one scr_trigger_button is called with; the button goes straight into the
  // list, with no deck file behind it.
  maps.set_map(g.decks.button_id_list, "switch", button);
  // A zero return ends the test here, before frames are spent waiting for a request that no run
  // would send.
  ASSERT_NE(harness.triggers().scr_trigger_button("switch", rt::kNoHandle, -1, false, rt::Side::Streamer), 0);

  ASSERT_TRUE(step_until(harness, [&] {
    // Held in a local so that begin() and end() belong to the same vector.
    const std::vector<std::string> types = peer.request_types();
    return std::find(types.begin(), types.end(), "SetCurrentScene") != types.end();
  })) << ::testing::PrintToString(peer.requests());
  // AllOf inside Contains asks for both texts in a single request; two separate matchers would
  // also pass if different requests held them.
  EXPECT_THAT(peer.requests(), ::testing::Contains(::testing::AllOf(::testing::HasSubstr(R"("message-id": "z43")"),
                                                                    ::testing::HasSubstr(R"("scene-name": "Scene B")"))));
}

TEST(ObsProgram, AWrongPasswordIsNotTriedAgain) {
  test_peers::ObsV4World world;
  world.password = "right";
  test_peers::ObsV4Peer peer(world);

  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  app::Subsystems& g = harness.subsystems();
  rt::MapStore& maps = harness.runtime().maps();
  // The record is filled in by hand, and all of it before scr_connect_obs, so the first attempt
  // already uses the peer's port and the wrong password.
  const rt::Handle record = harness.runtime().lists().get(g.integrations.obs_connection_data, 0).handle();
  maps.set(record, "port", peer.port());
  maps.set(record, "password", "wrong");
  // The connection is marked as one that connects by itself, so that the missing second attempt at
  // the end comes from the refusal and not from this setting.
  maps.set(record, "auto_connect", true);
  g.integrations.obs->scr_connect_obs("Main");

  // Both halves are needed: before the first attempt the peer is not connected either, and only a
  // received request shows that the attempt took place.
  ASSERT_TRUE(step_until(harness, [&] { return !peer.requests().empty() && !peer.connected(); }));
  EXPECT_FALSE(peer.authenticated());
  // The peer may see the end of the connection before the program has dropped it from its list,
  // hence a second wait.
  EXPECT_TRUE(step_until(harness, [&] { return maps.find(g.integrations.obs_connection_list, "Main").is_undefined(); }));
  // A lost connection would be tried again after 5 s; a refused password
  // must not be.
  harness.advance_ms(6000);
  // The jump of 6000 ms passes the 5 s of a reconnect, and these frames give one that is due the
  // chance to start.
  harness.step_frames(3);
  // An attempt under way would stand in waiting_connection and a finished one in
  // obs_connection_list, so both have to be empty.
  EXPECT_TRUE(maps.find(g.network.waiting_connection, "Main").is_undefined());
  EXPECT_TRUE(maps.find(g.integrations.obs_connection_list, "Main").is_undefined());
}

// Start-up schedules a connection that connects by itself; the scheduler
// hands it to the program's own connector when its time comes.
TEST(ObsProgram, AConnectionThatConnectsByItselfConnectsWhenItsTimeComes) {
  test_peers::ObsV4World world;
  test_peers::ObsV4Peer peer(world);

  ProgramHarness harness;
  // Written before start(), which loads the connections. The port is spliced in as a number
  // because it is known only once the peer exists.
  harness.write_file("json/obsinfo.json", R"({"default": [{"name": "Main", "password": "", "ip": "127.0.0.1", "port": )" +
                                              std::to_string(peer.port()) +
                                              R"(, "protocol_type": "OBSws4", "auto_connect": true, "nonblocking": true}]})");
  ASSERT_TRUE(harness.start());
  app::Subsystems& g = harness.subsystems();
  rt::MapStore& maps = harness.runtime().maps();
  // True from the first attempt on, whether the connection is still waiting or already listed.
  const auto connecting = [&] {
    return !maps.find(g.integrations.obs_connection_list, "Main").is_undefined() ||
           !maps.find(g.network.waiting_connection, "Main").is_undefined();
  };
  // Due a second after start: not yet.
  harness.step_frames(10);
  EXPECT_FALSE(connecting());
  // At six frames to 100 ms the ten frames above make up about 170 ms, well short of the second.
  // This jump covers the whole delay by itself.
  harness.advance_ms(1000);
  // A peer without a password counts as authenticated too, once the program has got through to it.
  ASSERT_TRUE(step_until(harness, [&] { return peer.authenticated(); })) << ::testing::PrintToString(harness.alerts());
  EXPECT_TRUE(connecting());
}

TEST(ObsProgram, AStartupButtonWaitsForTheVersionUnderTheConnectionsNameThenSwitches) {
  test_peers::ObsV4World world;
  test_peers::ObsV4Peer peer(world);

  ProgramHarness harness("app/obs_startup");
  ASSERT_TRUE(harness.start());
  // The run has started before any connection is made, so its scene switch can only come after a
  // wait.
  ASSERT_EQ(harness.triggers().started().size(), 1u);
  const rt::MapStore& maps = harness.runtime().maps();
  const rt::Handle globals = harness.subsystems().runs.global_variable;
  ASSERT_TRUE(maps.is_map(globals, "Main"));
  // The status map exists from loading on, with connected false. The same handle is read again
  // after connecting, so the program must update this map in place and not replace it.
  const rt::Handle status = maps.find(globals, "Main").handle();
  EXPECT_EQ(maps.find(status, "connected"), rt::Value(false));
  connect_obs(harness, peer.port(), "", "OBSws4");

  ASSERT_TRUE(step_until(harness, [&] {
    const std::vector<std::string> types = peer.request_types();
    return std::find(types.begin(), types.end(), "SetCurrentScene") != types.end();
  })) << ::testing::PrintToString(peer.requests()) << ::testing::PrintToString(harness.alerts());
  // Nothing is stepped between the request's arrival and this check: the version must be known by
  // the time the switch is sent.
  EXPECT_EQ(maps.find(status, "obs_websocket_version"), rt::Value("4.9.1"));
  EXPECT_EQ(maps.find(status, "connected"), rt::Value(true));
  EXPECT_THAT(peer.requests(), ::testing::Contains(::testing::HasSubstr(R"("scene-name": "Scene B")")));
}

TEST(ObsProgram, AConnectionNamedLikeAGlobalTheProgramKeepsIsRefusedAtLoad) {
  ProgramHarness harness;
  // Three names collide with globals and Studio does not. Only one of the three has auto_connect,
  // so the refusal cannot depend on it.
  harness.write_file("json/obsinfo.json", R"({"default": [
      {"name": "since_2020", "password": "", "auto_connect": true},
      {"name": "Studio", "password": "", "auto_connect": true},
      {"name": "twitch_chat_connected", "password": ""},
      {"name": "mouse_x", "password": ""}]})");
  ASSERT_TRUE(harness.start());
  harness.step_frames(2);
  app::Subsystems& g = harness.subsystems();
  rt::MapStore& maps = harness.runtime().maps();
  rt::ListStore& lists = harness.runtime().lists();
  // Of the four connections read, three are refused and leave no gap: Studio moves up to index 0.
  ASSERT_EQ(lists.size(g.integrations.obs_connection_data), 1u);
  EXPECT_EQ(maps.find(lists.get(g.integrations.obs_connection_data, 0).handle(), "name"), rt::Value("Studio"));
  for (const char* name : {"since_2020", "twitch_chat_connected", "mouse_x"}) {
    EXPECT_THAT(harness.alerts(), ::testing::Contains(::testing::HasSubstr(std::string("\"") + name + "\"")))
        << name;
    EXPECT_FALSE(maps.is_map(g.runs.global_variable, name)) << name;
  }
  // The globals keep their own kind of value, a number and false, where a connection would have
  // put its status map.
  EXPECT_TRUE(maps.find(g.runs.global_variable, "since_2020").is_number());
  EXPECT_EQ(maps.find(g.runs.global_variable, "twitch_chat_connected"), rt::Value(false));
  EXPECT_TRUE(maps.is_map(g.runs.global_variable, "Studio"));
}

TEST(ObsProgram, AnAutoDetectingConnectionToRealObsComesUpWithItsPassword) {
  if (!test_peers::obs_installed()) GTEST_SKIP() << test_peers::kNoObs;
  const test_peers::RealObs obs("stream-pw");
  ASSERT_TRUE(obs.running()) << "start-obs.sh could not start OBS Studio";
  const int port = obs.port();

  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  app::Subsystems& g = harness.subsystems();
  rt::Runtime& runtime = harness.runtime();
  rt::MapStore& maps = runtime.maps();
  connect_obs(harness, port, "stream-pw", "Auto");

  const rt::Handle status = net::obs_connection_status(runtime, g.runs.global_variable, "Main");
  // The detecting wait runs on the program's clock, which the harness moves.
  ASSERT_TRUE(step_until(harness, [&] {
    // Each check moves the clock 20 ms, so 1000 of them give the detection about 20 s of the
    // program's time.
    harness.advance_ms(20);
    return maps.find(status, "obs_websocket_version").is_string() && maps.find(status, "current_scene").to_text() != "";
  }, 1000)) << ::testing::PrintToString(harness.alerts());
  const double socket = maps.find(g.integrations.obs_connection_list, "Main").real();
  // The record says Auto, so the kind stored for the socket shows what the detection settled on.
  EXPECT_EQ(g.network.connections->field(socket, net::slot::kKind).real(),
            static_cast<double>(net::ConnectionKind::Obs5));
  EXPECT_THAT(harness.alerts(), ::testing::Contains("OBS Main Connected."));
  EXPECT_EQ(maps.find(status, "current_scene").to_text(), "Scene A");
}

}  // namespace

// The whole program and OBS speaking protocol 5 on loopback: the fake OBS
// for how fast an outside event turns into a request, and the real OBS
// Studio for a session end to end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "app/subsystems.h"
#include "net/router/connect_results.h"
#include "net/sockets/connections.h"
#include "peers/obs_v5_peer.h"
#include "peers/real_obs.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "support/obs_program.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;
using test_support::start_with_obs;
using test_support::step_until;

// Waits up to two seconds of real time, stepping no frame.
bool arrives_without_frames(const std::function<bool()>& done) {
  for (int i = 0; i < 400 && !done(); ++i) usleep(5000);
  return done();
}

TEST(ObsV5Program, AnOutsideEventBecomesAnObsRequestWithinOneFrame) {
  test_peers::ObsV5World world;
  world.password = "stream-pw";
  world.scenes = {{"Scene A", {}}, {"Scene B", {}}};
  world.current_scene = "Scene A";
  test_peers::ObsV5Peer peer(world);

  ProgramHarness harness("app/obs_latency");
  ASSERT_TRUE(start_with_obs(harness));
  test_support::connect_obs(harness, peer.port(), "stream-pw", "OBSws5");
  ASSERT_TRUE(step_until(harness, [&] { return peer.count_of("GetSpecialInputs") == 1; }))
      << ::testing::PrintToString(peer.messages());
  harness.step_frames(3);

  // Another client of OBS broadcasts the event the button listens to.
  peer.push_event("CustomEvent", R"({"realm":"go-live"})");
  ASSERT_TRUE(step_until(harness, [&] { return !harness.triggers().started().empty(); }));
  EXPECT_EQ(harness.triggers().started()[0].button_id, rt::Value("to-scene-b"));
  // The run steps in the next frame, and its request leaves in that frame.
  harness.step_frames(1);
  EXPECT_TRUE(arrives_without_frames([&] { return peer.count_of("SetCurrentProgramScene") == 1; }))
      << ::testing::PrintToString(peer.request_types());
  EXPECT_EQ(peer.current_scene(), "Scene B");
}

// The status of a connection, as decks read it: the global variable of the
// connection's name.
rt::Value global_status(ProgramHarness& harness, const char* name, const char* key) {
  const rt::MapStore& maps = harness.runtime().maps();
  const rt::Handle globals = harness.subsystems().runs.global_variable;
  return maps.is_map(globals, name) ? maps.find(maps.find(globals, name).handle(), key) : rt::Value();
}

TEST(ObsV5Program, AStartupButtonWaitsForTheVersionOfItsConnectionThenSwitchesScenes) {
  test_peers::ObsV5World world;
  world.scenes = {{"Scene A", {}}, {"Scene B", {}}};
  world.current_scene = "Scene A";
  test_peers::ObsV5Peer peer(world);

  ProgramHarness harness("app/obs_startup");
  ASSERT_TRUE(start_with_obs(harness));
  ASSERT_EQ(harness.triggers().started().size(), 1u);
  harness.step_frames(3);
  EXPECT_EQ(peer.count_of("SetCurrentProgramScene"), 0u);
  test_support::connect_obs(harness, peer.port(), "", "OBSws5");
  ASSERT_TRUE(step_until(harness, [&] { return peer.current_scene() == "Scene B"; }))
      << ::testing::PrintToString(peer.request_types()) << ::testing::PrintToString(harness.alerts());
  EXPECT_EQ(global_status(harness, "Main", "obs_websocket_version"), rt::Value("5.1.0"));
  EXPECT_EQ(global_status(harness, "Main", "connected"), rt::Value(true));
  EXPECT_TRUE(step_until(harness, [&] { return global_status(harness, "Main", "current_scene") == rt::Value("Scene B"); }));
}

TEST(ObsV5Program, AStartupButtonWaitsForTheVersionOfARealObsThenSwitchesScenes) {
  if (!test_peers::obs_installed()) GTEST_SKIP() << test_peers::kNoObs;
  const test_peers::RealObs obs("stream-pw");
  ASSERT_TRUE(obs.running()) << "start-obs.sh could not start OBS Studio";

  ProgramHarness harness("app/obs_startup");
  ASSERT_TRUE(start_with_obs(harness));
  ASSERT_EQ(harness.triggers().started().size(), 1u);
  test_support::connect_obs(harness, obs.port(), "stream-pw", "OBSws5");
  // OBS tells the switch back as an event, which moves the scenes.
  ASSERT_TRUE(step_until(harness, [&] { return global_status(harness, "Main", "current_scene") == rt::Value("Scene B"); },
                         2000))
      << ::testing::PrintToString(harness.alerts());
  EXPECT_TRUE(global_status(harness, "Main", "obs_websocket_version").is_string());
  EXPECT_TRUE(global_status(harness, "Main", "obs_studio_version").is_string());
  for (const std::string& alert : harness.alerts()) EXPECT_EQ(alert.find("OBS error"), std::string::npos) << alert;
}

// One session with a real OBS Studio 29 (one test: each start costs
// seconds). Its scene collection has Scene A (current) and Scene B, whose
// "Overlay Box" is hidden at 900,500.
TEST(ObsV5Program, ARealObsSessionSwitchesShowsReactsAndMoves) {
  if (!test_peers::obs_installed()) GTEST_SKIP() << test_peers::kNoObs;
  const test_peers::RealObs obs("stream-pw");
  ASSERT_TRUE(obs.running()) << "start-obs.sh could not start OBS Studio";

  ProgramHarness harness("app/obs_real");
  ASSERT_TRUE(start_with_obs(harness));
  app::Subsystems& g = harness.subsystems();
  rt::MapStore& maps = harness.runtime().maps();
  test_support::connect_obs(harness, obs.port(), "stream-pw", "OBSws5");
  const rt::Handle status = net::obs_connection_status(harness.runtime(), g.runs.global_variable, "Main");
  // The box's record in the scene cache, once discovery has made it.
  const auto box = [&](std::string_view key) {
    const rt::Value socket = maps.find(g.integrations.obs_connection_list, "Main");
    if (!socket.is_number()) return rt::Value();
    const rt::Value scenes = g.network.connections->field(socket.real(), net::slot::kSceneCache);
    // -1 until the first scene list answer.
    if (!scenes.is_number() || !maps.exists(scenes.handle()) || !maps.is_map(scenes.handle(), "Scene B"))
      return rt::Value();
    const rt::Handle items = maps.find(scenes.handle(), "Scene B").handle();
    // The source name leads to the item's record by its handle.
    const rt::Value item = maps.find(items, "Overlay Box");
    return item.is_number() && maps.exists(item.handle()) ? maps.find(item.handle(), key) : rt::Value();
  };
  const auto box_at = [&](double x, double y) {
    return box("x").is_number() && box("x").real() == x && box("y").is_number() && box("y").real() == y;
  };
  const auto box_shown = [&] { return box("visible").truthy(); };
  ASSERT_TRUE(step_until(harness, [&] { return box_at(900, 500) && box("visible").is_number() && !box_shown(); }))
      << ::testing::PrintToString(harness.alerts());
  EXPECT_EQ(maps.find(status, "current_scene"), rt::Value("Scene A"));

  // The item is named by its source: a batch looks its id up for OBS.
  harness.triggers().scr_trigger_button("show-box", rt::kNoHandle, rt::Value(-1), false);
  EXPECT_TRUE(step_until(harness, box_shown));

  // The switch comes back as an event, which starts the motion's button.
  harness.triggers().scr_trigger_button("switch-to-b", rt::kNoHandle, rt::Value(-1), false);
  ASSERT_TRUE(step_until(harness, [&] { return maps.find(status, "current_scene") == rt::Value("Scene B"); }));
  EXPECT_EQ(maps.find(status, "previous_scene"), rt::Value("Scene A"));
  ASSERT_TRUE(step_until(harness, [&] {
    const auto& started = harness.triggers().started();
    return std::any_of(started.begin(), started.end(),
                       [](const test_support::StartedRun& run) { return run.button_id == rt::Value("on-scene-change"); });
  }));
  EXPECT_TRUE(step_until(harness, [&] { return box_at(100, 60); }))
      << box("x").to_text() << "," << box("y").to_text();

  for (const std::string& alert : harness.alerts()) EXPECT_EQ(alert.find("OBS error"), std::string::npos) << alert;
}

}  // namespace

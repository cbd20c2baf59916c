// The whole program and OBS speaking protocol 5 on loopback: the fake OBS
// for how fast an outside event turns into a request, and the real OBS
// Studio for a session end to end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/obj_main.h"
#include "app/shutdown.h"
#include "app/subsystems.h"
#include "integrations/obs/obs_caps.h"
#include "net/router/connect_results.h"
#include "net/sockets/connections.h"
#include "peers/obs_v5_peer.h"
#include "peers/real_obs.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "support/obs_program.h"
#include "support/program_harness.h"

namespace {

using test_support::ProgramHarness;
using test_support::step_until;

// Waits, stepping no frame, for as long as a busy machine may hold the
// message up (half a minute at most).
bool arrives_without_frames(const std::function<bool()>& done) {
  const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < patience) usleep(5000);
  return done();
}

TEST(ObsV5Program, AnOutsideEventBecomesAnObsRequestWithinOneFrame) {
  test_peers::ObsV5World world;
  world.password = "stream-pw";
  world.scenes = {{"Scene A", {}}, {"Scene B", {}}};
  world.current_scene = "Scene A";
  test_peers::ObsV5Peer peer(world);

  ProgramHarness harness("app/obs_latency");
  ASSERT_TRUE(harness.start());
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
  ASSERT_TRUE(harness.start());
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
  ASSERT_TRUE(harness.start());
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

// The socket of the connection "Main" once it is listed (from its TCP
// connect on), and whether OBS has identified the program on it.
std::optional<double> main_socket(ProgramHarness& harness) {
  const rt::Value socket = harness.runtime().maps().find(harness.subsystems().integrations.obs_connection_list, "Main");
  return socket.is_number() ? std::optional<double>(socket.real()) : std::nullopt;
}
bool main_identified(ProgramHarness& harness) {
  const std::optional<double> socket = main_socket(harness);
  return socket && harness.subsystems().network.connections->field(*socket, net::slot::kStage) == rt::Value(2);
}

// OBS 5 ends a connection that sends it a request before the Identify. The
// connection is listed from its TCP connect on, a frame or two before OBS's
// hello is read; a run in between must send nothing on it.
TEST(ObsV5Program, ARunBeforeObsIdentifiesTheProgramSendsNothingAheadOfTheIdentify) {
  for (const char* protocol : {"OBSws5", "Auto"}) {
    SCOPED_TRACE(protocol);
    test_peers::ObsV5World world;
    world.password = "stream-pw";
    world.scenes = {{"Scene A", {}}, {"Scene B", {}}};
    world.current_scene = "Scene A";
    test_peers::ObsV5Peer peer(world);

    ProgramHarness harness("app/obs_restarts");
    ASSERT_TRUE(harness.start());
    test_support::connect_obs(harness, peer.port(), "stream-pw", protocol);
    ASSERT_TRUE(step_until(harness, [&] { return main_socket(harness).has_value(); }));
    ASSERT_FALSE(main_identified(harness));
    harness.triggers().scr_trigger_button("to-scene-b", rt::kNoHandle, rt::Value(-1), false, rt::Side::Streamer);
    ASSERT_TRUE(step_until(harness, [&] { return main_identified(harness) && peer.count_of("GetVersion") == 1; }))
        << ::testing::PrintToString(peer.messages());
    const std::vector<std::string> messages = peer.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].find(R"("op":1)"), std::string::npos) << ::testing::PrintToString(messages);
    EXPECT_TRUE(peer.identified());
  }
}

// OBS quit and started again ten times while runs switch scenes every six
// frames (100 ms), as a busy deck does, and on every frame in which a new
// connection is made but not yet identified. Each quit is answered at once:
// OBS logs the program's echo of its close, not its handshake time-out.
// Each new OBS is reconnected at the first attempt: one connection per OBS,
// identified, and never dropped and tried again.
TEST(ObsV5Program, ARealObsQuitAndStartedAgainIsReconnectedAtTheFirstAttemptEveryTime) {
  if (!test_peers::obs_installed()) GTEST_SKIP() << test_peers::kNoObs;
  test_peers::RealObs obs("stream-pw");
  ASSERT_TRUE(obs.running()) << "start-obs.sh could not start OBS Studio";

  ProgramHarness harness("app/obs_restarts");
  ASSERT_TRUE(harness.start());
  // The rounds count every toast of the run: none may leave with time.
  harness.subsystems().interface.alerts.now_ms = nullptr;
  const rt::Handle record = test_support::connect_obs(harness, obs.port(), "stream-pw", "OBSws5");
  harness.runtime().maps().set(record, "auto_connect", true);
  bool to_b = true;
  // OBS reads nothing more of a client that has requests in flight when it
  // quits, and waits out its time-out: while it quits the deck stays idle.
  // A wait for OBS goes on past its frames until `patience` of real time has
  // passed too: a busy machine may hold OBS up far longer than the frames'
  // pauses add up to.
  const auto busy_until = [&](const std::function<bool()>& done, int frames, bool switching = true,
                              std::chrono::seconds patience = std::chrono::seconds(0)) {
    const auto patient_until = std::chrono::steady_clock::now() + patience;
    for (int i = 0; (i < frames || std::chrono::steady_clock::now() < patient_until) && !done(); ++i) {
      if ((switching && i % 6 == 0) || (main_socket(harness) && !main_identified(harness))) {
        harness.triggers().scr_trigger_button(to_b ? "to-scene-b" : "to-scene-a", rt::kNoHandle, rt::Value(-1), false,
                                              rt::Side::Streamer);
        to_b = !to_b;
      }
      harness.step_frames(1);
      usleep(5000);
    }
    return done();
  };
  const auto count_alerts = [&](std::string_view start) {
    return std::count_if(harness.alerts().begin(), harness.alerts().end(),
                         [&](const std::string& alert) { return alert.starts_with(start); });
  };
  const auto count_in = [](const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };

  constexpr int kRestarts = 10;
  constexpr std::chrono::seconds kObsPatience(30);
  // The reconnect comes 5 s of the program's time after the close.
  constexpr int kReconnectFrames = 600;
  ASSERT_TRUE(busy_until([&] { return main_identified(harness); }, kReconnectFrames, true, kObsPatience)) << obs.log();
  int clean_quits = 0;
  for (int restart = 1; restart <= kRestarts; ++restart) {
    SCOPED_TRACE("restart " + std::to_string(restart));
    // Toasts pushed up by later ones slide away: each round counts its own.
    harness.subsystems().interface.alerts.close_all_alerts();
    // The last scene transition ends first: OBS 29 may crash when it quits
    // in the middle of one.
    busy_until([] { return false; }, 200, false);
    // Until the program has stepped a frame after a hung OBS is ended, it
    // still holds that OBS's connection as identified: the one waited for
    // below is the next.
    const std::optional<double> old_connection = main_socket(harness);
    const auto reconnected = [&] { return main_identified(harness) && main_socket(harness) != old_connection; };
    ASSERT_TRUE(obs.quit());
    // OBS waits 5 s for an answer that does not come; it comes at once.
    // Now and then OBS 29 hangs while it quits, or crashes, its log cut
    // short: such a round tells nothing of the close, only of the reconnect
    // (the restart below ends a hung OBS; meanwhile the program may have
    // tried in vain to reconnect to it, and said so).
    // The program's clock stands still while OBS takes its time to end
    // once it has closed the connection: frames stepped then would bring
    // the reconnect due before OBS could be started again.
    const bool closed = busy_until(
        [&] { return count_alerts("OBS [Main] Disconnected.") == 1 || obs.ended(); }, 3000, false, kObsPatience);
    const bool hung = !closed || !arrives_without_frames([&] { return obs.ended(); });
    if (!hung) {
      busy_until([&] { return count_alerts("OBS [Main] Disconnected.") == 1; }, 100, false, kObsPatience);
      const std::string log = obs.log();
      if (log.find("Number of memory leaks") != std::string::npos) {
        ++clean_quits;
        EXPECT_EQ(count_in(log, "closing handshake timed out"), 0u) << log;
        EXPECT_EQ(count_in(log, "New WebSocket client has connected"), 1u) << log;
        EXPECT_EQ(count_in(log, "has disconnected with code `1001`"), 1u) << log;
        EXPECT_EQ(count_in(log, "has disconnected"), 1u) << log;
      }
      EXPECT_EQ(count_alerts("OBS [Main] Disconnected."), 1);
    }

    ASSERT_TRUE(obs.restart()) << "start-obs.sh could not start OBS Studio again";
    ASSERT_TRUE(busy_until(reconnected, kReconnectFrames, true, kObsPatience))
        << ::testing::PrintToString(harness.alerts()) << obs.log();
    // A few frames more, in which an early request would have had the
    // connection closed.
    busy_until([] { return false; }, 20);
    EXPECT_TRUE(main_identified(harness));
    if (hung) continue;
    EXPECT_EQ(count_alerts("OBS [Main] Disconnected."), 1);
    EXPECT_EQ(count_alerts("Failed to connect"), 0);
  }
  EXPECT_GE(clean_quits, kRestarts / 2) << "OBS crashed or hung on quitting too often to tell whether it was answered";
}

// One session with a real OBS Studio 29 (one test: each start costs
// seconds). Its scene collection has Scene A (current) and Scene B, whose
// "Overlay Box" is hidden at 900,500.
TEST(ObsV5Program, ARealObsSessionSwitchesShowsReactsAndMoves) {
  if (!test_peers::obs_installed()) GTEST_SKIP() << test_peers::kNoObs;
  const test_peers::RealObs obs("stream-pw");
  ASSERT_TRUE(obs.running()) << "start-obs.sh could not start OBS Studio";

  ProgramHarness harness("app/obs_real");
  ASSERT_TRUE(harness.start());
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
  harness.triggers().scr_trigger_button("show-box", rt::kNoHandle, rt::Value(-1), false, rt::Side::Streamer);
  EXPECT_TRUE(step_until(harness, box_shown));

  // The switch comes back as an event, which starts the motion's button.
  // The motion takes no time, so it is one request: OBS runs the requests
  // of a client on a pool of threads, and on a busy machine a motion's
  // earlier steps may land after its last one.
  harness.triggers().scr_trigger_button("switch-to-b", rt::kNoHandle, rt::Value(-1), false, rt::Side::Streamer);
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

  // A clean end closes the connection with a close frame: OBS logs its
  // code (1001, going away), not a connection lost (1006).
  harness.main().request_shutdown();
  harness.step_frames(app::kShutdownFrames + 5);
  ASSERT_FALSE(harness.running());
  EXPECT_TRUE(arrives_without_frames([&] { return obs.log().find("has disconnected") != std::string::npos; }))
      << obs.log();
  EXPECT_THAT(obs.log(), ::testing::HasSubstr("has disconnected with code `1001`"));
  EXPECT_THAT(obs.log(), ::testing::Not(::testing::HasSubstr("`1006`")));
}

// A hostile OBS reports 300 scenes, one of them of 300 items, 100 filters on
// every source and a scene with a name of 2000 characters: the connection
// keeps what its bounds allow, asks only for that, and says so once.
TEST(ObsV5Program, AHugeCollectionFromOBSIsCutToTheConnectionsBounds) {
  test_peers::ObsV5World world;
  world.scenes.push_back({std::string(2000, 'L'), {{1, "long scene's source"}}});
  for (int i = 0; i < 300; ++i) {
    test_peers::ObsV5Scene scene{"Scene " + std::to_string(i), {}};
    // OBS lists its scenes in reverse: the big one stands at both ends.
    const int items = i == 0 || i == 299 ? 300 : 1;
    for (int j = 0; j < items; ++j) scene.items.push_back({j + 1, "Source " + std::to_string(i) + "-" + std::to_string(j)});
    world.scenes.push_back(std::move(scene));
  }
  world.current_scene = "Scene 0";
  for (int f = 0; f < 100; ++f) world.filters.push_back("Filter " + std::to_string(f));
  test_peers::ObsV5Peer peer(world);

  ProgramHarness harness("app/obs_latency");
  ASSERT_TRUE(harness.start());
  app::Subsystems& g = harness.subsystems();
  rt::MapStore& maps = harness.runtime().maps();
  rt::ListStore& lists = harness.runtime().lists();
  test_support::connect_obs(harness, peer.port(), "", "OBSws5");
  const auto table = [&](int slot) {
    const rt::Value socket = maps.find(g.integrations.obs_connection_list, "Main");
    if (!socket.is_number()) return rt::kNoHandle;
    const rt::Value cache = g.network.connections->field(socket.real(), slot);
    return cache.is_number() && maps.exists(cache.handle()) ? cache.handle() : rt::kNoHandle;
  };
  // Every kept source has its filters once the last answer is in.
  const auto filters_in = [&] {
    const rt::Handle sources = table(net::slot::kSourceCache);
    if (sources == rt::kNoHandle || maps.size(sources) < 2 * integrations::obs::kObsMaxScenes) return false;
    for (const auto& entry : maps.items(sources)) {
      const rt::Handle source = entry.value.handle();
      if (!maps.is_list(source, "filters") ||
          lists.size(maps.find(source, "filters").handle()) != integrations::obs::kObsMaxFiltersPerSource)
        return false;
    }
    return true;
  };
  ASSERT_TRUE(step_until(harness, filters_in)) << ::testing::PrintToString(harness.alerts());

  const rt::Handle scenes = table(net::slot::kSceneCache);
  ASSERT_NE(scenes, rt::kNoHandle);
  EXPECT_EQ(maps.size(scenes), integrations::obs::kObsMaxScenes);
  EXPECT_FALSE(maps.has(scenes, world.scenes[0].name));
  const char* big = maps.is_map(scenes, "Scene 0") ? "Scene 0" : "Scene 299";
  ASSERT_TRUE(maps.is_map(scenes, big));
  EXPECT_NE(maps.is_map(scenes, "Scene 0"), maps.is_map(scenes, "Scene 299"));
  const rt::Handle big_scene = maps.find(scenes, big).handle();
  EXPECT_TRUE(maps.has(big_scene, 200.0));
  EXPECT_FALSE(maps.has(big_scene, 201.0));
  // Scenes, the kept items' sources and no more.
  EXPECT_EQ(maps.size(table(net::slot::kSourceCache)), 200u + 200u + 199u);
  EXPECT_LE(peer.count_of("GetSceneItemTransform"), 399u);
  EXPECT_EQ(peer.count_of("GetSceneItemList"), integrations::obs::kObsMaxScenes);
  // Scenes OBS says it made later do not pass the bound either; the
  // scene switch after them shows they were all read.
  for (int i = 0; i < 50; ++i)
    peer.push_event("SceneCreated", R"({"sceneName":"Late )" + std::to_string(i) + R"(","isGroup":false})");
  peer.push_event("CurrentProgramSceneChanged", R"({"sceneName":"Scene 150"})");
  const rt::Handle status = net::obs_connection_status(harness.runtime(), g.runs.global_variable, "Main");
  ASSERT_TRUE(step_until(harness, [&] { return maps.find(status, "current_scene") == rt::Value("Scene 150"); }));
  EXPECT_EQ(maps.size(scenes), integrations::obs::kObsMaxScenes);
  EXPECT_FALSE(maps.has(scenes, "Late 0"));
  const auto told = std::count(harness.alerts().begin(), harness.alerts().end(), std::string(integrations::obs::kObsCutText));
  EXPECT_EQ(told, 1) << ::testing::PrintToString(harness.alerts());
}

// An OBS, or a proxy in front of it, that uses the protocol to its full
// width: it pings the program behind its Hello, answers requests in
// fragments with a ping between the first two, and then sends an event in a
// frame of a reserved opcode. Every ping is answered, the scene list is read
// whole, and the reserved frame fails the connection (1002) without running
// the button its event names; the connection comes back on its own.
TEST(ObsV5Program, PingsFragmentedAnswersAndAReservedOpcodeFromObs) {
  test_peers::ObsV5World world;
  world.scenes.push_back({"Scene B", {{1, "Blue Background"}}});
  for (int i = 0; i < 150; ++i)
    world.scenes.push_back({"Scene " + std::to_string(i) + " of a collection with long names", {{1, "Source"}}});
  world.current_scene = "Scene 0 of a collection with long names";
  world.ping_after_hello = "are you there";
  world.fragment_size = 1000;
  test_peers::ObsV5Peer peer(world);

  ProgramHarness harness("app/obs_latency");
  ASSERT_TRUE(harness.start());
  app::Subsystems& g = harness.subsystems();
  rt::MapStore& maps = harness.runtime().maps();
  const rt::Handle record = test_support::connect_obs(harness, peer.port(), "", "OBSws5");
  maps.set(record, "auto_connect", true);
  const auto scene_count = [&] {
    const rt::Value socket = maps.find(g.integrations.obs_connection_list, "Main");
    if (!socket.is_number()) return std::size_t{0};
    const rt::Value scenes = g.network.connections->field(socket.real(), net::slot::kSceneCache);
    return scenes.is_number() && maps.exists(scenes.handle()) ? maps.size(scenes.handle()) : std::size_t{0};
  };
  // The scene list's answer is far above one fragment: read whole, it
  // names every scene.
  ASSERT_TRUE(step_until(harness, [&] { return scene_count() == world.scenes.size(); }))
      << scene_count() << ::testing::PrintToString(harness.alerts());
  ASSERT_TRUE(step_until(harness, [&] { return peer.pongs().size() >= 2; }));
  const std::vector<std::string> pongs = peer.pongs();
  EXPECT_EQ(pongs.front(), "are you there");
  EXPECT_TRUE(std::all_of(pongs.begin() + 1, pongs.end(), [](const std::string& pong) { return pong == "between fragments"; }))
      << ::testing::PrintToString(pongs);
  EXPECT_TRUE(peer.close_codes().empty());

  // The event the button listens to, in an opcode 3 frame.
  const auto identifies = [&] {
    const std::vector<std::string> messages = peer.messages();
    return std::count_if(messages.begin(), messages.end(),
                         [](const std::string& message) { return message.find(R"("op":1)") != std::string::npos; });
  };
  ASSERT_EQ(identifies(), 1);
  peer.push_event_framed(0x83, "CustomEvent", R"({"realm":"go-live"})");
  ASSERT_TRUE(step_until(harness, [&] { return !peer.close_codes().empty(); }));
  EXPECT_EQ(peer.close_codes(), std::vector<int>{1002});
  harness.step_frames(3);
  EXPECT_TRUE(harness.triggers().started().empty());

  // It connects again, and the same event in a text frame runs the button.
  ASSERT_TRUE(step_until(harness, [&] { return identifies() == 2 && peer.identified(); }, 900))
      << ::testing::PrintToString(harness.alerts());
  ASSERT_TRUE(step_until(harness, [&] { return scene_count() == world.scenes.size(); }));
  peer.push_event("CustomEvent", R"({"realm":"go-live"})");
  ASSERT_TRUE(step_until(harness, [&] { return peer.count_of("SetCurrentProgramScene") == 1; }));
  EXPECT_EQ(peer.current_scene(), "Scene B");
  EXPECT_EQ(peer.close_codes(), std::vector<int>{1002});
}

}  // namespace

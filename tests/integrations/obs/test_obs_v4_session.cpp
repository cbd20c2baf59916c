// A protocol 4 connection to the fake OBS on loopback, end to end: the
// WebSocket client connects, asks whether a password is needed, is
// accepted, and the scenes, version and special sources OBS answers with
// land in the caches and the status map, however OBS writes its bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "engine/expressions/variable_paths.h"
#include "engine/runs/obj_active_button.h"
#include "integrations/integrations.h"
#include "integrations/obs/obs_services.h"
#include "net/router/connect_results.h"
#include "net/sockets/connections.h"
#include "net/websocket/ws_client.h"
#include "obs_status_view.h"
#include "peers/obs_v4_peer.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/json/json.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"

namespace obs_session_test {

using test_peers::ObsV4Peer;
using test_peers::ObsV4WritePlan;
using test_peers::ObsV4World;

// The program's kind-1 handler: the receive branch, which hands replies on.
class ObsV4Dispatch final : public net::ReceiveDispatch {
 public:
  // Set by the fixture's constructor, since the services are built after this object; it must be
  // in place before the first payload comes in.
  const integrations::obs::ObsServices* services = nullptr;
  void scr_data_behavior(double socket, std::string_view payload) override {
    const integrations::obs::ObsServices& s = *services;
    if (s.connections.field(socket, net::slot::kKind).real() != static_cast<int>(net::ConnectionKind::Obs4)) return;
    integrations::obs::obs_v4_receive(s, socket, payload);
  }
};

// obj_main's networking event, as far as the client's own sockets go.
class SocketPump : public rt::Instance {
 public:
  // Both pointers are filled in by the fixture right after it creates the instance, before any
  // frame runs.
  net::WsClient* client = nullptr;
  net::Connections* connections = nullptr;

 protected:
  void on_async_network(rt::Handle event) override {
    rt::MapStore& maps = runtime().maps();
    const auto type = static_cast<rt::NetworkEvent>(static_cast<int>(maps.find(event, rt::net_key::kType).real()));
    const double socket = maps.find(event, rt::net_key::kId).real();
    // Events for a socket without a record are dropped. A Disconnect that follows a close already
    // handled therefore does not close a second time.
    if (connections->record(socket) == rt::kNoHandle) return;
    if (type == rt::NetworkEvent::Disconnect) connections->scr_close_socket(socket, false);
    if (type != rt::NetworkEvent::Data) return;
    const auto buffer = maps.find(event, rt::net_key::kBuffer).handle();
    const auto size = static_cast<std::size_t>(maps.find(event, rt::net_key::kSize).real());
    const auto bytes = runtime().buffers().bytes(buffer);
    // The span ends at the smaller of the reported size and the buffer's length, so it never
    // reaches past the buffer. One event may carry part of a WebSocket frame or several of them;
    // putting them together is left to the client.
    client->scr_websocket_parse(socket, std::span(bytes.data(), std::min(size, bytes.size())));
  }
};

// Two scenes, OBS's two special sources with a filter on the microphone.
ObsV4World studio() {
  ObsV4World world;
  test_peers::ObsV4SceneItem cam{.id = 1, .name = "Cam", .type = "dshow_input"};
  // A scene list leaves an item's rotation at 0, so a 45 in the cache can come only from the
  // answer about the item's properties. fully_known waits for exactly that.
  cam.rotation = 45;
  cam.crop_left = 8;
  cam.width = 640;
  cam.source_width = 1920;
  world.scenes = {{"Intro", {cam, {.id = 2, .name = "Logo"}}}, {"Live", {{.id = 1, .name = "Text"}}}};
  world.current_scene = "Live";
  world.special_sources = {{"desktop-1", "Desktop Audio"}, {"mic-1", "Mic/Aux"}};
  world.filters["Mic/Aux"] = {{.name = "Noise", .type = "noise_suppress_filter", .enabled = true,
                               .settings_json = R"({"suppress_level":-30})"}};
  world.filters["Desktop Audio"] = {};
  world.filters["Intro"] = {};
  world.filters["Live"] = {};
  world.filters["Cam"] = {};
  world.filters["Logo"] = {};
  world.filters["Text"] = {};
  world.volumes["Mic/Aux"] = 0.5;
  world.muted["Mic/Aux"] = true;
  world.source_settings_json["Cam"] = R"({"device":"usb","fps":30,"flip":false})";
  return world;
}

// Joins the real WebSocket client and the receive code to a peer on loopback. Each frame lets the
// pump pass arrived bytes to ws_client, which hands whole payloads to dispatch and so to
// obs_v4_receive; that fills the caches and the status and sends the next requests. Nothing moves
// unless frames are run, so a test connects, then waits with frames_until for the state it needs.
class ObsV4Session : public ::testing::Test {
 protected:
  ObsV4Session() {
    runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
    core.kv_lan_default = core::src_lan_default();
    auto scripted = std::make_unique<rt::ScriptedDialogBackend>();
    // The raw pointer is taken before the move, as the runtime owns the backend from the next line
    // on; tests read the asked dialogs through it.
    dialogs = scripted.get();
    runtime.dialogs().set_backend(std::move(scripted));
    // services is declared after dispatch, so the two can be tied together only here, when all
    // members exist.
    dispatch.services = &services;
    auto& pump = runtime.instances().create<SocketPump>();
    pump.client = &ws_client;
    pump.connections = &connections;
    rt::MapStore& maps = runtime.maps();
    state.obs_connection_list = maps.create();
    state.fetch_obs_data = maps.create();
    state.obs_connection_data = runtime.lists().create();
    const rt::Handle connection = rt::json::decode(
        runtime, R"({"name": "Main", "get_source_data": true, "auto_connect": true, "password": ""})");
    // The list stores the map's handle as a plain number; the mark on entry 0 is what tells it
    // apart as a nested map. The destructor accordingly destroys just the list.
    runtime.lists().add(state.obs_connection_data, static_cast<double>(connection));
    runtime.lists().mark_map(state.obs_connection_data, 0);
    net::make_obs_connection_status(runtime, world.runs.global_variable, "Main");
  }
  ~ObsV4Session() override {
    // Closes what a test left open, while the maps and lists below still exist. Tests that end the
    // connection themselves set socket to -1 so that it is not closed twice.
    if (socket >= 0) connections.scr_close_socket(socket, true);
    runtime.maps().destroy(state.obs_connection_list);
    runtime.maps().destroy(state.fetch_obs_data);
    runtime.lists().destroy(state.obs_connection_data);
  }

  // Connects as the program does for a protocol 4 connection that is set
  // up to connect blocking.
  void connect(ObsV4Peer& peer) {
    socket = ws_client.scr_ws_connect("127.0.0.1", peer.port(), false, static_cast<int>(net::ConnectionKind::Obs4), -1);
    // A fatal assertion leaves only this function, not the test: after a failed connect the test
    // goes on and its frames_until runs into the time limit.
    ASSERT_GE(socket, 0);
    rt::MapStore& maps = runtime.maps();
    // The list is kept in both directions, from socket to name and from name to socket. The
    // connected flag is set here as well, before OBS has answered anything.
    maps.set(state.obs_connection_list, socket, "Main");
    maps.set(state.obs_connection_list, "Main", socket);
    maps.set(status(), "connected", true);
    // The peer is a local of the test and is not owned. When a test uses several peers, connect
    // must run for the new one before the next frame, or flush would go to a destroyed object.
    peer_ = &peer;
  }
  void frame() { runtime.instances().run_frame(); }
  // Frames until done() holds; false after five seconds. Held frames of
  // the peer go out at each turn.
  bool frames_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The condition is tested first, so a state already reached returns true without running a
    // frame. The limit is real time from the steady clock, independent of the runtime's
    // ManualClock.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // Flushed before the frame, so that held bytes can already be read in this turn.
      if (peer_) peer_->flush();
      frame();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
  }
  // A few more frames, for what must not happen.
  void settle() {
    // Something that must not happen gives no condition to wait for, so this always runs its 30
    // turns, at least 30 milliseconds in all.
    for (int i = 0; i < 30; ++i) {
      if (peer_) peer_->flush();
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // The status as decks read it, under the connection's name.
  rt::Handle status() { return obs_test::global_status_map(runtime, world.runs.global_variable, "Main"); }
  // A global variable by the path a button's command names it with.
  rt::Value global_read_by_a_button(std::string_view path) {
    const rt::Handle variables = runtime.maps().create();
    // The global map goes in as a plain number, not with set_map, so destroying the temporary map
    // below leaves it alone.
    runtime.maps().set(variables, "global", static_cast<double>(world.runs.global_variable));
    const rt::Value value = engine::scr_get_variable({runtime, alerts, core, variables}, path);
    runtime.maps().destroy(variables);
    return value;
  }
  rt::Handle cache(int slot) {
    const rt::Handle record = connections.record(socket);
    // Until a cache has been made, its slot in the record is not marked as a map, and the caller
    // gets kNoHandle.
    if (record == rt::kNoHandle || !runtime.lists().is_map(record, slot)) return rt::kNoHandle;
    return runtime.lists().get(record, slot).handle();
  }
  // A value in a cache by a path of keys, undefined where it leads nowhere.
  rt::Value cached(int slot, std::initializer_list<rt::Value> path) {
    rt::Handle map = cache(slot);
    rt::Value value;
    // Each value found serves as the handle of the next map: {"Intro", 1, "rotation"} goes from
    // the cache to the scene, to item 1, to its rotation. Scene and source names are text keys,
    // item ids are numbers. Only a map about to be searched has to exist, so the last value may be
    // anything.
    for (const rt::Value& key : path) {
      if (!runtime.maps().exists(map)) return {};
      value = runtime.maps().find(map, key);
      map = value.handle();
    }
    return value;
  }
  bool connected_fired() {
    for (const test_support::FiredTrigger& fired : triggers.fired())
      if (fired.event_json.find("OBS Connected") != std::string::npos) return true;
    return false;
  }
  // Everything a full start brings, once it has all arrived.
  bool fully_known() {
    // The parts come from different answers: the version, the microphone's volume, its one filter,
    // and the properties of Cam. Waiting for the trigger alone would let a test look at the caches
    // too early.
    return connected_fired() && runtime.maps().find(status(), "obs_websocket_version").string() == "4.9.1" &&
           cached(net::slot::kSourceCache, {"Mic/Aux", "volume"}).real() == 0.5 &&
           runtime.lists().size(cached(net::slot::kSourceCache, {"Mic/Aux", "filters"}).handle()) == 1 &&
           cached(net::slot::kSceneCache, {"Intro", 1, "rotation"}).real() == 45;
  }
  // What has arrived, for failure messages.
  std::string known() {
    const rt::Handle record = connections.record(socket);
    return std::string("connected fired: ") + (connected_fired() ? "yes" : "no") +
           "; status: " + rt::json::encode_map(runtime, status()) +
           "; record: " + (record == rt::kNoHandle ? "gone" : rt::json::encode_list(runtime, record)) +
           "; alerts: " + testing::PrintToString(alerts.texts);
  }
  void send(const std::string& text) { integrations::obs::obs_send_text(services, socket, text); }

  rt::Runtime runtime;
  core::CoreState core;
  test_support::RecordingAlerts alerts;
  rt::ScriptedDialogBackend* dialogs = nullptr;
  core::TimerQueue timers{runtime, core.dev_log};
  test_support::RecordingConnections connections{runtime};
  ObsV4Dispatch dispatch;
  rt::Handle twitch_accounts = rt::kNoHandle;
  net::WsClient ws_client{{runtime, core, alerts, timers, connections, dispatch}};
  test_support::RunWorld world{runtime, alerts, core};
  test_support::RecordingTriggers triggers{world.services()};
  integrations::Integrations state;
  integrations::obs::ObsSettings settings;
  rt::Handle waiting_connection = rt::kNoHandle;
  // Refers to the objects declared above, so it has to stay below them: members are built in this
  // order and destroyed in reverse.
  integrations::obs::ObsServices services{runtime,     core,  alerts, timers, connections, ws_client, triggers,
                                          world.decks, world.runs.global_variable, waiting_connection, state,
                                          settings};
  // Negative while no connection is open; the destructor then has nothing to close.
  double socket = -1;

 private:
  ObsV4Peer* peer_ = nullptr;
};

TEST_F(ObsV4Session, WithoutAPasswordTheConnectionComesUpAndLearnsWhatOBSHas) {
  ObsV4Peer peer(studio());
  connect(peer);
  ASSERT_TRUE(frames_until([&] { return fully_known(); })) << testing::PrintToString(peer.request_types()) << known();
  const std::vector<std::string> types = peer.request_types();
  ASSERT_GE(types.size(), 4u);
  // Only the first four requests have a fixed place here. Those for filters and item properties
  // follow once the scene list has been answered, and are left out of the comparison.
  EXPECT_EQ(std::vector<std::string>(types.begin(), types.begin() + 4),
            (std::vector<std::string>{"GetAuthRequired", "GetSceneList", "GetVersion", "GetSpecialSources"}));
  EXPECT_EQ(runtime.maps().find(status(), "obs_studio_version").string(), "27.2.4");
  EXPECT_EQ(runtime.maps().find(status(), "current_scene").string(), "Live");
  EXPECT_EQ(global_read_by_a_button("global.Main.obs_websocket_version"), rt::Value("4.9.1"));
  EXPECT_EQ(global_read_by_a_button("global.Main.current_scene"), rt::Value("Live"));
  EXPECT_EQ(global_read_by_a_button("global.Main.connected"), rt::Value(true));
  EXPECT_TRUE(cached(net::slot::kSourceCache, {"Mic/Aux", "muted"}).truthy());
  EXPECT_TRUE(cached(net::slot::kSourceCache, {"Desktop Audio", "specialsource"}).truthy());
  EXPECT_EQ(cached(net::slot::kSourceCache, {"Mic/Aux", "filters"}).handle() != rt::kNoHandle, true);
  // The peer's crop_left, width and source_width arrive under the cache's names left, cx and
  // source_cx.
  EXPECT_EQ(cached(net::slot::kSceneCache, {"Intro", 1, "left"}).real(), 8);
  EXPECT_EQ(cached(net::slot::kSceneCache, {"Intro", 1, "cx"}).real(), 640);
  EXPECT_EQ(cached(net::slot::kSceneCache, {"Intro", 1, "source_cx"}).real(), 1920);
  EXPECT_NE(std::find(alerts.texts.begin(), alerts.texts.end(), "OBS Main Connected."), alerts.texts.end());
  // Lets a late second "OBS Connected" trigger arrive, so that the count below would catch it.
  settle();
  int connected = 0;
  for (const test_support::FiredTrigger& fired : triggers.fired())
    connected += fired.event_json.find("OBS Connected") != std::string::npos;
  EXPECT_EQ(connected, 1);
}

TEST_F(ObsV4Session, HoweverOBSCutsAndJoinsItsBytesTheSameArrives) {
  struct Plan {
    const char* name;
    ObsV4WritePlan plan;
  };
  // One-byte pieces cut even through a frame's header, held frames put several into one read, and
  // the last plan does both, so a frame can begin and end anywhere in the bytes received.
  const Plan plans[] = {
      {"one byte per write", {.piece_size = 1}},
      {"seven bytes per write", {.piece_size = 7}},
      {"all frames of a turn in one write", {.hold_frames = true}},
      {"every length in the long form", {.long_lengths = true}},
      {"joined, then cut", {.piece_size = 5, .hold_frames = true, .long_lengths = true}},
  };
  for (const Plan& p : plans) {
    SCOPED_TRACE(p.name);
    ObsV4Peer peer(studio(), p.plan);
    connect(peer);
    EXPECT_TRUE(frames_until([&] { return fully_known(); })) << testing::PrintToString(peer.request_types()) << known();
    // The rounds share one fixture, so what fully_known looks at has to be undone: the caches are
    // reached through the socket's record, the trigger is in the log, and the version sits in the
    // status map, which outlives the connection. A leftover would let the next round pass on old
    // values.
    connections.scr_close_socket(socket, true);
    socket = -1;
    triggers.clear_logs();
    runtime.maps().set(status(), "obs_websocket_version", "");
  }
}

TEST_F(ObsV4Session, WithTheRightPasswordTheConnectionIsAccepted) {
  ObsV4World world = studio();
  world.password = "the right one";
  // Written into the stored settings of the connection, entry 0, before the client connects and
  // can be challenged.
  runtime.maps().set(runtime.lists().get(state.obs_connection_data, 0).handle(), "password", "the right one");
  ObsV4Peer peer(world);
  connect(peer);
  ASSERT_TRUE(frames_until([&] { return fully_known(); })) << known();
  EXPECT_TRUE(peer.authenticated());
  const std::vector<std::string> types = peer.request_types();
  // Authenticate has to come directly after the first question, ahead of the requests for scenes
  // and version.
  EXPECT_EQ(std::vector<std::string>(types.begin(), types.begin() + 2),
            (std::vector<std::string>{"GetAuthRequired", "Authenticate"}));
  EXPECT_TRUE(dialogs->asked().empty());
}

TEST_F(ObsV4Session, AWrongPasswordIsToldAndTheConnectionEndsForGood) {
  ObsV4World world = studio();
  world.password = "the right one";
  // The stored password is still the empty one from the constructor, so an answer to the challenge
  // goes out but does not match.
  ObsV4Peer peer(world);
  connect(peer);
  ASSERT_TRUE(frames_until([&] { return !connections.closed().empty(); }));
  EXPECT_TRUE(connections.closed()[0].no_reconnect);
  ASSERT_EQ(dialogs->asked().size(), 1u);
  EXPECT_EQ(dialogs->asked()[0].text, "OBS Main password is incorrect.");
  EXPECT_FALSE(connected_fired());
  // The whole list is compared, so this also shows that nothing more was asked after the refusal.
  EXPECT_EQ(peer.request_types(), (std::vector<std::string>{"GetAuthRequired", "Authenticate"}));
  socket = -1;
}

TEST_F(ObsV4Session, EventsPingsAndTheCloseOfOBS) {
  ObsV4Peer peer(studio());
  connect(peer);
  // The trigger alone is not enough: a scene list answered after the pushed event would set
  // current_scene back to "Live" and spoil both checks below.
  ASSERT_TRUE(frames_until(
      [&] { return connected_fired() && runtime.maps().find(status(), "current_scene").string() == "Live"; }));
  peer.push_event("SwitchScenes", R"("scene-name":"Intro","sources":[])");
  ASSERT_TRUE(frames_until([&] { return runtime.maps().find(status(), "current_scene").string() == "Intro"; }));
  EXPECT_EQ(runtime.maps().find(status(), "previous_scene").string(), "Live");

  // The keep-alive answer sets the flag the scheduler tests.
  connections.set_alive(socket, false);
  send(R"({"request-type":"GetStats","message-id":"Ping"})");
  ASSERT_TRUE(frames_until([&] { return connections.alive(socket); }));

  peer.ping("are you there");
  settle();
  EXPECT_NE(connections.record(socket), rt::kNoHandle);

  peer.close();
  ASSERT_TRUE(frames_until([&] { return connections.record(socket) == rt::kNoHandle; }));
  // The peer's close may show both as a WebSocket close and as a Disconnect of the socket, yet it
  // must be handled once.
  EXPECT_EQ(connections.closed().size(), 1u);
  socket = -1;
}

TEST_F(ObsV4Session, SettingsChecksOfALargeSourceAndOfAFilterAreListed) {
  ObsV4World world = studio();
  // Past 65535 bytes: the frame's length takes the 8-byte form.
  world.source_settings_json["Big"] = R"({"text":")" + std::string(70000, 'x') + R"(","size":12,"bold":true})";
  ObsV4Peer peer(world);
  connect(peer);
  ASSERT_TRUE(frames_until([&] { return connected_fired(); }));
  // The ids differ in case only: "c" has a source's settings listed, "C" further down those of a
  // filter.
  send(R"({"request-type":"GetSourceSettings","message-id":"c","sourceName":"Big"})");
  ASSERT_TRUE(frames_until([&] { return !dialogs->asked().empty(); }));
  const std::string& shown = dialogs->asked()[0].text;
  // Texts and booleans are listed by their type, numbers by their value, so the 70000 characters
  // do not appear in the dialog. Lines with a type end in \n, those with a number in \r.
  EXPECT_NE(shown.find("text  :  String\n"), std::string::npos) << shown.substr(0, 300);
  EXPECT_NE(shown.find("size  :  12\r"), std::string::npos);
  EXPECT_NE(shown.find("bold  :  Boolean\n"), std::string::npos);

  send(R"({"request-type":"GetSourceFilterInfo","message-id":"C","sourceName":"Mic/Aux","filterName":"Noise"})");
  // The log still holds the first dialog, so the filter's is the second, at index 1.
  ASSERT_TRUE(frames_until([&] { return dialogs->asked().size() == 2; }));
  EXPECT_EQ(dialogs->asked()[1].text,
            "Here are the variables currently set for this Filter.\n_______________________________\n\n"
            "suppress_level  :  -30\r_______________________________\n\nPlease note that default values do not "
            "show up in the existing variables list.");
}

TEST_F(ObsV4Session, AFetchedValueReachesTheRunThatAsked) {
  ObsV4Peer peer(studio());
  connect(peer);
  ASSERT_TRUE(frames_until([&] { return connected_fired(); }));
  // Persistent: its variables outlive a run that ends before the answer.
  world.add_button("b1", R"({"persistent": true})");
  const rt::InstanceId run = triggers.scr_trigger_button("b1", rt::kNoHandle, -1, false, rt::Side::Streamer);
  rt::MapStore& maps = runtime.maps();
  const rt::Handle fetch = rt::json::decode(runtime, R"({"fetch": "stats.fps", "variable": "fps", "button_id": "b1"})");
  maps.set(fetch, "id", static_cast<double>(run));
  // The key must equal the message-id of the request below, as the answer is matched to its fetch
  // by it. set_map hands the fetch over to fetch_obs_data, so the test does not destroy it; the
  // size of 0 at the end shows that the entry is removed once used.
  maps.set_map(state.fetch_obs_data, "v0", fetch);
  send(R"({"request-type":"GetStats","message-id":"v0"})");
  // Read before any further frame, while the run can still be found by its id. Afterwards only the
  // map's handle is used, which stays good even if the run has ended.
  const rt::Handle variables = runtime.instances().find<engine::ObjActiveButton>(run)->state.local_variable;
  ASSERT_TRUE(frames_until([&] { return maps.has(variables, "fps"); }));
  // The path "stats.fps" leads into the answer, and the 60 found there is stored under the fetch's
  // variable name, "fps".
  EXPECT_EQ(maps.find(variables, "fps").real(), 60);
  EXPECT_EQ(maps.size(state.fetch_obs_data), 0u);
}

}  // namespace obs_session_test

// A protocol 4 OBS connection "Main" on socket 7 without a network: its
// record, its status map in the global variables, the decks and triggers
// of the engine, and what went out on the socket. Messages go in through
// obs_v4_receive as OBS would send them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/timers/timer_queue.h"
#include "integrations/integrations.h"
#include "integrations/obs/obs_services.h"
#include "integrations/obs/obs_v4_scene_list.h"
#include "net/router/connect_results.h"
#include "net/sockets/connections.h"
#include "net/websocket/ws_client.h"
#include "obs_status_view.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"

namespace obs_test {

class NoDispatch final : public net::ReceiveDispatch {
 public:
  void scr_data_behavior(double, std::string_view) override {}
};

class ObsV4World : public ::testing::Test {
 protected:
  static constexpr double kSocket = 7;

  ObsV4World() {
    std::string pattern = (std::filesystem::temp_directory_path() / "druvo-obs4-XXXXXX").string();
    home = std::string(::mkdtemp(pattern.data())) + "/";
    runtime.files().set_program_directory(home);
    state.obs_connection_list = maps.create();
    maps.set(state.obs_connection_list, kSocket, "Main");
    maps.set(state.obs_connection_list, "Main", kSocket);
    net::make_obs_connection_status(runtime, world.runs.global_variable, "Main");
    connections.add_record(kSocket, net::ConnectionKind::Obs4);
  }
  ~ObsV4World() override {
    maps.destroy(state.obs_connection_list);
    if (lists.exists(world.decks.command_list)) lists.destroy(world.decks.command_list);
    if (maps.exists(world.decks.obs_trigger_list)) maps.destroy(world.decks.obs_trigger_list);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
  }

  void receive(const std::string& text) { integrations::obs::obs_v4_receive(s, kSocket, text); }
  // A scene-list reply handed on as the reply routing does.
  void scene_list(const std::string& json) {
    const rt::Handle reply = rt::json::decode(runtime, json);
    integrations::obs::obs_v4_scene_list_reply(s, kSocket, connections.record(kSocket), reply);
    maps.destroy(reply);
  }

  rt::Handle record() const { return connections.record(kSocket); }
  rt::Handle cache(int slot) const {
    return lists.exists(record()) && lists.is_map(record(), slot) ? lists.get(record(), slot).handle() : rt::kNoHandle;
  }
  rt::Handle scene(const rt::Value& name) const {
    const rt::Handle scenes = cache(net::slot::kSceneCache);
    return scenes != rt::kNoHandle && maps.is_map(scenes, name) ? maps.find(scenes, name).handle() : rt::kNoHandle;
  }
  // The JSON text of a record of the caches, "" when there is none.
  std::string source(const std::string& name) {
    const rt::Handle sources = cache(net::slot::kSourceCache);
    if (sources == rt::kNoHandle || !maps.is_map(sources, name)) return "";
    return rt::json::encode_map(runtime, maps.find(sources, name).handle());
  }
  std::string item(const rt::Value& scene_name, double id) {
    const rt::Handle items = scene(scene_name);
    if (items == rt::kNoHandle || !maps.is_map(items, id)) return "";
    return rt::json::encode_map(runtime, maps.find(items, id).handle());
  }
  // The id of the item a scene's name entry leads to; -1 without an entry,
  // -2 for one that leads to no live item of the scene.
  double named(const std::string& scene_name, const std::string& name) const {
    const rt::Handle items = scene(scene_name);
    if (items == rt::kNoHandle || !maps.has(items, name)) return -1;
    const rt::Handle led_to = maps.find(items, name).handle();
    for (const rt::MapStore::Item entry : maps.items(items))
      if (entry.mark == rt::Mark::Map && entry.value.handle() == led_to) return entry.key.real();
    return -2;
  }
  // The scene's keys in order: ids as numbers, names quoted.
  std::string keys(const std::string& scene_name) const {
    std::string text;
    for (const rt::MapStore::Item entry : maps.items(scene(scene_name)))
      text += (text.empty() ? "" : " ") + (entry.key.is_string() ? "\"" + entry.key.string() + "\"" : entry.key.to_text());
    return text;
  }
  std::string status(const char* key) {
    return maps.find(global_status_map(runtime, world.runs.global_variable, "Main"), key).to_text();
  }
  // The requests sent on the socket, each as JSON text of the runtime's
  // writer (so their key order does not matter), then forgotten.
  std::vector<std::string> take_sent() {
    std::vector<std::string> texts;
    for (const test_support::SentMessage& sent : connections.sent()) {
      const rt::Handle request = rt::json::decode(runtime, sent.bytes);
      texts.push_back(request == rt::kNoHandle ? sent.bytes : rt::json::encode_map(runtime, request));
      if (request != rt::kNoHandle) maps.destroy(request);
    }
    connections.clear_logs();
    return texts;
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(home + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void listen_to(const std::vector<std::string>& event_names) {
    if (!maps.exists(world.decks.obs_trigger_list)) world.decks.obs_trigger_list = maps.create();
    for (const std::string& name : event_names) maps.set(world.decks.obs_trigger_list, name, true);
  }

  rt::Runtime runtime;
  core::CoreState core;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  std::string home;
  test_support::RecordingAlerts alerts;
  core::TimerQueue timers{runtime, core.dev_log};
  test_support::RecordingConnections connections{runtime};
  NoDispatch dispatch;
  rt::Handle twitch_connection = rt::kNoHandle;
  net::WsClient ws_client{{runtime, core, alerts, timers, connections, dispatch}};
  test_support::RunWorld world{runtime, alerts, core};
  test_support::RecordingTriggers triggers{world.services()};
  integrations::Integrations state;
  rt::Handle waiting_connection = rt::kNoHandle;
  integrations::obs::ObsSettings settings;
  integrations::obs::ObsServices s{runtime,        core,  alerts,
                                   timers,         connections, ws_client,
                                   triggers,       world.decks, world.runs.global_variable,
                                   waiting_connection, state, settings};
};

// Two scenes as OBS 4 lists them: "Intro" with a camera, a nested scene and
// a group of two, "Live" with the camera again and two items of one name.
inline constexpr const char* kSceneList = R"({"message-id": "s", "status": "ok", "current-scene": "Live",
  "scenes": [
    {"name": "Intro", "sources": [
      {"id": 1, "name": "Cam", "type": "dshow_input", "x": 10, "y": 20, "cx": 640, "cy": 360, "render": true,
       "source_cx": 1280, "source_cy": 720, "volume": 0.5, "muted": false},
      {"id": 2, "name": "Live", "type": "scene", "x": 0, "y": 0, "cx": 1920, "cy": 1080, "render": false,
       "source_cx": 1920, "source_cy": 1080, "volume": 1, "muted": false},
      {"id": 3, "name": "Overlay", "type": "group", "x": 0, "y": 0, "cx": 100, "cy": 100, "render": true,
       "source_cx": 100, "source_cy": 100, "volume": 1, "muted": false,
       "groupChildren": [
         {"id": 4, "name": "Logo", "type": "image_source", "x": 1, "y": 2, "cx": 3, "cy": 4, "render": true,
          "source_cx": 5, "source_cy": 6, "volume": 1, "muted": true},
         {"id": 5, "name": "Intro", "type": "scene", "x": 0, "y": 0, "cx": 1, "cy": 1, "render": true,
          "source_cx": 1, "source_cy": 1, "volume": 1, "muted": false}]}]},
    {"name": "Live", "sources": [
      {"id": 7, "name": "Text", "type": "text_ft2_source", "x": 0, "y": 0, "cx": 1, "cy": 1, "render": true,
       "source_cx": 1, "source_cy": 1, "volume": 1, "muted": false},
      {"id": 8, "name": "Text", "type": "text_ft2_source", "x": 5, "y": 5, "cx": 1, "cy": 1, "render": true,
       "source_cx": 1, "source_cy": 1, "volume": 1, "muted": false},
      {"id": 9, "name": "Cam", "type": "dshow_input", "x": 0, "y": 0, "cx": 1, "cy": 1, "render": true,
       "source_cx": 1, "source_cy": 1, "volume": 0.5, "muted": false}]}]})";

}  // namespace obs_test

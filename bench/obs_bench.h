// What a benchmark of the OBS side hands the OBS services in place of the
// program's dispatch and triggers, and the large installation the discovery
// benchmarks serve from the fake OBS.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "engine/triggers/trigger_runs.h"
#include "net/websocket/ws_client.h"
#include "peers/obs_v5_peer.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace bench_support {

class NoDispatch final : public net::ReceiveDispatch {
 public:
  void scr_data_behavior(double, std::string_view) override {}
};

// No button listens to OBS events here; an event's map is freed at once.
class NoTriggers final : public engine::Triggers {
 public:
  explicit NoTriggers(rt::Runtime& runtime) : runtime_(runtime) {}
  rt::InstanceId scr_trigger_button(const rt::Value&, rt::Handle, const rt::Value&, bool, rt::Side) override {
    return 0;
  }
  bool run_going(const rt::Value&) const override { return false; }
  void end_all_runs() override {}
  void scr_trigger_system(engine::TriggerType, rt::Handle event_map, const rt::Value&) override {
    runtime_.maps().destroy(event_map);
  }
  // Only runs name a side; these events fire by type alone.
  void scr_trigger_system(engine::TriggerType type, rt::Handle event_map, const rt::Value& channel_id, rt::Side) override {
    scr_trigger_system(type, event_map, channel_id);
  }
  void keep_commands_of_runs() override {}

 private:
  rt::Runtime& runtime_;
};

// 100 scenes of 30 items, with as many sources as a connection keeps (900
// besides the scenes, each with one filter; the first 899 items have a
// source of their own, the rest share them, the last brings the last new
// one).
namespace large_obs {

constexpr int kScenes = 100;
constexpr int kItems = 30;
constexpr int kItemSources = 900;

inline std::string source_name(int index) { return "Source " + std::to_string(index); }

// The source of a scene's item (both from 1).
inline std::string source_of(int scene, int item) {
  const int at = (scene - 1) * kItems + (item - 1);
  if (at == kScenes * kItems - 1) return source_name(kItemSources - 1);
  return source_name(at % (kItemSources - 1));
}

inline test_peers::ObsV5World installation() {
  test_peers::ObsV5World world;
  for (int s = 1; s <= kScenes; ++s) {
    test_peers::ObsV5Scene scene{"Scene " + std::to_string(s), {}};
    for (int i = 1; i <= kItems; ++i) scene.items.push_back({.id = i, .source = source_of(s, i)});
    world.scenes.push_back(std::move(scene));
  }
  world.current_scene = "Scene 1";
  world.filters = {"Colour"};
  return world;
}

// What discovery asks for: the version, the scene list, the special
// inputs; per scene its items and filters; per item its transform and
// enabled state; per source its filters.
constexpr std::size_t kRequests = 3 + 2 * kScenes + 2 * kScenes * kItems + kItemSources;

}  // namespace large_obs

}  // namespace bench_support

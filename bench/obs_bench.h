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
#include "peers/obs_v5_large_world.h"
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

// The large installation, shared with the tests that check what discovery
// keeps of it.
namespace large_obs = test_peers::large_obs;

}  // namespace bench_support

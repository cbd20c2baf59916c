// What a benchmark of the OBS side hands the OBS services in place of the
// program's dispatch and triggers.
#pragma once

#include <string_view>

#include "engine/triggers/trigger_runs.h"
#include "net/websocket/ws_client.h"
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
  rt::InstanceId scr_trigger_button(const rt::Value&, rt::Handle, const rt::Value&, bool) override { return 0; }
  rt::InstanceId trigger_button_with_list(const rt::Value&, rt::Handle, bool, rt::Handle) override { return 0; }
  bool run_going(const rt::Value&) const override { return false; }
  void end_all_runs() override {}
  void scr_trigger_system(engine::TriggerType, rt::Handle event_map, const rt::Value&) override {
    runtime_.maps().destroy(event_map);
  }
  void keep_commands_of_runs() override {}

 private:
  rt::Runtime& runtime_;
};

}  // namespace bench_support

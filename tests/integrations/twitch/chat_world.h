// The chat parser's services over a manual clock, with recorded toasts and
// triggers.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "integrations/twitch/twitch_events.h"
#include "model/decks/deck_services.h"
#include "runtime/containers/maps.h"
#include "runtime/containers/queues.h"
#include "runtime/frame/clock.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"

namespace twitch_chat_test {

struct Fired {
  int type = -1;
  std::string event_json;
  rt::Value channel_id;
};

// JSON text without the spaces between tokens and with "/" unescaped, so
// expectations read as written.
inline std::string compact_json(std::string_view json) {
  std::string out;
  bool in_text = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (in_text && c == '\\' && i + 1 < json.size()) {
      if (json[i + 1] != '/') out += c;
      out += json[++i];
      continue;
    }
    if (c == '"') in_text = !in_text;
    if (in_text || c != ' ') out += c;
  }
  return out;
}

// Records each event as the engine receives it, then frees it as the
// engine does.
class RecordingTriggering final : public model::Triggering {
 public:
  explicit RecordingTriggering(rt::Runtime& runtime) : runtime_(runtime) {}
  void scr_trigger_system(model::TriggerType type, rt::Handle event_map, const rt::Value& channel_id) override {
    fired.push_back({model::id_of(type), compact_json(rt::json::encode_map(runtime_, event_map)), channel_id});
    runtime_.maps().destroy(event_map);
  }
  // Integrations fire by type alone; a side is only ever named by runs.
  void scr_trigger_system(model::TriggerType type, rt::Handle event_map, const rt::Value& channel_id,
                          rt::Side) override {
    scr_trigger_system(type, event_map, channel_id);
  }
  void keep_commands_of_runs() override {}
  std::vector<Fired> fired;

 private:
  rt::Runtime& runtime_;
};

struct HostCheck {
  double due = 0;
  rt::Value name;
  rt::Value amount;
};

struct ChatWorld {
  ChatWorld() {
    auto owned = std::make_unique<rt::ManualClock>();
    clock = owned.get();
    runtime.instances().set_clock(std::move(owned));
    core.kv_lan_default = core::src_lan_default();
  }
  ~ChatWorld() {
    runtime.maps().destroy(gifts);
    runtime.maps().destroy(hosts);
  }
  integrations::twitch::TwitchEventServices services() {
    integrations::twitch::TwitchEventServices s{runtime, core, alerts, timers, triggers};
    s.communitygift_sub_list = gifts;
    s.host_check_list = hosts;
    return s;
  }
  // The host checks scheduled so far, earliest first, taken out.
  std::vector<HostCheck> take_host_checks() {
    rt::PriorityQueueStore& queues = runtime.priority_queues();
    std::vector<HostCheck> all;
    while (queues.size(timers.timer_action_list()) > 0) {
      const double due = queues.min_priority(timers.timer_action_list()).real();
      const rt::Value entry = queues.delete_min(timers.timer_action_list());
      const auto& values = *entry.array_ref();
      EXPECT_EQ(values.at(0).real(), static_cast<int>(core::TimerAction::HostNotice));
      all.push_back({due, values.at(1), values.at(2)});
    }
    return all;
  }

  rt::Runtime runtime;
  rt::ManualClock* clock = nullptr;
  core::CoreState core;
  test_support::RecordingAlerts alerts;
  core::TimerQueue timers{runtime, core.dev_log};
  RecordingTriggering triggers{runtime};
  rt::Handle gifts = runtime.maps().create();
  rt::Handle hosts = runtime.maps().create();
};

}  // namespace twitch_chat_test

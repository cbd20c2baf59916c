// A Twitch event world for the PubSub handlers: the event services over a
// fresh runtime, a trigger engine that records each event as JSON text, and
// a way to feed one PubSub frame through the dispatch.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_state.h"
#include "core/timers/timer_queue.h"
#include "integrations/twitch/pubsub_dispatch.h"
#include "integrations/twitch/twitch_events.h"
#include "model/decks/deck_services.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"

namespace twitch_test {

struct FiredEvent {
  model::TriggerType type;
  // The whole `trigger_event` as JSON text, its nested maps and lists as
  // objects and arrays (an unmarked child would read as a number).
  std::string event;
  rt::Value channel_id;
};

// Takes each event over and frees it, as the trigger engine does.
class RecordingTriggering final : public model::Triggering {
 public:
  explicit RecordingTriggering(rt::Runtime& runtime) : runtime_(runtime) {}
  void scr_trigger_system(model::TriggerType type, rt::Handle event_map, const rt::Value& channel_id) override {
    fired.push_back({type, rt::json::encode_map(runtime_, event_map), channel_id});
    if (on_fire) on_fire();
    runtime_.maps().destroy(event_map);
  }
  // Integrations fire by type alone; a side is only ever named by runs.
  void scr_trigger_system(model::TriggerType type, rt::Handle event_map, const rt::Value& channel_id,
                          rt::Side) override {
    scr_trigger_system(type, event_map, channel_id);
  }
  void keep_commands_of_runs() override {}
  std::vector<FiredEvent> fired;
  std::function<void()> on_fire;

 private:
  rt::Runtime& runtime_;
};

// JSON text in the form the recorder writes it, for comparing.
inline std::string normal_json(rt::Runtime& runtime, std::string_view text) {
  const rt::Handle map = rt::json::decode(runtime, text);
  EXPECT_NE(map, rt::kNoHandle) << text;
  if (map == rt::kNoHandle) return {};
  std::string normal = rt::json::encode_map(runtime, map);
  runtime.maps().destroy(map);
  return normal;
}

// A MESSAGE frame of the topic whose message is that JSON text.
inline std::string pubsub_frame(std::string_view topic, std::string_view message) {
  std::string frame = R"({"type": "MESSAGE", "data": {"topic": )";
  rt::json::encode_text_into(topic, frame);
  frame += R"(, "message": )";
  rt::json::encode_text_into(message, frame);
  frame += "}}";
  return frame;
}

struct TwitchWorld {
  TwitchWorld() {
    error_data = runtime.maps().create();
    already_followed = runtime.maps().create();
    communitygift_sub_list = runtime.maps().create();
    host_check_list = runtime.maps().create();
    twitch_connection = runtime.maps().create();
    baseline_maps = runtime.maps().count();
    baseline_lists = runtime.lists().count();
  }

  integrations::twitch::TwitchEventServices services() {
    integrations::twitch::TwitchEventServices s{runtime, core, alerts, timers, triggers};
    s.communitygift_sub_list = communitygift_sub_list;
    s.host_check_list = host_check_list;
    s.already_followed = already_followed;
    s.twitch_connection = twitch_connection;
    s.error_type = &error_type;
    s.error_data = error_data;
    return s;
  }

  // Decodes the frame, dispatches it and frees it, as the PubSub
  // connection does; `inspect` sees the envelope before it is freed.
  void feed(std::string_view frame, const std::function<void(rt::Handle)>& inspect) {
    const rt::Handle envelope = rt::json::decode(runtime, frame);
    ASSERT_NE(envelope, rt::kNoHandle) << frame;
    integrations::twitch::scr_parsepubsubmessage(services(), envelope);
    inspect(envelope);
    runtime.maps().destroy(envelope);
  }
  void feed(std::string_view frame) {
    feed(frame, [](rt::Handle) {});
  }
  void feed(std::string_view topic, std::string_view message) { feed(pubsub_frame(topic, message)); }

  // Every map and list the handlers made is freed, once.
  void expect_nothing_left() {
    EXPECT_EQ(runtime.maps().count(), baseline_maps);
    EXPECT_EQ(runtime.lists().count(), baseline_lists);
  }

  rt::Runtime runtime;
  core::CoreState core;
  core::TimerQueue timers{runtime, core.dev_log};
  test_support::RecordingAlerts alerts;
  RecordingTriggering triggers{runtime};
  double error_type = -1;
  rt::Handle error_data = rt::kNoHandle;
  rt::Handle already_followed = rt::kNoHandle;
  rt::Handle communitygift_sub_list = rt::kNoHandle;
  rt::Handle host_check_list = rt::kNoHandle;
  rt::Handle twitch_connection = rt::kNoHandle;
  std::size_t baseline_maps = 0;
  std::size_t baseline_lists = 0;
};

}  // namespace twitch_test

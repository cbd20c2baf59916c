// The Twitch topic handlers' services over a fresh runtime, with a trigger
// engine that keeps a copy of every event it is handed and frees the event
// as the real one does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/timers/timer_queue.h"
#include "integrations/twitch/pubsub_topics.h"
#include "integrations/twitch/twitch_events.h"
#include "model/decks/deck_services.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"

namespace twitch_topics_b {

// One event as the engine received it.
struct ReceivedTrigger {
  int type = 0;
  rt::Handle event = rt::kNoHandle;  // a copy the recorder owns
  rt::Value channel_id;
  std::size_t toasts_before = 0;     // toasts shown before the call
};

class RecordingTriggering final : public model::Triggering {
 public:
  RecordingTriggering(rt::Runtime& runtime, const test_support::RecordingAlerts& alerts)
      : runtime_(runtime), alerts_(alerts) {}
  ~RecordingTriggering() override {
    for (const ReceivedTrigger& r : received) runtime_.maps().destroy(r.event);
  }
  RecordingTriggering(const RecordingTriggering&) = delete;
  RecordingTriggering& operator=(const RecordingTriggering&) = delete;

  void scr_trigger_system(model::TriggerType type, rt::Handle event_map, const rt::Value& channel_id) override {
    rt::MapStore& maps = runtime_.maps();
    received.push_back({model::id_of(type), maps.deep_copy(event_map), channel_id, alerts_.texts.size()});
    // The engine takes the event over and frees it with everything in it.
    maps.destroy(event_map);
  }
  // Integrations fire by type alone; a side is only ever named by runs.
  void scr_trigger_system(model::TriggerType type, rt::Handle event_map, const rt::Value& channel_id,
                          rt::Side) override {
    scr_trigger_system(type, event_map, channel_id);
  }
  void keep_commands_of_runs() override {}

  std::vector<ReceivedTrigger> received;

 private:
  rt::Runtime& runtime_;
  const test_support::RecordingAlerts& alerts_;
};

struct TopicsWorld {
  TopicsWorld() { communitygift_sub_list = runtime.maps().create(); }
  ~TopicsWorld() { runtime.maps().destroy(communitygift_sub_list); }
  TopicsWorld(const TopicsWorld&) = delete;
  TopicsWorld& operator=(const TopicsWorld&) = delete;

  integrations::twitch::TwitchEventServices services() {
    integrations::twitch::TwitchEventServices s{runtime, core, alerts, timers, triggers};
    s.communitygift_sub_list = communitygift_sub_list;
    return s;
  }

  // A MESSAGE frame on the topic whose data.message is the decoded
  // `message_json`, as the dispatch hands it on; the caller frees it.
  rt::Handle envelope(const std::string& topic, const std::string& message_json) {
    const rt::Handle frame = rt::json::decode(runtime, R"({"type": "MESSAGE", "data": {"topic": ")" + topic +
                                                           R"(", "message": )" + message_json + "}}");
    EXPECT_NE(frame, rt::kNoHandle) << message_json;
    return frame;
  }

  // Calls the handler with a fresh envelope, frees it, and checks that
  // every map and list made on the way is freed or handed to the engine.
  template <class Handler>
  void handle(Handler handler, const std::string& topic, const std::string& message_json, double channel_id = 44) {
    const rt::Handle frame = envelope(topic, message_json);
    const std::size_t maps_before = runtime.maps().count();
    const std::size_t lists_before = runtime.lists().count();
    const std::size_t fired_before = triggers.received.size();
    handler(services(), frame, channel_id);
    std::size_t copied_maps = 0, copied_lists = 0;
    for (std::size_t i = fired_before; i < triggers.received.size(); ++i)
      count_tree(triggers.received[i].event, copied_maps, copied_lists);
    EXPECT_EQ(runtime.maps().count(), maps_before + copied_maps) << "a map was left behind: " << message_json;
    EXPECT_EQ(runtime.lists().count(), lists_before + copied_lists) << message_json;
    runtime.maps().destroy(frame);
  }

  // The last event as JSON text.
  std::string last_json() {
    EXPECT_FALSE(triggers.received.empty());
    if (triggers.received.empty()) return {};
    return rt::json::encode_map(runtime, triggers.received.back().event);
  }
  rt::Handle last_data() {
    if (triggers.received.empty()) return rt::kNoHandle;
    return runtime.maps().find(triggers.received.back().event, "trigger_data").handle();
  }
  rt::Value event_key(const char* key) {
    if (triggers.received.empty()) return rt::Value("<nothing fired>");
    return runtime.maps().find(triggers.received.back().event, key);
  }
  rt::Value data_key(const char* key) {
    if (triggers.received.empty()) return rt::Value("<nothing fired>");
    return runtime.maps().find(last_data(), key);
  }
  rt::Value gifts_left(const char* gifter) { return runtime.maps().find(communitygift_sub_list, gifter); }

  rt::Runtime runtime;
  core::CoreState core;
  test_support::RecordingAlerts alerts;
  core::TimerQueue timers{runtime, core.dev_log};
  RecordingTriggering triggers{runtime, alerts};
  rt::Handle communitygift_sub_list = rt::kNoHandle;

 private:
  void count_tree(rt::Handle map, std::size_t& maps_out, std::size_t& lists_out) {
    ++maps_out;
    for (const rt::MapStore::Item item : runtime.maps().items(map)) {
      if (item.mark == rt::Mark::Map) count_tree(item.value.handle(), maps_out, lists_out);
      if (item.mark == rt::Mark::List) ++lists_out;  // handlers nest no maps in lists
    }
  }
};

}  // namespace twitch_topics_b

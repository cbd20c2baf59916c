// The YouTube reply handlers behind the program's reply router, over a fresh
// runtime: a reply is made as the runtime reports it and routed; the
// handlers write the accounts, the recent chat, the chat authors, a run's
// variables and toasts, and hand events to a trigger engine that keeps a
// copy of each. What they ask of the polling and the account file is
// recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "integrations/youtube/youtube_accounts.h"
#include "integrations/youtube/youtube_replies.h"
#include "net/http/http_requests.h"
#include "model/decks/deck_services.h"
#include "net/http/http_router.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"

namespace youtube_replies_test {

// One event as the engine received it, as JSON text.
struct FiredEvent {
  int type = 0;
  std::string event;
  bool channel_id_given = false;
};

class EventRecorder final : public model::Triggering {
 public:
  explicit EventRecorder(rt::Runtime& runtime) : runtime_(runtime) {}
  void scr_trigger_system(model::TriggerType type, rt::Handle event_map, const rt::Value& channel_id) override {
    fired.push_back({model::id_of(type), rt::json::encode_map(runtime_, event_map), !channel_id.is_undefined()});
    // The engine takes the event over and frees it with everything in it.
    runtime_.maps().destroy(event_map);
  }
  // Integrations fire by type alone; a side is only ever named by runs.
  void scr_trigger_system(model::TriggerType type, rt::Handle event_map, const rt::Value& channel_id,
                          rt::Side) override {
    scr_trigger_system(type, event_map, channel_id);
  }
  void keep_commands_of_runs() override {}

  std::vector<FiredEvent> fired;

 private:
  rt::Runtime& runtime_;
};

class YouTubeReplyWorld : public ::testing::Test {
 protected:
  YouTubeReplyWorld() {
    core.kv_lan_default = core::src_lan_default();
    auto manual = std::make_unique<rt::ManualClock>();
    clock = manual.get();
    runtime.instances().set_clock(std::move(manual));
    rt::MapStore& maps = runtime.maps();
    http_demands = maps.create();
    global_variable = maps.create();
    maps.set(global_variable, "since_2020", kNow);
    youtube_connection = maps.create();
    live_chat = runtime.lists().create();
    youtube_users = maps.create();
    youtube_message_sent = maps.create();
    router = std::make_unique<net::HttpReplyRouter>(
        net::HttpRouterServices{runtime, alerts, core, http_demands, record_http, global_variable, error_type});
    integrations::youtube::route_youtube_replies(
        *router, {runtime, alerts, core, triggers, youtube_connection, live_chat, youtube_users, youtube_message_sent,
                  global_variable,
                  [this](rt::Handle item, const std::string& refresh, const std::string& access, double lifetime) {
                    return integrations::youtube::refresh_youtube_account(youtube_services(), item, refresh, access,
                                                                          lifetime);
                  },
                  [this] { asked.push_back("save"); },
                  [this](const rt::Value& key) { asked.push_back("categories " + key.to_text()); },
                  [this](const rt::Value& key) { asked.push_back("poll " + key.to_text()); },
                  [this](const rt::Value& key) { asked.push_back("quota " + key.to_text()); },
                  [this] { asked.push_back("pictures"); }});
  }
  ~YouTubeReplyWorld() override {
    rt::MapStore& maps = runtime.maps();
    for (rt::Handle map : {http_demands, global_variable, youtube_connection, youtube_users, youtube_message_sent})
      maps.destroy(map);
    runtime.lists().destroy(live_chat);
  }

  integrations::youtube::YouTubeServices youtube_services() {
    return {runtime, core, alerts, timers, http, http_demands, youtube_connection, total, global_variable, settings};
  }

  static constexpr double kNow = 200000;
  static constexpr const char* kChannel = "UCchannel0000000000000A";

  // A linked account under the key, online with a chat, as the broadcast
  // reply leaves it; `extra` (a JSON object) adds or replaces keys.
  rt::Handle account(const std::string& key = kChannel, std::string_view extra = "{}") {
    rt::MapStore& maps = runtime.maps();
    const rt::Handle record = rt::json::decode(runtime, R"({
      "display_name": "Streamer", "access_token": "at", "refresh_token": "rt", "expires_in": 300000,
      "online": true, "live_waiting": 0, "quota": 0, "country": "US", "categories": [],
      "broadcast_ID": "vid1", "chat_ID": "chat1", "live_viewers": -1,
      "etags": {"get_channel_info": "", "get_category": "", "get_active_broadcast": "", "get_broadcast_stats": "",
                "get_new_subscribers": "", "get_chat": "page0"},
      "next_poll": {"get_channel_info": 0, "get_category": 0, "get_active_broadcast": 0, "get_broadcast_stats": 0,
                    "get_new_subscribers": 0, "get_chat": 0}})");
    const rt::Handle changes = rt::json::decode(runtime, extra);
    for (const rt::MapStore::Item item : maps.items(changes)) {
      if (item.mark == rt::Mark::Map) maps.set_map(record, item.key, maps.deep_copy(item.value.handle()));
      else if (item.mark == rt::Mark::List) maps.set_list(record, item.key, runtime.lists().deep_copy(item.value.handle()));
      else maps.set(record, item.key, item.value);
    }
    maps.destroy(changes);
    maps.set_map(youtube_connection, key, record);
    return record;
  }

  // A demand of `type` under the next request id, with the keys of `keys`
  // (a JSON object); returns it.
  rt::Handle demand(const std::string& type, std::string_view keys = "{}") {
    const rt::Handle map = rt::json::decode(runtime, keys);
    runtime.maps().set(map, "type", type);
    runtime.maps().set_map(http_demands, ++last_id, map);
    return map;
  }
  // The final reply to the last demand; an empty body arrives as the
  // runtime reports one: status -1.
  void reply(double http_status, const std::string& body) {
    rt::MapStore& maps = runtime.maps();
    const rt::Handle record = maps.create();
    maps.set(record, "id", last_id);
    maps.set(record, "status", body.empty() ? -1 : 0);
    maps.set(record, "http_status", http_status);
    maps.set(record, "result", body);
    maps.set(record, "url", "https://www.googleapis.com/youtube/v3/x");
    maps.set(record, "response_headers", -1);
    router->route(record);
    maps.destroy(record);
  }
  // A demand of the account and its reply in one.
  void answer(const std::string& type, double http_status, const std::string& body,
              const std::string& key = kChannel) {
    demand(type, R"({"id": ")" + key + R"("})");
    reply(http_status, body);
  }

  // The map as JSON text read back, as normal() writes its expectation:
  // truth values as the numbers 1 and 0, every number as a real.
  std::string json(rt::Handle map) { return normal(rt::json::encode_map(runtime, map)); }
  std::string json_list(rt::Handle list) { return rt::json::encode_list(runtime, list); }
  // The JSON text as the encoder writes it, for comparing.
  std::string normal(std::string_view text) {
    const rt::Handle map = rt::json::decode(runtime, text);
    std::string written = rt::json::encode_map(runtime, map);
    runtime.maps().destroy(map);
    return written;
  }
  rt::Value field(rt::Handle map, std::string_view path) {
    rt::MapStore& maps = runtime.maps();
    std::size_t start = 0;
    while (true) {
      const std::size_t dot = path.find('.', start);
      const std::string_view key = path.substr(start, dot == std::string_view::npos ? path.size() - start : dot - start);
      if (dot == std::string_view::npos) return maps.find(map, key);
      map = maps.find(map, key).handle();
      start = dot + 1;
    }
  }
  rt::Handle account_record(const std::string& key = kChannel) {
    return runtime.maps().find(youtube_connection, key).handle();
  }
  rt::Handle chat_entry(std::size_t i) { return runtime.lists().get(live_chat, static_cast<std::ptrdiff_t>(i)).handle(); }
  std::string text(std::string_view key) { return core::src_lan_message(core, "Youtube", key); }

  rt::Runtime runtime;
  rt::ManualClock* clock = nullptr;
  core::CoreState core;
  test_support::RecordingAlerts alerts;
  core::TimerQueue timers{runtime, core.dev_log};
  net::RuntimeHttpRequests http{runtime.http()};
  integrations::youtube::YouTubeSettings settings;
  double total = 0;
  EventRecorder triggers{runtime};
  rt::Handle http_demands = rt::kNoHandle;
  rt::Handle global_variable = rt::kNoHandle;
  rt::Handle youtube_connection = rt::kNoHandle;
  rt::Handle live_chat = rt::kNoHandle;
  rt::Handle youtube_users = rt::kNoHandle;
  rt::Handle youtube_message_sent = rt::kNoHandle;
  bool record_http = false;
  double error_type = -1;
  std::unique_ptr<net::HttpReplyRouter> router;
  std::vector<std::string> asked;
  double last_id = 100;
};

}  // namespace youtube_replies_test

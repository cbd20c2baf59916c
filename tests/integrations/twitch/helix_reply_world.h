// The Helix reply handlers behind the program's reply router, over a fresh
// runtime: a reply is made as the runtime reports it and routed, the
// handlers write a run's variable map, the accounts and toasts, and tell
// the open channel points windows; the requests they would make are recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "integrations/twitch/helix_replies.h"
#include "net/http/http_requests.h"
#include "net/http/http_router.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"

namespace twitch_test {

// An open channel points window as the replies see it: what it was handed,
// as JSON, in order; it frees every handle it gets.
class RecordingRewardWindow final : public integrations::twitch::RewardWindow {
 public:
  RecordingRewardWindow(rt::Runtime& runtime, std::string user_id) : runtime_(runtime), user_id_(std::move(user_id)) {}
  std::string broadcaster_id() const override { return user_id_; }
  void list_arrived(integrations::twitch::RewardListKind kind, rt::Handle list) override {
    told.push_back(std::string(kind == integrations::twitch::RewardListKind::All ? "all " : "own ") + take(list));
  }
  void reward_created(rt::Handle reward) override { told.push_back("created " + take(reward)); }
  void reward_edited(rt::Handle reward) override { told.push_back("edited " + take(reward)); }
  void reward_deleted(const std::string& reward_id) override { told.push_back("deleted " + reward_id); }

  std::vector<std::string> told;

 private:
  std::string take(rt::Handle map) {
    if (map == rt::kNoHandle) return "none";
    std::string text = rt::json::encode_map(runtime_, map);
    runtime_.maps().destroy(map);
    return text;
  }
  rt::Runtime& runtime_;
  std::string user_id_;
};

class HelixReplyWorld : public ::testing::Test {
 protected:
  HelixReplyWorld() {
    core.kv_lan_default = core::src_lan_default();
    auto scripted = std::make_unique<rt::ScriptedDialogBackend>();
    dialogs = scripted.get();
    runtime.dialogs().set_backend(std::move(scripted));
    http_demands = runtime.maps().create();
    global_variable = runtime.maps().create();
    twitch_connection = runtime.maps().create();
    router = std::make_unique<net::HttpReplyRouter>(
        net::HttpRouterServices{runtime, alerts, core, http_demands, record_http, global_variable, error_type});
    helix = std::make_unique<integrations::twitch::Helix>(integrations::twitch::HelixServices{
        runtime, core, alerts, http, http_demands, twitch_connection, client_id, helix_settings});
    integrations::twitch::route_helix_replies(
        *router, *helix, {runtime, alerts, core, twitch_connection, reward_windows,
                  [this](const std::string& user_id) { requests.push_back("refresh rewards " + user_id); },
                  [this](const std::string& user_id, const std::string& title, const std::string& game_id,
                         const std::string& language) {
                    requests.push_back("change status " + user_id + "|" + title + "|" + game_id + "|" + language);
                  }});
  }

  // A demand of `type` under the next request id, with the keys of `keys`
  // (a JSON object); returns it.
  rt::Handle demand(const std::string& type, std::string_view keys = "{}") {
    const rt::Handle map = rt::json::decode(runtime, keys);
    runtime.maps().set(map, "type", type);
    runtime.maps().set_map(http_demands, ++last_id, map);
    return map;
  }
  // The target keys of a command's result variable `key` in `variables`.
  void target(rt::Handle demand_map, rt::Handle variables, const std::string& key, double array = -1) {
    runtime.maps().set(demand_map, "object", static_cast<double>(variables));
    runtime.maps().set(demand_map, "key", key);
    runtime.maps().set(demand_map, "array", array);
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
    maps.set(record, "url", "https://api.twitch.tv/helix/x");
    maps.set(record, "response_headers", -1);
    router->route(record);
    maps.destroy(record);
  }
  std::string json(rt::Handle map) { return rt::json::encode_map(runtime, map); }
  std::string normal(std::string_view text) {
    const rt::Handle map = rt::json::decode(runtime, text);
    std::string written = rt::json::encode_map(runtime, map);
    runtime.maps().destroy(map);
    return written;
  }
  std::size_t boxes() const { return dialogs->asked().size(); }
  std::string text(std::string_view key) { return core::src_lan_message(core, "Twitch", key); }

  rt::Runtime runtime;
  core::CoreState core;
  test_support::RecordingAlerts alerts;
  rt::ScriptedDialogBackend* dialogs = nullptr;
  rt::Handle http_demands = rt::kNoHandle;
  rt::Handle global_variable = rt::kNoHandle;
  rt::Handle twitch_connection = rt::kNoHandle;
  integrations::twitch::RewardWindows reward_windows;
  bool record_http = false;
  double error_type = -1;
  std::unique_ptr<net::HttpReplyRouter> router;
  net::RuntimeHttpRequests http{runtime.http()};
  std::string client_id = "qm4kd7rtz2pw9hnvc61jyfaub3es0g";
  integrations::twitch::HelixSettings helix_settings;
  std::unique_ptr<integrations::twitch::Helix> helix;
  std::vector<std::string> requests;
  double last_id = 100;
};

}  // namespace twitch_test

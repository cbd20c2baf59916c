// A runtime on a manual clock with the scheduler wired to the least forms of
// the services its actions call (OBS for real: its connections connect over
// loopback), for the scheduler, keep-alive, begin-step and reset tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/scheduler.h"
#include "integrations/integrations.h"
#include "integrations/obs/obs_connections.h"
#include "net/websocket/ws_client.h"
#include "integrations/twitch/pubsub_connection.h"
#include "integrations/twitch/twitch_chat.h"
#include "integrations/youtube/youtube_polling.h"
#include "net/http/http_requests.h"
#include "core/core_state.h"
#include "core/timers/timer_queue.h"
#include "model/decks/decks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/containers/queues.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"
#include "ui/widgets/alert.h"

namespace scheduler_test {

struct World {
  rt::Runtime runtime;
  core::CoreState core;
  ui::AlertState alerts;
  rt::ManualClock* clock = nullptr;

  // The buttons runs may start; tests add them.
  test_support::RunWorld run_world{runtime, alerts, core};
  test_support::RecordingTriggers triggers{run_world.services()};
  test_support::RecordingConnections connections{runtime};
  rt::Handle global_variable = runtime.maps().create();
  bool record_pubsub = false;
  core::TimerQueue timers{runtime, core.dev_log};
  // The YouTube polling for real, pointed where nothing answers.
  net::RuntimeHttpRequests http{runtime.http()};
  rt::Handle http_demands = runtime.maps().create();
  rt::Handle youtube_connection = runtime.maps().create();
  double total_youtube_quota_used = 0;
  integrations::youtube::YouTubeSettings youtube_settings = [] {
    integrations::youtube::YouTubeSettings settings;
    settings.data_api_base = "http://127.0.0.1:9/youtube/v3/";
    return settings;
  }();
  integrations::youtube::YouTubePolling youtube{{runtime, core, alerts, timers, http, http_demands, youtube_connection,
                                                 total_youtube_quota_used, global_variable, youtube_settings}};
  // Twitch chat for real, pointed where nothing answers: a connect it
  // starts waits for a result no frame ever polls.
  rt::Handle twitch_connection = runtime.maps().create();
  rt::Handle host_check_list = runtime.maps().create();
  bool any_pubsub_listen = true;
  bool record_twitchchat = false;
  integrations::twitch::ChatSettings chat_settings{"127.0.0.1", 9, true};
  integrations::twitch::TwitchChat twitch{{runtime, core, alerts, timers, connections, nullptr, triggers,
                                           twitch_connection, global_variable, any_pubsub_listen, host_check_list,
                                           rt::kNoHandle, rt::kNoHandle, nullptr, rt::kNoHandle, chat_settings,
                                           record_twitchchat}};
  // The program's OBS connector over its own WebSocket client; what OBS
  // answers is not read here.
  struct IgnoredMessages final : net::ReceiveDispatch {
    void scr_data_behavior(double, std::string_view) override {}
  } ignored_messages;
  net::WsClient ws_client{{runtime, core, alerts, timers, connections, ignored_messages}};
  integrations::Integrations obs_state;
  rt::Handle waiting_connection = runtime.maps().create();
  integrations::obs::ObsSettings obs_settings;
  integrations::obs::ObsConnections obs{{runtime, core, alerts, timers, connections, ws_client, triggers, run_world.decks,
                                         global_variable, waiting_connection, obs_state, obs_settings}};
  integrations::twitch::PubSubSettings pubsub_settings{"127.0.0.1", 9};
  integrations::twitch::PubSubConnection pubsub{{runtime, core, alerts, timers, connections, twitch_connection,
                                                 global_variable, any_pubsub_listen, record_pubsub, pubsub_settings,
                                                 {}}};
  int pubsub_connects = 0;
  app::Scheduler scheduler{runtime, app::SchedulerServices{timers, triggers, connections, twitch, obs, youtube, alerts, core,
                                                           global_variable, pubsub}};

  World() {
    obs_state.obs_connection_data = runtime.lists().create();
    obs_state.obs_connection_list = runtime.maps().create();
    auto manual = std::make_unique<rt::ManualClock>();
    clock = manual.get();
    runtime.instances().set_clock(std::move(manual));
    twitch.connect_pubsub = [this] { ++pubsub_connects; };
  }

  // The default chat account, its token good for long.
  void add_chat_account() {
    const rt::Handle account = runtime.maps().create();
    runtime.maps().set(account, "login", "streamer");
    runtime.maps().set(account, "token", "tok");
    runtime.maps().set(account, "default_chat", true);
    runtime.maps().set(account, "expire", 1e9);
    runtime.maps().add_map(twitch_connection, "1", account);
  }

  // An OBS connection "Main" that connects at once (blocking) to the port.
  void add_obs_connection(int port) {
    const rt::Handle record = runtime.maps().create();
    runtime.maps().set(record, "name", "Main");
    runtime.maps().set(record, "ip", "127.0.0.1");
    runtime.maps().set(record, "port", port);
    runtime.maps().set(record, "protocol_type", "OBSws4");
    runtime.maps().set(record, "nonblocking", false);
    runtime.lists().add(obs_state.obs_connection_data, static_cast<double>(record));
    runtime.lists().mark_map(obs_state.obs_connection_data,
                             static_cast<std::ptrdiff_t>(runtime.lists().size(obs_state.obs_connection_data) - 1));
  }
  // The socket of the OBS connection under the name, or undefined.
  rt::Value obs_socket(const char* name) { return runtime.maps().find(obs_state.obs_connection_list, name); }

  std::int64_t now() const { return timers.current_time(); }
  // Moves the clock to the millisecond and drains, as a frame's begin step does.
  std::size_t drain_at(std::int64_t ms) {
    if (ms > now()) clock->advance_ms(ms - now());
    return scheduler.drain();
  }

  rt::Handle make_list(const std::vector<rt::Value>& values = {}) {
    const rt::Handle list = runtime.lists().create();
    for (const rt::Value& value : values) runtime.lists().add(list, value);
    return list;
  }
  // A trigger record map holding the button id, added to the list as a nested map.
  rt::Handle add_record(rt::Handle list, const rt::Value& button_id) {
    const rt::Handle record = runtime.maps().create();
    runtime.maps().set(record, "button_id", button_id);
    runtime.lists().add(list, static_cast<double>(record));
    runtime.lists().mark_map(list, static_cast<std::ptrdiff_t>(runtime.lists().size(list) - 1));
    return record;
  }

  ~World() {
    if (runtime.lists().exists(run_world.decks.truckers)) runtime.lists().destroy(run_world.decks.truckers);
  }

  void add_trigger(model::TriggerType type, const rt::Value& button_id,
                   const std::vector<std::pair<std::string, rt::Value>>& fields = {}) {
    test_support::index_trigger(runtime, run_world.decks, type, button_id, fields);
  }

  std::vector<std::string> started_buttons() const {
    std::vector<std::string> ids;
    for (const test_support::StartedRun& run : triggers.started()) ids.push_back(run.button_id.to_text());
    return ids;
  }
};

}  // namespace scheduler_test

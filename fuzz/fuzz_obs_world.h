// The OBS side's services over a fresh runtime for the OBS fuzz targets:
// recording connections, alerts and triggers, the engine's decks and runs,
// a manual clock and scripted dialogs; connection "Main" is on socket 7.
#pragma once

#include <initializer_list>
#include <memory>
#include <utility>
#include <string_view>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "integrations/integrations.h"
#include "integrations/obs/obs_services.h"
#include "net/sockets/connections.h"
#include "net/websocket/ws_client.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/frame/clock.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"

namespace fuzz {

class NoDispatch final : public net::ReceiveDispatch {
 public:
  void scr_data_behavior(double /*socket*/, std::string_view /*payload*/) override {}
};

struct ObsFuzzWorld {
  static constexpr double kSocket = 7;

  ObsFuzzWorld() {
    runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
    runtime.dialogs().set_backend(std::make_unique<rt::ScriptedDialogBackend>());
    core.kv_lan_default = core::src_lan_default();
    state.obs_connection_list = runtime.maps().create();
    runtime.maps().set(state.obs_connection_list, kSocket, "Main");
    runtime.maps().set(state.obs_connection_list, "Main", kSocket);
  }

  // Fetches waiting for their answers (id, fetch path), sent on the socket
  // by a run of button "b1" that is still running; each stores in "result".
  void wait_for_fetches(std::initializer_list<std::pair<const char*, const char*>> fetches) {
    rt::MapStore& maps = runtime.maps();
    world.add_button("b1", R"({"persistent": false})");
    const rt::InstanceId run = triggers.scr_trigger_button("b1", rt::kNoHandle, -1, false);
    state.fetch_obs_data = maps.create();
    for (const auto& [id, path] : fetches) {
      const rt::Handle fetch = maps.create();
      maps.set(fetch, "fetch", path);
      maps.set(fetch, "variable", "result");
      maps.set(fetch, "id", static_cast<double>(run));
      maps.set(fetch, "button_id", "b1");
      maps.set(fetch, "socket", kSocket);
      maps.set_map(state.fetch_obs_data, id, fetch);
    }
  }

  rt::Runtime runtime;
  core::CoreState core;
  test_support::RecordingAlerts alerts;
  core::TimerQueue timers{runtime, core.dev_log};
  test_support::RecordingConnections connections{runtime};
  NoDispatch dispatch;
  rt::Handle twitch_accounts = rt::kNoHandle;
  net::WsClient ws_client{{runtime, core, alerts, timers, connections, dispatch, twitch_accounts, "", ""}};
  test_support::RunWorld world{runtime, alerts, core};
  test_support::RecordingTriggers triggers{world.services()};
  integrations::Integrations state;
  integrations::obs::ObsSettings settings;
  rt::Handle waiting_connection = rt::kNoHandle;
  integrations::obs::ObsServices s{runtime,     core,  alerts, timers, connections, ws_client, triggers,
                                   world.decks, world.runs.global_variable, waiting_connection, state, settings};
};

}  // namespace fuzz

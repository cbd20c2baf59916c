// The OBS side's services for the OBS fuzz targets: a fresh runtime on a
// manual clock, with recording connections, alerts and triggers, and no
// receive dispatch behind the WebSocket client.
#pragma once

#include <memory>
#include <string_view>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "integrations/integrations.h"
#include "integrations/obs/obs_services.h"
#include "net/websocket/ws_client.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"

namespace fuzz {

class NoDispatch final : public net::ReceiveDispatch {
 public:
  void scr_data_behavior(double /*socket*/, std::string_view /*payload*/) override {}
};

struct ObsFuzzWorld {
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
  integrations::obs::ObsServices s{runtime,
                                   core,
                                   alerts,
                                   timers,
                                   connections,
                                   ws_client,
                                   triggers,
                                   world.decks,
                                   world.runs.global_variable,
                                   waiting_connection,
                                   state,
                                   settings};

  ObsFuzzWorld() {
    runtime.instances().set_clock(std::make_unique<rt::ManualClock>());
    core.kv_lan_default = core::src_lan_default();
  }
};

}  // namespace fuzz

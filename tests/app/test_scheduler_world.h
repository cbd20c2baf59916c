// A runtime on a manual clock with the scheduler wired to the least forms of
// the services its actions call, for the scheduler, keep-alive, begin-step
// and reset tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/scheduler.h"
#include "core/core_state.h"
#include "engine/triggers/trigger_runs.h"
#include "integrations/obs/obs_connect.h"
#include "integrations/twitch/chat_connect.h"
#include "integrations/youtube/youtube_polling.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/containers/queues.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "ui/widgets/alert.h"

namespace scheduler_test {

struct World {
  rt::Runtime runtime;
  rt::RuntimeScope runtime_scope{runtime};
  core::CoreState core;
  core::CoreStateScope core_scope{core};
  ui::AlertState alerts;
  ui::AlertStateScope alert_scope{alerts};
  rt::ManualClock* clock = nullptr;

  engine::Triggers triggers{runtime};
  net::Connections connections{runtime};
  integrations::twitch::TwitchChat twitch{runtime};
  integrations::obs::ObsConnector obs;
  integrations::youtube::YouTubePolling youtube;
  rt::Handle global_variable = runtime.maps().create();
  bool record_pubsub = false;
  app::Scheduler scheduler{runtime};

  World() {
    auto manual = std::make_unique<rt::ManualClock>();
    clock = manual.get();
    runtime.instances().set_clock(std::move(manual));
    scheduler.set_links({&triggers, &connections, &twitch, &obs, &youtube, &global_variable, &record_pubsub});
  }

  std::int64_t now() const { return scheduler.current_time(); }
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

  std::vector<std::string> started_buttons() const {
    std::vector<std::string> ids;
    for (const engine::StartedRun& run : triggers.started()) ids.push_back(run.button_id.to_text());
    return ids;
  }
};

}  // namespace scheduler_test

// The OBS side's services over a given runtime, with recording connections,
// alerts and triggers, for the OBS connection tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "integrations/integrations.h"
#include "integrations/obs/obs_services.h"
#include "net/router/connect_results.h"
#include "net/websocket/ws_client.h"
#include "obs_status_view.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/containers/queues.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "support/recording_services.h"

namespace obs_test {

// Stands in for the receiver of incoming socket data that ws_client is given, so a test can look
// at each payload, or react to it, without the program's own handling running.
class RecordingDispatch final : public net::ReceiveDispatch {
 public:
  void scr_data_behavior(double socket, std::string_view payload) override {
    // The view owns no bytes, so the payload is copied into a string that can be read after the
    // call returns.
    received.emplace_back(socket, std::string(payload));
    // The hook is optional, and calling an empty std::function would throw.
    if (on_message) on_message(socket, payload);
  }
  std::vector<std::pair<double, std::string>> received;
  // Told of each message after it is recorded.
  std::function<void(double, std::string_view)> on_message;
};

// A timer action taken out of the queue: due time, kind and first argument.
struct Scheduled {
  double due = 0;
  int kind = -1;
  rt::Value a2;
  // Due times are compared exactly as doubles, so an expected entry has to be worked out from the
  // same clock reading as the real one.
  bool operator==(const Scheduled&) const = default;
  // GoogleTest finds this by argument-dependent lookup and prints the entry readably when a
  // comparison fails.
  friend void PrintTo(const Scheduled& s, std::ostream* out) {
    *out << "{due " << s.due << ", kind " << s.kind << ", " << s.a2.to_text() << "}";
  }
};

// A request builder's arguments and the exact text it must give.
struct RequestCase {
  std::vector<rt::Value> args;
  std::string json;
};

// Each case through `build`, the arguments shown with a failure.
template <class Build>
void expect_requests(const std::vector<RequestCase>& cases, Build build) {
  for (const RequestCase& c : cases) {
    std::string shown;
    // An undefined argument gets its own mark, so a failure tells it apart from an argument that
    // is text.
    for (const rt::Value& arg : c.args) shown += (arg.is_undefined() ? "<undefined>" : arg.to_text()) + " | ";
    EXPECT_EQ(build(c.args), c.json) << shown;
  }
}

// Declaration order matters here: members are initialised from top to bottom, and the timers, the
// connections, the socket client and the triggers are built from members above them. The runtime
// is only borrowed and must outlive the world, because the destructor still destroys containers in
// it.
struct ObsWorld {
  explicit ObsWorld(rt::Runtime& runtime) : runtime(runtime) {
    core.kv_lan_default = core::src_lan_default();
    state.obs_connection_data = runtime.lists().create();
    state.obs_connection_list = runtime.maps().create();
    waiting_connection = runtime.maps().create();
  }
  ~ObsWorld() {
    rt::MapStore& maps = runtime.maps();
    runtime.lists().destroy(state.obs_connection_data);
    maps.destroy(state.obs_connection_list);
    maps.destroy(waiting_connection);
    maps.destroy(twitch_accounts);
  }
  ObsWorld(const ObsWorld&) = delete;
  ObsWorld& operator=(const ObsWorld&) = delete;

  // The values are matched by position, so their order has to follow the members of ObsServices.
  integrations::obs::ObsServices services() {
    return {runtime,   core,     alerts,          timers,          connections,
            ws_client, triggers, run_world.decks, global_variable, waiting_connection,
            state,     settings};
  }
  net::ConnectResultServices connect_results() {
    return {runtime,
            core,
            alerts,
            timers,
            connections,
            ws_client,
            waiting_connection,
            global_variable,
            state.obs_connection_list,
            state.obs_connection_data,
            triggers};
  }

  // Appends an OBS connection from its JSON text, with its status map.
  rt::Handle add_connection(const std::string& json) {
    const rt::Handle connection = rt::json::decode(runtime, json);
    rt::ListStore& lists = runtime.lists();
    lists.add(state.obs_connection_data, static_cast<double>(connection));
    // The list holds the record's handle as a plain number; the mark on the entry just added, at
    // size minus one, tells the list that the number is a map.
    lists.mark_map(state.obs_connection_data, static_cast<std::ptrdiff_t>(lists.size(state.obs_connection_data) - 1));
    // The status map is filed under the record's name, so the JSON text needs a "name".
    net::make_obs_connection_status(runtime, global_variable, runtime.maps().find(connection, "name"));
    return connection;
  }
  rt::Value status_of(const rt::Value& name, const char* key) {
    const rt::Handle status = obs_test::global_status_map(runtime, global_variable, name);
    // A missing status map gives a text of its own, so it can't be mistaken for a key that is
    // undefined.
    return status == rt::kNoHandle ? rt::Value("<no status>") : runtime.maps().find(status, key);
  }
  // The timer actions scheduled so far, earliest first, taken out.
  std::vector<Scheduled> take_scheduled() {
    rt::PriorityQueueStore& queues = runtime.priority_queues();
    std::vector<Scheduled> all;
    while (queues.size(timers.timer_action_list()) > 0) {
      // The due time is the queue's priority and not part of the entry, so it is read before
      // delete_min removes both.
      const double due = queues.min_priority(timers.timer_action_list()).real();
      const rt::Value entry = queues.delete_min(timers.timer_action_list());
      const auto& values = *entry.array_ref();
      // An entry holds its kind first and its first argument second; an action without arguments
      // leaves a2 undefined.
      all.push_back({due, static_cast<int>(values.at(0).real()), values.size() > 1 ? values[1] : rt::Value()});
    }
    return all;
  }

  rt::Runtime& runtime;
  core::CoreState core;
  test_support::RecordingAlerts alerts;
  core::TimerQueue timers{runtime, core.dev_log};
  test_support::RecordingConnections connections{runtime};
  RecordingDispatch dispatch;
  rt::Handle twitch_accounts = runtime.maps().create();
  net::WsClient ws_client{{runtime, core, alerts, timers, connections, dispatch}};
  test_support::RunWorld run_world{runtime, alerts, core};
  test_support::RecordingTriggers triggers{run_world.services()};
  integrations::Integrations state;
  // Refers into run_world, so run_world has to be declared above it.
  rt::Handle& global_variable = run_world.runs.global_variable;
  rt::Handle waiting_connection = rt::kNoHandle;
  integrations::obs::ObsSettings settings;
};

}  // namespace obs_test

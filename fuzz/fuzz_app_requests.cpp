// Messages of app clients as the app server reads them, before and after
// authentication: nothing a client sends may crash the server, and a client
// that has not authenticated never becomes an authenticated one without the
// right answer. Variable paths reach only the variables of their scope: a
// map of the program whose handle the variables hold as a number, and the
// commands of a button, stay as they were, and the kept variables of a
// button keep their "global" and "local".
#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "fuzz_support.h"
#include "engine/triggers/trigger_runs.h"
#include "net/app_server/app_server.h"
#include "net/sockets/stay_informed.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "support/recording_services.h"

namespace {

class NoAlerts final : public core::Alerts {
 public:
  void scr_alert(std::string_view) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scope scope;
  scope.core.kv_lan_default = core::src_lan_default();
  NoAlerts alerts;
  core::TimerQueue timers{scope.runtime, scope.core.dev_log};
  test_support::RecordingConnections connections{scope.runtime};
  net::StayInformed informed{scope.runtime, connections};
  test_support::RunWorld world{scope.runtime, alerts, scope.core};
  engine::TriggerRuns triggers{world.services()};
  const rt::Handle globals = world.runs.global_variable;
  const rt::Handle persistent = world.decks.persistent_local;
  rt::MapStore& maps = scope.runtime.maps();
  const rt::Handle b1 = world.add_button("B1", R"({"command_list": [{"cmd": 0}]})");
  const rt::Handle commands = maps.find(b1, "command_list").handle();
  const std::string commands_before = rt::json::encode_list(scope.runtime, commands);
  const rt::Handle outside = rt::json::decode(scope.runtime, R"({"v": "x", "l": [1, {"m": 2}], "o": {"p": 3}})");
  const std::string outside_before = rt::json::encode_map(scope.runtime, outside);
  const rt::Handle button = rt::json::decode(scope.runtime, R"({"n": 1, "l": [1, [2], {"a": 3}], "o": {"p": []}})");
  maps.set(button, "global", static_cast<double>(globals));
  maps.set(button, "local", static_cast<double>(button));
  maps.set(button, "h", static_cast<double>(outside));
  maps.set(globals, "h", static_cast<double>(outside));
  maps.set(globals, "b", static_cast<double>(b1));
  maps.set_map(persistent, "B", button);
  const rt::Handle no_accounts = rt::kNoHandle;
  net::AppServerSettings settings;
  settings.password = "secret";
  settings.salt = "salt";
  net::AppServer server{{scope.runtime, scope.core, alerts, timers, connections, informed, triggers, globals,
                         world.decks, no_accounts, settings}};

  connections.add_record(1, net::ConnectionKind::AppClientUnauthenticated);
  server.accept(1, "127.0.0.1", "");
  connections.add_record(2, net::ConnectionKind::AppClient);
  server.connect_app("DRUVO Bridge", 2);
  // Several messages, one per line.
  std::string_view text = fuzz::text_of(data, size);
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    server.receive(1, text.substr(0, end));
    server.receive(2, text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  fuzz::check(maps.exists(outside) && rt::json::encode_map(scope.runtime, outside) == outside_before);
  fuzz::check(!scope.runtime.lists().exists(commands) ||
              rt::json::encode_list(scope.runtime, commands) == commands_before);
  if (maps.exists(persistent) && maps.is_map(persistent, "B") && maps.find(persistent, "B").handle() == button)
    fuzz::check(maps.find(button, "global") == rt::Value(static_cast<double>(globals)) &&
                maps.find(button, "local") == rt::Value(static_cast<double>(button)));
  maps.destroy(outside);
  fuzz::check(connections.record(1) == rt::kNoHandle ||
              connections.field(1, net::slot::kKind).real() ==
                  static_cast<double>(net::ConnectionKind::AppClientUnauthenticated));
  return 0;
}

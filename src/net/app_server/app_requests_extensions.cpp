// Requests of DRUVO Bridge for the extensions it hosts: the commands they
// bring, and the extension trigger.
#include <string>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "core/utils/text_folding.h"
#include "engine/triggers/trigger_runs.h"
#include "model/catalogue/parameter_view.h"
#include "model/command_lists/extension_commands.h"
#include "net/app_server/app_requests.h"
#include "net/app_server/app_server.h"
#include "net/app_server/app_server_limits.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace net {
namespace {

// The stored copy completed: its parameter count, widths and option maps.
void complete_definition(rt::Runtime& runtime, rt::Handle definition) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  maps.set(definition, "allow_obs_id", false);
  namespace keys = model::parameter_keys;
  for (int i = 0;; ++i) {
    if (!maps.has(definition, keys::kind(i))) {
      maps.set(definition, keys::amount, i);
      return;
    }
    if (!maps.has(definition, keys::width(i))) maps.set(definition, keys::width(i), 1);
    const std::string options_key = keys::options(i);
    if (!maps.is_list(definition, options_key)) continue;
    const rt::Handle options = maps.find(definition, options_key).handle();
    const rt::Handle by_position = maps.create();
    for (std::size_t k = 0; k < lists.size(options); ++k)
      maps.set(by_position, static_cast<double>(k), lists.get(options, static_cast<std::ptrdiff_t>(k)));
    maps.set_map(definition, options_key, by_position);
  }
}

}  // namespace

void app_send_extension_commands(AppRequest& r) {
  AppServerServices& s = r.server.services();
  rt::Runtime& runtime = s.runtime;
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle entry = maps.find(r.server.clients(), r.socket).handle();
  if (!maps.exists(entry) || !maps.is_map(entry, "commands") || !maps.is_list(r.request, "Data")) return;
  const rt::Handle commands = maps.find(entry, "commands").handle();
  const rt::Handle data = maps.find(r.request, "Data").handle();
  const std::size_t most_name_bytes = kAppServerLimits.max_extension_name_bytes;
  const std::string client(core::cut_text(maps.find(entry, "name").to_text(), most_name_bytes));
  std::string first_name;
  std::string first_reason;
  std::size_t refused = 0;
  for (std::size_t i = 0; i < lists.size(data); ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    if (lists.mark(data, at) != rt::Mark::Map) continue;
    const rt::Handle received = lists.get(data, at).handle();
    const rt::Value name = maps.find(received, "name");
    if (!name.is_string()) continue;
    // A definition whose parameters would write outside the value slots of
    // a command, or that the editor could not show, is not offered; its
    // author learns why, or the command would just be missing.
    if (const core::Result<> checked = model::check_extension_definition(maps, received); !checked) {
      const std::string shown(core::cut_text(name.string(), most_name_bytes));
      s.core.dev_log.log("Extension command \"" + shown + "\" of " + client + " refused: " + checked.reason() + ".");
      if (refused++ == 0) {
        first_name = shown;
        first_reason = checked.reason();
      }
      continue;
    }
    if (!maps.has(received, "hidden")) maps.set(received, "hidden", false);
    const rt::Handle stored = maps.deep_copy(received);
    maps.set_map(commands, name, stored);
    complete_definition(runtime, stored);
  }
  // One toast for the whole request: a page that sends many bad
  // definitions at each connect must not bury the screen. The names are the
  // client's own: each is folded where it stands in the toast, so that no
  // break in one starts a toast line of its own.
  if (refused == 0) return;
  const std::string client_line = core::folded_line(client), name_line = core::folded_line(first_name);
  if (refused == 1) {
    s.alerts.scr_alert(core::src_lan_message(s.core, "programAlerts", "extensionCommandRefused", client_line, name_line,
                                             first_reason));
  } else {
    s.alerts.scr_alert(core::src_lan_message(s.core, "programAlerts", "extensionCommandsRefused", client_line,
                                             name_line, first_reason, std::to_string(refused - 1)));
  }
}

void app_extension_trigger(AppRequest& r) {
  AppServerServices& s = r.server.services();
  rt::MapStore& maps = s.runtime.maps();
  if (!maps.is_map(r.request, "Data")) return;
  const rt::Handle event = maps.create();
  const rt::Value trigger = maps.find(r.request, "Trigger");
  maps.set(event, "trigger", trigger.is_undefined() ? rt::Value("") : trigger);
  maps.set_map(event, "trigger_data", maps.take(r.request, "Data"));
  s.triggers.scr_trigger_system(engine::TriggerType::Extension, event, rt::Value());
}

}  // namespace net

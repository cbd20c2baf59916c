// The extension commands: Send to Extension hands one of an extension's own
// commands to the Bridge page that hosts it; Trigger Extension Triggers
// fires the extension trigger, as the Bridge does for its extensions. Both
// finish in their frame and show no alert.
#include <string>

#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/expressions/eval_scope.h"
#include "engine/expressions/variable_paths.h"
#include "engine/runs/run_state.h"
#include "model/catalogue/parameter_view.h"
#include "model/decks/deck_services.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

using model::CommandType;
using model::ParameterKind;

CommandResult send_to_extension(CommandCall& call) {
  RunBridge* bridge = call.services.bridge;
  if (!bridge) return CommandResult::go_on();
  rt::MapStore& maps = call.services.runtime.maps();
  const rt::Handle commands = bridge->extension_commands();
  if (!maps.exists(commands)) return CommandResult::go_on();
  const rt::Value name = call.args.raw("extcmd");
  if (!maps.is_map(commands, name)) return CommandResult::go_on();
  const rt::Handle definition = maps.find(commands, name).handle();

  const rt::Handle notice = maps.create();
  maps.set(notice, "upd", "ExecuteCommand");
  maps.set(notice, "CommandName", name);
  const rt::Handle data = maps.create();
  maps.set(data, "FromButton", call.run.button_id);
  // A definition comes from the page: whatever it claims, at most 4096
  // parameters are sent.
  const model::ParameterView parameters(maps, definition);
  const int count = parameters.count();
  for (int i = 0; i < count && i < 4096; ++i) {
    const rt::Value key = parameters.slot(i);
    if (!key.is_string()) continue;
    // The kind decides how a value is sent.
    const std::optional<ParameterKind> kind = parameters.kind(i);
    const rt::Value stored = call.args.raw(key.string());
    rt::Value value;
    if (stored.is_string())
      value = kind == ParameterKind::ValueLine ? call.args.value(key.string()) : call.args.box(key.string());
    else
      value = kind == ParameterKind::Toggle ? rt::Value(stored.truthy()) : stored;
    maps.set(data, key.string(), value);
  }
  maps.set_map(notice, "Data", data);
  bridge->send_to_bridge(notice);
  maps.destroy(notice);
  return CommandResult::go_on();
}

CommandResult trigger_extension_triggers(CommandCall& call) {
  model::Triggering* triggers = call.services.triggers;
  if (!triggers) return CommandResult::go_on();
  rt::MapStore& maps = call.services.runtime.maps();
  const rt::Handle event = maps.create();
  maps.set(event, "trigger", call.args.text(command_keys::b0));
  if (!call.args.raw("b1").to_text().empty()) {
    const rt::Value object = scr_get_variable(call_scope(call), call.args.text("b1"));
    // The runs keep a copy: what the object holds later is not theirs.
    if (const rt::Handle data = users_map(call.services.runtime, object); data != rt::kNoHandle)
      maps.set_map(event, "trigger_data", maps.deep_copy(data));
  }
  if (!maps.is_map(event, "trigger_data")) maps.set_map(event, "trigger_data", maps.create());
  // The runs it starts work for whom this one works for.
  triggers->scr_trigger_system(model::TriggerType::Extension, event, rt::Value(), call.run.side);
  return CommandResult::go_on();
}

}  // namespace

void register_extension_commands(CommandRegistry& registry) {
  registry.add(CommandType::SendToExtension, send_to_extension, "extensions");
  registry.add(CommandType::TriggerExtensionTriggers, trigger_extension_triggers, "extensions");
}

}  // namespace engine

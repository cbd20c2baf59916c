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
#include "model/decks/deck_services.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

using model::CommandType;

// The parameter kinds a definition's "ud" + i names that change how a value
// is sent.
constexpr double kToggle = 2;
constexpr double kValueBox = 15;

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
  // A definition comes from the page; its count is bounded by the record's
  // keys, not by what it claims.
  const double amount = maps.find(definition, "amount").real();
  for (int i = 0; i < amount && i < 4096; ++i) {
    const std::string n = std::to_string(i);
    const rt::Value key = maps.find(definition, "ud_t" + n);
    if (!key.is_string()) continue;
    const double kind = maps.find(definition, "ud" + n).real();
    const rt::Value stored = call.args.raw(key.string());
    rt::Value value;
    if (stored.is_string())
      value = kind == kValueBox ? call.args.value(key.string()) : call.args.box(key.string());
    else
      value = kind == kToggle ? rt::Value(stored.truthy()) : stored;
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
  triggers->scr_trigger_system(model::TriggerType::Extension, event, rt::Value());
  return CommandResult::go_on();
}

}  // namespace

void register_extension_commands(CommandRegistry& registry) {
  registry.add(CommandType::SendToExtension, send_to_extension, "extensions");
  registry.add(CommandType::TriggerExtensionTriggers, trigger_extension_triggers, "extensions");
}

}  // namespace engine

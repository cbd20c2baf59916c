// The variable family: Set Local / Button / Global Variable, Get Button /
// Global Variable, Type of Variable, Delete Variable, Set String Variable,
// Set Boolean and Variable Transition.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_set>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/commands/container_commands.h"
#include "engine/commands/variable_operators.h"
#include "engine/executor/conditions.h"
#include "engine/expressions/numbers.h"
#include "engine/expressions/eval_scope.h"
#include "engine/expressions/value_boxes.h"
#include "engine/expressions/variable_paths.h"
#include "engine/runs/run_state.h"
#include "model/catalogue/command_keys.h"
#include "model/catalogue/command_table.h"
#include "model/decks/button_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

using model::CommandType;

// What one variable command sees: the run's variables and the command.
struct VariableCall {
  explicit VariableCall(CommandCall& call)
      : scope{call.services.runtime, call.services.alerts, call.services.core, call.run.local_variable, call.services.persistent_local},
        command(call.args.record()),
        button_id(call.run.button_id),
        global_variable(call.services.global_variable),
        button_id_list(call.services.button_id_list),
        main_json(call.services.main_json),
        aliased(call.services.aliased) {}

  EvalScope scope;  // the run's variables and persistent_local
  rt::Handle command;
  rt::Value button_id;  // the running button's, for alerts
  rt::Handle global_variable;
  rt::Handle button_id_list;
  rt::Handle main_json;
  AliasedContainers& aliased;
};

rt::Value raw_value(const VariableCall& call, std::string_view key) {
  return call.scope.runtime.maps().find(call.command, key);
}

// A text box read in the given variables.
std::string text_box(const EvalScope& scope, const VariableCall& call, std::string_view key) {
  return scr_parse_box(scope, raw_value(call, key)).to_text();
}

rt::Value value_box(const VariableCall& call, std::string_view key) {
  return scr_parse_parameters(call.scope, raw_value(call, key));
}

// A problem the texts have no key for (a guarded operator, an index too
// large), in the form of the command alerts.
void alert_command(const VariableCall& call, std::string_view reason) {
  const auto types = model::command_types();
  const double type = raw_value(call, "cmd").real();
  const bool known = type >= 0 && type < static_cast<double>(types.size());
  const rt::Value arguments[] = {call.button_id,
                                 known ? rt::Value(types[static_cast<std::size_t>(type)].name) : rt::Value("?"),
                                 rt::Value(raw_value(call, "pos").to_text())};
  call.scope.alerts.scr_alert(
      std::string(reason) +
      core::fill_placeholders(" in button {buttonID}, command {commandName} (#{commandPos})", arguments));
}

void write_or_alert(const VariableCall& call, const VariableTarget& target, rt::Value value) {
  const core::Result<> written = write_variable(call.scope.runtime, target, std::move(value));
  if (!written) alert_command(call, written.reason());
}

// The variable map of a persistent button, kNoHandle for any other id.
rt::Handle button_variables(const VariableCall& call, const std::string& button_id) {
  rt::MapStore& maps = call.scope.runtime.maps();
  if (!maps.exists(call.scope.persistent_local)) return rt::kNoHandle;
  const rt::Value held = maps.find(call.scope.persistent_local, button_id);
  if (!held.is_number() || !maps.exists(held.handle())) return rt::kNoHandle;
  return held.handle();
}

// Empties a variable map down to its two names for the maps themselves.
void reset_variables(rt::Runtime& runtime, rt::Handle variables, rt::Handle global_variable) {
  rt::MapStore& maps = runtime.maps();
  maps.clear(variables);
  maps.set(variables, "global", handle_value(global_variable));
  maps.set(variables, "local", handle_value(variables));
}

// ---- Kinds ----

std::string kind_name(const rt::Value& value) {
  if (value.is_string()) return "string";
  if (value.is_real()) return "number";
  if (value.is_bool()) return "boolean";
  return "undefined";
}

// ---- Copies that own what they hold ----

enum class Owned { Plain, Object, Array };

struct TakenValue {
  rt::Value value;
  Owned kind = Owned::Plain;
};

// The source of Get Button / Global Variable: owned objects and arrays come
// as deep copies, so the two variables stay apart.
TakenValue take_source(rt::Runtime& runtime, const VariableTarget& source) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  if (source.element) {
    const rt::Handle list = element_list_of(runtime, source);
    const std::ptrdiff_t at = element_position_of(source);
    if (list == rt::kNoHandle || at < 0 || static_cast<std::size_t>(at) >= lists.size(list)) return {};
    const rt::Value value = lists.get(list, at);
    if (lists.is_map(list, at)) return {handle_value(maps.deep_copy(value.handle())), Owned::Object};
    // An array inside an array is copied too, so no two variables share it.
    if (lists.is_list(list, at)) return {handle_value(lists.deep_copy(value.handle())), Owned::Array};
    return {value, Owned::Plain};
  }
  if (!maps.exists(source.container)) return {};
  const rt::Value value = maps.find(source.container, source.key);
  if (maps.is_map(source.container, source.key)) return {handle_value(maps.deep_copy(value.handle())), Owned::Object};
  if (maps.is_list(source.container, source.key))
    return {handle_value(lists.deep_copy(value.handle())), Owned::Array};
  return {value, Owned::Plain};
}

void destroy_owned(rt::Runtime& runtime, const TakenValue& taken) {
  if (taken.kind == Owned::Object) runtime.maps().destroy(taken.value.handle());
  if (taken.kind == Owned::Array) runtime.lists().destroy(taken.value.handle());
}

// Stores a taken value with its mark; a copy that finds no place is freed.
void write_owned(const VariableCall& call, const VariableTarget& target, const TakenValue& taken) {
  rt::Runtime& runtime = call.scope.runtime;
  rt::MapStore& maps = runtime.maps();
  // A key written anew moves to the end of its map's order.
  if (!target.element && maps.exists(target.container)) maps.remove(target.container, target.key);
  if (taken.kind == Owned::Plain) return write_or_alert(call, target, taken.value);
  if (target.element) {
    const rt::Handle list = element_list_of(runtime, target);
    const std::ptrdiff_t at = element_position_of(target);
    const core::Result<> written = write_variable(runtime, target, taken.value);
    if (!written) alert_command(call, written.reason());
    if (!written || list == rt::kNoHandle || at < 0) return destroy_owned(runtime, taken);
    if (taken.kind == Owned::Object) runtime.lists().mark_map(list, at);
    else runtime.lists().mark_list(list, at);
    return;
  }
  if (!maps.exists(target.container)) return destroy_owned(runtime, taken);
  if (taken.kind == Owned::Object) maps.set_map(target.container, target.key, taken.value.handle());
  else maps.set_list(target.container, target.key, taken.value.handle());
}

// ---- Aliases ----

// "=" copying a container's handle out of the variable that owns it makes
// the target an alias; the container is noted so that its owner lets it go
// instead of freeing it. Only a plain variable name is followed: a number
// that happens to equal a handle is no alias.
void note_alias(const VariableCall& call, const rt::Value& value) {
  rt::Runtime& runtime = call.scope.runtime;
  const rt::Handle handle = value.is_real() ? value.handle() : rt::kNoHandle;
  if (handle == rt::kNoHandle || (!runtime.maps().exists(handle) && !runtime.lists().exists(handle))) return;
  const rt::Value box = raw_value(call, command_keys::b2);
  const std::string_view text = box.string();
  if (text.empty() || std::string_view("\"'$( -.0123456789").find(text.front()) != std::string_view::npos) return;
  const VariableTarget source = resolve_variable(call.scope, text, IndexForm::Expression);
  const rt::Mark mark = mark_at(runtime, source);
  if (mark == rt::Mark::None || read_variable(runtime, source).handle() != handle) return;
  AliasedContainers& aliased = call.aliased;
  (mark == rt::Mark::Map ? aliased.maps : aliased.lists).insert(handle);
  if (aliased.maps.size() + aliased.lists.size() < aliased.prune_at) return;
  std::erase_if(aliased.maps, [&](rt::Handle h) { return !runtime.maps().exists(h); });
  std::erase_if(aliased.lists, [&](rt::Handle h) { return !runtime.lists().exists(h); });
  aliased.prune_at = std::max<std::size_t>(1024, 2 * (aliased.maps.size() + aliased.lists.size()));
}

// Before the target is assigned over: a container it owns that an alias
// may still name is let go instead of freed with the old value.
void keep_aliased_child(const VariableCall& call, const VariableTarget& target) {
  rt::Runtime& runtime = call.scope.runtime;
  const rt::Mark mark = mark_at(runtime, target);
  if (mark == rt::Mark::None) return;
  std::unordered_set<rt::Handle>& aliased = mark == rt::Mark::Map ? call.aliased.maps : call.aliased.lists;
  const rt::Handle child = read_variable(runtime, target).handle();
  if (aliased.erase(child) == 0) return;
  if (!target.element) {
    runtime.maps().take(target.container, target.key);
    return;
  }
  // Taken out and put back unmarked, so the element keeps its place.
  const rt::Handle list = element_list_of(runtime, target);
  const std::ptrdiff_t at = element_position_of(target);
  runtime.lists().take(list, at);
  runtime.lists().insert(list, at, handle_value(child));
}

// ---- Bodies ----

// Text appended to a variable that holds text grows where it is stored, so
// a loop of appends costs what it appends, not the length so far. False,
// with nothing written, when the target holds no text of a map's own.
bool append_in_place(rt::Runtime& runtime, const VariableTarget& target, const rt::Value& more) {
  if (target.element || !runtime.maps().exists(target.container)) return false;
  if (more.is_string()) return runtime.maps().append_text(target.container, target.key, more.string());
  return runtime.maps().append_text(target.container, target.key, more.to_text());
}

void assign(const VariableCall& call, rt::Handle start_map) {
  rt::Runtime& runtime = call.scope.runtime;
  const EvalScope name_scope = call.scope.with_variables(start_map);
  const rt::Value name = scr_parse_box(name_scope, raw_value(call, command_keys::b0));
  // The index of an element is read in the run's own variables.
  const VariableTarget target = element_target(
      call.scope, scr_prepare_variable(name_scope, name.is_string() ? name.string() : name.to_text()),
      IndexForm::Expression);
  // Compared as stored: an operator is never expanded.
  const rt::Value op_text = raw_value(call, command_keys::b1);
  const std::optional<AssignOperator> op = assign_operator(op_text.string());
  if (!op) return;
  const rt::Value operand = value_box(call, command_keys::b2);
  // "+=" on a text joins texts, as "concat" always does.
  if ((*op == AssignOperator::Concat || *op == AssignOperator::Add) && append_in_place(runtime, target, operand)) return;
  const rt::Value current = read_variable(runtime, target);
  core::Result<rt::Value> result = apply_assign_operator(*op, current, operand);
  if (!result) return alert_command(call, result.reason());
  // Storing a container's own handle over itself would free it.
  if (result.value().is_number() && result.value() == current && !target.element &&
      runtime.maps().exists(target.container) && runtime.maps().mark(target.container, target.key) != rt::Mark::None)
    return;
  if (*op == AssignOperator::Set) note_alias(call, result.value());
  keep_aliased_child(call, target);
  write_or_alert(call, target, std::move(result).value());
}

std::string type_of(const VariableCall& call, const VariableTarget& target) {
  rt::Runtime& runtime = call.scope.runtime;
  rt::MapStore& maps = runtime.maps();
  if (target.element) {
    const rt::Handle list = element_list_of(runtime, target);
    const std::ptrdiff_t at = element_position_of(target);
    if (list != rt::kNoHandle && at >= 0 && runtime.lists().is_map(list, at)) return "object";
    return kind_name(read_variable(runtime, target));
  }
  if (!maps.exists(target.container)) return "undefined";
  if (maps.is_map(target.container, target.key)) return "object";
  if (maps.exists(call.button_id_list) && maps.has(call.button_id_list, target.key)) {
    // The name of a button stands for that button's variables.
    const rt::Handle button = maps.find(call.button_id_list, target.key).handle();
    if (!maps.exists(button) || !runtime.lists().exists(call.main_json)) return "undefined";
    const rt::Value deck = runtime.lists().get(call.main_json, static_cast<std::ptrdiff_t>(maps.find(button, model::button_keys::deck).real()));
    const bool deck_on = maps.exists(deck.handle()) && value_truth(maps.find(deck.handle(), "on"));
    return deck_on && button_variables(call, target.key) != rt::kNoHandle ? "object" : "undefined";
  }
  if (maps.is_list(target.container, target.key)) return "array";
  return kind_name(maps.find(target.container, target.key));
}

void delete_variable(const VariableCall& call) {
  rt::Runtime& runtime = call.scope.runtime;
  rt::MapStore& maps = runtime.maps();
  const rt::Handle run_variables = call.scope.local_variable;
  const rt::Value raw_name = raw_value(call, command_keys::b0);
  if (raw_name.is_undefined() || (raw_name.is_string() && raw_name.string().empty())) {
    if (maps.exists(run_variables)) reset_variables(runtime, run_variables, call.global_variable);
    return;
  }
  const std::string name = text_box(call.scope, call, command_keys::b0);
  if (!maps.has(run_variables, name) && name.find('.') == std::string::npos) {
    const rt::Handle button = button_variables(call, name);
    if (button != rt::kNoHandle) reset_variables(runtime, button, call.global_variable);
    return;
  }
  const VariableTarget target = resolve_variable(call.scope, name, IndexForm::Expression);
  if (target.element) {
    const rt::Handle list = element_list_of(runtime, target);
    const std::ptrdiff_t at = element_position_of(target);
    if (list != rt::kNoHandle && at >= 0 && static_cast<std::size_t>(at) < runtime.lists().size(list))
      runtime.lists().remove(list, at);
    return;
  }
  if (maps.exists(target.container)) maps.remove(target.container, target.key);
}

// ---- The commands ----

CommandResult set_local_variable(CommandCall& command) {
  const VariableCall call(command);
  assign(call, call.scope.local_variable);
  return CommandResult::go_on();
}

CommandResult set_button_variable(CommandCall& command) {
  const VariableCall call(command);
  const std::string id = text_box(call.scope, call, command_keys::b3);
  const rt::Handle button = button_variables(call, id);
  if (button == rt::kNoHandle) return CommandResult::fail("setVariableError", {rt::Value(id)});
  assign(call, button);
  return CommandResult::go_on();
}

CommandResult set_global_variable(CommandCall& command) {
  const VariableCall call(command);
  assign(call, call.global_variable);
  return CommandResult::go_on();
}

CommandResult get_button_variable(CommandCall& command) {
  const VariableCall call(command);
  const std::string id = text_box(call.scope, call, command_keys::b0);
  const rt::Handle button = button_variables(call, id);
  if (button == rt::kNoHandle) return CommandResult::fail("getVariableError", {rt::Value(id)});
  const std::string name = text_box(call.scope, call, command_keys::b1);
  // Read wholly in the button's variables, the index included.
  const EvalScope button_scope = call.scope.with_variables(button);
  const TakenValue taken = take_source(call.scope.runtime, resolve_variable(button_scope, name, IndexForm::Expression));
  write_owned(call, resolve_variable(call.scope, text_box(call.scope, call, command_keys::b2), IndexForm::Expression), taken);
  return CommandResult::go_on();
}

CommandResult get_global_variable(CommandCall& command) {
  const VariableCall call(command);
  const std::string name = text_box(call.scope, call, command_keys::b0);
  const EvalScope global_scope = call.scope.with_variables(call.global_variable);
  const TakenValue taken = take_source(call.scope.runtime, resolve_variable(global_scope, name, IndexForm::Expression));
  write_owned(call, resolve_variable(call.scope, text_box(call.scope, call, command_keys::b1), IndexForm::Expression), taken);
  return CommandResult::go_on();
}

CommandResult type_of_variable(CommandCall& command) {
  const VariableCall call(command);
  const VariableTarget checked = resolve_variable(call.scope, text_box(call.scope, call, command_keys::b1), IndexForm::Expression);
  const std::string kind = type_of(call, checked);
  const core::Result<> written = scr_set_variable(call.scope, text_box(call.scope, call, command_keys::b0), rt::Value(kind));
  if (!written) alert_command(call, written.reason());
  return CommandResult::go_on();
}

CommandResult delete_variable_command(CommandCall& command) {
  delete_variable(VariableCall(command));
  return CommandResult::go_on();
}

CommandResult set_string_variable(CommandCall& command) {
  const VariableCall call(command);
  const VariableTarget target = resolve_variable(call.scope, text_box(call.scope, call, command_keys::b0), IndexForm::Expression);
  const rt::Value text = scr_parse_box(call.scope, raw_value(call, command_keys::b1));
  if (value_truth(raw_value(call, command_keys::v0))) {
    if (!append_in_place(call.scope.runtime, target, text))
      write_or_alert(call, target, rt::Value(read_variable(call.scope.runtime, target).to_text() + text.to_text()));
  } else {
    write_or_alert(call, target, text);
  }
  return CommandResult::go_on();
}

CommandResult set_boolean(CommandCall& command) {
  const VariableCall call(command);
  const VariableTarget target = resolve_variable(call.scope, text_box(call.scope, call, command_keys::b0), IndexForm::Expression);
  write_or_alert(call, target, rt::Value(value_truth(value_box(call, command_keys::b1))));
  return CommandResult::go_on();
}

// Variable Transition's entry for the end step: 0 the command record, 1 its
// type, 2 start and 3 end time, 4 the key, 5 start and 6 end value, 7 the
// duration, 8 the map holding the key, 9 the element position or -1, 10
// "allow decimals", 11 the easing.
constexpr std::size_t kTransitionEntrySize = 12;

CommandResult variable_transition(CommandCall& command) {
  const VariableCall call(command);
  rt::Runtime& runtime = call.scope.runtime;
  const VariableTarget target = resolve_variable(call.scope, text_box(call.scope, call, command_keys::b0), IndexForm::Expression);
  const rt::Value start = value_box(call, command_keys::b1);
  const rt::Value end = value_box(call, command_keys::b2);
  const double duration = assign_number(value_box(call, command_keys::b3));
  const auto now = static_cast<double>(command.services.clock());
  rt::Array entry(kTransitionEntrySize, rt::Value(0));
  entry[0] = handle_value(call.command);
  entry[1] = raw_value(call, "cmd");
  entry[2] = now;
  entry[3] = now + duration;
  entry[4] = rt::Value(target.key);
  entry[5] = start;
  entry[6] = end;
  entry[7] = duration;
  entry[8] = handle_value(target.container);
  entry[9] = target.element ? assign_number(target.index) : -1.0;
  entry[10] = raw_value(call, command_keys::v0);
  entry[11] = raw_value(call, command_keys::v1);
  write_or_alert(call, target, start);
  if (runtime.lists().exists(command.run.transition_list))
    runtime.lists().add(command.run.transition_list, rt::Value::array(std::move(entry)));
  return CommandResult::go_on();
}

}  // namespace

void register_variable_commands(CommandRegistry& registry) {
  constexpr std::string_view family = "variables";
  registry.add(CommandType::SetLocalVariable, set_local_variable, family);
  registry.add(CommandType::SetButtonVariable, set_button_variable, family);
  registry.add(CommandType::SetGlobalVariable, set_global_variable, family);
  registry.add(CommandType::GetButtonVariable, get_button_variable, family);
  registry.add(CommandType::GetGlobalVariable, get_global_variable, family);
  registry.add(CommandType::TypeOfVariable, type_of_variable, family);
  registry.add(CommandType::DeleteVariable, delete_variable_command, family);
  registry.add(CommandType::SetStringVariable, set_string_variable, family);
  registry.add(CommandType::SetBoolean, set_boolean, family);
  registry.add(CommandType::VariableTransition, variable_transition, family);
}

}  // namespace engine

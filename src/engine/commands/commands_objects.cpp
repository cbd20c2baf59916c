// The object family: Create, Stringify, Get / Set Object Variable, Parse
// Array/Object, the size and key walk, and Object to Array.
#include <string>

#include "core/utils/alerts.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/commands/container_commands.h"
#include "engine/runs/run_state.h"
#include "model/catalogue/command_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

using model::CommandType;

// The two kinds of target differ: a list element that holds no map has its content replaced by a
// new empty one, while a named member is only ever added. Running the command twice therefore
// leaves the first object and its members in place in both cases.
CommandResult create_object(CommandCall& command) {
  const ContainerCall call(command);
  rt::Runtime& runtime = call.runtime;
  const VariableTarget target = call.resolve(command_keys::b0);
  if (target.element) {
    // The mark decides, so an element already holding a map keeps it with its contents, while a
    // plain value there gives way to the new map.
    if (mark_at(runtime, target) != rt::Mark::Map) store_owned(runtime, target, runtime.maps().create(), rt::Mark::Map);
    return CommandResult::go_on();
  }
  // Adding never replaces: a member holding anything keeps it.
  if (runtime.maps().exists(target.container) && !runtime.maps().has(target.container, target.key))
    runtime.maps().add_map(target.container, target.key, runtime.maps().create());
  return CommandResult::go_on();
}

// Writes the JSON text of a map into the variable of b0. When there is no map to read, the target
// keeps what it held and no alert is raised.
CommandResult stringify_object(CommandCall& command) {
  const ContainerCall call(command);
  rt::Runtime& runtime = call.runtime;
  rt::MapStore& maps = runtime.maps();
  std::string text;
  if (call.raw_text(command_keys::b1) == "local") {
    // The run's own variables, without the two names for the maps themselves.
    const rt::Handle variables = command.run.local_variable;
    if (!maps.exists(variables)) return CommandResult::go_on();
    // "local" holds the handle of this very map, so encoding with it in place would make the map
    // contain itself. Both names have to go before encode_map runs.
    maps.remove(variables, "local");
    maps.remove(variables, "global");
    text = rt::json::encode_map(runtime, variables);
    // Both entries are rebuilt from the run and the services, so nothing needs saving before the
    // removal. No return may come between the removal and these two lines, or the run would lose
    // the names.
    maps.set(variables, "local", handle_value(variables));
    maps.set(variables, "global", handle_value(command.services.global_variable));
  } else {
    const rt::Handle object = map_at(runtime, call.resolve(command_keys::b1));
    if (object == rt::kNoHandle) return CommandResult::go_on();
    text = rt::json::encode_map(runtime, object);
  }
  const core::Result<> written = write_variable(runtime, call.resolve(command_keys::b0), rt::Value(std::move(text)));
  // A refused write is told as an alert, but the command does not fail and the run goes on.
  if (!written) call.scope.alerts.scr_alert(written.reason());
  return CommandResult::go_on();
}

// The object a command reads by name, or an "objectInvalid" alert.
rt::Handle object_or_alert(const ContainerCall& call, CommandResult& failed) {
  const std::string name = call.text(command_keys::b0);
  const rt::Handle object = existing_map(call.runtime, scr_get_variable(call.scope, name));
  if (object != rt::kNoHandle) return object;
  // Written only on this path. Callers start it as go_on and return it only when they get
  // kNoHandle, so the two results must be set together.
  failed = CommandResult::fail("objectInvalid", {rt::Value(name)});
  return rt::kNoHandle;
}

CommandResult get_object_variable(CommandCall& command) {
  const ContainerCall call(command);
  CommandResult failed = CommandResult::go_on();
  const rt::Handle object = object_or_alert(call, failed);
  if (object == rt::kNoHandle) return failed;
  // The member is passed on as found: no deep copy of a nested map or list is made here.
  call.set_variable(command_keys::b2, call.runtime.maps().find(object, call.text(command_keys::b1)));
  return CommandResult::go_on();
}

CommandResult set_object_variable(CommandCall& command) {
  const ContainerCall call(command);
  CommandResult failed = CommandResult::go_on();
  const rt::Handle object = object_or_alert(call, failed);
  if (object == rt::kNoHandle) return failed;
  rt::MapStore& maps = call.runtime.maps();
  const std::string key = call.text(command_keys::b1);
  const rt::Value value = call.value(command_keys::b2);
  // A member's own child stored over itself would be freed by the replacing.
  if (maps.mark(object, key) != rt::Mark::None && value.is_number() && value == maps.find(object, key))
    return CommandResult::go_on();
  // Reached for a new key, for a member without a mark, and for a value other than the child's own
  // handle. With a child of handle 7, writing 7 has returned above, while writing 8 comes here and
  // replaces the child.
  maps.set(object, key, value);
  return CommandResult::go_on();
}

// The map a walking command reads; no alert when there is none.
rt::Handle walked_object(const ContainerCall& call) {
  return existing_map(call.runtime, scr_get_variable(call.scope, call.text(command_keys::b0)));
}

CommandResult object_get_size(CommandCall& command) {
  const ContainerCall call(command);
  const rt::Handle object = walked_object(call);
  // Without a map the variable is not written, so it keeps the count of an earlier call rather
  // than becoming 0.
  if (object != rt::kNoHandle) call.set_variable(command_keys::b1, static_cast<double>(call.runtime.maps().size(object)));
  return CommandResult::go_on();
}

CommandResult object_get_first_key(CommandCall& command) {
  const ContainerCall call(command);
  const rt::Handle object = walked_object(call);
  if (object != rt::kNoHandle) call.set_variable(command_keys::b1, call.runtime.maps().first(object));
  return CommandResult::go_on();
}

// The walk stores no position of its own: the key in b1 is looked up again on each call and the
// key after it goes to b2. The first-key command writes to b1 instead.
CommandResult object_get_next_key(CommandCall& command) {
  const ContainerCall call(command);
  const rt::Handle object = walked_object(call);
  if (object != rt::kNoHandle) call.set_variable(command_keys::b2, call.runtime.maps().next(object, call.text(command_keys::b1)));
  return CommandResult::go_on();
}

CommandResult parse_array_object(CommandCall& command) {
  const ContainerCall call(command);
  rt::Runtime& runtime = call.runtime;
  const std::string text = call.text(command_keys::b1);
  rt::Handle parsed = rt::kNoHandle;
  rt::Mark kind = rt::Mark::Map;
  if (!text.empty() && text.front() == '[') {
    // A top-level array is parsed as a member of a map, so [1,2] becomes {"d":[1,2]} and the list
    // is then lifted out of "d".
    const rt::Handle wrapper = rt::json::decode(runtime, "{\"d\":" + text + "}");
    if (wrapper == rt::kNoHandle) return CommandResult::fail("jsonWrong");
    // This has to be asked before take, which removes the member from the wrapper.
    const bool is_array = runtime.maps().is_list(wrapper, "d");
    // Taking the member out ends the wrapper's hold on it, so destroying the wrapper next does not
    // free the parsed list with it.
    parsed = runtime.maps().take(wrapper, "d");
    runtime.maps().destroy(wrapper);
    if (!is_array) {
      destroy_container(runtime, parsed, runtime.maps().exists(parsed) ? rt::Mark::Map : rt::Mark::None);
      return CommandResult::fail("jsonWrong");
    }
    kind = rt::Mark::List;
  } else {
    parsed = rt::json::decode(runtime, text);
    if (parsed == rt::kNoHandle) return CommandResult::fail("jsonWrong");
  }
  // The target is resolved only once the text has parsed, so wrong JSON fails above and leaves the
  // variable as it was.
  const VariableTarget target = call.resolve(command_keys::b0);
  // The member is removed first, so the parsed container takes the last
  // place in its map's order.
  if (!target.element && runtime.maps().exists(target.container)) runtime.maps().remove(target.container, target.key);
  // The target becomes the owner, and kind records whether it owns a list or a map.
  store_owned(runtime, target, parsed, kind);
  return CommandResult::go_on();
}

// Builds a new list from the keys or the values of a map. It never overwrites: all checks come
// before the list is created, so no failing path leaves a list without an owner.
CommandResult object_to_array(CommandCall& command) {
  const ContainerCall call(command);
  rt::Runtime& runtime = call.runtime;
  if (call.raw_text(command_keys::b0).empty()) return CommandResult::fail("objectInvalid", {rt::Value(call.text(command_keys::b0))});
  if (call.raw_text(command_keys::b1).empty()) return CommandResult::fail("arrayInvalid", {rt::Value(call.raw_text(command_keys::b1))});
  const rt::Handle object = map_at(runtime, call.resolve(command_keys::b0));
  if (object == rt::kNoHandle) return CommandResult::fail("objectInvalid", {rt::Value(call.text(command_keys::b0))});
  const VariableTarget target = call.resolve(command_keys::b1);
  // Only an undefined target is accepted, so a second run with the same array name fails with
  // "arrayExists".
  if (!read_variable(runtime, target).is_undefined())
    return CommandResult::fail("arrayExists", {rt::Value(call.raw_text(command_keys::b1))});
  // For {"a":1,"b":2}, option 0 gives the list a, b and any other number gives 1, 2.
  const bool values = call.call.args.option(command_keys::v0) != 0;
  const rt::Handle list = runtime.lists().create();
  // Copied plainly: a nested container of the object stays the object's.
  for (const rt::MapStore::Item& item : runtime.maps().items(object))
    runtime.lists().add(list, values ? item.value : item.key);
  store_owned(runtime, target, list, rt::Mark::List);
  return CommandResult::go_on();
}

}  // namespace

// The handlers are local to this file, so the registry is how the rest of the program reaches
// them; a new command needs its own line here.
void register_object_commands(CommandRegistry& registry) {
  constexpr std::string_view family = "objects";
  registry.add(CommandType::CreateObject, create_object, family);
  registry.add(CommandType::StringifyObject, stringify_object, family);
  registry.add(CommandType::GetObjectVariable, get_object_variable, family);
  registry.add(CommandType::SetObjectVariable, set_object_variable, family);
  registry.add(CommandType::ParseArrayObject, parse_array_object, family);
  registry.add(CommandType::ObjectGetSize, object_get_size, family);
  registry.add(CommandType::ObjectGetFirstKey, object_get_first_key, family);
  registry.add(CommandType::ObjectGetNextKey, object_get_next_key, family);
  registry.add(CommandType::ObjectToArray, object_to_array, family);
}

}  // namespace engine

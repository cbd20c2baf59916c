/*
 * Gives container commands their shared tools: reading a command's boxes, turning a box into a
 * variable target, and finding, storing or destroying the maps and lists held there. A
 * ContainerCall bundles the runtime, the variable scope and the command, and its resolve() yields
 * the VariableTarget that the free functions take. Those functions branch on target.element: an
 * element lives at a position in a list held by the variable, anything else under a key in the
 * target's container. Lookups report failure as kNoHandle, -1 or Mark::None, so callers must test
 * the result before using it.
 */
#include "engine/commands/container_commands.h"

#include <cmath>

#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "engine/commands/args.h"
#include "engine/commands/command_services.h"
#include "engine/expressions/numbers.h"
#include "engine/expressions/value_boxes.h"
#include "engine/runs/run_state.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

ContainerCall::ContainerCall(CommandCall& command)
    : runtime(command.services.runtime),
      scope{command.services.runtime, command.services.alerts, command.services.core, command.run.local_variable,
            command.services.persistent_local},
      call(command) {}

rt::Value ContainerCall::raw(std::string_view key) const { return call.args.raw(key); }

// An undefined box gives empty text here, never the text form of an undefined value.
std::string ContainerCall::raw_text(std::string_view key) const {
  const rt::Value stored = raw(key);
  return stored.is_undefined() ? std::string() : stored.to_text();
}

std::string ContainerCall::text(std::string_view key) const { return call.args.text(key); }

rt::Value ContainerCall::value(std::string_view key) const { return call.args.value(key); }

VariableTarget ContainerCall::resolve(std::string_view key) const {
  return resolve_variable(scope, text(key), IndexForm::ValueBox);
}

// A refused write is shown to the user as an alert and not returned, so the caller cannot tell
// that it failed.
void ContainerCall::set_variable(std::string_view key, rt::Value value) const {
  const core::Result<> written = scr_set_variable(scope, text(key), std::move(value));
  if (!written) scope.alerts.scr_alert(written.reason());
}

// The button id, command name and "pos" text follow the caller's own arguments: with two passed
// in, they are the third to fifth.
void ContainerCall::alert(std::string_view key, std::vector<rt::Value> arguments, std::string_view command_name) const {
  arguments.push_back(call.run.button_id);
  arguments.emplace_back(command_name);
  arguments.emplace_back(raw("pos").to_text());
  scope.alerts.scr_alert(core::src_lan_message(scope.core, "CommandsAlerts", key, arguments));
}

// Fractions are cut off, so 2.7 gives 2, while -0.5 gives -1.
std::ptrdiff_t element_position_of(const VariableTarget& target) {
  if (!target.element) return -1;
  const double index = detail::index_number(target.index).value_or(-1);
  // This must precede the cast, since converting NaN or an out-of-range double to an integer is
  // undefined behaviour.
  if (!std::isfinite(index) || index < 0 || index > static_cast<double>(kMaxElementIndex)) return -1;
  return static_cast<std::ptrdiff_t>(index);
}

rt::Handle element_list_of(rt::Runtime& runtime, const VariableTarget& target) {
  if (!target.element) return rt::kNoHandle;
  return held_list(runtime, target.container, target.key);
}

rt::Mark mark_at(rt::Runtime& runtime, const VariableTarget& target) {
  if (target.element) {
    const rt::Handle list = element_list_of(runtime, target);
    const std::ptrdiff_t at = element_position_of(target);
    // In a list of three, position 3 already counts as unmarked.
    if (list == rt::kNoHandle || at < 0 || static_cast<std::size_t>(at) >= runtime.lists().size(list))
      return rt::Mark::None;
    return runtime.lists().mark(list, at);
  }
  if (!runtime.maps().exists(target.container)) return rt::Mark::None;
  return runtime.maps().mark(target.container, target.key);
}

// A fractional number is refused, not cut: 3.0 can be a handle, 3.5 cannot. Whether a container
// exists under the handle is not checked here.
rt::Handle handle_in(const rt::Value& value) {
  if (!value.is_real() && !value.is_int64()) return rt::kNoHandle;
  if (value.is_real() && value.real() != std::floor(value.real())) return rt::kNoHandle;
  return value.handle();
}

rt::Handle existing_map(rt::Runtime& runtime, const rt::Value& value) { return users_map(runtime, value); }

rt::Handle existing_list(rt::Runtime& runtime, const rt::Value& value) { return users_list(runtime, value); }

rt::Handle map_at(rt::Runtime& runtime, const VariableTarget& target) {
  return existing_map(runtime, read_variable(runtime, target));
}

rt::Handle list_at(rt::Runtime& runtime, const VariableTarget& target) {
  return existing_list(runtime, read_variable(runtime, target));
}

void destroy_container(rt::Runtime& runtime, rt::Handle child, rt::Mark mark) {
  if (mark == rt::Mark::Map) runtime.maps().destroy(child);
  if (mark == rt::Mark::List) runtime.lists().destroy(child);
}

// Takes over the child in every case: it ends up stored and marked at the target, or destroyed
// with false returned, after which the caller must not use its handle. The mark must be Map or
// List, because storing treats anything but Map as a list, while destroy_container ignores other
// marks.
bool store_owned(rt::Runtime& runtime, const VariableTarget& target, rt::Handle child, rt::Mark mark) {
  if (target.element) {
    const rt::Handle list = element_list_of(runtime, target);
    const std::ptrdiff_t at = element_position_of(target);
    // A list is also refused as an element of itself; that attempt destroys the list.
    if (list == rt::kNoHandle || at < 0 || list == child) {
      destroy_container(runtime, child, mark);
      return false;
    }
    runtime.lists().set(list, at, handle_value(child));
    if (mark == rt::Mark::Map) runtime.lists().mark_map(list, at);
    else runtime.lists().mark_list(list, at);
    return true;
  }
  if (!runtime.maps().exists(target.container)) {
    destroy_container(runtime, child, mark);
    return false;
  }
  if (mark == rt::Mark::Map) runtime.maps().set_map(target.container, target.key, child);
  else runtime.maps().set_list(target.container, target.key, child);
  return true;
}

}  // namespace engine

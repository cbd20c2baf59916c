// Requests that read and change the global variables and those a persistent
// button keeps, by the same paths a button's commands use.
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/commands/container_commands.h"
#include "engine/expressions/eval_scope.h"
#include "engine/expressions/variable_paths.h"
#include "model/decks/decks.h"
#include "net/app_server/app_requests.h"
#include "net/app_server/app_server.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace net {
namespace {

constexpr std::string_view kGetRefused =
    "You're trying to get a variable from a button that has either, never been triggered before, does not exist, or "
    "is not persistent.";
constexpr std::string_view kSetRefused =
    "You're trying to set a variable on a button that has either, never been triggered before, does not exists, or "
    "is not persistent.";
constexpr std::string_view kReserved = "This variable belongs to the program and cannot be changed.";
constexpr std::string_view kIndexTooLarge = "The index is past the largest allowed.";

// A request's scope: its variable map and how paths are read in it.
struct Scope {
  rt::Handle variables;
  engine::EvalScope eval;
};

std::optional<Scope> scope_of(AppRequest& r, std::string_view refusal) {
  AppServerServices& s = r.server.services();
  rt::MapStore& maps = s.runtime.maps();
  const rt::Value button = maps.find(r.request, "ButtonId");
  rt::Handle variables = rt::kNoHandle;
  if (button.is_string() && button.string() == "global") {
    variables = s.global_variable;
  } else if (maps.exists(s.decks.persistent_local) && maps.is_map(s.decks.persistent_local, button)) {
    variables = maps.find(s.decks.persistent_local, button).handle();
  }
  if (!maps.exists(variables)) {
    maps.set(r.reply, "status", 401);
    maps.set(r.reply, "error", refusal);
    return std::nullopt;
  }
  engine::EvalScope eval{s.runtime, s.alerts, s.core, variables, s.decks.persistent_local};
  eval.walk = engine::EvalScope::Walk::NestedOnly;
  eval.global_variable = s.global_variable;
  return Scope{variables, eval};
}

std::string text_field(AppRequest& r, std::string_view key) {
  const rt::Value value = r.server.services().runtime.maps().find(r.request, key);
  return value.is_string() ? std::string(value.string()) : std::string();
}

void refuse(AppRequest& r, std::string_view error) {
  rt::MapStore& maps = r.server.services().runtime.maps();
  maps.set(r.reply, "status", 401);
  maps.set(r.reply, "error", error);
}

// The keys by which a button's variables reach the global and its own
// maps: a client replacing or deleting them would cut a button off from
// its variables or free the global ones. They are kept in the global map
// and in every button's kept map, whichever scope the path started in.
bool reserved(AppRequest& r, const engine::VariableTarget& target) {
  if (target.element || (target.key != "global" && target.key != "local")) return false;
  AppServerServices& s = r.server.services();
  rt::MapStore& maps = s.runtime.maps();
  if (target.container == s.global_variable) return true;
  if (!maps.exists(s.decks.persistent_local)) return false;
  for (const rt::MapStore::Item item : maps.items(s.decks.persistent_local))
    if (item.mark == rt::Mark::Map && item.value.handle() == target.container) return true;
  return false;
}

// An element path reaches only a list the variables hold as nested: a
// number held under the name is not taken for some list of the program.
engine::VariableTarget checked_element(rt::Runtime& runtime, engine::VariableTarget target) {
  if (target.element && !(runtime.maps().exists(target.container) &&
                          runtime.maps().mark(target.container, target.key) == rt::Mark::List))
    target.container = rt::kNoHandle;
  return target;
}

engine::VariableTarget resolve(const Scope& scope, AppRequest& r) {
  return checked_element(scope.eval.runtime, engine::resolve_variable(scope.eval, text_field(r, "Variable"),
                                                                      engine::IndexForm::ValueBox));
}

bool index_too_large(const engine::VariableTarget& target) {
  return target.element && target.index.is_number() && target.index.real() > engine::kMaxElementIndex;
}

// The request's Value stored at the target: an object or array moves out of
// the request into the variables.
void store_value(AppRequest& r, const engine::VariableTarget& target) {
  rt::Runtime& runtime = r.server.services().runtime;
  rt::MapStore& maps = runtime.maps();
  const rt::Mark mark = maps.mark(r.request, "Value");
  if (mark == rt::Mark::Map || mark == rt::Mark::List) {
    engine::store_owned(runtime, target, maps.take(r.request, "Value"), mark);
    return;
  }
  const rt::Value value = maps.find(r.request, "Value");
  (void)engine::write_variable(runtime, target, value.is_undefined() ? rt::Value::null() : value);
}

// The nested map or list at the target, by its mark: a plain number is
// never taken for a container, so a client reaches only what the variables
// hold.
rt::Handle nested_at(rt::Runtime& runtime, const engine::VariableTarget& target, rt::Mark kind) {
  return engine::mark_at(runtime, target) == kind ? engine::read_variable(runtime, target).handle() : rt::kNoHandle;
}

// The list a path of InsertArrayValue or DeleteArraySlot names.
rt::Handle array_of(const Scope& scope, std::string_view path) {
  return nested_at(scope.eval.runtime, engine::scr_prepare_variable(scope.eval, path), rt::Mark::List);
}

// Slot as a position; nothing for a slot that is not a number.
std::optional<std::ptrdiff_t> slot_of(AppRequest& r) {
  const rt::Value slot = r.server.services().runtime.maps().find(r.request, "Slot");
  if (!slot.is_number() || std::isnan(slot.real())) return std::nullopt;
  const double clamped = std::clamp(std::floor(slot.real()), -1.0, static_cast<double>(engine::kMaxElementIndex) + 1);
  return static_cast<std::ptrdiff_t>(clamped);
}

// The list and slot of InsertArrayValue and DeleteArraySlot; nothing when
// the scope is refused (the reply says so) or there is no list or slot.
struct ArraySlot {
  rt::Handle list;
  std::ptrdiff_t slot;
  std::ptrdiff_t size;
};

std::optional<ArraySlot> array_slot(AppRequest& r) {
  const auto scope = scope_of(r, kSetRefused);
  if (!scope) return std::nullopt;
  const rt::Handle list = array_of(*scope, text_field(r, "Array"));
  const auto slot = slot_of(r);
  if (list == rt::kNoHandle || !slot) return std::nullopt;
  return ArraySlot{list, *slot, static_cast<std::ptrdiff_t>(r.server.services().runtime.lists().size(list))};
}

}  // namespace

void app_get_variable(AppRequest& r) {
  const auto scope = scope_of(r, kGetRefused);
  if (!scope) return;
  rt::Runtime& runtime = r.server.services().runtime;
  rt::MapStore& maps = runtime.maps();
  const engine::VariableTarget target = resolve(*scope, r);
  if (const rt::Handle map = nested_at(runtime, target, rt::Mark::Map); map != rt::kNoHandle) {
    maps.set_map(r.reply, "value", maps.deep_copy(map));
  } else if (const rt::Handle list = nested_at(runtime, target, rt::Mark::List); list != rt::kNoHandle) {
    maps.set_list(r.reply, "value", runtime.lists().deep_copy(list));
  } else {
    const rt::Value value = engine::read_variable(runtime, target);
    maps.set(r.reply, "Value", value.is_undefined() ? rt::Value::null() : value);
  }
}

void app_set_variable(AppRequest& r) {
  const auto scope = scope_of(r, kSetRefused);
  if (!scope) return;
  const engine::VariableTarget target = resolve(*scope, r);
  if (reserved(r, target)) return refuse(r, kReserved);
  if (index_too_large(target)) return refuse(r, kIndexTooLarge);
  store_value(r, target);
}

void app_delete_variable(AppRequest& r) {
  const auto scope = scope_of(r, kSetRefused);
  if (!scope) return;
  rt::Runtime& runtime = r.server.services().runtime;
  const engine::VariableTarget target = resolve(*scope, r);
  if (reserved(r, target)) return refuse(r, kReserved);
  if (!target.element) {
    if (runtime.maps().exists(target.container)) runtime.maps().remove(target.container, target.key);
    return;
  }
  const rt::Handle list = engine::element_list_of(runtime, target);
  const std::ptrdiff_t at = engine::element_position_of(target);
  if (list != rt::kNoHandle && at >= 0 && static_cast<std::size_t>(at) < runtime.lists().size(list))
    runtime.lists().remove(list, at);
}

void app_insert_array_value(AppRequest& r) {
  const auto slot = array_slot(r);
  if (!slot) return;
  rt::Runtime& runtime = r.server.services().runtime;
  const std::ptrdiff_t at = slot->slot < 0 || slot->slot > slot->size ? slot->size : slot->slot;
  rt::MapStore& maps = runtime.maps();
  const rt::Mark mark = maps.mark(r.request, "Value");
  if (mark == rt::Mark::Map || mark == rt::Mark::List) {
    runtime.lists().insert(slot->list, at, engine::handle_value(maps.take(r.request, "Value")));
    if (mark == rt::Mark::Map) runtime.lists().mark_map(slot->list, at);
    else runtime.lists().mark_list(slot->list, at);
    return;
  }
  const rt::Value value = maps.find(r.request, "Value");
  runtime.lists().insert(slot->list, at, value.is_undefined() ? rt::Value::null() : value);
}

void app_delete_array_slot(AppRequest& r) {
  const auto slot = array_slot(r);
  if (!slot || slot->size == 0) return;
  r.server.services().runtime.lists().remove(
      slot->list, slot->slot < 0 || slot->slot >= slot->size ? slot->size - 1 : slot->slot);
}

}  // namespace net

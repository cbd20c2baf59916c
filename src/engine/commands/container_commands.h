// What the object and array commands share: their view of a run's variables
// and the places a path names, a member of a map or an element of a list.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/commands/command_registry.h"
#include "engine/expressions/eval_scope.h"
#include "engine/expressions/variable_paths.h"
#include "runtime/containers/ordered_map.h"
#include "runtime/value.h"

namespace engine {

struct ContainerCall {
  explicit ContainerCall(CommandCall& call);

  rt::Runtime& runtime;
  EvalScope scope;
  CommandCall& call;

  // The stored parameter, unread.
  rt::Value raw(std::string_view key) const;
  std::string raw_text(std::string_view key) const;
  std::string text(std::string_view key) const;
  rt::Value value(std::string_view key) const;
  // scr_prepare_variable with the element rule.
  VariableTarget resolve(std::string_view key) const;
  // scr_set_variable; an index past the limit alerts.
  void set_variable(std::string_view key, rt::Value value) const;
  // An alert of the "CommandsAlerts" texts with a command name of our own.
  void alert(std::string_view key, std::vector<rt::Value> arguments, std::string_view command_name) const;
};

// The list an element target lives in (held_list) and the element's
// position, or kNoHandle / -1 when there is none.
rt::Handle element_list_of(rt::Runtime& runtime, const VariableTarget& target);
std::ptrdiff_t element_position_of(const VariableTarget& target);

// The mark of the value at the target.
rt::Mark mark_at(rt::Runtime& runtime, const VariableTarget& target);

// The user's map or list whose handle the value is (users_map), kNoHandle
// when none: the containers the program keeps are never a command's.
rt::Handle existing_map(rt::Runtime& runtime, const rt::Value& value);
rt::Handle existing_list(rt::Runtime& runtime, const rt::Value& value);

// The map or list whose handle the target holds, kNoHandle when it holds none.
rt::Handle map_at(rt::Runtime& runtime, const VariableTarget& target);
rt::Handle list_at(rt::Runtime& runtime, const VariableTarget& target);

// Stores a container the caller owns at the target with its mark, replacing
// what is there; the target owns it from then on. When the target has no
// place for it, the container is destroyed and false comes back.
bool store_owned(rt::Runtime& runtime, const VariableTarget& target, rt::Handle child, rt::Mark mark);

void destroy_container(rt::Runtime& runtime, rt::Handle child, rt::Mark mark);

// The handle a value holds: a whole number, as handles are stored; 3.5 is no
// handle of map 3.
rt::Handle handle_in(const rt::Value& value);

inline rt::Value handle_value(rt::Handle handle) { return rt::Value(static_cast<double>(handle)); }

}  // namespace engine

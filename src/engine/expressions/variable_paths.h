// Variable names that commands write to or read from: "score",
// "global.score", "player.stats.hp", "inv[2].name", "list[3]", "a\.b".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/utils/result.h"
#include "engine/expressions/eval_scope.h"
#include "runtime/containers/ordered_map.h"
#include "runtime/value.h"

namespace engine {

// Where a name points: a key in a map, or one element of the list held
// under that key.
struct VariableTarget {
  // `object`: the map holding `key`; kNoHandle when the walk reached no map
  // (then reading gives undefined and writing writes nothing).
  rt::Handle container = rt::kNoHandle;
  // `vari`: the last segment, escapes removed; for an element the name of
  // the list member, without its "[index]".
  std::string key;
  bool element = false;
  // `array_value`: the element's index, as its value box gave it.
  rt::Value index;
};

// Element lists grow when written past their end; an index from outside data
// (a chat message, an HTTP reply) must not grow one without bound.
inline constexpr std::size_t kMaxElementIndex = 1'000'000;

// `scr_prepare_variable`: walks the path from scope.local_variable (the
// first name falling back to a persistent button's map) and gives the map
// and last segment. Indexes of earlier segments are read as value boxes.
// The last segment keeps any "[index]": see element_target.
VariableTarget scr_prepare_variable(const EvalScope& scope, std::string_view path);

// The map a walk goes on into from the value under `key` of `map`, or from
// element `position` of `list`: kNoHandle when it goes into none. A nested
// map is always gone into; a plain number as the scope's walk allows.
rt::Handle member_map(const EvalScope& scope, rt::Handle map, std::string_view key);
// The same for the member's value and mark, already looked up.
rt::Handle member_map(const EvalScope& scope, rt::Handle map, std::string_view key, const rt::Value& member,
                      rt::Mark mark);
rt::Handle element_map(const EvalScope& scope, rt::Handle list, std::size_t position);

// The map or list a plain number names when it is one of the user's
// (rt::Owner); kNoHandle for any other value. What a run follows when a
// variable holds a handle: a counter that reaches the number of one of the
// program's containers opens nothing.
rt::Handle users_map(rt::Runtime& runtime, const rt::Value& value);
rt::Handle users_list(rt::Runtime& runtime, const rt::Value& value);

// The list held under `key` of `map`: its own nested list, or one of the
// user's that a plain number there names. kNoHandle otherwise.
rt::Handle held_list(rt::Runtime& runtime, rt::Handle map, const rt::KeyView& key);

// How the index of a last segment "name[index]" is read.
enum class IndexForm {
  ValueBox,    // as typed: arr[i+1] reads the variable named "i+1"
  Expression,  // wrapped in parentheses: arr[i+1] computes i + 1
};

// The element rule: a key whose last character is "]" names an element of
// the list under the text before its first "["; the index is read in
// `scope` (the run's own variables, even when the name was resolved in
// another map). Any other target comes back unchanged.
VariableTarget element_target(const EvalScope& scope, VariableTarget target, IndexForm form);

// scr_prepare_variable and then element_target, both in one scope.
VariableTarget resolve_variable(const EvalScope& scope, std::string_view path, IndexForm form);

// The value at the target: undefined when its map, key, list or position
// does not exist.
rt::Value read_variable(rt::Runtime& runtime, const VariableTarget& target);

// Stores the value at the target, plain (a map or list handle is stored
// without the nested mark). A missing container writes nothing, as does a
// negative element index or one of a member that holds no list. Fails, and
// writes nothing, only for an element index past kMaxElementIndex: the
// caller alerts with the reason.
core::Result<> write_variable(rt::Runtime& runtime, const VariableTarget& target, rt::Value value);

// `scr_get_variable` and `scr_set_variable`: resolve_variable with the
// index as a value box, then read or write.
rt::Value scr_get_variable(const EvalScope& scope, std::string_view path);
core::Result<> scr_set_variable(const EvalScope& scope, std::string_view path, rt::Value value = {});

}  // namespace engine

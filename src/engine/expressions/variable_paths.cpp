/*
 * Resolves a dotted path to a container map, a last key and perhaps a list index, then reads or
 * writes that place. scr_prepare_variable walks the segments before the last one, element_target
 * splits off a closing "[index]", and read_variable or write_variable acts on the result. Marks on
 * members and elements say which numbers own a container; for unmarked numbers scope.walk decides
 * how far the walk may follow them. A step that leads nowhere gives kNoHandle, which is carried to
 * the end, so such a path reads as undefined and a write to it changes nothing.
 */
#include "engine/expressions/variable_paths.h"

#include <cmath>
#include <optional>
#include <string>

#include "engine/expressions/numbers.h"
#include "engine/expressions/value_boxes.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

constexpr std::size_t npos = std::string::npos;

// kNoHandle is ruled out first, so a scope handle that is not set matches no number.
bool holds_handle(const rt::Value& value, rt::Handle handle) {
  return handle != rt::kNoHandle && value.is_number() && value.real() == static_cast<double>(handle);
}

// The handle a plain number stands for: a whole number, as handles are
// stored (3.5 names no container).
rt::Handle whole_handle(const rt::Value& value) {
  if (value.is_int64()) return value.handle();
  // NaN is turned away here too, since it never equals its own floor.
  if (!value.is_real() || value.real() != std::floor(value.real())) return rt::kNoHandle;
  return value.handle();
}

// A list position from an index value; none for a negative one or one that
// is no number.
std::optional<std::size_t> position_of(const rt::Value& index) {
  // A text counts by its leading number, and fractions are cut: "2abc" and 2.7 both give 2. -0.5
  // is negative and gives none.
  const std::optional<double> number = detail::index_number(index);
  if (!number || std::isnan(*number) || *number < 0) return std::nullopt;
  // Held down before the cast, which would be undefined for infinity or a double beyond the range
  // of size_t.
  if (*number >= 9.0e15) return static_cast<std::size_t>(9.0e15);
  return static_cast<std::size_t>(*number);
}

// The map the element "name[index]" of the list under name in `map` leads
// into, the index read as a value box as typed.
rt::Handle intermediate_map(const EvalScope& scope, rt::Handle map, std::string_view segment) {
  // The segment must end in "]", which callers check; the length below drops that character. For
  // "list[2]" `open` is 4 and one character is taken, "2". With "grid[1][2]" the index text is
  // "1][2".
  const std::size_t open = segment.find('[');
  if (open == npos) return rt::kNoHandle;
  // Read before the list is looked up, so a bad index box may alert even when there is no such
  // list.
  const rt::Value index = scr_parse_parameters(scope, segment.substr(open + 1, segment.size() - 1 - (open + 1)));
  const std::string_view name = segment.substr(0, open);
  const rt::MapStore& maps = scope.runtime.maps();
  // held_list would also accept an unmarked number that names a user's list; a NestedOnly walk
  // must not pass through one.
  if (scope.walk == EvalScope::Walk::NestedOnly && !(maps.exists(map) && maps.is_list(map, name))) return rt::kNoHandle;
  const rt::Handle list = held_list(scope.runtime, map, name);
  const std::optional<std::size_t> position = position_of(index);
  if (list == rt::kNoHandle || !position) return rt::kNoHandle;
  return element_map(scope, list, *position);
}

}  // namespace

rt::Handle users_map(rt::Runtime& runtime, const rt::Value& value) {
  const rt::Handle handle = whole_handle(value);
  // For a value that is no whole number the handle is already kNoHandle, so either answer of
  // users() ends in kNoHandle.
  return runtime.maps().users(handle) ? handle : rt::kNoHandle;
}

rt::Handle users_list(rt::Runtime& runtime, const rt::Value& value) {
  const rt::Handle handle = whole_handle(value);
  return runtime.lists().users(handle) ? handle : rt::kNoHandle;
}

// Unlike the map steps this does not look at scope.walk: an unmarked number may name a user's list
// in either case. Callers that need an owned list check the mark themselves, as intermediate_map
// does.
rt::Handle held_list(rt::Runtime& runtime, rt::Handle map, const rt::KeyView& key) {
  const rt::MapStore& maps = runtime.maps();
  if (!maps.exists(map)) return rt::kNoHandle;
  const std::optional<rt::MapStore::Item> member = maps.find_item(map, key);
  if (!member) return rt::kNoHandle;
  switch (member->mark) {
    case rt::Mark::List:
      return runtime.lists().exists(member->value.handle()) ? member->value.handle() : rt::kNoHandle;
    case rt::Mark::None:
      return users_list(runtime, member->value);
    case rt::Mark::Map:
      break;
  }
  return rt::kNoHandle;
}

rt::Handle member_map(const EvalScope& scope, rt::Handle map, std::string_view key) {
  const rt::MapStore& maps = scope.runtime.maps();
  if (!maps.exists(map)) return rt::kNoHandle;
  const std::optional<rt::MapStore::Item> member = maps.find_item(map, key);
  if (!member) return rt::kNoHandle;
  return member_map(scope, map, key, member->value, member->mark);
}

// Takes a member already looked up, so BoxReader::member needs no second search. The mark decides
// first; the number alone counts only when there is none.
rt::Handle member_map(const EvalScope& scope, rt::Handle map, std::string_view key, const rt::Value& member,
                      rt::Mark mark) {
  switch (mark) {
    case rt::Mark::Map:
      return scope.runtime.maps().exists(member.handle()) ? member.handle() : rt::kNoHandle;
    case rt::Mark::List:
      return rt::kNoHandle;  // its number is a list's, whatever map has the same
    case rt::Mark::None:
      break;
  }
  if (scope.walk == EvalScope::Walk::UserContainers) return users_map(scope.runtime, member);
  // Without UserContainers, an unmarked number leads on only under these two names, and only if it
  // still holds the expected handle. A "global" member overwritten with another number leads
  // nowhere.
  if (key == "global" && holds_handle(member, scope.global_variable) && scope.runtime.maps().exists(scope.global_variable))
    return scope.global_variable;
  // "local" must refer to the very map it was found in, so "local.local.x" stays in one map and
  // ends at its x.
  if (key == "local" && holds_handle(member, map)) return map;
  return rt::kNoHandle;
}

rt::Handle element_map(const EvalScope& scope, rt::Handle list, std::size_t position) {
  const rt::ListStore& lists = scope.runtime.lists();
  // The position is checked against the size before the element or its mark is read.
  if (!lists.exists(list) || position >= lists.size(list)) return rt::kNoHandle;
  const auto at = static_cast<std::ptrdiff_t>(position);
  const rt::Value element = lists.get(list, at);
  switch (lists.mark(list, at)) {
    case rt::Mark::Map:
      return scope.runtime.maps().exists(element.handle()) ? element.handle() : rt::kNoHandle;
    case rt::Mark::List:
      return rt::kNoHandle;
    case rt::Mark::None:
      break;
  }
  // Elements have no names, so the "global" and "local" exceptions of member_map have no
  // counterpart here.
  return scope.walk == EvalScope::Walk::UserContainers ? users_map(scope.runtime, element) : rt::kNoHandle;
}

// For "a.b.c" this enters a, then b, and returns b's map with the key "c". The last segment is not
// looked up, so a write can name a member that does not exist yet.
VariableTarget scr_prepare_variable(const EvalScope& scope, std::string_view path) {
  rt::MapStore& maps = scope.runtime.maps();
  VariableTarget target;
  // The path is shortened in place inside target.key; what remains after the last cut is the key.
  std::string& vari = target.key;
  vari.assign(path);
  rt::Handle object = maps.exists(scope.local_variable) ? scope.local_variable : rt::kNoHandle;

  // A "." at the very start never separates (".hidden" is one name).
  std::size_t dot = vari.find('.', 1);
  if (dot == npos) {
    target.container = object;
    return target;
  }

  // The first segment, which may name a persistent button.
  std::size_t search_from;  // a "." is looked for at or after this index
  // In "a\.b.c" the backslash goes and the search resumes at index 3, the second ".", so the first
  // name becomes "a.b".
  if (vari[dot - 1] == '\\') {
    vari.erase(dot - 1, 1);
    // Looked up later as a plain member, without the fallback.
    search_from = dot + 1;
  } else {
    // `name` is a view into `vari`, so it must be used up before the erase below.
    const std::string_view name = std::string_view(vari).substr(0, dot);
    if (vari[dot - 1] == ']') {
      object = intermediate_map(scope, object, name);
    } else if (object != rt::kNoHandle && maps.has(object, name)) {
      // A name present in the run wins even if it leads to no map; the persistent buttons are
      // asked only when it is absent.
      object = member_map(scope, object, name);
    } else if (object != rt::kNoHandle && maps.exists(scope.persistent_local)) {
      object = member_map(scope, scope.persistent_local, name);
    } else {
      object = rt::kNoHandle;
    }
    vari.erase(0, dot + 1);
    // Starting at 1 keeps a leading "." part of the name for later segments as well: "a..b" ends
    // with the key ".b".
    search_from = 1;
  }

  // The later segments; the character before each "." decides.
  while ((dot = vari.find('.', search_from)) != npos) {
    if (vari[dot - 1] == '\\') {
      vari.erase(dot - 1, 1);
      search_from = dot + 1;
      continue;
    }
    const std::string_view name = std::string_view(vari).substr(0, dot);
    // After a failed step the loop goes on cutting, so the key is still the last segment, but
    // later index boxes are no longer evaluated.
    if (object != rt::kNoHandle) {
      object = vari[dot - 1] == ']' ? intermediate_map(scope, object, name) : member_map(scope, object, name);
    }
    vari.erase(0, dot + 1);
    search_from = 1;
  }
  target.container = object;
  return target;
}

VariableTarget element_target(const EvalScope& scope, VariableTarget target, IndexForm form) {
  const std::string& key = target.key;
  if (key.empty() || key.back() != ']') return target;
  const std::size_t open = key.find('[');
  // "x]" has no index: it stays the plain key it is.
  if (open == npos) return target;
  // Copied out before the key is cut, since `key` is target.key itself. "arr[i+1]" gives "i+1"; as
  // an Expression it becomes "(i+1)" and is calculated, while as a ValueBox it is read as a
  // variable path.
  std::string index_box = key.substr(open + 1, key.size() - 1 - (open + 1));
  if (form == IndexForm::Expression) index_box = "(" + index_box + ")";
  // Evaluated once here and kept as a value, so reading and then writing the same target uses the
  // same index.
  target.index = scr_parse_parameters(scope, index_box);
  target.key.erase(open);
  target.element = true;
  return target;
}

VariableTarget resolve_variable(const EvalScope& scope, std::string_view path, IndexForm form) {
  return element_target(scope, scr_prepare_variable(scope, path), form);
}

rt::Value read_variable(rt::Runtime& runtime, const VariableTarget& target) {
  if (!runtime.maps().exists(target.container)) return {};
  if (!target.element) return runtime.maps().find(target.container, target.key);
  const rt::Handle list = held_list(runtime, target.container, target.key);
  const std::optional<std::size_t> position = position_of(target.index);
  if (list == rt::kNoHandle || !position) return {};
  return runtime.lists().get(list, static_cast<std::ptrdiff_t>(*position));
}

// A missing container, a key that holds no list and an unusable index all return success without
// writing; only an index past the limit is reported as a failure.
core::Result<> write_variable(rt::Runtime& runtime, const VariableTarget& target, rt::Value value) {
  if (!runtime.maps().exists(target.container)) return {};
  if (!target.element) {
    runtime.maps().set(target.container, target.key, std::move(value));
    return {};
  }
  const rt::Handle list = held_list(runtime, target.container, target.key);
  const std::optional<std::size_t> position = position_of(target.index);
  if (list == rt::kNoHandle || !position) return {};
  if (*position > kMaxElementIndex) {
    return core::fail("The array index " + target.index.to_text() + " of " + target.key + " is past the limit of " +
                      std::to_string(kMaxElementIndex) + ".");
  }
  runtime.lists().set(list, static_cast<std::ptrdiff_t>(*position), std::move(value));
  return {};
}

rt::Value scr_get_variable(const EvalScope& scope, std::string_view path) {
  return read_variable(scope.runtime, resolve_variable(scope, path, IndexForm::ValueBox));
}

// The path and its index are resolved before anything is written, so the index sees the variables
// as they were.
core::Result<> scr_set_variable(const EvalScope& scope, std::string_view path, rt::Value value) {
  return write_variable(scope.runtime, resolve_variable(scope, path, IndexForm::ValueBox), std::move(value));
}

}  // namespace engine

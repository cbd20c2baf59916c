// The array family: Create, Insert, Remove, Pull, Replace, Get Size, Random,
// Shuffle, Sort, Concat, Find Value, Stringify, Clear, Map and Filter.
#include <cmath>
#include <optional>
#include <string>

#include "core/utils/alerts.h"
#include "core/texts/texts.h"
#include "core/utils/dev_log.h"
#include "core/core_state.h"
#include "engine/commands/args.h"
#include "engine/commands/command_registry.h"
#include "engine/commands/command_services.h"
#include "engine/commands/container_commands.h"
#include "engine/commands/variable_operators.h"
#include "engine/executor/conditions.h"
#include "engine/runs/run_state.h"
#include "model/catalogue/command_keys.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"

namespace engine {

namespace {

using model::CommandType;

// Declared ahead because holds and map_holds call each other.
bool map_holds(rt::Runtime& runtime, rt::Handle map, rt::Handle wanted);

// The array a command names in b0, or an "arrayInvalid" alert.
struct NamedArray {
  // Kept beside the list because Array Random derives the name of the weight list from it.
  VariableTarget target;
  // kNoHandle means that the alert has already been raised, so callers just return go_on and the
  // run continues.
  rt::Handle list = rt::kNoHandle;
};

// The alert quotes b0 as it is stored, not the value it evaluates to.
NamedArray named_array(const ContainerCall& call, std::string_view command_name) {
  NamedArray named{call.resolve(command_keys::b0), rt::kNoHandle};
  named.list = list_at(call.runtime, named.target);
  if (named.list == rt::kNoHandle) call.alert("arrayInvalid", {rt::Value(call.raw_text(command_keys::b0))}, command_name);
  return named;
}

// A position parameter: "top" is the last element (or, to insert, past
// it); anything else a value box. Empty when it reads as no number.
std::optional<std::ptrdiff_t> position_of(const ContainerCall& call, std::string_view key, std::size_t top) {
  // A missing position counts as "top". Insert passes the size as top, so "top" appends; the other
  // commands pass the last index. With 3 elements that is 3 for Insert and 2 for Remove.
  const rt::Value stored = call.raw(key);
  if (stored.is_undefined() || (stored.is_string() && stored.string() == "top"))
    return static_cast<std::ptrdiff_t>(top);
  const rt::Value value = call.value(key);
  std::optional<double> number;
  if (value.is_number()) number = value.real();
  else if (value.is_string()) number = leading_number(value.string());
  // NaN and infinity must be gone before the cast below, which is undefined for a number that
  // doesn't fit the integer type. The two limits that follow serve the same end.
  if (!number || !std::isfinite(*number)) return std::nullopt;
  // Far outside any list: the same as -1 or past the end.
  if (*number < -1) return -1;
  if (*number > static_cast<double>(kMaxElementIndex) + 1) return static_cast<std::ptrdiff_t>(kMaxElementIndex) + 1;
  // The cast cuts towards zero: 2.9 gives 2, and -0.5 gives 0, the first element. Only from -1
  // downwards does the position stay negative.
  return static_cast<std::ptrdiff_t>(*number);
}

// With size 3, positions 0 to 2 pass, while -1, 3 and an empty position do not. In an empty array
// nothing passes.
bool inside(std::optional<std::ptrdiff_t> at, std::size_t size) {
  return at && *at >= 0 && static_cast<std::size_t>(*at) < size;
}

// Creates an array only as a variable of its own; a name that points at an element gets the alert
// instead.
CommandResult create_array(CommandCall& command) {
  const ContainerCall call(command);
  rt::Runtime& runtime = call.runtime;
  const VariableTarget target = call.resolve(command_keys::b0);
  if (target.element) return CommandResult::fail("arrayCreationFail");
  // The key test leaves whatever is already stored there alone, so running the command again
  // doesn't empty a filled array.
  if (runtime.maps().exists(target.container) && !runtime.maps().has(target.container, target.key))
    runtime.maps().add_list(target.container, target.key, runtime.lists().create());
  return CommandResult::go_on();
}

CommandResult array_insert(CommandCall& command) {
  const ContainerCall call(command);
  // Logged before the array and position are checked, so an insert that ends up doing nothing
  // still shows in the log.
  command.services.core.dev_log.log(rt::json::encode_map(call.runtime, command.args.record()));
  const NamedArray array = named_array(call, "Array Insert");
  if (array.list == rt::kNoHandle) return CommandResult::go_on();
  rt::ListStore& lists = call.runtime.lists();
  const std::size_t size = lists.size(array.list);
  const std::optional<std::ptrdiff_t> at = position_of(call, command_keys::b1, size);
  // A position equal to the size is allowed and appends. Anything further out is dropped without
  // an alert, so an insert never leaves a gap.
  if (!at || *at < 0 || static_cast<std::size_t>(*at) > size) return CommandResult::go_on();
  lists.insert(array.list, *at, call.value(command_keys::b2));
  return CommandResult::go_on();
}

CommandResult array_remove(CommandCall& command) {
  const ContainerCall call(command);
  const NamedArray array = named_array(call, "Array Remove");
  if (array.list == rt::kNoHandle) return CommandResult::go_on();
  rt::ListStore& lists = call.runtime.lists();
  const std::size_t size = lists.size(array.list);
  // Subtracting (size > 0) gives the last index without wrapping round at zero: size 3 gives 2 and
  // size 0 gives 0, which inside then turns down.
  const std::optional<std::ptrdiff_t> at = position_of(call, command_keys::b1, size - (size > 0));
  if (inside(at, size)) lists.remove(array.list, *at);
  return CommandResult::go_on();
}

CommandResult array_pull(CommandCall& command) {
  const ContainerCall call(command);
  const NamedArray array = named_array(call, "Array Pull");
  if (array.list == rt::kNoHandle) return CommandResult::go_on();
  rt::ListStore& lists = call.runtime.lists();
  const std::size_t size = lists.size(array.list);
  const std::optional<std::ptrdiff_t> at = position_of(call, command_keys::b1, size - (size > 0));
  if (size == 0 || !inside(at, size)) {
    // A pull that finds nothing still writes b2, so the variable can't keep the value of an
    // earlier pull.
    call.set_variable(command_keys::b2, rt::Value());
    return CommandResult::go_on();
  }
  // Value and mark are read before take, because the element has left the list afterwards. take
  // returns the handle of a nested container, or kNoHandle for a plain value, which then goes
  // through the ordinary assignment.
  const rt::Value taken = lists.get(array.list, *at);
  const rt::Mark mark = lists.mark(array.list, *at);
  const rt::Handle child = lists.take(array.list, *at);
  if (child == rt::kNoHandle) {
    call.set_variable(command_keys::b2, taken);
    return CommandResult::go_on();
  }
  // A pulled object or array goes to its new variable whole, and lives as
  // long as that variable.
  store_owned(call.runtime, call.resolve(command_keys::b2), child, mark);
  return CommandResult::go_on();
}

// Unlike Insert and Remove, this accepts a position past the end, up to kMaxElementIndex, and
// leaves it to set.
CommandResult array_replace(CommandCall& command) {
  const ContainerCall call(command);
  const NamedArray array = named_array(call, "Array Replace");
  if (array.list == rt::kNoHandle) return CommandResult::go_on();
  rt::ListStore& lists = call.runtime.lists();
  const std::size_t size = lists.size(array.list);
  // An empty array has no last element. Without this test "top" would read as position 0 and the
  // value would be written there.
  if (size == 0 && call.raw_text(command_keys::b1) == "top") return CommandResult::go_on();
  const std::optional<std::ptrdiff_t> at = position_of(call, command_keys::b1, size - (size > 0));
  if (!at || *at < 0) return CommandResult::go_on();
  // position_of caps large numbers at one past the limit, just enough to be caught here. The alert
  // therefore shows that capped figure rather than the number typed.
  if (static_cast<std::size_t>(*at) > kMaxElementIndex) {
    call.scope.alerts.scr_alert(core::src_lan_message(call.scope.core, "programAlerts", "arrayPositionPastLimit",
                                                      static_cast<double>(*at), call.raw_text(command_keys::b0),
                                                      static_cast<double>(kMaxElementIndex)));
    return CommandResult::go_on();
  }
  const rt::Value value = call.value(command_keys::b2);
  // An element's own child stored over itself would be freed by the replacing.
  if (lists.mark(array.list, *at) != rt::Mark::None && value == lists.get(array.list, *at))
    return CommandResult::go_on();
  lists.set(array.list, *at, value);
  return CommandResult::go_on();
}

// When the array isn't found, b1 keeps its old value.
CommandResult array_get_size(CommandCall& command) {
  const ContainerCall call(command);
  const NamedArray array = named_array(call, "Array Size");
  if (array.list != rt::kNoHandle) call.set_variable(command_keys::b1, static_cast<double>(call.runtime.lists().size(array.list)));
  return CommandResult::go_on();
}

// Picks one element, evenly or by weight, and writes the element to b1 and its position to b2.
// Weights come from a second variable with the same key plus "_weight", so an array "loot" is
// weighted by "loot_weight".
CommandResult array_random(CommandCall& command) {
  const ContainerCall call(command);
  const NamedArray array = named_array(call, "Array Random");
  if (array.list == rt::kNoHandle) return CommandResult::go_on();
  rt::Runtime& runtime = call.runtime;
  rt::ListStore& lists = runtime.lists();
  const std::size_t size = lists.size(array.list);
  rt::Handle weights = rt::kNoHandle;
  // An array that is itself an element of another container has no variable name to extend, so it
  // is drawn from evenly.
  if (!array.target.element && runtime.maps().exists(array.target.container)) {
    const rt::Value held = runtime.maps().find(array.target.container, array.target.key + "_weight");
    weights = existing_list(runtime, held);
    // Weights pair with elements by position, so a list of another length is ignored as a whole
    // and the draw is even.
    if (weights != rt::kNoHandle && lists.size(weights) != size) weights = rt::kNoHandle;
  }
  std::size_t picked = 0;
  if (weights != rt::kNoHandle) {
    double total = 0;
    for (const rt::ListElement& weight : lists.elements(weights)) total += assign_number(weight.value);
    // r falls on a line as long as all the weights together, and the loop finds the stretch it
    // lies in. Weights 1, 3 and 6 give a total of 10: r = 0.5 picks 0, r = 3.9 picks 1, and r = 4
    // picks 2, since 4 < 4 fails and 4 < 10 holds.
    const double r = runtime.random().random_real(total);
    double running = 0;
    for (const rt::ListElement& weight : lists.elements(weights)) {
      running += assign_number(weight.value);
      // The comparison is strict so that a weight of 0 adds no stretch and its element is passed
      // over, even when r is 0.
      if (r < running) break;
      ++picked;
    }
  } else if (size > 0) {
    picked = static_cast<std::size_t>(std::floor(runtime.random().random_real(static_cast<double>(size))));
    // Keeps the index inside the array should the draw come out as size itself.
    if (picked >= size) picked = size - 1;
  }
  // Either output name may be left blank, and that result is then not stored.
  if (!call.raw_text(command_keys::b1).empty())
    call.set_variable(command_keys::b1, lists.get(array.list, static_cast<std::ptrdiff_t>(picked)));
  if (!call.raw_text(command_keys::b2).empty()) call.set_variable(command_keys::b2, static_cast<double>(picked));
  return CommandResult::go_on();
}

// Reorders this list alone. A "_weight" list keeps its order, so its weights then belong to other
// elements; the same goes for Array Sort.
CommandResult array_shuffle(CommandCall& command) {
  const ContainerCall call(command);
  const NamedArray array = named_array(call, "Array Shuffle");
  if (array.list != rt::kNoHandle) call.runtime.lists().shuffle(array.list);
  return CommandResult::go_on();
}

CommandResult array_sort(CommandCall& command) {
  const ContainerCall call(command);
  const NamedArray array = named_array(call, "Array Sort");
  // Without a stored v0 the order is ascending.
  const rt::Value ascending = call.raw(command_keys::v0);
  if (array.list != rt::kNoHandle)
    call.runtime.lists().sort(array.list, ascending.is_undefined() || value_truth(ascending));
  return CommandResult::go_on();
}

// Whether the list is `wanted` or holds it, however deeply nested.
bool holds(rt::Runtime& runtime, rt::Handle list, rt::Handle wanted) {
  // Compares handles and not contents, so an equal copy elsewhere doesn't count.
  if (list == wanted) return true;
  for (const rt::ListElement& element : runtime.lists().elements(list)) {
    // Only elements marked as a list or map are followed. A handle stored as a plain value is not
    // taken for a child.
    if (element.mark == rt::Mark::List && holds(runtime, element.value.handle(), wanted)) return true;
    if (element.mark == rt::Mark::Map && map_holds(runtime, element.value.handle(), wanted)) return true;
  }
  return false;
}

// The map's own handle isn't compared, because array_concat looks for a list; lists inside the map
// are compared by holds.
bool map_holds(rt::Runtime& runtime, rt::Handle map, rt::Handle wanted) {
  for (const rt::MapStore::Item& item : runtime.maps().items(map)) {
    if (item.mark == rt::Mark::List && holds(runtime, item.value.handle(), wanted)) return true;
    if (item.mark == rt::Mark::Map && map_holds(runtime, item.value.handle(), wanted)) return true;
  }
  return false;
}

// Appends the elements of b1 to b0 and, when v0 is true, removes b1 afterwards. Nested containers
// are handed over in a move and deep-copied otherwise, so a copy shares no children with its
// source. A name that leads to no array ends the command without an alert.
CommandResult array_concat(CommandCall& command) {
  const ContainerCall call(command);
  rt::Runtime& runtime = call.runtime;
  rt::ListStore& lists = runtime.lists();
  const rt::Handle target = list_at(runtime, call.resolve(command_keys::b0));
  const VariableTarget source_target = call.resolve(command_keys::b1);
  const rt::Handle source = list_at(runtime, source_target);
  if (target == rt::kNoHandle || source == rt::kNoHandle) return CommandResult::go_on();
  // An array moved onto itself, or into an array inside it, stays: deleting
  // the source would delete the target too, so it is copied instead.
  const bool move = value_truth(call.raw(command_keys::v0)) && !holds(runtime, source, target);
  // Counted once, before anything is added, because source and target may be the same list. [1, 2]
  // joined to itself becomes [1, 2, 1, 2] and stops; a size read in each round would keep growing.
  const std::size_t count = lists.size(source);
  for (std::size_t i = 0; i < count; ++i) {
    const auto at = static_cast<std::ptrdiff_t>(i);
    const rt::Mark mark = lists.mark(source, at);
    const rt::Value value = lists.get(source, at);
    if (mark == rt::Mark::None) {
      lists.add(target, value);
      continue;
    }
    rt::Handle child = rt::kNoHandle;
    if (move) {
      child = lists.take(source, at);
      // take closes the gap it leaves, so a placeholder goes in to keep the later positions in
      // step with i. From [A, 5], taking A leaves [5]; the insert makes it [-1, 5], and round 1
      // still reads 5. The placeholders disappear with the source.
      lists.insert(source, at, -1);
    } else {
      child = mark == rt::Mark::Map ? runtime.maps().deep_copy(value.handle()) : lists.deep_copy(value.handle());
    }
    // The child goes in as a bare handle value, and the mark set on the last position then makes
    // it a nested container of target. Without the mark it would pass for a plain value, to holds
    // as well.
    lists.add(target, handle_value(child));
    const auto last = static_cast<std::ptrdiff_t>(lists.size(target) - 1);
    if (mark == rt::Mark::Map) lists.mark_map(target, last);
    else lists.mark_list(target, last);
  }
  if (!move) return CommandResult::go_on();
  // Must be read before the entry is removed, since the mark goes with it. A marked entry frees
  // its list on removal; an entry that merely refers to the list does not, so the list is then
  // destroyed separately. Doing both would free it twice.
  const bool owned = mark_at(runtime, source_target) == rt::Mark::List;
  if (source_target.element) lists.remove(element_list_of(runtime, source_target), element_position_of(source_target));
  else runtime.maps().remove(source_target.container, source_target.key);
  if (!owned) lists.destroy(source);
  return CommandResult::go_on();
}

// Equality of finding and sorting: numbers within 0.00000001, a text
// against a number by its leading number, texts by their bytes.
bool same_element(const rt::Value& a, const rt::Value& b) {
  constexpr double kTolerance = 0.00000001;
  if (a.is_number() && b.is_number()) return std::fabs(a.real() - b.real()) <= kTolerance;
  if (a.is_string() && b.is_string()) return a.string() == b.string();
  if (a.is_number() && b.is_string()) {
    // A text with no leading number equals no number.
    const std::optional<double> n = leading_number(b.string());
    return n && std::fabs(a.real() - *n) <= kTolerance;
  }
  // The swapped call lands in the number-against-text case above, so this recurses only once.
  if (a.is_string() && b.is_number()) return same_element(b, a);
  return a.is_undefined() && b.is_undefined();
}

// Writes the position of the first match to b2, or -1 when there is none. The variable must carry
// the list mark itself; otherwise the result is also -1, without an alert.
CommandResult array_find_value(CommandCall& command) {
  const ContainerCall call(command);
  const VariableTarget target = call.resolve(command_keys::b0);
  double found = -1;
  if (mark_at(call.runtime, target) == rt::Mark::List) {
    // Evaluated before the reference to the elements is taken, so no expression runs while the
    // loop is reading the list.
    const rt::Value wanted = call.value(command_keys::b1);
    const rt::ListData& elements = call.runtime.lists().elements(read_variable(call.runtime, target).handle());
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (same_element(elements[i].value, wanted)) {
        found = static_cast<double>(i);
        break;
      }
    }
  }
  call.set_variable(command_keys::b2, found);
  return CommandResult::go_on();
}

CommandResult stringify_array(CommandCall& command) {
  const ContainerCall call(command);
  // Goes by the value the name yields and not by its mark, so a variable that only refers to a
  // list is encoded too. Where there is no list, b1 receives an empty text.
  const rt::Handle list = existing_list(call.runtime, scr_get_variable(call.scope, call.text(command_keys::b0)));
  std::string text;
  if (list != rt::kNoHandle) text = rt::json::encode_list(call.runtime, list);
  call.set_variable(command_keys::b1, rt::Value(std::move(text)));
  return CommandResult::go_on();
}

CommandResult array_clear(CommandCall& command) {
  const ContainerCall call(command);
  const VariableTarget target = call.resolve(command_keys::b0);
  // The list is emptied in place and keeps its handle, so other variables that refer to it see the
  // empty array.
  if (mark_at(call.runtime, target) == rt::Mark::List)
    call.runtime.lists().clear(read_variable(call.runtime, target).handle());
  return CommandResult::go_on();
}

// Map and Filter: the source array in b1, or an "arrayInvalid" alert.
rt::Handle transformed_source(const ContainerCall& call, std::string_view command_name) {
  const rt::Value name{call.raw_text(command_keys::b1)};
  // The target name is checked here too, before the caller creates a list that would have nowhere
  // to go. The alert quotes the source name in either case.
  if (call.raw_text(command_keys::b0).empty() || call.raw_text(command_keys::b1).empty()) {
    call.alert("arrayInvalid", {name}, command_name);
    return rt::kNoHandle;
  }
  const rt::Handle source = list_at(call.runtime, call.resolve(command_keys::b1));
  if (source == rt::kNoHandle) call.alert("arrayInvalid", {name}, command_name);
  return source;
}

// Map and Filter store their new array in b0: over the source when they
// name the same variable, else only where nothing is stored yet.
void store_transformed(const ContainerCall& call, rt::Handle made, std::string_view command_name) {
  rt::Runtime& runtime = call.runtime;
  const VariableTarget target = call.resolve(command_keys::b0);
  // The stored names are compared as text, so two spellings of one variable count as different and
  // lead to the alert.
  if (call.raw_text(command_keys::b0) != call.raw_text(command_keys::b1) && !read_variable(runtime, target).is_undefined()) {
    // Nothing owns the new list yet, so it has to be freed on this path or it would stay alive
    // unreachable.
    runtime.lists().destroy(made);
    call.alert("arrayExists", {rt::Value(call.raw_text(command_keys::b0))}, command_name);
    return;
  }
  // When both names match, this replaces the source, which is possible because the callers have
  // finished reading it.
  store_owned(runtime, target, made, rt::Mark::List);
}

// Texts and undefined elements respond only to "concat" and pass through every other operator
// unchanged: "ab" with b3 "c" becomes "abc". b3 is evaluated again for each element that uses it.
rt::Value mapped(const rt::Value& element, const std::string& op, const ContainerCall& call) {
  if (element.is_string() || element.is_undefined()) {
    if (op != "concat") return element;
    return rt::Value(element.to_text() + call.value(command_keys::b3).to_text());
  }
  const std::optional<AssignOperator> assign = assign_operator(op);
  // An unknown operator leaves the element as it is.
  if (!assign) return element;
  core::Result<rt::Value> result = apply_assign_operator(*assign, element, call.value(command_keys::b3));
  // An operation that cannot be done (a zero divisor) leaves the element.
  return result ? std::move(result).value() : element;
}

CommandResult array_map(CommandCall& command) {
  const ContainerCall call(command);
  const rt::Handle source = transformed_source(call, "Array Map");
  if (source == rt::kNoHandle) return CommandResult::go_on();
  rt::ListStore& lists = call.runtime.lists();
  // Owned by nobody until store_transformed stores or destroys it, so a return added in between
  // must destroy it.
  const rt::Handle made = lists.create();
  const rt::Value stored_op = call.raw(command_keys::b2);
  const std::string op = stored_op.is_undefined() ? "=" : stored_op.to_text();
  for (std::size_t i = 0; i < lists.size(source); ++i)
    lists.add(made, mapped(lists.get(source, static_cast<std::ptrdiff_t>(i)), op, call));
  store_transformed(call, made, "Array Map");
  return CommandResult::go_on();
}

// Sorts the element into equal, less or greater, and each case lists the operators it satisfies.
// For 5 against 7 the second case applies, so "<", "<=" and "!=" keep it. An operator not listed
// keeps nothing.
bool passes(const rt::Value& element, const std::string& op, const ContainerCall& call) {
  if (compare_values(element, Comparison::Equal, call.value(command_keys::b3))) return op == "==" || op == "<=" || op == ">=";
  // An element that isn't a number can pass only by equality, so "!=" drops a text that differs.
  if (!element.is_number()) return false;
  if (compare_values(element, Comparison::Less, call.value(command_keys::b3))) return op == "<" || op == "<=" || op == "!=";
  // Whatever is neither equal nor less counts as greater.
  return op == ">" || op == ">=" || op == "!=";
}

CommandResult array_filter(CommandCall& command) {
  const ContainerCall call(command);
  const rt::Handle source = transformed_source(call, "Array Filter");
  if (source == rt::kNoHandle) return CommandResult::go_on();
  rt::ListStore& lists = call.runtime.lists();
  const rt::Handle made = lists.create();
  const rt::Value stored_op = call.raw(command_keys::b2);
  const std::string op = stored_op.is_undefined() ? "==" : stored_op.to_text();
  for (std::size_t i = 0; i < lists.size(source); ++i) {
    const rt::Value element = lists.get(source, static_cast<std::ptrdiff_t>(i));
    // Kept elements stay in their order: [4, 9, 2] with ">" and 3 gives [4, 9].
    if (passes(element, op, call)) lists.add(made, element);
  }
  store_transformed(call, made, "Array Filter");
  return CommandResult::go_on();
}

}  // namespace

void register_array_commands(CommandRegistry& registry) {
  // A literal, because the registry stores only a view of the name.
  constexpr std::string_view family = "arrays";
  registry.add(CommandType::CreateArray, create_array, family);
  registry.add(CommandType::ArrayInsert, array_insert, family);
  registry.add(CommandType::ArrayRemove, array_remove, family);
  registry.add(CommandType::ArrayPull, array_pull, family);
  registry.add(CommandType::ArrayReplace, array_replace, family);
  registry.add(CommandType::ArrayGetSize, array_get_size, family);
  registry.add(CommandType::ArrayRandom, array_random, family);
  registry.add(CommandType::ArrayShuffle, array_shuffle, family);
  registry.add(CommandType::ArraySort, array_sort, family);
  registry.add(CommandType::ArrayConcat, array_concat, family);
  registry.add(CommandType::ArrayFindValue, array_find_value, family);
  registry.add(CommandType::StringifyArray, stringify_array, family);
  registry.add(CommandType::ArrayClear, array_clear, family);
  registry.add(CommandType::ArrayMap, array_map, family);
  registry.add(CommandType::ArrayFilter, array_filter, family);
}

}  // namespace engine

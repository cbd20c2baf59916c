/*
 * Reads from a request's demand where its result should go, and writes a value there once the
 * reply has come. The target is either a key of a map or one element of the list held under that
 * key. Everything that can fail is checked before the first change, and the mode decides what
 * becomes of the old value and who owns the new one.
 */
#include "net/http/deliver_result.h"

#include <cmath>
#include <cstddef>

#include "engine/expressions/variable_paths.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace net {

namespace {

// -2 is not within the tolerance, so it goes on to the element path and is refused there by the
// range check.
bool whole_variable(double array) { return std::fabs(array - -1) <= 0.00001; }

// A nested object or array the element holds is unmarked but not freed: its
// handle may still be held elsewhere.
void unmark_element(rt::ListStore& lists, rt::Handle list, std::ptrdiff_t at) {
  if (at >= static_cast<std::ptrdiff_t>(lists.size(list)) || lists.mark(list, at) == rt::Mark::None) return;
  // Read before the take, then put back at the same position, so later elements keep their places.
  const rt::Value held = lists.get(list, at);
  (void)lists.take(list, at);
  lists.insert(list, at, held);
}

}  // namespace

ResultTarget result_target_of(const rt::MapStore& maps, rt::Handle demand) {
  ResultTarget target;
  const rt::Value object = maps.find(demand, "object");
  if (object.is_number()) target.object = object.handle();
  target.key = maps.find(demand, "key");
  const rt::Value array = maps.find(demand, "array");
  target.array = array.is_number() ? array.real() : -1;
  return target;
}

bool scr_deliver_result(rt::Runtime& runtime, const ResultTarget& target, const rt::Value& value, DeliverMode mode) {
  rt::MapStore& maps = runtime.maps();
  if (!maps.exists(target.object)) return false;
  if (!target.key.is_string() && !target.key.is_number()) return false;

  if (whole_variable(target.array)) {
    if (mode == DeliverMode::Plain && maps.mark(target.object, target.key) != rt::Mark::None)
      (void)maps.take(target.object, target.key);  // left alone, see unmark_element
    if (mode == DeliverMode::Owning)
      maps.set_map(target.object, target.key, value.handle());
    else
      maps.set(target.object, target.key, value);
    return true;
  }

  const rt::Handle list = engine::held_list(runtime, target.object, target.key);
  rt::ListStore& lists = runtime.lists();
  if (list == rt::kNoHandle) return false;
  // Written as a negated range so that NaN fails too, and tested before the cast, which is
  // undefined for a double out of range. A fraction is cut off: 2.7 writes element 2.
  if (!(target.array >= 0 && target.array <= static_cast<double>(engine::kMaxElementIndex))) return false;
  const auto at = static_cast<std::ptrdiff_t>(target.array);
  // Only an owned map at the element is freed; an owned list there is not.
  if (mode == DeliverMode::Plain || lists.is_list(list, at)) unmark_element(lists, list, at);
  lists.set(list, at, value);
  // Marked after the write, so that the mark belongs to the new map.
  if (mode == DeliverMode::Owning) lists.mark_map(list, at);
  return true;
}

}  // namespace net

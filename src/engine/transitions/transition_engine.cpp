/*
 * Moves a run's transition list one frame on. end_step looks up the type number of each entry in
 * kKinds, hands the entry and the current time to the method found there, and removes the entry
 * when that method returns true. Entries are plain arrays whose positions depend on the type, so a
 * method here must agree with the code that built its entry. The run itself is destroyed once its
 * actions, its wait and its list are all used up.
 */
#include "engine/transitions/transition_engine.h"

#include <cmath>
#include <optional>
#include <utility>

#include "engine/commands/command_services.h"
#include "engine/commands/variable_operators.h"
#include "engine/runs/obj_active_button.h"
#include "engine/transitions/obs_motions.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

// A position past the end reads as one shared default value, so a short entry needs no size test
// by the caller. The reference may point into the entry, so it must not be kept once the entry
// changes.
const rt::Value& at(const rt::Array& entry, std::size_t index) {
  static const rt::Value kMissing;
  return index < entry.size() ? entry[index] : kMissing;
}

double number(const rt::Array& entry, std::size_t index) { return at(entry, index).real(); }

}  // namespace

void release_hold(const rt::Array& entry, RunInput& input) {
  const double type = number(entry, 1);
  if (type == 3) {
    if (number(entry, 4) > 0.5) input.key_release(static_cast<int>(number(entry, 4)));
    if (at(entry, 5).truthy()) input.key_release(kVirtualKeyControl);
    if (at(entry, 6).truthy()) input.key_release(kVirtualKeyAlt);
    if (at(entry, 7).truthy()) input.key_release(kVirtualKeyShift);
  } else if (type == 155) {
    input.mouse_release(static_cast<int>(number(entry, 2)));
  }
}

// At half time, t = 0.5, smooth 1 gives about 0.71, smooth 2 about 0.29, and smooth 3 and linear
// 0.5. t is not clamped, so a linear transition asked after its end goes past 1.
double scr_transition(double start, double duration, double now, double smooth) {
  const double t = (now - start) / duration;
  constexpr double kHalfPi = 1.570796;  // six decimals, as stored motions were tuned to
  if (std::fabs(smooth - 2) <= 0.00001) return 1 - std::sin(kHalfPi + kHalfPi * t);
  if (std::fabs(smooth - 1) <= 0.00001) return std::sin(kHalfPi * t);
  if (std::fabs(smooth - 3) <= 0.00001) return std::fabs(std::cos(3.141592653589793 * t) - 1) * 0.5;
  return t;
}

// A new entry type needs a row here: end_step leaves an entry without one in the list, and a list
// that is not empty keeps the run alive.
const TransitionEngine::KindEntry TransitionEngine::kKinds[] = {
    {3, &TransitionEngine::key_hold},
    {19, &TransitionEngine::variable_transition},
    {23, &TransitionEngine::motion},
    {38, &TransitionEngine::motion},
    {39, &TransitionEngine::motion},
    {40, &TransitionEngine::motion},
    {41, &TransitionEngine::motion},
    {42, &TransitionEngine::motion},
    {67, &TransitionEngine::motion},
    {137, &TransitionEngine::overtime},
    {145, &TransitionEngine::motion},
    {155, &TransitionEngine::mouse_hold},
};

void TransitionEngine::end_step(ObjActiveButton& run) {
  rt::ListStore& lists = runtime_.lists();
  const rt::Handle transitions = run.state.transition_list;
  if (lists.exists(transitions)) {
    std::ptrdiff_t count = 0;
    const std::size_t size = lists.size(transitions);
    // n counts the entries there were at the start, count is the position in the shrinking list.
    // When the second of three is removed, count drops from 1 to 0 and the step brings it back to
    // 1, where the third now stands.
    for (std::size_t n = 0; n < size; ++n, ++count) {
      const rt::Value entry = lists.get(transitions, count);
      if (!entry.is_array()) continue;
      const double type = number(*entry.array_ref(), 1);
      for (const KindEntry& kind : kKinds) {
        if (std::fabs(type - kind.type) > 0.00001) continue;
        // Read afresh: a write of a transition may move the clock on.
        const auto now = static_cast<double>(runtime_.instances().current_time());
        if ((this->*kind.advance)(*entry.array_ref(), now)) {
          lists.remove(transitions, count);
          --count;
        }
        break;
      }
    }
  }
  // Read after the loop, so a run whose last entry has just left ends in the same frame. A list
  // that no longer exists counts as empty.
  const bool finished = run.action_list.empty() && run.state.wait_until == WaitKind::None &&
                        (!lists.exists(transitions) || lists.size(transitions) == 0);
  if (finished) run.destroy();
}

bool TransitionEngine::key_hold(rt::Array& entry, double now) {
  if (now < number(entry, 3)) return false;
  release_hold(entry, input_);
  return true;
}

bool TransitionEngine::variable_transition(rt::Array& entry, double now) {
  rt::MapStore& maps = runtime_.maps();
  const rt::Handle target = at(entry, 8).handle();
  // With the map gone there is nothing left to write to, so the entry leaves.
  if (!maps.exists(target)) return true;
  const bool going = now < number(entry, 3);
  // The end is written as the user gave it ("100" stays a text, true a
  // boolean); only the values on the way are numbers.
  rt::Value value = at(entry, 6);
  if (going) {
    const double eased = scr_transition(number(entry, 2), number(entry, 7), now, number(entry, 11));
    const double start = assign_number(at(entry, 5));
    double between = start + (assign_number(at(entry, 6)) - start) * eased;
    // Without the flag at position 10 the values on the way are whole numbers, rounded down: 3.7
    // is written as 3 and -3.7 as -4.
    if (!at(entry, 10).truthy()) between = std::floor(between);
    value = between;
  }
  const rt::Value& key = at(entry, 4);
  const double index = number(entry, 9);
  // An index of -1 means the map value itself; other indexes name an element of the list stored
  // under the key.
  if (index == -1) {
    maps.set(target, key, std::move(value));
  } else {
    // An element target that is gone ends the transition.
    rt::ListStore& lists = runtime_.lists();
    const rt::Handle list = maps.find(target, key).handle();
    if (!maps.is_list(target, key) || !lists.exists(list) || index < 0 ||
        index >= static_cast<double>(lists.size(list)))
      return true;
    lists.set(list, static_cast<std::ptrdiff_t>(index), std::move(value));
  }
  // The frame that reaches the end time still writes the end value above before the entry leaves.
  return !going;
}

// Writes nothing; the entry only keeps the run alive until its time has come.
bool TransitionEngine::overtime(rt::Array& entry, double now) { return number(entry, 2) <= now; }

bool TransitionEngine::mouse_hold(rt::Array& entry, double now) {
  // Strictly later, unlike key_hold: at exactly the stored time the button is still down.
  if (!(now > number(entry, 3))) return false;
  release_hold(entry, input_);
  return true;
}

bool TransitionEngine::motion(rt::Array& entry, double now) {
  if (obs_ == nullptr) return true;
  // Looked up by name in every frame: a connection closed and opened again
  // between two frames goes on over its new socket.
  const std::optional<double> socket = obs_->socket(at(entry, obs_motion::kConnection));
  if (!socket) return true;
  return obs_motion::advance(*obs_, *socket, entry, now);
}

}  // namespace engine

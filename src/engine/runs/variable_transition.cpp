/*
 * Moves a run's variable toward its end value, at most one write per call. scr_transition turns
 * the clock into eased progress; advance_variable_transition checks that the target is still
 * there, blends start and end by that progress and writes the result.
 */
#include "engine/runs/variable_transition.h"

#include <cmath>

#include "engine/commands/run_values.h"
#include "engine/expressions/variable_paths.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

namespace {

bool equal(double a, double b) { return std::fabs(a - b) <= 0.00001; }

// The six decimals are the stored curves' own, not a rounding of pi.
constexpr double kHalfTurn = 1.570796;

}  // namespace

double scr_transition(double start, double duration, double now, const rt::Value& smooth) {
  const double t = (now - start) / duration;
  const double kind = smooth.is_number() ? smooth.real() : 0;
  // Halfway through, at t 0.5, this gives about 0.29, easing 1 about 0.71 and easing 3 about 0.5.
  if (equal(kind, 2)) return 1 - std::sin(kHalfTurn + kHalfTurn * t);
  if (equal(kind, 1)) return std::sin(kHalfTurn * t);
  if (equal(kind, 3)) return std::fabs(std::cos(3.141592653589793 * t) - 1) * 0.5;
  return t;
}

bool advance_variable_transition(rt::Runtime& runtime, const rt::Array& entry, double now) {
  if (entry.size() < kVariableTransitionSize) return true;
  rt::MapStore& maps = runtime.maps();
  VariableTarget target;
  target.container = entry[8].handle();
  target.key = entry[4].to_text();
  if (!maps.exists(target.container)) return true;
  const double position = entry[9].real();
  if (!equal(position, -1)) {
    const rt::Value list = maps.find(target.container, target.key);
    if (!list.is_number() || !runtime.lists().exists(list.handle()) || !(position >= 0)) return true;
    target.element = true;
    target.index = position;
  }

  // Negated, so a NaN end time counts as reached. The end value is then written as stored, neither
  // converted to a number nor floored.
  const bool done = !(now < entry[3].real());
  rt::Value value = entry[6];
  if (!done) {
    const double from = value_number(entry[5]);
    const double eased = scr_transition(entry[2].real(), entry[7].real(), now, entry[11]);
    double reached = from + (value_number(entry[6]) - from) * eased;
    // Rounds down, not toward zero: 2.5 becomes 2 and -2.5 becomes -3.
    if (!value_truth(entry[10])) reached = std::floor(reached);
    value = reached;
  }
  if (!write_variable(runtime, target, std::move(value))) return true;
  return done;
}

}  // namespace engine

// Variable Transition entries of a run's transition list: the command makes
// one, the run's end step advances it once a frame.
//
// Entry (an array of 12): 0 the command record, 1 the command type 19, 2 the
// start time, 3 the end time, 4 the key, 5 the start value, 6 the end value,
// 7 the duration in ms, 8 the map holding the key, 9 the element position or
// -1 for the key itself, 10 "allow decimals", 11 the easing.
#pragma once

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace engine {

inline constexpr std::size_t kVariableTransitionSize = 12;

// `scr_transition`: the eased progress at `now` of a transition that began
// at `start` and lasts `duration` ms. Easing 1 "Out", 2 "In", 3 "In/out",
// anything else linear. Not clamped; callers call it before the end only.
double scr_transition(double start, double duration, double now, const rt::Value& smooth);

// Writes the value the entry has reached at `now` (the end value once the
// end time has come). True when the entry is done and leaves the list: at
// its end, or when its map, its list or its position has gone, which a
// transition must never bring back into a newer container.
bool advance_variable_transition(rt::Runtime& runtime, const rt::Array& entry, double now);

}  // namespace engine

// Trigger matching: which buttons one event starts.
//
// An event source hands over a trigger type and its event map
// (`trigger_event`: the filter values, and under "trigger_data" the map the
// runs receive). Matching stamps "trigger_type" (and "from_channel_id") into
// the trigger data, walks the button index's triggers of that type in list
// order, applies the type's rule, and starts every button with a matching
// trigger once: the first matching trigger of a button decides, its
// captures (the wildcard map) go to the run. Types 7, 8 and 23..25 have no
// rule here; their runs are started directly. Nothing is logged.
#pragma once

#include <functional>
#include <string_view>

#include "model/decks/trigger_types.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace engine {

// Starts a run of a matched button as `scr_trigger_button` does: it copies
// the trigger data for the run and takes the wildcard map (or -1) over.
using StartButtonRun =
    std::function<void(const rt::Value& button_id, rt::Handle trigger_data, const rt::Value& wildcard, bool release)>;

// `scr_trigger_system`. `truckers` is the button index's list of trigger
// lists by type id; only read. The event map is taken over and freed here,
// with the trigger data nested in it. A channel id other than undefined is
// stored as a number under "from_channel_id". An event without a nested
// "trigger_data" map gets an empty one, so its runs still learn their type;
// a plain number there is never taken for a map handle, since outside
// input could name any container with it.
void match_trigger_event(rt::Runtime& runtime, rt::Handle truckers, model::TriggerType type, rt::Handle event_map,
                         const rt::Value& channel_id, const StartButtonRun& start_run);

// The name the program fires a system event under, for a name the trigger
// editor stores ("DRUVO Startup" is fired as "kaltozvirex Startup"); any
// other name stands for itself. The lookup is exact.
std::string_view fired_event_name(std::string_view trigger_name);

}  // namespace engine

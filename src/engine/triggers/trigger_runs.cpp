/*
 * Joins event matching to the starting of runs. An event goes to match_trigger_event with the
 * decks' trigger lists, and each button it picks comes back through the callback to
 * scr_trigger_button, which hands it to runs_. Direct starts, the running check and ending all
 * runs go straight to runs_.
 */
#include "engine/triggers/trigger_runs.h"

#include <utility>

#include "engine/triggers/trigger_matching.h"
#include "model/decks/decks.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

// ---- TriggerRuns ----

TriggerRuns::TriggerRuns(RunServices services, CommandRegistry registry)
    : runtime_(services.runtime), decks_(services.decks), runs_(services, std::move(registry)) {
  // The executor gets this object's address once runs_ is built; copying is deleted, and moving
  // with it, so the address holds for the object's life.
  runs_.executor().set_trigger_system(this);
}

TriggerRuns::~TriggerRuns() = default;

rt::InstanceId TriggerRuns::scr_trigger_button(const rt::Value& button_id, rt::Handle event_map,
                                               const rt::Value& wildcard, bool release, rt::Side side) {
  return runs_.scr_trigger_button(button_id, event_map, wildcard, release, side);
}

void TriggerRuns::scr_trigger_system(TriggerType type, rt::Handle event_map, const rt::Value& channel_id) {
  scr_trigger_system(type, event_map, channel_id, model::run_side_of(type));
}

void TriggerRuns::scr_trigger_system(TriggerType type, rt::Handle event_map, const rt::Value& channel_id,
                                     rt::Side side) {
  // The matcher's callback carries no side, so the lambda captures it and all buttons started by
  // one event share it.
  match_trigger_event(runtime_, decks_.truckers, type, event_map, channel_id,
                      [this, side](const rt::Value& button_id, rt::Handle data, const rt::Value& wildcard,
                                   bool release) { scr_trigger_button(button_id, data, wildcard, release, side); });
}

// Runs work on their own copies of their lists from the start.
void TriggerRuns::keep_commands_of_runs() {}

bool TriggerRuns::run_going(const rt::Value& button_id) const { return runs_.run_going(button_id); }

void TriggerRuns::end_all_runs() { runs_.end_all_runs(); }

}  // namespace engine

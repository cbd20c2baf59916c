// The run-time indexes built from main_json, so that triggers, hotkeys,
// the scheduler and app clients never walk the decks: button_id_list,
// persistent_local, truckers, trigger_hotkey_list, obs_trigger_list and the
// repeating timer ticks. The rebuild also repairs duplicate button ids.
#pragma once

#include "model/decks/decks.h"
#include "model/decks/deck_services.h"
#include "model/decks/trigger_types.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
class DevLog;
class TimerQueue;
}

namespace model {

// What a rebuild reads beside the decks.
struct IndexBuild {
  // The global variable map, which new persistent variables name.
  rt::Handle global_variable = rt::kNoHandle;
  // Added to the first tick of every timer chain (30000 after a crashed run).
  double timer_delay = 0;
  // The deck editor's working copy while it is open (its ids are not handed
  // out), kNoHandle otherwise.
  rt::Handle editor_deck = rt::kNoHandle;
};

// `scr_setbutton_list`: rebuilds every index from main_json.
//
// Duplicate ids: every id of every deck is collected first; then, in deck
// and button order, the first button keeps its id and each later one (and
// a button without an id) gets the first free "ID<n>" among all ids, so a
// repair never takes an id that a later button already has. Persistent
// variables are kept under the final id. A trigger whose type is not a
// whole number 0..29, a Repeat Interval trigger whose interval is not a
// whole number of at least 1 ms, or one without the key its type is
// grouped by, is left out of the index with a log line. The timer chains
// start in a new generation of the timer queue.
void scr_setbutton_list(rt::Runtime& runtime, Decks& decks, core::TimerQueue& timers, const core::DevLog& log,
                        const IndexBuild& build = {});

// `scr_reinit_decks`: drops the streamed sounds, rebuilds the indexes,
// reloads the thumbnails and fires the "Kaltozvirex Deck Reload" trigger.
void scr_reinit_decks(DeckServices& services, Decks& decks, rt::Handle editor_deck = rt::kNoHandle);

}  // namespace model

// The run-time indexes built from main_json, so that triggers, hotkeys,
// the scheduler and app clients never walk the decks: button_id_list,
// persistent_local, truckers, trigger_hotkey_list, obs_trigger_list and the
// repeating timer ticks. The rebuild also repairs duplicate button ids.
#pragma once

#include <functional>

#include "runtime/value.h"

namespace rt {
class Instance;
}
namespace app {
struct Globals;
}

namespace model {

// Trigger type ids the index treats apart.
inline constexpr int kHotkeyTrigger = 7;
inline constexpr int kRepeatIntervalTrigger = 8;
inline constexpr int kObsTrigger = 9;
inline constexpr int kSystemTrigger = 10;
inline constexpr int kTriggerTypeCount = 30;

// `scr_setbutton_list`: rebuilds every index from main_json.
//
// Duplicate ids: every id of every deck is collected first; then, in deck
// and button order, the first button keeps its id and each later one (and
// a button without an id) gets the first free "ID<n>" among all ids, so a
// repair never takes an id that a later button already has. Persistent
// variables are kept under the final id. A trigger whose type is not a
// whole number 0..29, a Repeat Interval trigger whose interval is not a
// whole number of at least 1 ms, or one without the key its type is
// grouped by, is left out of the index with a log line.
//
// editor_deck: the deck editor's working copy while it is open (its ids
// are not handed out), kNoHandle otherwise.
void scr_setbutton_list(app::Globals& globals, rt::Handle editor_deck = rt::kNoHandle);

struct DeckReloadLinks {
  // Destroys one streamed sound of sound_list.
  std::function<void(const rt::Value& stream)> destroy_audio_stream;
  // obj_main, whose user event 0 reloads the deck thumbnails.
  rt::Instance* obj_main = nullptr;
  rt::Handle editor_deck = rt::kNoHandle;
};

// `scr_reinit_decks`: drops the streamed sounds, rebuilds the indexes,
// reloads the thumbnails and fires the "Kaltozvirex Deck Reload" trigger.
void scr_reinit_decks(app::Globals& globals, const DeckReloadLinks& links = {});

}  // namespace model

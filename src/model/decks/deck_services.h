// What the decks reach beyond themselves. The model declares these; the
// layers above implement them (the engine the triggers, the network layer
// the notices to app clients) and tests use recorders.
#pragma once

#include <functional>
#include <string_view>

#include "model/decks/thumbnail.h"
#include "model/decks/trigger_types.h"
#include "runtime/value.h"

namespace rt {
class DateTime;
class Runtime;
}
namespace core {
class Alerts;
class DevLog;
struct CoreState;
class TimerQueue;
}

namespace model {

// Firing triggers and the runs they start.
class Triggering {
 public:
  virtual ~Triggering() = default;
  // `scr_trigger_system`: writes "trigger_type" (and "from_channel_id") into
  // the event's "trigger_data" map and starts every button with a trigger
  // of the type that matches. It takes the event map over and frees it.
  // Its runs take the type's side (run_side_of).
  virtual void scr_trigger_system(TriggerType type, rt::Handle event_map, const rt::Value& channel_id) = 0;
  // The same for an event a run fires, or one the streamer's own action
  // fires: its runs take `side`.
  virtual void scr_trigger_system(TriggerType type, rt::Handle event_map, const rt::Value& channel_id,
                                  rt::Side side) = 0;
  // Runs take private copies of the commands they run, before the deck
  // those came from is replaced.
  virtual void keep_commands_of_runs() = 0;
};

// Notices to the app clients that asked to stay informed.
class DeckNotices {
 public:
  virtual ~DeckNotices() = default;
  // "SIDecksUpdated" with Data: name, unique_id and checksum of every deck.
  // The list stays the caller's.
  virtual void decks_updated(rt::Handle data) = 0;
};

// The services the deck operations that save, reload or import use.
struct DeckServices {
  DeckServices(rt::Runtime& runtime, core::CoreState& core, core::Alerts& alerts, Triggering& triggers,
               DeckNotices& notices, core::TimerQueue& timers);

  rt::Runtime& runtime;
  // The core state, for the texts of messages; its clock and log follow.
  core::CoreState& core;
  // The date functions' clock and time zone, which new deck ids are made from.
  const rt::DateTime& clock;
  const core::DevLog& log;
  core::Alerts& alerts;
  Triggering& triggers;
  DeckNotices& notices;
  core::TimerQueue& timers;
  // The global variable map, which persistent button variables name.
  rt::Handle global_variable = rt::kNoHandle;
  // The streamed sounds of the sound commands, dropped by a reload.
  rt::Handle sound_list = rt::kNoHandle;
  std::function<void(const rt::Value& stream)> destroy_audio_stream;
  // obj_main's user event 0, which reloads the deck thumbnails.
  std::function<void()> reload_thumbnails;
  // The interface's deck button, with which thumbnails are drawn.
  ComposeDeckButton compose_deck_button;
};

// Fires a program event ("Kaltozvirex Startup", "Kaltozvirex Reset" ...) as
// a System trigger: an event map of that type with trigger data holding an
// empty "name".
void fire_system_trigger(rt::Runtime& runtime, Triggering& triggers, std::string_view event_type);

}  // namespace model

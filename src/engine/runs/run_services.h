// What runs reach beyond the engine, each through an interface the engine
// declares and a higher layer implements (tests hand in recorders).
#pragma once

#include "engine/commands/command_services.h"
#include "runtime/frame/instances.h"
#include "runtime/value.h"

namespace core {
class Alerts;
struct CoreState;
}
namespace model {
struct Decks;
}
namespace rt {
class Runtime;
}

namespace engine {

struct Runs;

// `button_run_notice` to the app clients that asked to stay informed.
class RunNotices {
 public:
  virtual ~RunNotices() = default;
  // The notice map stays the caller's.
  virtual void button_run_notice(rt::Handle notice) = 0;
  // "SIModification": a button's or group's look changed. The map stays
  // the caller's.
  virtual void button_modified(rt::Handle notice) = 0;
};

// The program's timer queue as runs reach it.
class RunTimers {
 public:
  virtual ~RunTimers() = default;
  // The delayed Trigger Button: at `due` (ms on the runtime clock) the
  // button starts, unless `queueable` is off and it is running then; its
  // run takes `side`, the firing run's.
  virtual void trigger_button_later(const rt::Value& button_id, double due, const rt::Value& queueable,
                                    rt::Side side) = 0;
};

// The error context the crash report names the running button from.
class ErrorContext {
 public:
  virtual ~ErrorContext() = default;
  // A walk over the run's commands begins (`error_type` 0, `error_data`["id"]).
  virtual void walking(rt::InstanceId run) = 0;
  // ... and is over (`error_type` -1).
  virtual void walk_ended() = 0;
};

struct RunServices {
  rt::Runtime& runtime;
  core::Alerts& alerts;
  // The text tables alerts are worded from, and the developer log.
  core::CoreState& core;
  RunInput& input;
  RunPrograms& programs;
  RunNotices& notices;
  RunTimers& timers;
  ErrorContext& errors;
  // button_id_list, main_json and persistent_local, read at each use.
  const model::Decks& decks;
  // global_variable, blocked_button, dialog_requests ..., read at each use.
  const Runs& runs;
  // The "enhancedProtection" setting (> 0.5 is on), read at each use; on
  // when none is given.
  const double* enhanced_protection = nullptr;
  // HTTP and UDP of the commands; null where there is no network layer.
  RunNetwork* network = nullptr;
  // The OBS connections of the commands and motions; null where there are none.
  RunObs* obs = nullptr;
  // The Twitch chat connection of the chat commands; null where there is none.
  RunTwitchChat* twitch_chat = nullptr;
  // Twitch's web API of the Twitch commands; null where there is none.
  RunTwitchApi* twitch_api = nullptr;
  // The linked YouTube channels of the YouTube commands; null where there are none.
  RunYouTubeApi* youtube_api = nullptr;
  // The Bridge page of the extension commands; null where there is none.
  RunBridge* bridge = nullptr;
};

}  // namespace engine

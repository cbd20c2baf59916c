// Reset (obj_main's user event 2): ends every running and queued button
// run, drops the app clients' button changes and tells the clients that
// asked to stay informed, gives persistent buttons fresh variables, frees
// the sounds, CSV grids and buffers that commands made, fires the Reset
// trigger and says so. Global variables, decks, connections, settings, the
// scheduler and the hotkey states stay as they are.
#pragma once

#include <functional>

#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
class Alerts;
struct CoreState;
}
namespace model {
struct Decks;
}
namespace engine {
class Triggers;
struct Runs;
}
namespace net {
class StayInformed;
}

namespace app {

struct Subsystems;

// Sound playback as reset needs it: the runtime's, or a recorder in tests.
struct ResetSounds {
  std::function<void()> stop_all;
  std::function<void(const rt::Value&)> destroy_stream;
};
ResetSounds runtime_sounds(rt::Runtime& runtime);
// A stream as `sound_list` holds it; anything else is left alone.
void destroy_sound_stream(rt::Runtime& runtime, const rt::Value& stream);

// What reset works on.
struct Reset {
  engine::Triggers& triggers;
  net::StayInformed& stay_informed;
  model::Decks& decks;  // modified_button_list, persistent_local
  engine::Runs& runs;   // the containers commands made, global_variable
  core::Alerts& alerts;
  core::CoreState& core;  // the texts
  ResetSounds sounds;
};

void run_reset(rt::Runtime& runtime, const Reset& reset);

// The reset over the program's subsystems.
void obj_main_reset(rt::Runtime& runtime, core::CoreState& core, Subsystems& subsystems,
                    const ResetSounds& sounds = {});

}  // namespace app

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
namespace engine {
class Triggers;
}
namespace net {
class Connections;
}

namespace app {

// The notice the stay-informed clients get, byte for byte.
inline constexpr const char* kModifyClearNotice = R"({ "upd": "SIModifyClear" })";

// What reset reaches. Handles that reset replaces are pointers into their
// owner; a missing one skips its step.
struct ResetLinks {
  engine::Triggers* triggers = nullptr;  // runs, queue, persistent variables, stay-informed clients
  net::Connections* connections = nullptr;
  rt::Handle* modified_button_list = nullptr;
  const rt::Handle* main_json = nullptr;
  const rt::Handle* global_variable = nullptr;
  // The containers commands made, by name.
  rt::Handle* sound_list = nullptr;
  rt::Handle* CSV_grid_list = nullptr;
  rt::Handle* buffer_list = nullptr;
  // Sound playback: stop everything; free one stream of sound_list.
  std::function<void()> stop_all_sounds;
  std::function<void(const rt::Value&)> destroy_audio_stream;
};

void run_reset(rt::Runtime& runtime, const ResetLinks& links);

// Rebuilds persistent_local from the decks: every persistent button gets
// the variables of its init_variable (none when that is empty or not JSON)
// with "global" (the global variable map) and "local" (itself).
void rebuild_persistent_variables(rt::Runtime& runtime, rt::Handle persistent_local, rt::Handle main_json,
                                  rt::Handle global_variable);

}  // namespace app

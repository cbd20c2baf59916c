// The Shutdown action and the end of the program: user event 3 fires the
// Shutdown trigger and ends the program 5 frames later (alarm 3); the end
// removes the tray icon and, in the copy that owns the single-instance
// marker, marks settings.ini as cleanly closed.
#pragma once

#include <string>

#include "runtime/value.h"

namespace rt {
class Instance;
class Runtime;
}
namespace core {
class DevLog;
}

namespace app {

struct Subsystems;

inline constexpr int kShutdownFrames = 5;

// User event 3. A second request while the countdown runs does nothing.
void shutdown_action(rt::Runtime& runtime, Subsystems& subsystems, rt::Instance& obj_main);

// The game-end handler of obj_main. Every connection is closed with a
// close frame where it is a WebSocket, and the peers' answers are waited
// for a few hundred milliseconds at most.
void end_of_program(rt::Runtime& runtime, const core::DevLog& log, Subsystems& subsystems);

// Starts this executable (/proc/self/exe) again with the command line it was
// given, as an argument vector and with this copy's rights. The
// single-instance lock goes first, so the new copy does not take this one
// for a second copy.
void start_program_again(rt::Runtime& runtime, const core::DevLog& log, Subsystems& subsystems);

// The answer to the settings window's restart question (lan_restart), from
// obj_main's dialog event: true after Yes, with the program to end now and
// start again at its end. The restart runs with the rights this copy has,
// never elevated, and leaves the marker in settings.ini as this copy wrote
// it, so the new copy starts without asking.
bool answer_language_restart(Subsystems& subsystems, const rt::Value& dialog_id, const std::string& result);

}  // namespace app

// The Shutdown action and the end of the program: user event 3 fires the
// Shutdown trigger and ends the program 5 frames later (alarm 3); the end
// removes the tray icon and, in the copy that owns the single-instance
// marker, marks settings.ini as cleanly closed.
#pragma once

namespace rt {
class Instance;
class Runtime;
}

namespace app {

struct Subsystems;

inline constexpr int kShutdownFrames = 5;

// User event 3. A second request while the countdown runs does nothing.
void shutdown_action(rt::Runtime& runtime, Subsystems& subsystems, rt::Instance& obj_main);

// The game-end handler of obj_main.
void end_of_program(rt::Runtime& runtime, Subsystems& subsystems);

}  // namespace app

// The single-instance and crash marker `already_running` of settings.ini,
// and the lock by which a running copy makes itself known. The marker keeps
// its meaning for crashes and updates; whether another copy runs now is
// the lock's word, where the lock can be had.
#pragma once

#include <string_view>

namespace rt {
class Runtime;
}
namespace core {
struct CoreState;
}

namespace app {

struct Subsystems;

// In the program folder; a running copy holds an exclusive lock on it.
inline constexpr std::string_view kInstanceLockFile = "already_running.lock";

enum class MarkerOutcome { Continue, EndProgram };

// Runs inside the settings pass, with settings.ini the current INI file and
// obj_main's already_running holding the value read. Writes the marker into
// the open file; asks the user when another copy runs (No ends the program
// and writes nothing). Afterwards already_running is 2: this copy clears
// the marker when it ends.
MarkerOutcome run_marker_step(rt::Runtime& runtime, core::CoreState& core, Subsystems& subsystems);

}  // namespace app

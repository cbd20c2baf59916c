// The unhandled-error handler. When an error escapes the program's logic it
// marks settings.ini (already_running 3, so that the next start is a
// cautious one), describes the crash from what the program was doing
// (`error_type`, `error_data`) and appends it to error_log.txt; then it asks
// the user whether to copy the error and, when a crash-report address is
// set, whether to send a report; ends the button runs, fires the crash
// trigger, lets the crash buttons take one step, and starts the program
// again unless the automatic restart is off or this is the third quick
// crash. The runtime ends the process when it returns.
//
// Secrets never reach the log, the clipboard or the report: every item from
// outside passes through crash::redact_secrets. An error inside the handler
// itself (in the events it runs or the network work of its dialogs) is
// appended to the log and ends the process at once.
#pragma once

#include <string>

namespace rt {
class Runtime;
}
namespace core {
struct CoreState;
}

namespace app {

struct Subsystems;

inline constexpr const char* kErrorLogFile = "error_log.txt";
// The exit code after an error inside the crash handler.
inline constexpr int kExitCrashInCrashHandler = 70;

// `scr_error_message`: registers the handler with the runtime; it runs in
// the scope of the program's subsystems, which outlive the runtime's frames.
void scr_error_message(rt::Runtime& runtime, core::CoreState& core, Subsystems& subsystems);

}  // namespace app

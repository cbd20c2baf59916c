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

#include <functional>
#include <string>

namespace rt {
class Runtime;
class Value;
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

// A fatal signal's crash, finished by a fresh copy of the program (see
// crash/fatal_signals.h): the log entry and the marks the handler writes,
// and the restart, once crashed_copy_ended says the crashed copy is gone.
void handle_signal_crash(rt::Runtime& runtime, core::CoreState& core, Subsystems& subsystems, int signal_number,
                         std::function<bool()> crashed_copy_ended);
// At start-up after such a crash: asks, without holding the program up,
// what the handler's question asks (the copy of the error and, with a
// report address set, the report).
void offer_signal_crash_report(rt::Runtime& runtime, core::CoreState& core, Subsystems& subsystems);
// The answer to that question; false when the dialog was another one.
bool answer_signal_crash_report(rt::Runtime& runtime, core::CoreState& core, Subsystems& subsystems,
                                const rt::Value& dialog_id, const std::string& result);

}  // namespace app

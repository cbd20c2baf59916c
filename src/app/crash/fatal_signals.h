// A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) is this
// program's crash too. Its handler may do only what is safe inside a
// signal handler, so it hands the crash to a fresh copy of the program
// (`druvo --after-signal N ...`, the crashed copy's own arguments after it)
// and takes the signal's default action. That copy appends the crash to
// error_log.txt, marks settings.ini as the crash handler does (so the next
// start is a cautious one and offers the report), and starts the program
// again once the crashed copy has ended, when the automatic restart is on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/frame/instances.h"

namespace app::crash {

// The option that makes a copy finish a crashed one's work.
inline constexpr const char* kAfterSignalOption = "--after-signal";

// While it lives the fatal signals hand off to a fresh copy started with
// the given arguments (those of this copy, without the program). Everything
// the handler needs is made here, beforehand.
class FatalSignals {
 public:
  explicit FatalSignals(const std::vector<std::string>& arguments);
  ~FatalSignals();
  FatalSignals(const FatalSignals&) = delete;
  FatalSignals& operator=(const FatalSignals&) = delete;

  struct Plan;

 private:
  std::unique_ptr<Plan> plan_;
};

// The error the crash handler reports for a fatal signal.
rt::ErrorRecord signal_error_record(int signal_number);

// The fresh copy's work after a crashed copy's fatal signal: `arguments`
// are the crashed copy's, `home` its program folder, `wait_fd` a pipe that
// ends when it has ended. The exit code of the copy.
int finish_after_signal(int signal_number, int wait_fd, const std::string& home,
                        const std::vector<std::string>& arguments);

}  // namespace app::crash

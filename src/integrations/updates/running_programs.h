// Programs that run from a file an update is about to replace. They are
// found by the file their process runs (/proc/<pid>/exe), never by a name,
// so a program of the same name elsewhere, or any other program, is left
// alone.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace integrations::updates {

// How long an update waits for such a program to end.
inline constexpr std::chrono::milliseconds kProgramCloseWait{5000};

// Asks every process (this one aside) whose executable is one of `files`
// to close (SIGTERM), then waits until they have all ended or `wait` has
// passed. Returns how many were asked.
int close_programs_running(const std::vector<std::string>& files,
                           std::chrono::milliseconds wait = kProgramCloseWait);

}  // namespace integrations::updates

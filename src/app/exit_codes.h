// The exit codes of the process.
#pragma once

namespace app {

constexpr int kExitOk = 0;
// A failed start (no usable deck file) or an error that ended the program.
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

}  // namespace app

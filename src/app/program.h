// The program's entry: options, the runtime, obj_main and the frame loop.
#pragma once

namespace app {

// Runs the program until it ends; returns the process exit code.
int run_program(int argc, char** argv);

}  // namespace app

// The program's entry: the command line, the runtime, obj_main and the
// frame loop, and the one clean way out on SIGINT/SIGTERM.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/exit_codes.h"
#include "app/subsystems.h"
#include "core/core_state.h"
#include "core/utils/result.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace app {

class ObjMain;

struct ProgramOptions {
  // The program folder that holds settings.ini, json/, image/ ...: an
  // absolute path ending with '/'.
  std::string home;
};

// What the command line asks for.
struct CommandLine {
  // AfterSignal: this copy finishes the crash of one that a fatal signal
  // ended (app/crash/fatal_signals.h).
  enum class Action { Run, Help, AfterSignal };
  Action action = Action::Run;
  ProgramOptions options;
  // The arguments after the program's own name, as it was started (for an
  // AfterSignal copy, those of the crashed copy).
  std::vector<std::string> arguments;
  int signal_number = 0;
  int wait_fd = -1;
};

// Reads `druvo [--home DIR] [--help]`. The program folder must exist; without
// --home it is the executable's folder, or for an installed program
// (PREFIX/bin beside PREFIX/share/druvo) $XDG_DATA_HOME/druvo or
// ~/.local/share/druvo, made when missing. A bad command line fails with one
// line saying what is wrong.
core::Result<CommandLine> parse_command_line(int argc, const char* const* argv);
std::string usage_text();

// One run of the program: its runtime, the core state and
// obj_main, driven frame by frame. The program runs it on the real clock;
// tests hand in a manual clock.
class Program {
 public:
  explicit Program(ProgramOptions options, std::unique_ptr<rt::Clock> clock = nullptr);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Opens the window (the program goes on without one where none can be
  // had) and creates obj_main, whose create handler is the program's
  // start-up. False when the program ended during it.
  bool start();
  // Answers a pending SIGINT/SIGTERM or a close of the window, then runs
  // one frame. False once the program has ended.
  bool step();
  // Frames until the program ends; returns the exit code.
  int run();

  bool running() { return runtime_.instances().running(); }
  int exit_code() { return runtime_.instances().exit_code(); }
  const ProgramOptions& options() const { return options_; }
  rt::Runtime& runtime() { return runtime_; }
  core::CoreState& core_state() { return core_; }
  // The program's state by owner, which start-up fills.
  Subsystems& subsystems() { return *subsystems_; }
  // Null before start() and after obj_main is gone.
  ObjMain* main();

 private:
  void connect_window();

  ProgramOptions options_;
  core::CoreState core_;
  rt::Runtime runtime_;
  // After the runtime: its services free their containers first.
  std::unique_ptr<Subsystems> subsystems_ = std::make_unique<Subsystems>(runtime_);
  rt::InstanceId main_id_ = 0;
  // A shutdown signal came: no modal dialog waits for a person from then on.
  bool ended_by_signal_ = false;
};

// While it lives, SIGINT and SIGTERM only note that the program should end;
// Program::step() then asks obj_main to shut down. The previous handlers and
// signal mask come back afterwards.
class ShutdownSignals {
 public:
  ShutdownSignals();
  ~ShutdownSignals();
  ShutdownSignals(const ShutdownSignals&) = delete;
  ShutdownSignals& operator=(const ShutdownSignals&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// Runs the program until it ends; returns the process exit code.
int run_program(int argc, char** argv);

}  // namespace app

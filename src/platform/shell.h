// Starting other programs: a shell command line through /bin/sh, a program
// with an argument vector (never through a shell), detached or waited for.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Outcome of starting a program without waiting for it.
struct StartResult {
  bool started = false;
  std::string error;  // why it did not start, for the user
};

// Outcome of running a program to its end.
struct RunResult {
  bool started = false;    // false: error says why, nothing ran
  bool timed_out = false;  // killed after the time-out (or a stop request)
  int exit_code = -1;      // 128 + signal number when a signal ended it
  std::string output;      // everything it wrote to stdout
  std::string errors;      // everything it wrote to stderr
  std::string error;
};

struct RunOptions {
  std::string working_dir;                   // empty: this process's folder
  std::chrono::milliseconds timeout{0};      // 0: wait as long as it takes
  std::stop_token stop;                      // a stop request kills the program
};

// Starts the program with these arguments (argv[0] is the program: a path,
// or a name looked up on PATH). No shell sees the arguments. The program is
// not waited for and leaves no zombie behind; its stdin is /dev/null. Each
// way of starting gives the program the soft descriptor limit this process
// was given (give_back_descriptor_limit).
StartResult start_program(const std::vector<std::string>& argv, const std::string& working_dir = {});

// Runs one command line through /bin/sh -c, detached as start_program.
StartResult start_shell(const std::string& command_line, const std::string& working_dir = {});

// A piece of a command line: text the user wrote, or a value put into it
// from elsewhere (a variable that may hold chat text).
struct ShellPiece {
  std::string text;
  bool value = false;
};

// A command line whose values stay data: the script refers to each value as
// a positional parameter ("${1}", quoted for where it stands), and the values
// go to the shell as separate words, so no value is ever read as shell code.
struct ShellScript {
  std::string script;
  std::vector<std::string> values;
};
ShellScript shell_script(std::span<const ShellPiece> pieces);

// Runs the script through /bin/sh -c with its values as $1, $2 ...,
// detached as start_program.
StartResult start_shell(const ShellScript& script, const std::string& working_dir = {});

// Runs the program and waits for it, capturing stdout and stderr.
RunResult run_program(const std::vector<std::string>& argv, const RunOptions& options = {});
RunResult run_shell(const std::string& command_line, const RunOptions& options = {});

// The full path of an executable found by name on PATH (a name holding a
// slash is taken as a path); nullopt when there is none.
std::optional<std::string> find_program(std::string_view name);

// Splits a parameter text into words as a POSIX shell splits them (blanks
// separate; single quotes, double quotes and backslashes group and escape),
// with no expansion of any kind. nullopt for an unterminated quote.
std::optional<std::vector<std::string>> split_command_line(std::string_view text);

// Quotes one word so that split_command_line gives it back unchanged.
std::string quote_word(std::string_view word);

}  // namespace platform

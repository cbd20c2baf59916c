// The process's surroundings: environment variables, where the executable
// lives, and the command line it was started with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The variable's value; the empty text when it is not set.
std::string env_get(std::string_view name);
// Sets (replacing) the variable; false for a name that cannot be one
// (empty, or holding "=" or a NUL). Other threads must not read the
// environment meanwhile, as with any setenv.
bool env_set(std::string_view name, std::string_view value);

// The running executable's full path (from /proc/self/exe).
std::string executable_path();
// The folder that holds it, ending with "/".
std::string executable_dir();

// Whether standard error goes to a terminal, where someone reads it; a
// start from a desktop menu sends it nowhere anyone looks.
bool stderr_is_terminal();

// The kernel's version as major x 65536 + minor (6.1 gives 393217); 0 when
// it cannot be told.
double os_version();

// Raises the process's soft limit of open descriptors to its hard one, as
// servers do at start: a desktop session's soft limit (1,024 as a rule) is
// what a flood of connections and the program's own work would otherwise
// share. Nothing of the program waits with select(), whose sets end at
// 1,024. The soft limit in force afterwards; 0 when it cannot be told.
std::uint64_t raise_descriptor_limit();

// Between fork and exec, in the child (async-signal-safe): puts back the soft
// limit the process was given before raise_descriptor_limit raised it. What
// the program starts gets the limit its user gave: a child that waits with
// select() or closes every descriptor up to its limit is slowed or broken by
// a raised one. Does nothing where the limit was not raised.
void give_back_descriptor_limit();

// The command line as the program was started with, captured once at the
// start of main. Parameter 0 is the executable's full path; parameters 1 to
// parameter_count() are the arguments after it.
class ProgramArguments {
 public:
  void capture(int argc, const char* const* argv);

  // The number of arguments after the program itself.
  std::size_t parameter_count() const;
  // Parameter i; the empty text past the end.
  std::string parameter(std::size_t i) const;
  // All of it as one text, each word quoted where a shell would need it.
  std::string command_line() const;

 private:
  std::vector<std::string> arguments_;  // without argv[0]
};

}  // namespace platform

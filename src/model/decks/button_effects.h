// What a button's commands reach outside the program: whether they run
// programs or shell commands, write files or send HTTP requests. The
// questions asked before a stranger's deck or button joins the user's
// decks name these, read from the records before anything is kept.
#pragma once

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace model {

struct CommandEffects {
  bool runs_programs = false;  // Execute Program, Command Line
  bool writes_files = false;   // saves, copies or deletes a file
  bool sends_http = false;     // HTTP request
  bool any() const { return runs_programs || writes_files || sends_http; }
};

// Adds what the commands of the button's command and release lists reach
// (a command's type as the executor takes it, the nearest whole number of
// its `cmd`). Anything that is not a list of command maps reaches nothing.
void note_command_effects(rt::Runtime& runtime, rt::Handle button, CommandEffects& effects);

}  // namespace model

// Where a web reply's value goes: the variable a command names, fixed when
// the command runs and written by the reply router when the reply comes, if
// the variable's map still exists then.
#pragma once

#include <string_view>

#include "runtime/value.h"

namespace engine {

struct CommandCall;

// Adds "object", "key" and "array" for the variable named by the text box
// `key` to the demand. An element index is read as an expression; one that
// is no valid position writes nothing when the reply comes.
void add_result_target(CommandCall& call, rt::Handle demand, std::string_view key);

}  // namespace engine

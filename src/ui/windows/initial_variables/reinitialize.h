// Reinitialize Button's Variables: merges the members of an initial
// variables text into the variables a persistent button keeps, at once.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace ui::initial_variables {

struct KeptVariables {
  rt::Handle persistent_local = rt::kNoHandle;  // button id -> variable map
  rt::Handle global_variable = rt::kNoHandle;
};

// Merges `text` into the variables kept under `id`: new members are set,
// a member holding a list or a map replaces the old value, other kept
// variables stay. A replaced list or map that a run still holds (`held`:
// the containers running buttons keep, or one inside it) is let go
// without being freed. The message key of a refusal, or null when done.
const char* reinitialize(rt::Runtime& runtime, const KeptVariables& kept, const std::string& id,
                         std::string_view text, std::span<const rt::Handle> held);

}  // namespace ui::initial_variables

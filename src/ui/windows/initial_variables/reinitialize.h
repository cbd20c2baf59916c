// Reinitialize Button's Variables: merges the members of an initial
// variables text into the variables a persistent button keeps, at once.
#pragma once

#include <optional>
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

// The id under which the run-time index knows the button: its id in the
// editor when the index maps that id to a button of the same stored deck;
// none for a button the index does not have yet (new, or given a new id
// since the deck was last stored), whose kept variables are not its own.
std::optional<std::string> indexed_id(rt::Runtime& runtime, rt::Handle button_id_list, rt::Handle main_json,
                                      const std::string& deck_unique_id, const rt::Value& button_id);

// Merges `text` into the variables kept under `id`: new members are set,
// a member holding a list or a map replaces the old value, other kept
// variables stay. A replaced list or map that a run still holds (`held`:
// the containers running buttons keep, or one inside it) is let go
// without being freed. The message key of a refusal, or null when done.
const char* reinitialize(rt::Runtime& runtime, const KeptVariables& kept, const std::string& id,
                         std::string_view text, std::span<const rt::Handle> held);

}  // namespace ui::initial_variables

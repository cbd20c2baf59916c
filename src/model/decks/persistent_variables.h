// The variables of persistent buttons (`persistent_local`): made by the
// button index for a button that becomes persistent, and all anew by Reset.
// Both make them here, so a button starts with the same variables either way.
#pragma once

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace model {

// A new variable map for a persistent button, owned by the caller: the
// members of the JSON object in init_variable (none when that is empty, not
// valid JSON, or JSON of anything but an object), with "global" (the global
// variable map) and "local" (itself).
rt::Handle new_persistent_variables(rt::Runtime& runtime, const rt::Value& init_variable, rt::Handle global_variable);

// Fills persistent_local (an empty map) from the decks: every persistent
// button gets new variables under its button_id; a later button with the
// same id shares the first one's.
void rebuild_persistent_variables(rt::Runtime& runtime, rt::Handle persistent_local, rt::Handle main_json,
                                  rt::Handle global_variable);

}  // namespace model

// The rules a trigger row keeps its record to after its widgets took the
// frame's clicks, and the flags it stores as booleans: the row applies
// them every frame it is drawn; the editor applies them to every record
// when it opens, so a record scrolled out of sight is saved as its row
// would show it.
#pragma once

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace ui::trigger_editor {

// Subscriptions: a kind and a tier always chosen, Prime only with Normal Sub.
void subscription_rules(rt::Runtime& runtime, rt::Handle record);
// Community gifts: a tier always chosen.
void gift_tier_rule(rt::Runtime& runtime, rt::Handle record);
// Repeat intervals: never below the shortest; a value that is no number
// of at least 1 (typed, emptied or imported) becomes 1.
void interval_floor(rt::Runtime& runtime, rt::Handle record);

// Every rule of the record's type, with its check box keys made booleans.
void apply_row_rules(rt::Runtime& runtime, rt::Handle record);

}  // namespace ui::trigger_editor

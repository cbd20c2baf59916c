// The command catalogue, in its least form until the catalogue lands: 252
// entries by command type id, each a map with its `amount` of parameters
// and their `ud_t<i>` keys and `ud_d<i>` defaults.
#pragma once

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace model {

inline constexpr int kCommandTypeCount = 252;

// A new list of the catalogue entries (each a nested map), owned by the
// caller. Until the real table is in, every entry has no parameters.
rt::Handle scr_command_list(rt::Runtime& runtime);

}  // namespace model

// The command catalogue, command_list: one command_type_entry map per
// command type, at the list position equal to the type id. Each entry holds
// `name`, `color`, `height`, `allow_obs_id`, `OBSws4` / `OBSws5` where the
// type has them, and per parameter i the keys `ud_n<i>` (label), `ud<i>`
// (parameter_kind), `ud_t<i>` (value slot), `ud_d<i>` (default, optional),
// `ud_m<i>` (width factor) and `ud_o<i>` (choice map, optional); `amount`
// is the number of parameters.
#pragma once

#include "model/catalogue/command_types.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
struct CoreState;
}

namespace model {

// A new list of the catalogue entries, each a nested map, owned by the
// caller. Labels from the text table are looked up now, in the language
// chosen at this moment (the tables of `core`).
rt::Handle scr_command_list(rt::Runtime& runtime, core::CoreState& core);

}  // namespace model

// What reading a parameter looks at: the caller's variables, the persistent
// buttons' variables, the containers, and where alerts go.
#pragma once

#include "runtime/value.h"

namespace core {
class Alerts;
struct CoreState;
}
namespace rt {
class Runtime;
}

namespace engine {

struct EvalScope {
  rt::Runtime& runtime;
  core::Alerts& alerts;
  // The text tables the alerts are worded from.
  core::CoreState& core;
  // `local_variable` of the caller: a run's variable map (holding "global"
  // and "local"), or the map a request handler points it at. kNoHandle for a
  // caller without one: every variable then reads undefined.
  rt::Handle local_variable = rt::kNoHandle;
  // `persistent_local`: button id -> variable map of that persistent button,
  // the fallback for the first name of a path. kNoHandle when there is none.
  rt::Handle persistent_local = rt::kNoHandle;

  // The same caller reading names in another map (Set Global Variable and
  // Set Button Variable resolve their target name there).
  EvalScope with_variables(rt::Handle variables) const {
    EvalScope other = *this;
    other.local_variable = variables;
    return other;
  }
};

}  // namespace engine

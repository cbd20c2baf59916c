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

  // Whose paths are read here. The user's own decks may walk through any
  // number that names a map. A path from outside (an app client's request)
  // walks only into maps and lists nested in the scope, so a number it
  // stores never stands for another container of the program; the one
  // plain member it may follow is "global" to the global variables (and
  // "local" to the map that holds it), as a button's kept variables hold
  // them.
  enum class Walk { AnyMap, NestedOnly };
  Walk walk = Walk::AnyMap;
  // The global variable map, where "global" may lead in a NestedOnly walk.
  rt::Handle global_variable = rt::kNoHandle;

  // The same caller reading names in another map (Set Global Variable and
  // Set Button Variable resolve their target name there).
  EvalScope with_variables(rt::Handle variables) const {
    EvalScope other = *this;
    other.local_variable = variables;
    return other;
  }
};

}  // namespace engine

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

  // How a path goes on from a member or element. Its own nested map is
  // part of the container the walk is in and is always followed. A plain
  // number is followed by a run only into one of the user's containers
  // (see rt::Owner): whatever number a counter fed from chat comes to hold,
  // it never opens a container the program keeps for itself. A path from
  // outside (an app client's request) follows no plain number but
  // "global" to the global variables (and "local" to the map that holds
  // it), as a button's kept variables hold them.
  enum class Walk { UserContainers, NestedOnly };
  Walk walk = Walk::UserContainers;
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

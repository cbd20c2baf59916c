// The state of one button run that command handlers may read and change:
// the run's identity, its variables, the data of a pending wait and the
// transitions it leaves for the end step. The walk's own bookkeeping (the
// action list, the open blocks, the walk position) stays in the executor.
#pragma once

#include <array>
#include <cstdint>

#include "model/decks/trigger_types.h"
#include "runtime/frame/instances.h"
#include "runtime/value.h"

namespace engine {

// What a run waits for (`wait_until`). The numbers are stored decks' and
// alerts' vocabulary; keep them.
enum class WaitKind : int {
  None = 0,
  VariableExists = 1,  // `object` has the key `vari`
  // `object`[`vari`] compared with value3; the six in this order.
  VariableEqual = 2,
  VariableNotEqual = 3,
  VariableGreater = 4,
  VariableLess = 5,
  VariableGreaterOrEqual = 6,
  VariableLessOrEqual = 7,
  // element `array_value` of the list `object` compared with value3.
  ElementEqual = 8,
  ElementNotEqual = 9,
  ElementGreater = 10,
  ElementLess = 11,
  ElementGreaterOrEqual = 12,
  ElementLessOrEqual = 13,
  KeyReleased = 14,   // the key with virtual-key code value3 is up
  KeyPressed = 15,    // ... is down
  Timeout = 16,       // only the time-out ends it
  UserDialog = 17,    // the dialog answer sets DialogAnswered
  DialogAnswered = 18,
};

struct RunState {
  // The run instance's id: how everything outside the run names it.
  rt::InstanceId id = 0;
  rt::Value button_id;
  rt::Value group_id;
  bool persist = false;
  bool release = false;
  // Whom the run works for, from what started it (a run it starts keeps
  // it): its dialogs wait in that side's lines. Its start sets it.
  rt::Side side = rt::Side::Stranger;
  // The run's variable map (a persistent button's shared one, or the run's own).
  rt::Handle local_variable = rt::kNoHandle;
  // The run's private copy of the event data, or kNoHandle.
  rt::Handle trigger_data = rt::kNoHandle;
  // The chat trigger's wildcard captures, or kNoHandle.
  rt::Handle wildcard = rt::kNoHandle;
  // `map`: the command record the executor is at in the current walk, for
  // the crash report.
  rt::Handle map = rt::kNoHandle;

  // ---- Timing, in ms of the runtime clock ----
  // The time base: the clock at creation, moved forward by every wait.
  double ms_offset = 0;
  // Run time at the start of the current walk.
  double current_timing_ms = 0;
  // The smallest start offset not yet due; a wait sets it to 0.
  double next_ms = 0;

  // ---- A pending wait, and the scratch values of handlers ----
  WaitKind wait_until = WaitKind::None;
  // While a wait is pending: value[1] the time-out moment on the clock,
  // value[2] the clock when it began, value[3] the value compared or the
  // key code, value[0] the dialog id of a user dialog.
  std::array<rt::Value, 5> value;
  // The container and last key of the last variable name resolved, and the
  // element position of a list-element target.
  rt::Handle object = rt::kNoHandle;
  rt::Value vari;
  double array_value = -1;
  rt::Value pos;
  rt::Value pos2;

  // List of transition entries (rt arrays) the end step advances.
  rt::Handle transition_list = rt::kNoHandle;
};

}  // namespace engine

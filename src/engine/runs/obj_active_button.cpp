/*
 * Gives a newly created run its id, a time base at the current clock, no pending wait and an empty
 * transition list.
 */
#include "engine/runs/obj_active_button.h"

#include "runtime/containers/lists.h"
#include "runtime/runtime.h"

namespace engine {

void ObjActiveButton::on_create() {
  const auto now = static_cast<double>(instances().current_time());
  state.id = id();
  state.ms_offset = now;
  state.current_timing_ms = 0;
  state.next_ms = 0;
  state.wait_until = WaitKind::None;
  state.transition_list = runtime().lists().create();
  start_time = now;
}

}  // namespace engine

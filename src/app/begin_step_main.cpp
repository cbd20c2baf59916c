#include "app/begin_step_main.h"

#include "app/begin_step.h"
#include "app/scheduler.h"
#include "app/subsystems.h"
#include "engine/triggers/trigger_runs.h"
#include "platform/key_state.h"
#include "runtime/graphics/window_keys.h"
#include "runtime/runtime.h"

namespace app {

BeginStepKeep::BeginStepKeep() = default;
BeginStepKeep::~BeginStepKeep() = default;

void obj_main_begin_step(rt::Runtime& runtime, Subsystems& s, BeginStepKeep& keep, bool deck_editor_open) {
  if (!s.desktop_keys) s.desktop_keys = rt::open_key_state(runtime.input());
  const BeginStep step{s.context,              s.interface.main_window, *s.scheduler,
                       *s.runs.triggers,       s.decks,                 s.runs.global_variable,
                       s.obj_main.kv_start_time, s.desktop_keys.get(),       deck_editor_open,
                       s.assets.loaded(),      &keep.grid_rows,          &keep.globals_stored,
                       &keep.sockets_quiet,     &keep.hotkey_sides};
  run_begin_step(runtime, step);
}

}  // namespace app

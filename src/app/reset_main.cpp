/*
 * Runs the reset over Globals by lending run_reset raw pointers to its services and handle fields,
 * then copies back the handles that the trigger engine holds. The copying must follow the run, or
 * Globals would keep naming the old containers.
 */
#include "app/reset_main.h"

#include "app/globals.h"
#include "app/reset.h"
#include "engine/triggers/trigger_runs.h"
#include "runtime/runtime.h"

namespace app {

void obj_main_reset(Globals& g, const ResetSounds& sounds) {
  ResetLinks links;
  links.triggers = g.triggers.get();
  links.connections = g.connections.get();
  links.modified_button_list = &g.modified_button_list;
  links.main_json = &g.main_json;
  links.global_variable = &g.global_variable;
  links.sound_list = &g.sound_list;
  links.CSV_grid_list = &g.CSV_grid_list;
  links.buffer_list = &g.buffer_list;
  links.stop_all_sounds = sounds.stop_all;
  links.destroy_audio_stream = sounds.destroy_stream;
  run_reset(rt::current(), links);
  // The trigger engine made these anew; Globals names the same containers.
  if (g.triggers) {
    // Without a trigger engine these four fields keep the handles they had.
    g.button_queue_list = g.triggers->button_queue_list;
    g.persistent_local = g.triggers->persistent_local;
    g.ongoing_button = g.triggers->ongoing_button;
    g.stayinformed_list = g.triggers->stayinformed_list;
  }
}

}  // namespace app

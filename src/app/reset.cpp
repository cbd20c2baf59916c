/*
 * Brings the button state back to a fresh start while the program keeps running. obj_main_reset
 * gathers references out of Subsystems into a Reset, and run_reset works through them in a fixed
 * order. Runs end before the persistent variables are rebuilt and before the containers that
 * commands made are freed, so no ended run is left holding them. The trigger and the toast come
 * last, once the new state stands.
 */
#include "app/reset.h"

#include <vector>

#include "app/subsystems.h"
#include "core/texts/texts.h"
#include "core/utils/alerts.h"
#include "engine/runs.h"
#include "engine/triggers/trigger_runs.h"
#include "model/decks/decks.h"
#include "model/decks/persistent_variables.h"
#include "net/sockets/stay_informed.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/grids.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "runtime/sound/sound.h"

namespace app {

namespace {

// Takes the handle by reference, so the owner's field names the new empty map; a copy of the old
// handle kept elsewhere goes stale.
void renew_map(rt::Runtime& runtime, rt::Handle& map) {
  if (runtime.maps().exists(map)) runtime.maps().destroy(map);
  map = runtime.maps().create();
}

// Copies the keys out first, so the caller's loop does not walk the map while its entries are
// being freed.
std::vector<rt::Value> keys_of(rt::Runtime& runtime, rt::Handle map) {
  std::vector<rt::Value> keys;
  const rt::MapStore& maps = runtime.maps();
  const std::size_t count = maps.size(map);
  rt::Value key = maps.first(map);
  for (std::size_t i = 0; i < count && !key.is_undefined(); ++i, key = maps.next(map, key)) keys.push_back(key);
  return keys;
}

void free_named(rt::Runtime& runtime, rt::Handle list_map, const std::function<void(const rt::Value&)>& free_one) {
  if (!runtime.maps().exists(list_map)) return;
  rt::MapStore& maps = runtime.maps();
  for (const rt::Value& key : keys_of(runtime, list_map)) free_one(maps.find(list_map, key));
  // The map itself stays and its handle remains valid; only the entries go, since they now name
  // freed things.
  maps.clear(list_map);
}

}  // namespace

ResetSounds runtime_sounds(rt::Runtime& runtime) {
  return {[&runtime] { runtime.sound().stop_all(); },
          [&runtime](const rt::Value& stream) { destroy_sound_stream(runtime, stream); }};
}

void destroy_sound_stream(rt::Runtime& runtime, const rt::Value& stream) {
  // Values that are not numbers, and numbers that sound_number turns down, are passed over.
  if (!stream.is_real()) return;
  if (const auto id = rt::sound_number(stream.real())) runtime.sound().destroy_stream(*id);
}

void run_reset(rt::Runtime& runtime, const Reset& reset) {
  if (reset.sounds.stop_all) reset.sounds.stop_all();
  renew_map(runtime, reset.decks.modified_button_list);
  reset.stay_informed.modify_clear();
  reset.triggers.end_all_runs();
  renew_map(runtime, reset.decks.persistent_local);
  model::rebuild_persistent_variables(runtime, reset.decks.persistent_local, reset.decks.main_json,
                                      reset.runs.global_variable);
  free_named(runtime, reset.runs.sound_list, [&](const rt::Value& stream) {
    if (reset.sounds.destroy_stream) reset.sounds.destroy_stream(stream);
  });
  free_named(runtime, reset.runs.CSV_grid_list, [&](const rt::Value& entry) {
    // Each entry is a list whose item 0 holds the grid, so the grid's handle is read before the
    // list is destroyed.
    const rt::Handle list = entry.handle();
    if (!runtime.lists().exists(list)) return;
    const rt::Handle grid = runtime.lists().get(list, 0).handle();
    if (runtime.grids().exists(grid)) runtime.grids().destroy(grid);
    runtime.lists().destroy(list);
  });
  free_named(runtime, reset.runs.buffer_list, [&](const rt::Value& buffer) {
    if (runtime.buffers().exists(buffer.handle())) runtime.buffers().destroy(buffer.handle());
  });
  model::fire_system_trigger(runtime, reset.triggers, "Kaltozvirex Reset");
  reset.alerts.scr_alert(core::src_lan_message(reset.core, "generalAlerts", "allReset"));
}

// The triggers and stay_informed pointers must be set before this call, as both are dereferenced
// here.
void obj_main_reset(rt::Runtime& runtime, core::CoreState& core, Subsystems& s, const ResetSounds& sounds) {
  run_reset(runtime, Reset{*s.runs.triggers, *s.network.stay_informed, s.decks, s.runs, s.interface.alerts, core, sounds});
}

}  // namespace app

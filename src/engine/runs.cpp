/*
 * Creates the empty maps and the fixed buffer that commands of runs share, keeping their handles
 * in the Runs object.
 */
#include "engine/runs.h"

#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace engine {

void Runs::open(rt::Runtime& runtime) {
  rt::MapStore& maps = runtime.maps();
  sound_list = maps.create();
  CSV_grid_list = maps.create();
  buffer_list = maps.create();
  small_math_buffer = runtime.buffers().create(2048, rt::BufferKind::Fixed, 1);
  dialog_requests = maps.create();
  blocked_button = maps.create();
}

}  // namespace engine

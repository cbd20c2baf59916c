/*
 * Creates the clipboards' list and map, and gives the toasts a clock that refers to the runtime,
 * which must outlive it.
 */
#include "ui/interface.h"

#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace ui {

void Interface::open(rt::Runtime& runtime) {
  copy_commands = runtime.lists().create();
  copy_button = runtime.maps().create();
  alerts.now_ms = [&runtime] { return runtime.instances().current_time(); };
}

}  // namespace ui

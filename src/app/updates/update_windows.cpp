/*
 * Builds the window host through which the updater reaches the interface, and stores it with the
 * integrations.
 */
#include "app/updates/update_windows.h"

#include "app/obj_main.h"
#include "app/subsystems.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "ui/windows/check_version/check_version.h"

namespace app {

void make_update_window_host(rt::Runtime& runtime, Subsystems& g) {
  if (g.integrations.update_window_host) return;
  ui::check_version::HostHooks hooks;
  // Refers to the owning pointer and reads it on each call, because the updater is made after this
  // host; until then the hook returns null.
  hooks.updater = [&updater = g.integrations.updater] { return updater.get(); };
  hooks.obj_main = [&runtime]() -> rt::Instance* { return runtime.instances().first<ObjMain>(); };
  hooks.main_allow_click = &g.interface.main_window.allow_click;
  g.integrations.update_window_host = ui::check_version::make_window_host(g.context, std::move(hooks));
}

}  // namespace app

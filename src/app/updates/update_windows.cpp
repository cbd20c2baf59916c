#include "app/updates/update_windows.h"

#include <memory>

#include "app/obj_main.h"
#include "app/subsystems.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "ui/windows/check_version/check_version.h"
#include "ui/windows/patch_notes/patch_notes.h"

namespace app {

void make_update_window_host(rt::Runtime& runtime, Subsystems& g) {
  if (g.integrations.update_window_host) return;
  ui::check_version::UpdateWindowHost::Hooks hooks;
  hooks.updater = [&g] { return g.integrations.updater.get(); };
  hooks.obj_main = [&runtime]() -> rt::Instance* { return runtime.instances().first<ObjMain>(); };
  hooks.main_allow_click = &g.interface.main_window.allow_click;
  hooks.services.request_patch_notes = [&runtime, &g] {
    return ui::patch_notes::request_latest_notes(runtime, g.network.http_demands, g.settings.update_address);
  };
  hooks.services.patch_notes_awaited = [&runtime, &g](std::int64_t id) {
    return ui::patch_notes::notes_awaited(runtime, g.network.http_demands, id);
  };
  g.integrations.update_window_host =
      std::make_unique<ui::check_version::UpdateWindowHost>(g.context, std::move(hooks));
}

}  // namespace app

#include "app/probes.h"

#include "app/obj_main.h"
#include "app/subsystems.h"
#include "core/texts/texts.h"
#include "platform/probes.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"

namespace app {

namespace {
constexpr int kProbeAlarm = ObjMainAlarm::Probes;
}

std::string architecture_name(std::string_view machine) { return machine == "x86_64" ? "x64" : "x86"; }

void set_architecture(rt::Runtime& runtime, rt::Handle global_variable) {
  runtime.maps().set(global_variable, "Architecture", architecture_name(platform::machine_architecture()));
}

void start_administrator_probe(rt::Runtime& runtime, Subsystems& g, rt::Instance& obj_main) {
  runtime.maps().set(g.runs.global_variable, "administrator_mode", false);
  g.obj_main.check_admin = 1;
  obj_main.set_alarm(kProbeAlarm, 10);
}

void request_lan_ip(Subsystems& g, rt::Instance& obj_main) {
  g.obj_main.check_lanip = 1;
  obj_main.set_alarm(kProbeAlarm, 4);
}

void probe_alarm_tick(rt::Runtime& runtime, core::CoreState& core, Subsystems& g) {
  if (g.obj_main.check_admin != 0) {
    // Running as the superuser is nothing to recommend, so a normal user
    // hears nothing about it.
    runtime.maps().set(g.runs.global_variable, "administrator_mode", platform::running_as_administrator());
    g.obj_main.check_admin = 0;
  }
  // A request made while the start-up probe waited is answered in the same
  // tick instead of being lost.
  if (g.obj_main.check_lanip == 1) {
    g.obj_main.check_lanip = 2;
    const std::string address = platform::lan_ipv4_address();
    if (!address.empty() && runtime.clipboard().set_text(address))
      g.interface.alerts.scr_alert(core::src_lan_message(core, "generalAlerts", "lapIPCopied"));
    else
      g.interface.alerts.scr_alert(core::src_lan_message(core, "generalAlerts", "lanIPFail"));
  }
}

}  // namespace app

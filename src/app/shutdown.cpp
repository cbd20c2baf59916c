#include "app/shutdown.h"

#include <cmath>
#include <string>

#include "app/subsystems.h"
#include "app/settings.h"
#include "app/obj_main.h"
#include "app/startup_messages.h"
#include "model/decks/deck_services.h"
#include "platform/desktop.h"
#include "runtime/files/ini.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace app {

void shutdown_action(rt::Runtime& runtime, Subsystems& s, rt::Instance& obj_main) {
  if (obj_main.alarm(ObjMainAlarm::Shutdown) != rt::kAlarmOff) return;
  obj_main.set_alarm(ObjMainAlarm::Shutdown, kShutdownFrames);
  model::fire_system_trigger(runtime, *s.runs.triggers, "Kaltozvirex Shutdown");
}

void end_of_program(rt::Runtime& runtime, Subsystems& g) {
  runtime.desktop().DeleteIcon();
  if (!(std::fabs(g.obj_main.already_running - 2) <= 0.00001)) return;
  rt::IniStore& ini = runtime.ini();
  const rt::Handle file = ini.open(kSettingsFile);
  ini.write_real(file, kSettingsSection, "already_running", 0);
  ini.write_real(file, kCrashSection, "crash_number", 0);
  ini.write_real(file, kCrashSection, "crash_timestamp", 0);
  std::string error;
  if (!ini.close(file, &error)) report_startup_problem(g.interface.alerts, "settings.ini could not be saved at the end: " + error);
  g.instance_lock.reset();
}

}  // namespace app

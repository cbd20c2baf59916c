/*
 * Settles whether this copy may go on starting, from a file lock and from the number
 * `already_running` that the settings pass has read. The lock is tried first; the number then
 * picks one branch, which may ask the user, write a new number to the open INI file or raise
 * `failed_start_up`. Only a start that continues sets the number in memory to 2.
 */
#include "app/single_instance.h"

#include <cmath>
#include <memory>
#include <string>

#include "app/obj_main.h"
#include "app/subsystems.h"
#include "app/settings.h"
#include "app/startup_messages.h"
#include "core/texts/texts.h"
#include "platform/probes.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/files.h"
#include "runtime/files/ini.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "ui/frame/window.h"
#include "ui/windows/patch_notes/patch_notes.h"

namespace app {

namespace {

bool equal(double a, double b) { return std::fabs(a - b) <= 0.00001; }

void write_marker(rt::Runtime& runtime, double value) {
  runtime.ini().ini_write_real(kSettingsSection, "already_running", value);
}

}  // namespace

MarkerOutcome run_marker_step(rt::Runtime& runtime, core::CoreState& core, Subsystems& g) {
  ObjMainVars& main = g.obj_main;
  main.failed_start_up = 0;

  std::unique_ptr<platform::InstanceLock> lock;
  std::string error;
  const auto result = platform::InstanceLock::acquire(runtime.files().resolve(kInstanceLockFile), lock, &error);
  // Subsystems keeps the lock beyond this call; remove_interrupted_saves in startup.cpp later
  // takes its presence as leave to delete files.
  if (result == platform::InstanceLock::Result::Acquired) g.instance_lock = std::move(lock);
  if (result == platform::InstanceLock::Result::Failed)
    report_startup_problem(g.interface.alerts, "Cannot tell whether DRUVO already runs (" + error + "); going by settings.ini alone.");
  // HeldElsewhere makes both flags true, Failed only the second, Acquired neither. So with a
  // marker of 0 a failed lock starts without a question, but with 1 it asks.
  const bool other_copy_runs = result == platform::InstanceLock::Result::HeldElsewhere;
  // Without the lock's word the marker's own meaning stands.
  const bool other_copy_may_run = result != platform::InstanceLock::Result::Acquired;

  const auto ask_to_start_anyway = [&]() {
    if (!runtime.dialogs().show_question(core::src_lan_message(core, "generalAlerts", "alreadyRunning"))) return false;
    write_marker(runtime, 4);
    return true;
  };

  const double value = main.already_running;
  // Written as a negation so that NaN, like 0, counts as no marker.
  if (!(value > 0.5)) {
    if (other_copy_runs) {
      if (!ask_to_start_anyway()) return MarkerOutcome::EndProgram;
    } else {
      write_marker(runtime, 1);
    }
  } else if (equal(value, 2)) {
    write_marker(runtime, 1);
    // The window gives obj_main its clicks back through its alarm 11 when it closes.
    if (ObjMain* controller = runtime.instances().first<ObjMain>())
      ui::patch_notes::open_after_update(
          ui::frame::Opener(*controller, g.interface.main_window.allow_click), g.context, {});
    else
      g.interface.main_window.allow_click = 0;
  } else if (equal(value, 1)) {
    // With the lock free, 1 only says the last copy did not end cleanly.
    if (other_copy_may_run && !ask_to_start_anyway()) return MarkerOutcome::EndProgram;
  } else if (equal(value, 3)) {
    // Nothing is written here; startup.cpp reads the flag to put its timers and connections off by
    // 30000 ms.
    main.failed_start_up = 1;
  } else if (equal(value, 4)) {
    if (other_copy_may_run)
      g.interface.alerts.scr_alert(core::src_lan_message(core, "generalAlerts", "multipleRunning"));
    else
      write_marker(runtime, 1);  // the copies it spoke of are gone
  }
  // A value that matched no branch, such as 5, also arrives here, with the file untouched.
  main.already_running = 2;
  return MarkerOutcome::Continue;
}

}  // namespace app

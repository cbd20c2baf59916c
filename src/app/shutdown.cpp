#include "app/shutdown.h"

#include <chrono>
#include <cmath>
#include <string>

#include "app/subsystems.h"
#include "app/settings.h"
#include "app/obj_main.h"
#include "app/startup_messages.h"
#include "model/decks/deck_services.h"
#include "core/utils/dev_log.h"
#include "net/websocket/ws_client.h"
#include "platform/desktop.h"
#include "platform/environment.h"
#include "runtime/files/ini.h"
#include "runtime/net/sockets.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace app {

void shutdown_action(rt::Runtime& runtime, Subsystems& s, rt::Instance& obj_main) {
  if (obj_main.alarm(ObjMainAlarm::Shutdown) != rt::kAlarmOff) return;
  obj_main.set_alarm(ObjMainAlarm::Shutdown, kShutdownFrames);
  model::fire_system_trigger(runtime, *s.runs.triggers, "Kaltozvirex Shutdown");
}

void start_program_again(rt::Runtime& runtime, const core::DevLog& log, Subsystems& g) {
  g.instance_lock.reset();
  platform::Desktop& desktop = runtime.desktop();
  // The arguments only: the whole command line starts with the executable,
  // which the new copy would take for an argument of its own.
  const platform::ProgramArguments& arguments = desktop.arguments();
  std::string parameters;
  for (std::size_t i = 1; i <= arguments.parameter_count(); ++i)
    parameters += (i > 1 ? " " : "") + platform::quote_word(arguments.parameter(i));
  const platform::ShellOutcome started =
      desktop.ExecuteShell(platform::executable_path(), platform::executable_dir(), "open", parameters);
  if (!started.ok) log.log("restart failed: " + started.message);
}

bool answer_language_restart(Subsystems& g, const rt::Value& dialog_id, const std::string& result) {
  ObjMainVars& main = g.obj_main;
  if (main.lan_restart.is_undefined() || !(main.lan_restart == dialog_id) || result != "1") return false;
  g.interface.main_window.allow_click = 1;
  // Not 2: the end of the program leaves the marker as it is.
  main.already_running = 1;
  main.restart_at_end = true;
  return true;
}

namespace {

// How long the peers have, all together, to answer the program's close.
constexpr std::chrono::milliseconds kCloseAnswersWait{300};

void mark_clean_end(rt::Runtime& runtime, Subsystems& g) {
  rt::IniStore& ini = runtime.ini();
  const rt::Handle file = ini.open(kSettingsFile);
  ini.write_real(file, kSettingsSection, "already_running", 0);
  ini.write_real(file, kCrashSection, "crash_number", 0);
  ini.write_real(file, kCrashSection, "crash_timestamp", 0);
  std::string error;
  if (!ini.close(file, &error))
    report_startup_problem(g.interface.alerts, g.context.text("programAlerts", "settingsNotSavedAtEnd", error));
}

// OBS, Twitch and the app clients hear that the program ends, instead of
// finding the connection cut.
void close_connections(rt::Runtime& runtime, Subsystems& g) {
  if (g.network.ws_client) g.network.ws_client->close_at_end();
  runtime.sockets().close_all(kCloseAnswersWait);
}

}  // namespace

void end_of_program(rt::Runtime& runtime, const core::DevLog& log, Subsystems& g) {
  // A rename in the program's last frame has not been saved yet.
  if (g.integrations.obs_deck_save) g.integrations.obs_deck_save->save_pending();
  runtime.desktop().DeleteIcon();
  if (std::fabs(g.obj_main.already_running - 2) <= 0.00001) mark_clean_end(runtime, g);
  // Before the restart: the new copy opens the same servers.
  close_connections(runtime, g);
  if (g.obj_main.restart_at_end) start_program_again(runtime, log, g);
  g.instance_lock.reset();
}

}  // namespace app

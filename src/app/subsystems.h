// The program's state by owner: each subsystem owns its part, and the
// program owns the subsystems (Program holds one Subsystems and hands
// obj_main the parts). Start-up fills them; tests build fresh ones.
#pragma once

#include <memory>
#include <string>

#include "core/timers/timer_queue.h"
#include "engine/runs.h"
#include "integrations/integrations.h"
#include "integrations/settings.h"
#include "model/decks/deck_services.h"
#include "model/decks/decks.h"
#include "net/network.h"
#include "runtime/system/datetime.h"
#include "runtime/value.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/interface.h"

namespace platform {
class InstanceLock;
class KeyState;
}
namespace rt {
class DateTime;
class Runtime;
}

namespace app {

class Scheduler;
struct RunAdapters;
struct RunAdaptersDeleter {
  void operator()(RunAdapters* adapters) const;
};

// obj_main's own variables (the main window's are in ui::Interface).
struct ObjMainVars {
  double kv_start_time = 0;  // whole seconds since 2020 at start-up
  double check_admin = 0;
  double check_lanip = 0;
  rt::Handle local_variable = rt::kNoHandle;
  // The single-instance marker: the value read, then 2 once this copy owns
  // it (only then does the end of the program clear it).
  double already_running = 0;
  // 1 from the marker step to the end of start-up after a crashed run.
  double failed_start_up = 0;

  double checkVersionStartup = 0;
  double error_type = -1;
  rt::Handle error_data = rt::kNoHandle;
  std::string osType = "os_linux";
  rt::Value lan_restart;  // undefined: no restart is asked for
  // The question after a fatal signal's crash; undefined when none is open.
  rt::Value signal_crash_question;
  double signal_crash_number = 0;
  // The user agreed to the restart: the end of the program starts it again.
  bool restart_at_end = false;

  // Makes its maps and takes the start time from the clock.
  void open(rt::Runtime& runtime, const rt::DateTime& now);
};

struct Subsystems {
  // The Context and the owners work on this runtime, which outlives them.
  explicit Subsystems(rt::Runtime& runtime);
  ~Subsystems();
  Subsystems(const Subsystems&) = delete;
  Subsystems& operator=(const Subsystems&) = delete;

  // `timer_action_list` and `repeat_on_a_timer_id`; made by start-up.
  std::unique_ptr<core::TimerQueue> timers;
  model::Decks decks;
  engine::Runs runs;
  net::Network network;
  integrations::Integrations integrations;
  // The sprites and fonts, loaded once the window is open.
  ui::Assets assets;
  // The interface state the windows share, handed to each of them.
  ui::Context context;
  ui::Interface interface;
  integrations::Settings settings;
  ObjMainVars obj_main;
  // Runs the timer queue's actions; made at the end of start-up's opening
  // steps, once every service it reaches exists.
  std::unique_ptr<Scheduler> scheduler;
  // The desktop's keys, which the hotkeys and the runs read: opened on
  // first use (the X server's where a display is reachable, else the
  // window's), a new frame begun on it by the begin step.
  std::unique_ptr<platform::KeyState> desktop_keys;
  // The keys, notices and error context runs reach (run_services.h).
  std::unique_ptr<RunAdapters, RunAdaptersDeleter> run_adapters;
  // Held while this copy runs, so that a further copy knows of it.
  std::shared_ptr<platform::InstanceLock> instance_lock;
};

// The deck services over the program's subsystems, for the deck operations
// that save, reload or import (a reload also reloads the thumbnails).
model::DeckServices deck_services(rt::Runtime& runtime, core::CoreState& core, Subsystems& subsystems);

}  // namespace app

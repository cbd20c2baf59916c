#include "app/obj_main.h"

#include <utility>

#include "app/begin_step_main.h"
#include "app/globals.h"
#include "app/probes.h"
#include "app/reset_main.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "app/updates/patch_notes.h"
#include "core/utils/dev_log.h"
#include "ui/widgets/alert.h"
#include "ui/windows/main_window.h"

namespace app {

ObjMain::ObjMain(std::string program_folder, Globals& globals)
    : program_folder_(std::move(program_folder)), globals_(globals), begin_step_keep_(std::make_unique<BeginStepKeep>()) {}

ObjMain::~ObjMain() = default;

void ObjMain::request_shutdown() { user_event(kShutdownEvent); }

void ObjMain::on_create() {
  if (!run_startup(globals_, *this)) instances().end_program();
}

void ObjMain::on_begin_step() {
  // No deck editor exists yet to hold the hotkeys back.
  obj_main_begin_step(globals_, *begin_step_keep_, false);
}

void ObjMain::on_alarm(int index) {
  switch (index) {
    case 0:
      ui::main_window_size_alarm(globals_, *this);
      break;
    case 1:
      delete_update_leftovers();
      break;
    case kShutdownAlarm:
      instances().end_program();
      break;
    case 4:
      probe_alarm_tick(globals_);
      break;
    case 11:
      globals_.obj_main.allow_click = 1;
      break;
    default:
      break;
  }
}

void ObjMain::on_user_event(int index) {
  if (index == 0) ui::load_deck_thumbnails(globals_);
  if (index == kResetEvent) obj_main_reset(globals_);
  if (index == kShutdownEvent) shutdown_action(globals_, *this);
}

void ObjMain::on_game_end() { end_of_program(globals_); }

}  // namespace app

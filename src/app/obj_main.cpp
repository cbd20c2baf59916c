#include "app/obj_main.h"

#include "core/core_state.h"

#include <utility>

#include "app/begin_step_main.h"
#include "app/main_window_host.h"
#include "app/probes.h"
#include "app/reset.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "app/subsystems.h"
#include "app/updates/update_leftovers.h"
#include "engine/runs/dialog_answers.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "ui/windows/main_window/main_window.h"

namespace app {

ObjMain::ObjMain(std::string program_folder, core::CoreState& core, Subsystems& subsystems)
    : program_folder_(std::move(program_folder)),
      core_(core),
      subsystems_(subsystems),
      begin_step_keep_(std::make_unique<BeginStepKeep>()),
      main_window_host_(std::make_unique<MainWindowHost>(*this, core, subsystems)) {}

ObjMain::~ObjMain() = default;

void ObjMain::request_shutdown() { user_event(ObjMainEvent::Shutdown); }

void ObjMain::on_create() {
  if (!run_startup(runtime(), core_, subsystems_, *this)) instances().end_program();
}

void ObjMain::on_begin_step() {
  // No deck editor exists yet to hold the hotkeys back.
  obj_main_begin_step(runtime(), subsystems_, *begin_step_keep_, false);
}

void ObjMain::on_alarm(int index) {
  switch (index) {
    case ObjMainAlarm::WindowSize:
      set_alarm(ObjMainAlarm::WindowSize, 2);
      ui::main_window::size_alarm(subsystems_.context, subsystems_.interface.main_window,
                                  subsystems_.interface.alerts, &core_);
      break;
    case ObjMainAlarm::UpdateLeftovers:
      delete_update_leftovers(runtime());
      break;
    case ObjMainAlarm::Shutdown:
      instances().end_program();
      break;
    case ObjMainAlarm::Probes:
      probe_alarm_tick(runtime(), core_, subsystems_);
      break;
    case ObjMainAlarm::AllowClick:
      subsystems_.interface.main_window.allow_click = 1;
      break;
    default:
      break;
  }
}

void ObjMain::on_user_event(int index) {
  if (index == ObjMainEvent::LoadThumbnails)
    ui::main_window::load_deck_thumbnails(runtime(), subsystems_.interface.main_window, subsystems_.decks.main_json);
  if (index == ObjMainEvent::Reset) obj_main_reset(runtime(), core_, subsystems_, runtime_sounds(runtime()));
  if (index == ObjMainEvent::Shutdown) shutdown_action(runtime(), subsystems_, *this);
}

void ObjMain::on_draw() {
  ui::main_window::draw_main_window(subsystems_.context, subsystems_.interface.main_window, *main_window_host_);
}

void ObjMain::on_global_mouse_pressed(rt::MouseButton button) {
  if (button != rt::MouseButton::Left) return;
  set_alarm(ObjMainAlarm::DoubleTap,
            ui::main_window::left_press_double_tap(subsystems_.context, alarm(ObjMainAlarm::DoubleTap)));
}

void ObjMain::on_global_mouse_released(rt::MouseButton button) {
  if (button == rt::MouseButton::Left)
    ui::main_window::left_release(subsystems_.interface.main_window, *main_window_host_);
}

void ObjMain::on_mouse_wheel_up() {
  ui::main_window::scroll_wheel(subsystems_.context, subsystems_.interface.main_window, true);
}

void ObjMain::on_mouse_wheel_down() {
  ui::main_window::scroll_wheel(subsystems_.context, subsystems_.interface.main_window, false);
}

void ObjMain::on_async_network(rt::Handle event_map) {
  if (subsystems_.network.router) subsystems_.network.router->on_network_event(event_map);
}

void ObjMain::on_async_http(rt::Handle event_map) {
  if (subsystems_.network.http_router) subsystems_.network.http_router->route(event_map);
}

void ObjMain::on_async_dialog(rt::Handle event_map) {
  engine::RunInstances runs(instances());
  engine::deliver_dialog_answer(runtime(), subsystems_.runs.dialog_requests, event_map, runs,
                                subsystems_.interface.alerts);
  rt::MapStore& maps = runtime().maps();
  if (answer_language_restart(subsystems_, maps.find(event_map, "id"), maps.find(event_map, "result").to_text()))
    instances().end_program();
}

void ObjMain::on_game_end() { end_of_program(runtime(), core_.dev_log, subsystems_); }

}  // namespace app

#include "app/main_window_host.h"

#include <utility>

#include "app/obj_main.h"
#include "app/subsystems.h"
#include "core/version.h"
#include "model/decks/button_index.h"
#include "model/decks/deck_store.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"
#include "ui/menus/popup_menu.h"

namespace app {

rt::Runtime& MainWindowHost::runtime() { return obj_main_.runtime(); }

rt::Handle MainWindowHost::main_json() { return subsystems_.decks.main_json; }

rt::Handle MainWindowHost::disabled_deck_list() { return subsystems_.decks.disabled_deck_list; }

void MainWindowHost::keep_commands_of_runs() {
  if (subsystems_.runs.triggers) subsystems_.runs.triggers->keep_commands_of_runs();
}

void MainWindowHost::save_project() {
  if (!subsystems_.network.stay_informed) return;
  (void)model::scr_save_project(runtime(), core_, subsystems_.decks, *subsystems_.network.stay_informed);
}

void MainWindowHost::reinit_decks() {
  if (!subsystems_.network.stay_informed || !subsystems_.runs.triggers || !subsystems_.timers) return;
  model::DeckServices services = deck_services(runtime(), core_, subsystems_);
  model::scr_reinit_decks(services, subsystems_.decks);
}

void MainWindowHost::deck_disable_status(const std::string& unique_id, bool disabled) {
  if (subsystems_.network.stay_informed) subsystems_.network.stay_informed->deck_disable_status(unique_id, disabled);
}

void MainWindowHost::dispatch(double code) {
  subsystems_.context.show_menu_option = code;
  runtime().instances().user_event(obj_main_, ObjMainEvent::MenuAction);
}

void MainWindowHost::show_menu(ui::menus::MenuList list) {
  ui::menus::open_menu(subsystems_.context, std::move(list), obj_main_);
  subsystems_.interface.main_window.allow_click = 0;
}

void MainWindowHost::not_available() {
  subsystems_.interface.alerts.scr_alert("This is not available yet.");
  obj_main_.set_alarm(ObjMainAlarm::AllowClick, 1);
}

// No deck editor exists yet.
void MainWindowHost::open_deck_editor(const std::string&) { not_available(); }

// The password prompt comes with the deck operations.
void MainWindowHost::unlock_deck(const std::string&) { not_available(); }

// Opening pages comes with the platform's URL service.
void MainWindowHost::open_page(ui::main_window::LinkPage) { not_available(); }

bool MainWindowHost::global_flag(const char* key) {
  rt::MapStore& maps = runtime().maps();
  const rt::Handle globals = subsystems_.runs.global_variable;
  if (!maps.exists(globals)) return false;
  const rt::Value flag = maps.find(globals, key);
  return flag.is_number() && flag.real() > 0.5;
}

bool MainWindowHost::bridge_connected() { return global_flag("bridge_connected"); }
bool MainWindowHost::twitch_chat_connected() { return global_flag("twitch_chat_connected"); }
bool MainWindowHost::twitch_pubsub_connected() { return global_flag("twitch_pubsub_connected"); }

bool MainWindowHost::main_obs_connected() {
  rt::MapStore& maps = runtime().maps();
  const rt::Handle globals = subsystems_.runs.global_variable;
  if (!maps.exists(globals) || !maps.is_map(globals, "Main")) return false;
  const rt::Value flag = maps.find(maps.find(globals, "Main").handle(), "connected");
  return flag.is_number() && flag.real() > 0.5;
}

std::size_t MainWindowHost::pending_http_requests() {
  rt::MapStore& maps = runtime().maps();
  const rt::Handle demands = subsystems_.network.http_demands;
  return maps.exists(demands) ? maps.size(demands) : 0;
}

std::string MainWindowHost::version() { return std::string(core::kProgramVersion); }

bool MainWindowHost::developer_mode() { return subsystems_.settings.dev_mode > 0.5; }

}  // namespace app

/*
 * Carries out what the main window asks for by passing it on to the subsystems and to ObjMain.
 * Deck requests name a deck by its unique id, which is turned into a position in main_json just
 * before use. Menu codes travel through show_menu_option in the shared context, followed by a user
 * event. Some subsystems are held by pointer and may be absent, in which case the request is
 * dropped. The status shown in the window is kept between frames together with what it was read
 * from.
 */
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
#include "model/decks/deck_keys.h"
#include "platform/launcher.h"
#include "runtime/containers/lists.h"
#include "runtime/system/open_url.h"
#include "ui/frame/window.h"
#include "ui/menus/popup_menu.h"
#include "ui/windows/main_window/deck_operations.h"
#include "ui/windows/main_window/menu_actions.h"
#include "ui/windows/main_window/share_dialogs.h"
#include "ui/windows/main_window/side_menu.h"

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
  // Until all three exist the request is dropped, rather than run with part of the services.
  if (!subsystems_.network.stay_informed || !subsystems_.runs.triggers || !subsystems_.timers) return;
  model::DeckServices services = deck_services(runtime(), core_, subsystems_);
  model::scr_reinit_decks(services, subsystems_.decks);
}

void MainWindowHost::deck_disable_status(const std::string& unique_id, bool disabled) {
  if (subsystems_.network.stay_informed) subsystems_.network.stay_informed->deck_disable_status(unique_id, disabled);
}

void MainWindowHost::dispatch(double code) {
  // The code has to be stored before the event is raised: ObjMain's MenuAction handler takes no
  // argument and reads it from this same context.
  subsystems_.context.show_menu_option = code;
  runtime().instances().user_event(obj_main_, ObjMainEvent::MenuAction);
}

void MainWindowHost::show_menu(ui::menus::MenuList list) {
  ui::menus::open_menu(subsystems_.context, std::move(list), obj_main_);
  // Stops the main window from taking clicks while the menu is open; ObjMain's input alarm sets it
  // back to 1.
  subsystems_.interface.main_window.allow_click = 0;
}

std::ptrdiff_t MainWindowHost::deck_index(const std::string& unique_id) {
  rt::ListStore& lists = runtime().lists();
  rt::MapStore& maps = runtime().maps();
  const rt::Handle decks = subsystems_.decks.main_json;
  if (!lists.exists(decks)) return -1;
  for (std::size_t i = 0; i < lists.size(decks); ++i) {
    // Entries that are not maps are skipped but still counted, so the result is a position in the
    // list itself: for map A, a number, map B, deck B gives 2. If two decks share an id, the first
    // one is found.
    if (!lists.is_map(decks, i)) continue;
    if (maps.find(lists.get(decks, i).handle(), model::deck_keys::unique_id).to_text() == unique_id)
      return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// The deck operation binds the editor to the deck by its id.
void MainWindowHost::open_deck_editor(const std::string& unique_id) {
  const std::ptrdiff_t index = deck_index(unique_id);
  if (index < 0) return;
  // deck_action carries just a code, so the deck to edit is handed over through the selection,
  // which stays on this deck afterwards.
  subsystems_.interface.main_window.selected_deck = static_cast<double>(index);
  obj_main_.deck_action(ui::main_window::menu_code::kEditDeck);
  // The main window hears again at once only when no editor took its input.
  if (!obj_main_.deck_editor_open()) obj_main_.set_alarm(ui::frame::kInputAlarm, 1);
}

void MainWindowHost::unlock_deck(const std::string& unique_id) {
  // Looked up right before use, because positions shift: with decks A, B and C, deleting A moves C
  // from 2 to 1. An id that is no longer in the list does nothing.
  const std::ptrdiff_t index = deck_index(unique_id);
  if (index < 0) return;
  obj_main_.with_deck_operations([index](ui::main_window::DeckOperations& ops) { ui::main_window::unlock_deck(ops, index); });
}

void MainWindowHost::open_page(ui::main_window::LinkPage page) {
  const ui::main_window::MenuAddresses addresses;
  // Refers into the local addresses object, which therefore has to live until the launcher has
  // been called.
  const std::string& address =
      page == ui::main_window::LinkPage::Donation ? addresses.donation : addresses.community_chat;
  // A non-empty text is the reason for a refusal; the page is then not opened and no alert is
  // shown. A launcher that fails to start does raise one.
  if (!rt::url_refusal(address).empty()) return;
  const platform::StartResult started = subsystems_.context.launcher().open(address);
  if (!started.started) subsystems_.interface.alerts.scr_alert(started.error);
}

void MainWindowHost::draw_side_menu() {
  ui::Interface& ui = subsystems_.interface;
  const rt::Handle decks = subsystems_.decks.main_json;
  // A list that does not exist counts as no decks, so its size is not asked for.
  const std::size_t deck_count = runtime().lists().exists(decks) ? runtime().lists().size(decks) : 0;
  ui::main_window::draw_side_menu(subsystems_.context, ui.main_window, obj_main_, deck_count,
                                  obj_main_.side_menu_actions());
}

namespace {

// The window reads these every frame it draws; the user may change any of
// them at any moment, so each is read again every time.
const rt::FixedKey kBridgeConnected("bridge_connected");
const rt::FixedKey kTwitchChatConnected("twitch_chat_connected");
const rt::FixedKey kTwitchPubSubConnected("twitch_pubsub_connected");
const rt::FixedKey kMainObs("Main");
const rt::FixedKey kConnected("connected");
// Their views, made once: each lookup would build its own.
const rt::KeyView kBridgeConnectedView(kBridgeConnected);
// Objects at namespace scope in one source file are initialised from top to bottom, so the keys
// must stay above the views built from them.
const rt::KeyView kTwitchChatConnectedView(kTwitchChatConnected);
const rt::KeyView kTwitchPubSubConnectedView(kTwitchPubSubConnected);
const rt::KeyView kMainObsView(kMainObs);
const rt::KeyView kConnectedView(kConnected);

}  // namespace

MainWindowHost::Status MainWindowHost::status() {
  const rt::MapStore& maps = runtime().maps();
  // Only the clock and the mouse, which it does not read, moved since the
  // last reading in most frames: four key lookups saved each.
  const StatusRead read{maps.changes_beside_reals(), subsystems_.runs.global_variable,
                        subsystems_.network.http_demands};
  // The two handles are compared as well as the counter: the counter follows changes to maps, not
  // another handle being put into global_variable or http_demands.
  if (status_read_ && status_read_->map_changes == read.map_changes && status_read_->globals == read.globals &&
      status_read_->demands == read.demands)
    return status_;
  const rt::Handle globals = read.globals;
  Status status;
  // The order must match the order in which Status::connected is read: bridge, chat, PubSub, OBS.
  // The OBS state lies one level deeper, under "connected" in the map that the globals hold as
  // "Main".
  status.connected = {maps.truthy_if_exists(globals, kBridgeConnectedView),
                      maps.truthy_if_exists(globals, kTwitchChatConnectedView),
                      maps.truthy_if_exists(globals, kTwitchPubSubConnectedView),
                      maps.truthy_if_exists(maps.find_map_if_exists(globals, kMainObsView), kConnectedView)};
  status.pending_http_requests = maps.exists(read.demands) ? maps.size(read.demands) : 0;
  status.version = core::kProgramVersion;
  // This reading was taken before the lookups, so a map changed after that point makes the next
  // call differ and read everything again.
  status_read_ = read;
  status_ = status;
  return status;
}

}  // namespace app

/*
 * Receives the runtime's events for the main controller and hands them to the modules that do the
 * work, with services put together on the spot from the shared Subsystems. Deck changes asked for
 * by menu, side icon or key all run through with_deck_operations. Menu codes arrive as the
 * MenuAction event, which reads the code from the context. A quit starts as the Shutdown user
 * event, and the Shutdown alarm later ends the program. Windows opened here keep callbacks that
 * capture this object, so it has to outlive them.
 */
#include "app/obj_main.h"

#include "core/core_state.h"
#include "core/texts/texts.h"

#include <optional>
#include <utility>

#include "app/begin_step_main.h"
#include "app/crash/crash_handler.h"
#include "app/command_editor_opener.h"
#include "app/extension_actions.h"
#include "app/main_window_host.h"
#include "app/probes.h"
#include "app/reset.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "app/subsystems.h"
#include "app/window_openers.h"
#include "app/updates/update_leftovers.h"
#include "engine/runs/dialog_answers.h"
#include "engine/runs/obj_active_button.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "core/version.h"
#include "model/decks/deck_edit.h"
#include "ui/frame/window.h"
#include "ui/windows/button_appearance/button_appearance.h"
#include "ui/windows/button_settings/button_settings.h"
#include "ui/windows/deck_editor/deck_editor.h"
#include "ui/windows/initial_variables/initial_variables.h"
#include "ui/windows/main_window/command_report.h"
#include "ui/windows/main_window/deck_operations.h"
#include "ui/windows/main_window/main_window.h"
#include "ui/windows/main_window/share_dialogs.h"
#include "ui/windows/main_window/side_menu.h"
#include "ui/windows/main_window/main_window_keys.h"
#include "ui/windows/main_window/menu_actions.h"
#include "ui/windows/main_window/tray.h"
#include "ui/windows/variable_viewer/variable_viewer.h"

namespace app {

// The host receives *this while the object is still being built, which works because its
// constructor just stores the references.
ObjMain::ObjMain(std::string program_folder, core::CoreState& core, Subsystems& subsystems)
    : program_folder_(std::move(program_folder)),
      core_(core),
      subsystems_(subsystems),
      main_window_host_(std::make_unique<MainWindowHost>(*this, core, subsystems)) {}

// Defined here because the header only declares MainWindowHost, and unique_ptr needs the complete
// type to delete it.
ObjMain::~ObjMain() = default;

void ObjMain::request_shutdown() { user_event(ObjMainEvent::Shutdown); }

void ObjMain::on_create() {
  if (!run_startup(runtime(), core_, subsystems_, *this)) instances().end_program();
  // Before every draw: text_surface is made again when it was lost.
  instances().add_hook(rt::FramePoint::DrawStart,
                       [&context = subsystems_.context] { ui::main_window::keep_text_surface(context); });
}

void ObjMain::on_begin_step() {
  // While a deck is being edited its hotkeys stay quiet.
  obj_main_begin_step(runtime(), subsystems_, begin_step_keep_, deck_editor_open());
}

// Counts the live instances instead of keeping a flag, so there is nothing to update when an
// editor closes.
bool ObjMain::deck_editor_open() const { return instances().count<ui::deck_editor::ObjDeckEditor>() > 0; }

bool ObjMain::open_deck_editor(const std::string& unique_id) {
  namespace de = ui::deck_editor;
  ui::Interface& ui = subsystems_.interface;
  // dev_mode is a number used as a switch: 1 gives true, 0 gives false. The three empty places are
  // the callbacks set below.
  de::DeckEditorServices services{subsystems_.decks, ui.copy_button, subsystems_.settings.dev_mode > 0.5, {}, {}, {}};
  // The callbacks run long after this function has returned, so they capture this and none of the
  // locals. The deck services are gathered anew at each save and so match the state at that time.
  services.save_deck = [this](model::DeckEditorState& editor) {
    model::DeckServices deck = deck_services(runtime(), core_, subsystems_);
    model::save_deck(deck, subsystems_.decks, editor);
  };
  services.open_button_window = [this](de::ObjDeckEditor& editor, de::Action window, const de::ButtonAddress& button) {
    // The child windows get the editor and its allow_click as their opener, not the main window's.
    // Each branch returns, since whatever passes all three is opened as a command window; a new
    // window with services of its own needs a branch above that call.
    if (window == de::Action::EditSettings) {
      ui::button_settings::open(ui::frame::Opener(editor, editor.allow_click), subsystems_.context,
                                {subsystems_.decks, editor.target(), button});
      return;
    }
    if (window == de::Action::EditAppearance) {
      ui::button_appearance::open(ui::frame::Opener(editor, editor.allow_click), subsystems_.context,
                                  {subsystems_.decks, editor.target(), button, subsystems_.settings.sprite_resize_length});
      return;
    }
    if (window == de::Action::EditInitVariables) {
      ui::initial_variables::Services init{editor.target(), button, &subsystems_.decks,
                                           subsystems_.runs.global_variable, {}};
      // Asked by the window when it needs the answer, so it covers the runs that exist then. Runs
      // without an object are left out: three runs, one of them with kNoHandle, give two handles.
      init.held_by_runs = [this] {
        // What a waiting run reads besides its variable map.
        std::vector<rt::Handle> held;
        instances().each<engine::ObjActiveButton>([&](const engine::ObjActiveButton& run) {
          if (run.state.object != rt::kNoHandle) held.push_back(run.state.object);
        });
        return held;
      };
      ui::initial_variables::open(ui::frame::Opener(editor, editor.allow_click), subsystems_.context, std::move(init));
      return;
    }
    // The command windows.
    open_button_window(subsystems_, core_, editor, window, button);
  };
  services.toggle_variable_viewer = [this](de::ObjDeckEditor& editor) {
    ui::variable_viewer::toggle(ui::frame::Opener(editor, editor.allow_click), subsystems_.context,
                                variable_viewer_services(subsystems_), std::nullopt);
  };
  // The editor's opener is the main window. A null result becomes false, which the deck operations
  // receive through ops.editor.open.
  return de::open_deck_editor(ui::frame::Opener(*this, ui.main_window.allow_click), subsystems_.context,
                              std::move(services), unique_id) != nullptr;
}

void ObjMain::on_alarm(int index) {
  switch (index) {
    case ObjMainAlarm::WindowSize:
      // An alarm runs out once, so it is set again on every pass; without this the size would be
      // handled a single time.
      set_alarm(ObjMainAlarm::WindowSize, 2);
      ui::main_window::size_alarm(subsystems_.context, subsystems_.interface.main_window,
                                  subsystems_.interface.alerts);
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
    case ui::frame::kInputAlarm:
      // Undoes the 0 that show_menu stored. Coming by alarm, it takes effect in a later step than
      // the input that led to it.
      subsystems_.interface.main_window.allow_click = 1;
      break;
    // DoubleTap ends up here on purpose of its use: running out needs no action, because
    // on_global_mouse_pressed reads the count that is left.
    default:
      break;
  }
}

void ObjMain::on_user_event(int index) {
  if (index == ObjMainEvent::LoadThumbnails)
    ui::main_window::load_deck_thumbnails(runtime(), subsystems_.interface.main_window, subsystems_.decks.main_json);
  if (index == ObjMainEvent::Reset) obj_main_reset(runtime(), core_, subsystems_, runtime_sounds(runtime()));
  if (index == ObjMainEvent::Shutdown) shutdown_action(runtime(), subsystems_, *this);
  if (index == ObjMainEvent::MenuAction) {
    ui::Interface& ui = subsystems_.interface;
    // Built for this one event from the current settings and socket, so a changed bridge path
    // counts from the next menu action on.
    ui::main_window::MenuServices services(core_, subsystems_.context, ui.main_window, program_folder_,
                                           subsystems_.settings.bridge_path, subsystems_.network.tuvimpanel_socket);
    services.decks = &subsystems_.decks;
    services.deck_action = [this](int code) { deck_action(code); };
    services.open_window = [this](int code) { open_menu_window(*this, core_, subsystems_, code); };
    services.extension_action = [this](int code, const std::string& text) {
      extension_action(runtime(), core_, subsystems_, *this, code, text);
    };
    // Whoever raises the event must have stored the code first, as MainWindowHost::dispatch and
    // the side menu's dispatch do.
    ui::main_window::dispatch_menu_action(services, subsystems_.context.show_menu_option,
                                          subsystems_.context.show_menu_text);
  }
}

// The operation runs before this returns, so callers may capture locals by reference, but it must
// not keep ops, which is gone afterwards. The services are gathered anew for each call.
void ObjMain::with_deck_operations(const std::function<void(ui::main_window::DeckOperations&)>& operation) {
  model::DeckServices services = deck_services(runtime(), core_, subsystems_);
  ui::main_window::DeckOperations ops{services, subsystems_.decks, subsystems_.interface.main_window,
                                      subsystems_.context, this, {}};
  // Lets a deck operation open the editor without knowing ObjMain; the id, not a position, names
  // the deck.
  ops.editor.open = [this](const std::string& unique_id) { return open_deck_editor(unique_id); };
  operation(ops);
}

void ObjMain::deck_action(int code) {
  namespace mw = ui::main_window;
  // An unknown code does nothing. DeleteAsked tells delete_deck where the request came from:
  // FromMenu here, FromIcon in side_menu_actions.
  with_deck_operations([code](mw::DeckOperations& ops) {
    switch (code) {
      case mw::menu_code::kAddDeck: mw::add_deck(ops); break;
      case mw::menu_code::kPasteDeck: mw::paste_deck(ops); break;
      case mw::menu_code::kEditDeck: mw::edit_deck(ops); break;
      case mw::menu_code::kDeleteDeck: mw::delete_deck(ops, mw::DeleteAsked::FromMenu); break;
      case mw::menu_code::kCopyDeck: mw::copy_selected_deck(ops); break;
      case mw::menu_code::kDuplicateDeck: mw::duplicate_deck(ops); break;
      case mw::menu_code::kDeckReport: mw::report_deck_commands(ops); break;
      default: break;
    }
  });
}

ui::main_window::SideMenuActions ObjMain::side_menu_actions() {
  namespace mw = ui::main_window;
  // Wraps an operation of the plain form bool(DeckOperations&) and drops its result. The pointer
  // is captured by value because the returned callback outlives this call. delete_deck takes a
  // second argument and so needs a lambda of its own.
  auto run = [this](bool (*operation)(mw::DeckOperations&)) {
    return [this, operation] { with_deck_operations([operation](mw::DeckOperations& ops) { operation(ops); }); };
  };
  mw::SideMenuActions actions;
  actions.add_deck = [this] { with_deck_operations([](mw::DeckOperations& ops) { mw::add_deck(ops); }); };
  actions.paste_deck = [this] { with_deck_operations([](mw::DeckOperations& ops) { mw::paste_deck(ops); }); };
  actions.edit_deck = run(mw::edit_deck);
  actions.move_left = run(mw::move_deck_left);
  actions.move_right = run(mw::move_deck_right);
  actions.delete_deck = [this] {
    with_deck_operations([](mw::DeckOperations& ops) { mw::delete_deck(ops, mw::DeleteAsked::FromIcon); });
  };
  actions.dispatch = [this](int code) {
    // Stored as a number before the event, the same order as in MainWindowHost::dispatch, so both
    // ways reach the same handler.
    subsystems_.context.show_menu_option = static_cast<double>(code);
    user_event(ObjMainEvent::MenuAction);
  };
  return actions;
}

void ObjMain::on_async_system(rt::Handle event_map) {
  ui::Interface& ui = subsystems_.interface;
  // Made anew for each system event, so a change of minimize_totray applies from the next event
  // on.
  ui::main_window::TrayServices tray(subsystems_.context, ui.alerts, ui.main_window.tray);
  tray.minimize_totray = subsystems_.settings.minimize_totray;
  tray.version = std::string(core::kProgramVersion);
  tray.shutdown = [this] { request_shutdown(); };
  tray.check_for_updates = [this] { send_update_check(runtime(), subsystems_); };
  tray.deck_editor_open = [this] { return deck_editor_open(); };
  ui::main_window::tray_event(tray, event_map);
}

void ObjMain::on_key_pressed(int code) {
  ui::Interface& ui = subsystems_.interface;
  ui::main_window::MainWindowKeys keys(subsystems_.context);
  // Opens the same viewer as the deck editor's callback, but with the main window as its opener.
  keys.toggle_variable_viewer = [this, &ui] {
    ui::variable_viewer::toggle(ui::frame::Opener(*this, ui.main_window.allow_click), subsystems_.context,
                                variable_viewer_services(subsystems_), std::nullopt);
  };
  keys.add_deck = [this] { with_deck_operations([](auto& ops) { ui::main_window::add_deck(ops); }); };
  ui::main_window::main_window_key_pressed(keys, code);
}

void ObjMain::on_draw() {
  ui::main_window::draw_main_window(subsystems_.context, subsystems_.interface.main_window, *main_window_host_);
}

void ObjMain::on_global_mouse_pressed(rt::MouseButton button) {
  // Other buttons return before the alarm is touched, so a right click between two left presses
  // does not disturb the double tap.
  if (button != rt::MouseButton::Left) return;
  // The alarm is the memory of the previous press: the frames it has left go in, and the returned
  // count is what it is set to.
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
  // While there is no router the event is dropped; the HTTP handler below does the same.
  if (subsystems_.network.router) subsystems_.network.router->on_network_event(event_map);
}

void ObjMain::on_async_http(rt::Handle event_map) {
  if (subsystems_.network.http_router) subsystems_.network.http_router->route(event_map);
}

void ObjMain::on_async_dialog(rt::Handle event_map) {
  // One dialog event is offered to several takers in turn. The runs' own requests come first,
  // whatever the id; the program's own dialogs are then told apart by id.
  engine::RunInstances runs(instances());
  engine::deliver_dialog_answer(runtime(), subsystems_.runs.dialog_requests, event_map, runs,
                                subsystems_.interface.alerts);
  rt::MapStore& maps = runtime().maps();
  const rt::Value id = maps.find(event_map, "id");
  const std::string result = maps.find(event_map, "result").to_text();
  // True means the program has to end, so the crash report is not asked. On false the same id and
  // result go on to it.
  if (answer_language_restart(subsystems_, id, result))
    instances().end_program();
  else
    answer_signal_crash_report(runtime(), core_, subsystems_, id, result);
}

// The program can be ended by a failed start-up, the Shutdown alarm or the language restart; the
// closing work stands here once instead of at each of them.
void ObjMain::on_game_end() { end_of_program(runtime(), core_.dev_log, subsystems_); }

}  // namespace app

// Parameter fields on a bench: a window that draws chosen fields of a
// command list in fixed boxes, each frame, and applies their menus' picks
// as the command editor does (user event 15 through apply_menu_pick); with
// the catalogue, an OBS connection "Main" whose caches a test fills, and
// linked accounts.
//
//   FieldWorld w;
//   const rt::Handle record = w.add_command(model::CommandType::SceneSwitch);
//   w.place(1, 0);                          // row 1, parameter 0, in box 0
//   w.press_icon(0);                         // the menu icon at the box's right end
//   w.pick({"Scene 2"});                     // through the menu's layers
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/utils/alerts.h"
#include "model/decks/decks.h"
#include "runtime/dialogs/dialogs.h"
#include "model/catalogue/command_list.h"
#include "model/catalogue/command_types.h"
#include "model/catalogue/default_command.h"
#include "model/command_lists/command_blocks.h"
#include "model/command_lists/command_history.h"
#include "net/sockets/connections.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "ui/frame/window.h"
#include "ui/menus/menu_state.h"
#include "ui/menus/popup_menu.h"
#include "ui/widgets/drop_down.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/command_editor/menu_choices.h"
#include "ui/windows/command_editor/parameters/parameter_field.h"
#include "ui/windows/command_editor/parameters/picker_services.h"
#include "../../window_world.h"

namespace field_test {

namespace parameters = ui::command_editor::parameters;

// One field on the bench: which parameter of which list row to draw, and in which box. The row is
// a position in the history's command list, not a handle, so a field follows whatever command
// stands there when a frame is drawn.
struct PlacedField {
  std::ptrdiff_t row = 0;
  int parameter = 0;
  parameters::FieldBox box;
  rt::Handle entry = rt::kNoHandle;  // kNoHandle: the catalogue entry of the row's type
};

// Draws the placed fields and feeds menu answers back into the same command list, so the next
// frame shows the result. It holds references to the history and services of the world that
// creates it and must be destroyed before they are.
class FieldHost final : public ui::frame::Window {
 public:
  FieldHost(ui::Context& context, model::CommandHistory& history, const ui::command_editor::CommandEditorServices& services)
      : Window(context), history_(history), services_(services) {}
  std::string object_name() const override { return "field_host"; }

  std::vector<PlacedField> fields;
  // Lives across frames: drawing receives it through the frame, and on_user_event later passes it
  // to parameter_pick together with the menu's answer.
  parameters::FieldEditorState state;
  std::optional<rt::SoundId> test_audio;
  ui::MenuAsks asks;

 protected:
  void on_create() override {
    Window::on_create();
    allow_click = true;
  }
  void on_draw() override {
    ui::Context& ui = context();
    rt::Runtime& runtime = ui.runtime();
    // Set before the frame is built, because the fields are drawn with this state.
    state.boxes.window_id = box_window_id();
    parameters::FieldFrame frame{ui, caller(), *this, asks, state, history_, services_, test_audio};
    for (const PlacedField& field : fields) {
      // Looked up again in each draw; a field whose row has no command yet is skipped, so place
      // may come before add_command.
      const rt::Handle record = model::command_at(runtime.lists(), history_.commands(), field.row);
      if (record == rt::kNoHandle) continue;
      rt::Handle entry = field.entry;
      // The command's "cmd" number serves as the index into the catalogue list: a row whose cmd is
      // 12 is drawn with element 12. A row needing another definition has to get its entry through
      // place.
      if (entry == rt::kNoHandle) {
        const double type = runtime.maps().find(record, "cmd").real();
        entry = runtime.lists().get(services_.sources.command_list, static_cast<std::ptrdiff_t>(type)).handle();
      }
      parameters::draw_parameter(frame, field.row, record, field.parameter, field.box, entry);
    }
  }
  void on_user_event(int index) override {
    Window::on_user_event(index);
    if (index != 15) return;
    // The answer is taken out of the asks first; with none waiting the event changes nothing. An
    // answer that parameter_pick turns into no pick also leaves the list as it is.
    const std::optional<ui::DropDownAnswer> answer = asks.take(context());
    if (!answer) return;
    if (const auto pick = parameters::parameter_pick(state, *answer))
      ui::command_editor::apply_menu_pick(context().runtime(), history_, services_.sources, rt::kNoHandle,
                                          services_.pickers.twitch_connection, *pick);
  }

 private:
  model::CommandHistory& history_;
  const ui::command_editor::CommandEditorServices& services_;
};

// Keeps alert texts in the order they were raised, so a test can read them back.
class FieldToasts final : public core::Alerts {
 public:
  void scr_alert(std::string_view text) override { texts.emplace_back(text); }
  std::vector<std::string> texts;
};

class FieldWorld : public ui_test::WindowWorld {
 public:
  // The socket number that ties the two halves of the connection together: obs_connection_list
  // gives it for "Main", and obs_open files the connection record under it.
  static constexpr double kObsSocket = 5;

  FieldWorld() : WindowWorld(900, 500) {
    // The process id and test name keep test processes running side by side out of each other's
    // folder. current_test_info() is null outside a running test, so the world has to be built
    // inside one.
    folder = std::filesystem::temp_directory_path() /
             ("druvo-fields-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "image");
    runtime().files().set_program_directory(folder.string() + "/");
    core.kv_lan_default = core::src_lan_default();
    core.real_directory = folder.string() + "/";
    ui_test::hand_texts(context(), core);
    context().set_alerts(toasts);
    // The raw pointer is taken before the move, since the runtime owns the backend afterwards and
    // the test still needs to reach it.
    auto backend = std::make_unique<rt::ScriptedDialogBackend>();
    dialogs = backend.get();
    runtime().dialogs().set_backend(std::move(backend));
    decks.crc_list = maps().create();
    decks.loaded_sprites = maps().create();
    services.pickers.decks = &decks;
    services.core = &core;
    services.sources.command_list = model::scr_command_list(runtime(), core);
    // Entered in both directions, "Main" to 5 and 5 to "Main", so either the name or the socket
    // finds the other.
    maps().set(obs_connection_list, "Main", kObsSocket);
    maps().set(obs_connection_list, kObsSocket, "Main");
    services.pickers.connections = &connections;
    services.pickers.obs_connection_list = obs_connection_list;
    services.pickers.twitch_connection = twitch_connection;
    services.pickers.youtube_connection = youtube_connection;
    // Comes last because the window draws from the history and services by reference; the step
    // then runs a first frame with the services filled in.
    host = &instances().create<FieldHost>(context(), history, services);
    step();
  }
  ~FieldWorld() {
    // The window goes first, and the step lets its removal run while the catalogue and connection
    // maps it draws from still exist.
    if (instances().find<FieldHost>(host->id())) host->destroy();
    step();
    for (const rt::Handle map : {obs_connection_list, twitch_connection, youtube_connection}) maps().destroy(map);
    runtime().lists().destroy(services.sources.command_list);
    // The error_code overload keeps a failed clean-up from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  rt::MapStore& maps() { return runtime().maps(); }
  rt::ListStore& lists() { return runtime().lists(); }

  // A new command of the type at the end of the list, its OBS connection "Main".
  rt::Handle add_command(model::CommandType type) {
    // The size before the insertion is both the place to insert at and the new record's index:
    // with two commands in the list, the new one is at 2.
    const auto at = static_cast<std::ptrdiff_t>(lists().size(history.commands()));
    model::scr_set_default_command(runtime(), services.sources, rt::kNoHandle, history.commands(), at,
                                   model::command_type_id(type));
    const rt::Handle record = model::command_at(lists(), history.commands(), at);
    // Written after the defaults are set, so that "Main" is the value that stays.
    maps().set(record, "obsid", "Main");
    return record;
  }
  // Field k of the bench: 300 wide, one above the other.
  parameters::FieldBox box(int k) const { return {20, 20 + 70.0 * k, 300, 60}; }
  void place(std::ptrdiff_t row, int parameter, rt::Handle entry = rt::kNoHandle) {
    // The box number is the count of fields placed so far, so press_icon takes the order of
    // placing, not the row. Boxes stand 70 apart from y = 20: the third starts at 160, and the
    // seventh ends at 500, the window's lower edge.
    host->fields.push_back({row, parameter, box(static_cast<int>(host->fields.size())), entry});
  }

  // The OBS connection is open and has reported; its caches, to fill.
  void obs_open() {
    // Must run before obs_scene or obs_source, which reach their caches through this record.
    const rt::Handle record = connections.add_record(kObsSocket, net::ConnectionKind::Obs5);
    for (const int slot : {net::slot::kSceneCache, net::slot::kSourceCache}) {
      lists().set(record, slot, static_cast<double>(maps().create()));
      lists().mark_map(record, slot);
    }
  }
  rt::Handle obs_cache(int slot) { return lists().get(connections.record(kObsSocket), slot).handle(); }
  // Files an item under two keys of the scene: its id, as a nested map, and its source name, as
  // the bare handle of the same map. Items {1, "Cam"} and {2, "Mic"} give four keys. If two items
  // share a source name, both ids remain and the name leads to the later item.
  void obs_scene(const std::string& name, const std::vector<std::pair<int, std::string>>& items) {
    const rt::Handle map = maps().create();
    for (const auto& [id, source] : items) {
      const rt::Handle item = maps().create();
      maps().set(item, "name", source);
      maps().add_map(map, static_cast<double>(id), item);
      maps().set(map, source, static_cast<double>(item));
    }
    maps().add_map(obs_cache(net::slot::kSceneCache), name, map);
  }
  // Without filters the record still gets a "filters" list, an empty one.
  void obs_source(const std::string& name, const std::vector<std::string>& filters, bool special = false) {
    const rt::Handle record = maps().create();
    const rt::Handle list = lists().create();
    for (const std::string& filter : filters) {
      const rt::Handle f = maps().create();
      maps().set(f, "name", filter);
      lists().add(list, static_cast<double>(f));
      // The entry just added is the last, hence size - 1; marking tells the list that this number
      // is a map handle.
      lists().mark_map(list, static_cast<std::ptrdiff_t>(lists().size(list) - 1));
    }
    maps().add_list(record, "filters", list);
    maps().set(record, "specialsource", special);
    maps().add_map(obs_cache(net::slot::kSourceCache), name, record);
  }
  // A linked Twitch account with rewards {title, id}, under its user id.
  void twitch_account(const std::string& key, const std::string& login,
                      const std::vector<std::pair<std::string, std::string>>& rewards) {
    // Builds account, "channel_points", "data", then one map per reward. An account without
    // rewards still has the whole path, ending in an empty list.
    const rt::Handle account = maps().create();
    maps().set(account, "login", login);
    const rt::Handle points = maps().create();
    const rt::Handle data = lists().create();
    for (const auto& [title, id] : rewards) {
      const rt::Handle reward = maps().create();
      maps().set(reward, "title", title);
      maps().set(reward, "id", id);
      lists().add(data, static_cast<double>(reward));
      lists().mark_map(data, static_cast<std::ptrdiff_t>(lists().size(data) - 1));
    }
    maps().add_list(points, "data", data);
    maps().add_map(account, "channel_points", points);
    maps().add_map(twitch_connection, key, account);
  }
  // A linked YouTube channel and its categories (title, id, title, id ...).
  void youtube_channel(const std::string& id, const std::string& name, const std::vector<std::string>& categories) {
    const rt::Handle account = maps().create();
    maps().set(account, "display_name", name);
    const rt::Handle list = lists().create();
    // The flat order is kept: titles land on even indexes and their ids on the odd ones after
    // them.
    for (const std::string& element : categories) lists().add(list, element);
    maps().add_list(account, "categories", list);
    maps().add_map(youtube_connection, id, account);
  }

  // A press on the menu icon of field k (at the box's right end), released next frame.
  void press_icon(int k) {
    const parameters::FieldBox b = box(k);
    // For field 0 this is the point (305, 52), for field 1 (305, 122).
    tap(static_cast<int>(b.x + b.w - 15), static_cast<int>(b.y + 32));
    step();
  }
  ui::menus::ObjShowMenu* menu() {
    // Null when no menu is open; with several, the last one visited is returned.
    ui::menus::ObjShowMenu* found = nullptr;
    instances().each<ui::menus::ObjShowMenu>([&](ui::menus::ObjShowMenu& m) { found = &m; });
    return found;
  }
  // The texts of the open menu's first layer.
  std::vector<std::string> menu_texts() {
    std::vector<std::string> texts;
    // Reads the list itself, so entries scrolled out of view are included. No open menu and an
    // empty menu both give an empty result.
    if (ui::menus::ObjShowMenu* open = menu())
      for (const ui::menus::MenuEntry& entry : open->state().main_list.entries) texts.push_back(entry.text);
    return texts;
  }
  // Clicks the entries of `path` one layer after the other. False when one
  // is not there.
  bool pick(const std::vector<std::string>& path) {
    for (std::size_t j = 0; j < path.size(); ++j) {
      // Fetched anew for each layer, because the click before may have changed or closed the menu.
      // A failure further down the path leaves the earlier clicks done.
      ui::menus::ObjShowMenu* open = menu();
      if (!open) return false;
      const ui::menus::MenuState& s = open->state();
      const ui::menus::MenuList& list = ui::menus::layer_list(s, static_cast<int>(j));
      long long slot = -1;
      // The search runs to the end, so of several entries with the same text the last is taken.
      for (std::size_t e = 0; e < list.entries.size(); ++e)
        if (list.entries[e].text == path[j]) slot = static_cast<long long>(e);
      if (slot < 0) return false;
      const ui::menus::Layer& layer = s.layers[j];
      // Finds the row's top as laid out on screen: the layer's top, the scroll row if there is
      // one, the top space, then the heights of the entries between the first visible one and the
      // wanted one. From position 0 to slot 2 that adds entries 0 and 1. Nothing is scrolled here,
      // so the entry must already be in view.
      double top = layer.yy + (layer.scrollable ? ui::menus::kItemRow : 0) + ui::menus::kTopSpace;
      for (long long e = layer.position; e < slot; ++e)
        top += ui::menus::row_height(list.entries[static_cast<std::size_t>(e)].kind());
      const int x = static_cast<int>(layer.xx + layer.width / 2), y = static_cast<int>(top + 12);
      move(x, y);
      click(x, y);
      // Gives the click time to take effect before the next layer is looked up.
      step(4);
    }
    return true;
  }
  // A press away from the menu closes it without a choice.
  void close_menu() {
    // The point is near the lower right corner of the 900 by 500 window, well clear of the boxes,
    // which end at x = 320.
    click(890, 490);
    step(2);
  }
  std::string json_of(rt::Handle record) { return rt::json::encode_map(runtime(), record); }
  std::string list_json() { return rt::json::encode_list(runtime(), history.commands()); }

  std::filesystem::path folder;
  core::CoreState core;
  FieldToasts toasts;
  // Not owned; the runtime's dialogs hold the backend.
  rt::ScriptedDialogBackend* dialogs = nullptr;
  model::Decks decks;
  // Its pickers point at the decks and connections members of this same object, so the world must
  // stay where it was built.
  ui::command_editor::CommandEditorServices services;
  // The initialiser can call runtime() because the base class is complete before members are
  // built; the same holds for the connections and maps below.
  model::CommandHistory history{runtime().lists(), runtime().lists().create()};
  net::ConnectionRecords connections{runtime()};
  rt::Handle obs_connection_list = runtime().maps().create();
  rt::Handle twitch_connection = runtime().maps().create();
  rt::Handle youtube_connection = runtime().maps().create();
  FieldHost* host = nullptr;
};

}  // namespace field_test

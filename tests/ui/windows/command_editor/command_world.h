// The command editor over a real deck editor: the deck world's fixture
// deck, the catalogue, a clipboard, the app clients (the DRUVO Bridge's
// extension commands) and the OBS connections, with the runs and viewer
// asks the editor hands out recorded.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <vector>

#include "model/catalogue/command_list.h"
#include "model/command_lists/command_blocks.h"
#include "runtime/json/json.h"
#include "ui/menus/popup_menu.h"
#include "ui/text_box/text_input.h"
#include "ui/windows/command_editor/command_editor.h"
#include "ui/windows/deck_editor/deck_editor.h"
#include "ui/windows/deck_editor/deck_world.h"

namespace command_test {

using namespace deck_test;
using ui::command_editor::ObjEditCommands;
using ui::deck_editor::Action;
using ui::deck_editor::ButtonAddress;
using ui::deck_editor::ObjDeckEditor;

class MainDouble final : public rt::Instance {
 public:
  bool allow_click = true;

 protected:
  void on_alarm(int index) override {
    if (index == ui::frame::kInputAlarm) allow_click = true;
  }
};

struct Run {
  std::string button;
  bool release = false;
  std::size_t decks_stored_before = 0;  // how many stores came first
};

struct CommandWorld : DeckWorld {
  // `protected_button`: the fixture deck is a protected deck and its button
  // of that index is protected by its author.
  explicit CommandWorld(int protected_button = -1) {
    if (protected_button >= 0) {
      maps().set(stored_deck(0), "encrypted", true);
      const rt::Handle buttons = maps().find(stored_deck(0), "button_list").handle();
      maps().set(runtime().lists().get(buttons, static_cast<std::size_t>(protected_button)).handle(), "protected", 1.0);
    }
    world.instances().create<ui::text_box::TextInputManager>(world.context());
    core.kv_lan_default = core::src_lan_default();
    world.context().texts = [this](std::string_view section, std::string_view key) {
      return core::src_lan_message(core, section, key);
    };
    world.context().set_alerts(toasts);
    catalogue = model::scr_command_list(runtime(), core);
    clipboard = runtime().lists().create();
    clients = maps().create();
    obs_connections = runtime().lists().create();
    main = &world.instances().create<MainDouble>();
    ui::deck_editor::DeckEditorServices services{decks, copy_button, false, {}, {}, {}};
    services.save_deck = [this](model::DeckEditorState& state) {
      ++deck_saves;
      if (maps().exists(state.deck_json)) maps().destroy(state.deck_json);
    };
    services.open_button_window = [this](ObjDeckEditor& editor, Action window, const ButtonAddress& button) {
      ui::command_editor::CommandEditorServices s;
      s.core = &core;
      s.sources = {catalogue, clients, obs_connections};
      s.clipboard = clipboard;
      s.store_deck = [this](rt::Handle deck) {
        stored.push_back(rt::json::encode_map(runtime(), deck));
        maps().destroy(deck);
        return true;
      };
      s.run_button = [this](const rt::Value& button_id, bool release) {
        runs.push_back({button_id.to_text(), release, stored.size()});
      };
      s.email_scope_granted = [this] { return email_scope; };
      s.toggle_variable_viewer = [this](ui::frame::ToolWindow&, bool&, const rt::Value& id) {
        viewer_asks.push_back(id.to_text());
      };
      ui::command_editor::open_command_editor(editor, std::move(s),
                                              {button, window == Action::EditReleaseCommands});
    };
    editor = ui::deck_editor::open_deck_editor(ui::frame::Opener(*main, main->allow_click), world.context(),
                                               std::move(services), kFixtureId);
    world.step(3);
  }
  ~CommandWorld() {
    runtime().lists().destroy(catalogue);
    runtime().lists().destroy(clipboard);
    maps().destroy(clients);
    runtime().lists().destroy(obs_connections);
  }

  // The deck editor's entry on button `i`, as its menu gives it.
  ObjEditCommands* open_on(int i, Action action = Action::EditCommands) {
    editor->gesture().selected_button = i;
    editor->dispatch(action);
    world.step(3);
    return commands_window();
  }
  ObjEditCommands* commands_window() {
    ObjEditCommands* found = nullptr;
    world.instances().each<ObjEditCommands>([&](ObjEditCommands& w) { found = &w; });
    return found;
  }
  std::string list_text(rt::Handle button, const char* key = "command_list") {
    return rt::json::encode_list(runtime(), maps().find(button, key).handle());
  }
  std::string copy_list(std::size_t i) { return list_text(editor->copy().button(i)); }
  // Each row's type and its "pos", which a stored list numbers.
  std::string rows_of(rt::Handle list) {
    std::string out;
    for (std::size_t i = 0; i < runtime().lists().size(list); ++i) {
      const rt::Handle row = runtime().lists().get(list, i).handle();
      out += (out.empty() ? "" : " ") + maps().find(row, "cmd").to_text() + "@" + maps().find(row, "pos").to_text();
    }
    return out;
  }
  std::string copy_rows(std::size_t i) { return rows_of(maps().find(editor->copy().button(i), "command_list").handle()); }
  // A press and release on a point of the window.
  void click(double x, double y) {
    world.click(static_cast<int>(x), static_cast<int>(y));
    world.step();
  }
  // The add icon under the last row.
  void press_add(ObjEditCommands& w) {
    const double slot_top = w.y + ui::command_editor::kListTop - w.scroll_y + w.content_height - 30;
    click(w.x + std::floor(w.w_width / 2) + 8 + 11, slot_top + 4 + 11);
  }
  void footer(ObjEditCommands& w, const char* key, bool top_row) {
    rt::Display& d = world.context().display();
    const double fw = std::max({d.string_width("Save Button"), d.string_width("Run Button"),
                                d.string_width("Save and Close"), d.string_width("Cancel")});
    const bool right = std::string(key) == "close" || std::string(key) == "cancel";
    const double left = right ? w.x + w.w_width - (fw + 20) - 50 : w.x + w.w_width - 2 * (fw + 20) - 90;
    click(left + 10, w.y + w.w_height - (top_row ? 70 : 35) + 15);
  }

  rt::Handle catalogue = rt::kNoHandle;
  rt::Handle clipboard = rt::kNoHandle;
  // The app clients by name; the DRUVO Bridge's entry holds its commands.
  rt::Handle clients = rt::kNoHandle;
  rt::Handle obs_connections = rt::kNoHandle;
  bool email_scope = true;
  MainDouble* main = nullptr;
  ObjDeckEditor* editor = nullptr;
  int deck_saves = 0;
  // The decks the editor stored, as JSON, oldest first.
  std::vector<std::string> stored;
  std::vector<Run> runs;
  std::vector<std::string> viewer_asks;
};

// Rows of "cmd" [key value]... appended to the window's list.
inline void append_rows(CommandWorld& w, ObjEditCommands& window,
                 std::initializer_list<std::initializer_list<std::pair<const char*, rt::Value>>> rows) {
  rt::ListStore& lists = w.runtime().lists();
  for (const auto& fields : rows) {
    const rt::Handle row = w.maps().create();
    for (const auto& [key, value] : fields) w.maps().set(row, key, value);
    lists.add(window.commands(), row);
    lists.mark_map(window.commands(), static_cast<std::ptrdiff_t>(lists.size(window.commands())) - 1);
  }
}

// In the menu just opened: types `search` and picks the first entry found,
// which must read `found`.
inline void pick_first_found(CommandWorld& w, const std::string& search, const std::string& found) {
  ui::menus::ObjShowMenu* menu = nullptr;
  w.world.instances().each<ui::menus::ObjShowMenu>([&](ui::menus::ObjShowMenu& m) { menu = &m; });
  ASSERT_NE(menu, nullptr);
  w.world.input().inject_key_down(75);
  w.world.type(search);
  w.world.input().inject_key_up(75);
  w.world.step();
  const ui::menus::MenuState& s = menu->state();
  ASSERT_FALSE(s.search_list.empty());
  ASSERT_EQ(s.search_list[0].entry->text, found);
  w.world.move(static_cast<int>(s.layers[0].xx + 20), static_cast<int>(s.layers[0].yy + 2));
  w.world.click(static_cast<int>(s.layers[0].xx + 20), static_cast<int>(s.layers[0].yy + 2));
  w.world.step(3);
}

}  // namespace command_test

// The trigger editor's bench: the button windows' bench with its triggers
// hook opening the editor as the program does, and the key tables,
// linked Twitch accounts and OBS connections of its own, and the reward
// requests the Load button sends.
#pragma once

#include <string>
#include <vector>

#include "engine/input/key_names.h"
#include "model/decks/trigger_records.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/input.h"
#include "runtime/json/json.h"
#include "ui/frame/window.h"
#include "ui/menus/popup_menu.h"
#include "ui/text_box/text_input.h"
#include "ui/window_world.h"
#include "ui/windows/deck_editor/button_window_world.h"
#include "ui/windows/deck_editor/deck_editor.h"
#include "ui/windows/trigger_editor/trigger_editor.h"

namespace trigger_test {

using namespace deck_test;
using ui::trigger_editor::ObjTriggers;

struct TriggerWorld : ButtonWindowWorld {
  TriggerWorld()
      : ButtonWindowWorld([this](ui::deck_editor::ObjDeckEditor& ed, ui::deck_editor::Action window,
                                 const ui::deck_editor::ButtonAddress& button) {
          if (window != ui::deck_editor::Action::EditTriggers) return;
          ui::trigger_editor::Services s{ed.target(), button};
          s.keyboard_buttons = key_names.keyboard_buttons;
          s.keypress_list = key_names.keypress_list;
          s.twitch_connection = &twitch_connection;
          s.obs_connection_data = &obs_connection_data;
          s.load_rewards = [this](const rt::Value& account) { reward_requests.push_back(account.to_text()); };
          editor_window =
              ui::trigger_editor::open(ui::frame::Opener(ed, ed.allow_click), world.context(), std::move(s));
        }) {
    engine::scr_keyboard_list(runtime(), key_names);
    twitch_connection = maps().create();
    obs_connection_data = runtime().lists().create();
  }
  ~TriggerWorld() {
    if (maps().exists(twitch_connection)) maps().destroy(twitch_connection);
    if (runtime().lists().exists(obs_connection_data)) runtime().lists().destroy(obs_connection_data);
  }

  rt::Handle button() { return editor->copy().button(1); }
  // The button's triggers, as JSON.
  std::string button_triggers() {
    const rt::Handle b = button();
    return maps().is_list(b, keys::triggers)
               ? rt::json::encode_list(runtime(), maps().find(b, keys::triggers).handle())
               : "none";
  }
  // Gives the button these triggers (a JSON list) before the editor opens.
  void set_triggers(const std::string& json) {
    // The decoder wraps a list as "default" of a map.
    const rt::Handle wrapper = rt::json::decode(runtime(), json);
    const rt::Handle list = maps().take(wrapper, "default");
    maps().destroy(wrapper);
    maps().set_list(editor->copy().writable_button(1), keys::triggers, list);
  }
  void open() { open_on_button(1, ui::deck_editor::Action::EditTriggers); }
  bool open_now() { return world.instances().count<ObjTriggers>() == 1; }
  rt::Handle record(std::size_t i) { return runtime().lists().get(editor_window->triggers, i).handle(); }
  std::string record_json(std::size_t i) { return rt::json::encode_map(runtime(), record(i)); }
  std::size_t rows() { return runtime().lists().size(editor_window->triggers); }
  // Appends a new record of a type as the add menu does.
  void add(double trg) {
    rt::ListStore& lists = runtime().lists();
    lists.add(editor_window->triggers, static_cast<double>(model::new_trigger_record(runtime(), trg)));
    lists.mark_map(editor_window->triggers, static_cast<std::ptrdiff_t>(lists.size(editor_window->triggers)) - 1);
  }
  // A press at (dx, dy) from the window's corner, then a frame.
  void click_at(double dx, double dy) { click_in(*editor_window, dx, dy); }
  // The same from the corner of the first row (list not scrolled).
  void click_row(double dx, double dy, double row_top = 0) { click_at(dx, ui::trigger_editor::kFirstRowTop + row_top + dy); }
  void save() { click_at(632, 570); }
  void cancel() { click_at(90, 570); }
  ui::menus::ObjShowMenu* menu() { return world.instances().first<ui::menus::ObjShowMenu>(); }

  ObjTriggers* editor_window = nullptr;
  engine::KeyNames key_names;
  rt::Handle twitch_connection = rt::kNoHandle;
  rt::Handle obs_connection_data = rt::kNoHandle;
  std::vector<std::string> reward_requests;
};

}  // namespace trigger_test

// The parameter fields' test bench: a command editor over a list of
// commands made here, the catalogue, the key tables and a DRUVO Bridge
// whose extension commands the tests declare. Fields are found by their
// labels in the draw log, so the tests hold whatever the row layout does.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/utils/alerts.h"
#include "engine/input/key_names.h"
#include "model/catalogue/command_list.h"
#include "model/catalogue/default_command.h"
#include "model/command_lists/command_blocks.h"
#include "model/command_lists/extension_commands.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/json/json.h"
#include "ui/frame/window.h"
#include "ui/menus/menu_state.h"
#include "ui/menus/popup_menu.h"
#include "ui/window_world.h"
#include "ui/windows/command_editor/command_editor.h"

namespace parameter_test {

using ui::command_editor::ObjEditCommands;

class Toasts final : public core::Alerts {
 public:
  void scr_alert(std::string_view text) override { texts.emplace_back(text); }
  std::vector<std::string> texts;
};

// One parameter of an extension command definition.
struct Declared {
  int kind;
  std::string key;
  std::string label;
  double width = 1;
  std::optional<rt::Value> fallback{};
  std::vector<std::string> options{};
};

struct Spot {
  double x = 0, y = 0;
};

class ParameterWorld {
 public:
  ParameterWorld() : world(1280, 720) {
    core.kv_lan_default = core::src_lan_default();
    ui_test::hand_texts(world.context(), core);
    world.context().set_alerts(toasts);
    sources.command_list = model::scr_command_list(runtime(), core);
    sources.tuvimpanel_connection = maps().create();
    engine::scr_keyboard_list(runtime(), keys);
    extension_commands = lists().create();
    commands = lists().create();
  }
  ~ParameterWorld() {
    if (editor && editor->alive()) editor->close();
    world.step(2);
    for (rt::Handle list : {sources.command_list, extension_commands, commands})
      if (lists().exists(list)) lists().destroy(list);
    for (rt::Handle map : {sources.tuvimpanel_connection, keys.keyboard_buttons})
      if (maps().exists(map)) maps().destroy(map);
    if (lists().exists(keys.keypress_list)) lists().destroy(keys.keypress_list);
  }

  rt::Runtime& runtime() { return world.runtime(); }
  rt::MapStore& maps() { return runtime().maps(); }
  rt::ListStore& lists() { return runtime().lists(); }

  // A command of the catalogue type at the end of the list to be edited.
  void add(int type) {
    model::scr_set_default_command(runtime(), sources, extension_commands, commands,
                                   static_cast<std::ptrdiff_t>(lists().size(commands)), type);
  }
  // Declares command `name` of the Bridge; rows of it are added with add_extension.
  void declare(const std::string& name, const std::vector<Declared>& parameters, double height = 90) {
    rt::Handle client = maps().find(sources.tuvimpanel_connection, "DRUVO Bridge").handle();
    if (!maps().is_map(sources.tuvimpanel_connection, "DRUVO Bridge")) {
      client = maps().create();
      maps().set_map(client, "commands", maps().create());
      maps().set_map(sources.tuvimpanel_connection, "DRUVO Bridge", client);
    }
    const rt::Handle definition = maps().create();
    maps().set(definition, "name", name);
    maps().set(definition, "hidden", false);
    maps().set(definition, "allow_obs_id", false);
    maps().set(definition, "height", height);
    maps().set(definition, "amount", static_cast<double>(parameters.size()));
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      const Declared& p = parameters[i];
      const std::string n = std::to_string(i);
      maps().set(definition, "ud" + n, p.kind);
      maps().set(definition, "ud_t" + n, p.key);
      maps().set(definition, "ud_n" + n, p.label);
      maps().set(definition, "ud_m" + n, p.width);
      if (p.fallback) maps().set(definition, "ud_d" + n, *p.fallback);
      if (!p.options.empty()) {
        const rt::Handle options = maps().create();
        for (std::size_t k = 0; k < p.options.size(); ++k) maps().set(options, static_cast<double>(k), p.options[k]);
        maps().set_map(definition, "ud_o" + n, options);
      }
    }
    maps().set_map(maps().find(client, "commands").handle(), name, definition);
  }
  rt::Handle definition(const std::string& name) {
    const rt::Handle client = maps().find(sources.tuvimpanel_connection, "DRUVO Bridge").handle();
    return maps().find(maps().find(client, "commands").handle(), name).handle();
  }
  void add_extension(const std::string& name) {
    model::number_extension_commands(runtime(), sources.tuvimpanel_connection, extension_commands, rt::kNoHandle);
    for (std::size_t pair = 0; pair + 1 < lists().size(extension_commands); pair += 2)
      if (lists().get(extension_commands, static_cast<std::ptrdiff_t>(pair + 1)) == rt::Value(name))
        model::scr_set_default_command(runtime(), sources, extension_commands, commands,
                                       static_cast<std::ptrdiff_t>(lists().size(commands)),
                                       model::kExtensionChoice + static_cast<long>(pair / 2));
  }

  ObjEditCommands& open() {
    ui::command_editor::CommandEditorServices services;
    services.core = &core;
    services.sources = sources;
    services.key_names = keys;
    editor = ui::frame::open_window<ObjEditCommands>(world.opener->opener(),
                                                     ObjEditCommands::kDepth, world.context(), std::move(services),
                                                     ui::command_editor::EditedList{}, lists().deep_copy(commands));
    world.move(1, 1);
    world.step(3);
    return *editor;
  }

  // The record at row `row` of the list being edited.
  rt::Handle record(std::size_t row) { return model::command_at(lists(), editor->commands(), static_cast<std::ptrdiff_t>(row)); }
  rt::Value value(std::size_t row, const char* key) { return maps().find(record(row), key); }
  std::string record_text(std::size_t row) { return rt::json::encode_map(runtime(), record(row)); }
  std::string list_text() { return rt::json::encode_list(runtime(), editor->commands()); }

  // The top left corner of the nth field labelled `label` in the last frame
  // (the label's shadow stands at x + 5, y + 4).
  std::optional<Spot> field(std::string_view label, int nth = 0) {
    // Each label is drawn twice, its shadow first.
    int seen = 0;
    for (const rt::DrawCall& call : world.draw_log()) {
      if (call.call != "text" || call.text != label) continue;
      if (seen++ == 2 * nth) return Spot{call.x - 5, call.y - 4};
    }
    return std::nullopt;
  }
  // The label of parameter i of a catalogue type.
  std::string label_of(int type, int i) {
    const rt::Handle entry = lists().get(sources.command_list, type).handle();
    return maps().find(entry, "ud_n" + std::to_string(i)).to_text();
  }
  // The height a row of `row` takes: the field box's height.
  double row_height(std::size_t row) {
    return ui::command_editor::list_row_height(runtime(), sources, record(row));
  }

  void press_at(double x, double y) {
    world.move(static_cast<int>(x), static_cast<int>(y));
    world.step();
    world.click(static_cast<int>(x), static_cast<int>(y));
    world.step();
  }

  // Text typed as the system delivers it: with a key that goes down in the
  // same frame and up in the next.
  void type(const std::string& typed) {
    world.input().inject_key_down(75);
    world.type(typed);
    world.input().inject_key_up(75);
    world.step();
  }

  ui::menus::ObjShowMenu* menu() {
    ui::menus::ObjShowMenu* found = nullptr;
    world.instances().each<ui::menus::ObjShowMenu>([&](ui::menus::ObjShowMenu& m) { found = &m; });
    return found;
  }
  // Chooses the entry of that text in the menu's innermost layer, scrolling
  // it into view; false when the layer has no such item.
  bool choose(std::string_view text) {
    for (int scrolls = 0; scrolls < 40; ++scrolls) {
      ui::menus::ObjShowMenu* open = menu();
      if (!open) return false;
      const ui::menus::MenuState& s = open->state();
      const ui::menus::Layer& layer = s.layers[static_cast<std::size_t>(s.menu_layer_position)];
      const ui::menus::MenuList& list = ui::menus::layer_list(s, s.menu_layer_position);
      const double rows_top = layer.yy + (layer.scrollable ? ui::menus::kItemRow : 0);
      double yyy = ui::menus::kTopSpace;
      for (long long slot = layer.position; slot < static_cast<long long>(list.size()); ++slot) {
        const ui::menus::MenuEntry& entry = list.entries[static_cast<std::size_t>(slot)];
        const double height = ui::menus::row_height(entry.kind());
        if (yyy + height > ui::menus::kMaxRows) break;
        if (entry.is_item() && entry.text == text) {
          press_at(layer.xx + 20, rows_top + yyy + ui::menus::kRowHitDrop + 10);
          world.step(8);  // a sub-menu slides in
          return true;
        }
        yyy += height;
      }
      if (layer.at_max || !layer.scrollable) return false;
      open->user_event(2);
      world.step();
    }
    return false;
  }
  // Closes the open menu without a choice: a press far from it.
  void dismiss() {
    press_at(1270, 710);
    world.step(2);
  }

  ui_test::WindowWorld world;
  core::CoreState core;
  Toasts toasts;
  model::CommandSources sources;
  engine::KeyNames keys;
  rt::Handle extension_commands = rt::kNoHandle;
  rt::Handle commands = rt::kNoHandle;
  ObjEditCommands* editor = nullptr;
};

}  // namespace parameter_test

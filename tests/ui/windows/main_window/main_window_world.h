// The main window on the ui bench: a stand-in for obj_main that runs the
// window's pass and input events, over a deck list of its own and services
// that record what the window asks of the program.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/core_state.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "ui/menus/menu_list.h"
#include "ui/menus/popup_menu.h"
#include "ui/text_box/text_input.h"
#include "ui/window_world.h"
#include "ui/widgets/alert.h"
#include "ui/windows/main_window/main_window.h"
#include "ui/windows/main_window/main_window_state.h"

namespace mw_test {

using ui::main_window::MainWindowState;

class RecordingServices final : public ui::main_window::MainWindowServices {
 public:
  explicit RecordingServices(rt::Runtime& runtime) : runtime_(runtime) {
    decks = runtime.lists().create();
    disabled = runtime.maps().create();
  }

  rt::Runtime& runtime() override { return runtime_; }
  rt::Handle main_json() override { return decks; }
  rt::Handle disabled_deck_list() override { return disabled; }
  void keep_commands_of_runs() override { log.push_back("keep commands"); }
  void save_project() override { log.push_back("save"); }
  void reinit_decks() override { log.push_back("reinit"); }
  void deck_disable_status(const std::string& unique_id, bool disabled_now) override {
    log.push_back("notice " + unique_id + (disabled_now ? " disabled" : " enabled"));
  }
  void dispatch(double code) override { log.push_back("dispatch " + std::to_string(static_cast<int>(code))); }
  void show_menu(ui::menus::MenuList list) override {
    std::string line = "menu";
    for (const ui::menus::MenuEntry& entry : list.entries)
      line += " " + std::to_string(static_cast<int>(std::get<double>(entry.code)));
    log.push_back(line);
    menu_texts.clear();
    for (const ui::menus::MenuEntry& entry : list.entries) menu_texts.push_back(entry.text);
    if (state) state->allow_click = 0;
    if (opener && real_menus) ui::menus::open_menu(*context, std::move(list), *opener);
  }
  void open_deck_editor(const std::string& unique_id) override { log.push_back("editor " + unique_id); }
  void unlock_deck(const std::string& unique_id) override { log.push_back("unlock " + unique_id); }
  void open_page(ui::main_window::LinkPage page) override {
    log.push_back(page == ui::main_window::LinkPage::Donation ? "page donation" : "page community");
  }
  Status status() override { return {{connected[0], connected[1], connected[2], connected[3]}, pending, "2022.4.0.alpha"}; }
  // Only the window's pass draws the side menu: counts the passes that ran.
  void draw_side_menu() override { ++passes; }

  rt::Handle decks, disabled;
  std::vector<std::string> log;
  std::vector<std::string> menu_texts;
  bool connected[4] = {false, false, false, false};
  std::size_t pending = 0;
  int passes = 0;
  // Set by the world: menus open for real where a test looks at them.
  MainWindowState* state = nullptr;
  ui::Context* context = nullptr;
  rt::Instance* opener = nullptr;
  bool real_menus = false;

 private:
  rt::Runtime& runtime_;
};

// obj_main's share of the main window.
// Its input flag is the state's, given back by alarm 11 as the opener double does.
class MainObject final : public ui_test::OpenerDouble {
 public:
  MainObject(ui::Context& context, MainWindowState& state, RecordingServices& services)
      : OpenerDouble(state.allow_click), context_(context), state_(state), services_(services) {}
  std::string object_name() const override { return "obj_main"; }

 protected:
  void on_global_mouse_pressed(rt::MouseButton button) override {
    if (button == rt::MouseButton::Left)
      set_alarm(10, ui::main_window::left_press_double_tap(context_, alarm(10)));
  }
  void on_global_mouse_released(rt::MouseButton button) override {
    if (button == rt::MouseButton::Left) ui::main_window::left_release(state_, services_);
  }
  void on_mouse_wheel_up() override { ui::main_window::scroll_wheel(context_, state_, true); }
  void on_mouse_wheel_down() override { ui::main_window::scroll_wheel(context_, state_, false); }
  void on_draw() override { ui::main_window::draw_main_window(context_, state_, services_); }
  void on_begin_step() override {
    const rt::Handle decks = services_.decks;
    state_.total_height = ui::main_window::grid_rows(context_.window_width, state_.bigger,
                                                     context_.runtime().lists().size(decks));
  }

 private:
  ui::Context& context_;
  MainWindowState& state_;
  RecordingServices& services_;
};

struct DeckFixture {
  std::string name;
  bool on = true;
  bool encrypted = false;
  std::uint32_t colour = 0x804020;  // as the deck file keeps it, blue first
};

// The screen as the window shows it: the bottom bar's subtractive shadow
// also takes alpha away, which no window shows.
inline rt::Image as_shown(rt::Image image) {
  for (std::uint32_t& pixel : image.pixels) pixel |= 0xFF000000u;
  return image;
}

class MainWindowWorld {
 public:
  explicit MainWindowWorld(int width = 1166, int height = 700) : world(width, height), services(world.runtime()) {
    ui_test::hand_texts(world.context(), core);
    services.state = &state;
    services.context = &world.context();
    object = &world.instances().create<MainObject>(world.context(), state, services);
    world.instances().create<ui::text_box::TextInputManager>(world.context());
    services.opener = object;
    state.bigger = width > 820 ? 1 : 0;
    for (int i = 0; i < ui::main_window::kBottomEntries; ++i) state.bottom_option[i] = kBottomLabels[i];
    state.deck_picture = world.runtime().lists().create();
  }

  static constexpr const char* kBottomLabels[ui::main_window::kBottomEntries] = {
      "Settings", "Quest Tutorial", "OBS Connections", "Twitch Connections", "YouTube Connection", "Variable Viewer",
      "Active Buttons"};

  // A deck at the end of the list; its unique_id is "id<name>".
  void add_deck(const DeckFixture& fixture) {
    rt::MapStore& maps = world.runtime().maps();
    rt::ListStore& lists = world.runtime().lists();
    const rt::Handle deck = maps.create();
    maps.set(deck, "deck_name", fixture.name);
    maps.set(deck, "unique_id", "id" + fixture.name);
    maps.set(deck, "background_color", static_cast<double>(fixture.colour));
    maps.set(deck, "stretch", false);
    maps.set(deck, "on", fixture.on ? 1 : 0);
    if (fixture.encrypted) maps.set(deck, "encrypted", true);
    lists.add(services.decks, deck);
    lists.mark_map(services.decks, static_cast<std::ptrdiff_t>(lists.size(services.decks) - 1));
    lists.add(state.deck_picture, -1);
  }
  void add_decks(const std::vector<std::string>& names) {
    for (const std::string& name : names) add_deck({name});
  }
  // The deck names in list order.
  std::string order() {
    rt::ListStore& lists = world.runtime().lists();
    std::string names;
    for (std::size_t i = 0; i < lists.size(services.decks); ++i)
      names += world.runtime().maps().find(lists.get(services.decks, i).handle(), "deck_name").to_text();
    return names;
  }
  rt::Handle deck(std::size_t index) {
    return world.runtime().lists().get(services.decks, static_cast<std::ptrdiff_t>(index)).handle();
  }

  ui_test::UiWorld world;
  core::CoreState core;
  MainWindowState state;
  RecordingServices services;
  MainObject* object = nullptr;
};

}  // namespace mw_test

// A deck pasted from a share string in the running program: a stranger's
// deck with a Deck Reload trigger and a one-second timer, each running a
// Command Line. Pasted through the main window's menu it comes in switched
// off and says so; none of its commands runs, however long the program
// runs, until the user switches the deck on with its box in the deck list,
// and from then on they do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/obj_main.h"
#include "model/decks/deck_share.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/input.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "support/program_harness.h"
#include "ui/windows/main_window/deck_list.h"
#include "ui/windows/main_window/main_window.h"
#include "ui/windows/main_window/main_window_state.h"
#include "ui/windows/main_window/menu_actions.h"

namespace {

using test_support::ProgramHarness;

constexpr const char* kPastedId = "30000000000000000000001";

// The deck as its author shared it: switched on.
const std::string kSharedDeck =
    R"({"deck_name": "Free Alerts", "unique_id": "30000000000000000000001", "background_color": 0, "on": true,)"
    R"( "grid_x": 10, "grid_y": 10, "snap_grid": true, "adaptive_resizing": true, "background_image": "",)"
    R"( "kv_version": "2022.4.0.alpha", "button_list": [)"
    R"({"button_id": "on-reload", "text": "r", "triggers": [{"trg": 10, "type": "DRUVO Deck Reload"}],)"
    R"( "command_list": [{"pos": 0, "cmd": 135, "ms": 0, "b0": "touch reload_ran"}], "release_list": []},)"
    R"({"button_id": "every-second", "text": "t", "triggers": [{"trg": 8, "timer": 1000}],)"
    R"( "command_list": [{"pos": 0, "cmd": 135, "ms": 0, "b0": "touch timer_ran"}], "release_list": []}]})";

class PastedDeck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness.start());
    harness.step_frames(3);
    copy_share_string(kSharedDeck);
    harness.triggers().clear_logs();
  }

  // The deck's share string on the clipboard, as Copy Deck leaves it.
  void copy_share_string(const std::string& deck_data) {
    rt::Runtime& runtime = harness.runtime();
    rt::MapStore& maps = runtime.maps();
    const rt::Handle share = maps.create();
    maps.set(share, "unique_id", kPastedId);
    maps.set(share, "deck_data", deck_data);
    maps.set(share, "deck_verification_code", model::deck_verification_code(runtime.buffers(), deck_data));
    maps.set_map(share, "include_image", maps.create());
    runtime.clipboard().set_text(rt::json::encode_map(runtime, share));
    maps.destroy(share);
  }

  void pick(double code) {
    harness.subsystems().context.show_menu_option = code;
    harness.main().user_event(app::ObjMainEvent::MenuAction);
  }
  rt::Handle deck(std::size_t i) {
    return harness.runtime().lists().get(harness.subsystems().decks.main_json, static_cast<std::ptrdiff_t>(i)).handle();
  }
  std::size_t deck_count() { return harness.runtime().lists().size(harness.subsystems().decks.main_json); }
  // Seconds of the program's time, frame by frame.
  void run_for_ms(int ms) {
    for (int done = 0; done < ms; done += 100) {
      harness.advance_ms(100);
      harness.step_frames(1);
    }
  }
  // The runs started for the button, and how many of them were refused.
  std::pair<int, int> starts_of(const std::string& button_id) {
    int started = 0, refused = 0;
    for (const test_support::StartedRun& run : harness.triggers().started()) {
      if (run.button_id.to_text() != button_id) continue;
      ++(run.run != 0 ? started : refused);
    }
    return {started, refused};
  }
  // A command line runs beside the program: frames go on until its file is
  // there, with a bound no healthy machine comes near.
  bool file_appears(const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!harness.file_exists(name)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      harness.step_frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  // A press and release on the enable box of tile i.
  void click_enable_box(std::size_t i) {
    const ui::main_window::MainWindowState& state = harness.subsystems().interface.main_window;
    const ui::main_window::TileAnchor tile =
        ui::main_window::tile_anchor(harness.subsystems().context.window_width, state.bigger, state.position_y, i);
    rt::Input& input = harness.runtime().input();
    input.inject_mouse_move(tile.x + ui::main_window::kEnableBoxX + 5, tile.y + ui::main_window::kEnableBoxY + 5);
    harness.step_frames(1);
    input.inject_mouse_button(rt::MouseButton::Left, true);
    harness.step_frames(1);
    input.inject_mouse_button(rt::MouseButton::Left, false);
    harness.step_frames(1);
  }

  ProgramHarness harness{"app/main_window"};
};

TEST_F(PastedDeck, RunsNothingUntilTheUserSwitchesItOn) {
  pick(ui::main_window::menu_code::kPasteDeck);

  ASSERT_EQ(deck_count(), 6u);
  rt::MapStore& maps = harness.runtime().maps();
  EXPECT_EQ(maps.find(deck(5), "deck_name").to_text(), "Free Alerts");
  EXPECT_FALSE(maps.find(deck(5), "on").truthy());
  EXPECT_TRUE(maps.find(harness.subsystems().decks.disabled_deck_list, kPastedId).truthy());
  EXPECT_THAT(harness.alerts(),
              ::testing::ElementsAre(
                  "\"Free Alerts\" has been added switched off. Look at what its buttons do first, then switch it on."));

  // The paste's own reload and five seconds of timer ticks: each start of
  // the deck's buttons is refused, and no command line ran.
  run_for_ms(5000);
  EXPECT_EQ(starts_of("on-reload"), std::make_pair(0, 1));
  EXPECT_EQ(starts_of("every-second").first, 0);
  EXPECT_GE(starts_of("every-second").second, 4);
  EXPECT_FALSE(harness.file_exists("reload_ran"));
  EXPECT_FALSE(harness.file_exists("timer_ran"));

  // The user has looked and switches it on: the timer runs its command.
  click_enable_box(5);
  ASSERT_TRUE(maps.find(deck(5), "on").truthy());
  EXPECT_FALSE(maps.has(harness.subsystems().decks.disabled_deck_list, kPastedId));
  run_for_ms(1500);
  EXPECT_GE(starts_of("every-second").first, 1);
  EXPECT_TRUE(file_appears("timer_ran"));
  // The next reload of the decks starts its Deck Reload button too.
  pick(ui::main_window::menu_code::kAddDeck);
  EXPECT_EQ(starts_of("on-reload").first, 1);
  EXPECT_TRUE(file_appears("reload_ran"));
}

// A deck of the default name, "Deck 1", is named once in the toast: the
// word is not doubled.
TEST_F(PastedDeck, TheToastNamesADeckOfTheDefaultNameOnce) {
  std::string deck_data = kSharedDeck;
  deck_data.replace(deck_data.find("Free Alerts"), 11, "Deck 1");
  copy_share_string(deck_data);
  pick(ui::main_window::menu_code::kPasteDeck);
  ASSERT_EQ(deck_count(), 6u);
  EXPECT_EQ(harness.runtime().maps().find(deck(5), "deck_name").to_text(), "Deck 1");
  EXPECT_THAT(harness.alerts(),
              ::testing::ElementsAre(
                  "\"Deck 1\" has been added switched off. Look at what its buttons do first, then switch it on."));
}

}  // namespace

// The main window in the whole program: the deck store's decks drawn as
// tiles with their thumbnails, a deck dragged to a new place by the mouse
// and saved, and a double click that asks for the deck editor.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/main_window_host.h"
#include "app/subsystems.h"
#include "core/version.h"
#include "net/sockets/stay_informed.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/graphics/input.h"
#include "support/program_harness.h"
#include "ui/assets.h"
#include "ui/widgets/alert.h"
#include "ui/windows/deck_editor/deck_editor.h"
#include "ui/windows/main_window/main_window.h"
#include "ui/windows/main_window/main_window_state.h"

namespace {

using test_support::ProgramHarness;

// The program runs on the "app/main_window" fixture folder, whose five decks the tests tell apart
// by the last digit of their ids. A test injects mouse or keys, steps frames so the program takes
// them up, then reads the draw log, the window state or the saved files.
class MainWindowProgram : public ::testing::Test {
 protected:
  // A failed ASSERT here ends SetUp and skips the test body, but TearDown still runs, so TearDown
  // can't assume that the program started.
  void SetUp() override {
    rt::Image image;
    image.width = 16;
    image.height = 12;
    image.pixels.assign(16 * 12, 0xFF3366CCu);
    harness.write_file("thumbnail/.keep", "");
    // The file is named after the unique_id of the deck at index 3, and it is written before start
    // so that the program finds it as it loads the decks.
    ASSERT_TRUE(rt::save_png_file(harness.path("thumbnail/10000000000000000000004.png"), image, nullptr));
    ASSERT_TRUE(harness.start());
    harness.runtime().display().set_draw_log(&log);
    frames(3);  // the size check has run
  }
  void TearDown() override {
    // The display holds a pointer to log. As log is declared after harness it is destroyed first,
    // so the pointer is taken back while both still exist.
    if (harness.running()) harness.runtime().display().set_draw_log(nullptr);
  }
  // Clearing before each step leaves the log with the draw calls of the last frame alone. After
  // frames(7) it holds one frame, not seven, and the counts in the tests rely on that.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      log.clear();
      harness.step_frames(1);
    }
  }
  // The anchor of tile i in the program's window.
  std::pair<int, int> tile(int i) {
    // The anchor is worked out afresh from the live window state at each call, with the function
    // the window code itself offers, so no tile position is written down in the tests.
    const ui::main_window::MainWindowState& state = harness.subsystems().interface.main_window;
    const ui::main_window::TileAnchor anchor = ui::main_window::tile_anchor(
        harness.subsystems().context.window_width, state.bigger, state.position_y, static_cast<std::size_t>(i));
    return {static_cast<int>(anchor.x), static_cast<int>(anchor.y)};
  }
  void move_to_tile(int i) {
    const auto [x, y] = tile(i);
    // The point lies on the tile's body, well above the enable box, which starts 180 below the
    // anchor.
    harness.runtime().input().inject_mouse_move(x + 80, y + 100);
  }
  void button(bool down) { harness.runtime().input().inject_mouse_button(rt::MouseButton::Left, down); }
  // Every press and release gets a frame of its own, so the program sees two separate clicks: one
  // frame for the move, then four for the button.
  void double_click_tile(int i) {
    move_to_tile(i);
    frames(1);
    for (int click = 0; click < 2; ++click) {
      button(true);
      frames(1);
      button(false);
      frames(1);
    }
  }
  // Gives the decks' order in the store as short ids. The fixture's ids have 23 characters, so
  // substr(22) keeps the last one: "10000000000000000000002" becomes "2". An id shorter than 22
  // characters would throw.
  std::vector<std::string> deck_ids() {
    rt::Runtime& runtime = harness.runtime();
    const rt::Handle decks = harness.subsystems().decks.main_json;
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < runtime.lists().size(decks); ++i)
      ids.push_back(runtime.maps().find(runtime.lists().get(decks, i).handle(), "unique_id").to_text().substr(22));
    return ids;
  }

  ProgramHarness harness{"app/main_window"};
  // Filled by the display through the pointer set in SetUp; the vector must stay in place while
  // that pointer is set.
  std::vector<rt::DrawCall> log;
};

TEST_F(MainWindowProgram, TheDeckStoreIsDrawnAsTiles) {
  int slots = 0;
  bool settings = false;
  const rt::Handle picture =
      harness.runtime().lists().get(harness.subsystems().interface.main_window.deck_picture, 3).handle();
  for (const rt::DrawCall& call : log) {
    // Colour and exact size together pick out the tile outlines from other outlines. The log holds
    // one frame, so five matches mean five tiles and not repeated drawing.
    if (call.call == "outline" && call.colour == 0x000000 && call.width == 191 && call.height == 206) ++slots;
    if (call.call == "text" && call.text == "Settings") settings = true;
  }
  EXPECT_EQ(slots, 5);
  EXPECT_TRUE(settings);
  // Delta's thumbnail is loaded; the others show the placeholder.
  EXPECT_GE(picture, 0);
  // A picture entry of -1 stands for a deck without a loaded thumbnail, while a loaded one holds a
  // handle of 0 or more.
  EXPECT_EQ(harness.runtime().lists().get(harness.subsystems().interface.main_window.deck_picture, 0).real(), -1);
}

TEST_F(MainWindowProgram, ADeckDraggedOntoAnotherTileIsSavedThere) {
  move_to_tile(0);
  frames(1);
  button(true);
  frames(1);
  move_to_tile(3);
  // The button is still down during these frames, so the program sees the deck held over the new
  // tile before the release drops it.
  frames(2);
  button(false);
  frames(1);
  // The deck goes in front of the tile it is dropped on. Deck 1 leaves index 0, which moves 2, 3
  // and 4 down by one, and then lands just before 4, at index 2 and not 3.
  EXPECT_EQ(deck_ids(), (std::vector<std::string>{"2", "3", "1", "4", "5"}));
  const std::string saved = harness.read_file("json/decks_data.json");
  EXPECT_LT(saved.find("Bravo"), saved.find("Alpha"));
  EXPECT_LT(saved.find("Alpha"), saved.find("Delta"));
  // The selection follows the moved deck to its new index.
  EXPECT_EQ(harness.subsystems().interface.main_window.selected_deck, 2);
}

TEST_F(MainWindowProgram, ADoubleClickOpensTheEditorOnThatDeckAndTheInputComesBack) {
  double_click_tile(1);
  ASSERT_FALSE(harness.subsystems().interface.alerts.alerts.empty());
  EXPECT_EQ(harness.subsystems().interface.alerts.alerts.back(), "Hotkey Triggers are disabled while editing a deck.");
  rt::InstanceSystem& instances = harness.runtime().instances();
  ASSERT_EQ(instances.count<ui::deck_editor::ObjDeckEditor>(), 1u);
  EXPECT_EQ(instances.first<ui::deck_editor::ObjDeckEditor>()->copy().unique_id(), "10000000000000000000002");
  frames(3);
  // The editor keeps the main window's input for as long as it is open, so the value must still be
  // 0 after several frames, not just after the opening click.
  EXPECT_EQ(harness.subsystems().interface.main_window.allow_click, 0);
  // Escape without a change closes it at once; the main window hears again.
  harness.runtime().input().inject_key_down(rt::vk::kEscape);
  frames(1);
  harness.runtime().input().inject_key_up(rt::vk::kEscape);
  frames(2);
  EXPECT_EQ(instances.count<ui::deck_editor::ObjDeckEditor>(), 0u);
  EXPECT_EQ(harness.subsystems().interface.main_window.allow_click, 1);
  // The two clicks that opened the editor must not count as a drag, so the order is the one at
  // start.
  EXPECT_EQ(deck_ids(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

TEST_F(MainWindowProgram, UnderTheEditorTheSelectedDecksGlowPulsesWithoutAPassOrAFrameShown) {
  double_click_tile(1);
  ASSERT_EQ(harness.runtime().instances().count<ui::deck_editor::ObjDeckEditor>(), 1u);
  const ui::main_window::MainWindowState& state = harness.subsystems().interface.main_window;
  // The glow belongs to the selected deck, and the first click of the double click has selected
  // tile 1.
  ASSERT_EQ(state.selected_deck, 1);
  frames(11 * 60);  // the toasts are gone
  // Both counters are read after the toasts have gone, so that the later comparison covers the
  // glow's frames alone.
  const long long passes = state.picture.passes();
  const rt::Display& display = harness.runtime().display();
  const long long shown = display.frames_presented();
  const rt::Handle glow = harness.subsystems().assets.sprite(ui::SpriteId::selection_glow);
  std::vector<double> alphas;
  for (int i = 0; i < 5; ++i) {
    // Seven frames pass between samples but the log keeps the last, so a round adds one alpha if
    // the glow is drawn once a frame. Five rounds must give exactly five.
    frames(7);
    for (const rt::DrawCall& call : log)
      if (call.image == glow) alphas.push_back(call.alpha);
  }
  EXPECT_EQ(state.picture.passes(), passes);
  EXPECT_EQ(display.frames_presented(), shown);
  // Drawn under the editor in every frame, at that frame's alpha.
  ASSERT_EQ(alphas.size(), 5u);
  // Neighbouring samples are compared, not all of them, because a pulse may come back to an alpha
  // it had before.
  for (std::size_t i = 1; i < alphas.size(); ++i) EXPECT_NE(alphas[i], alphas[i - 1]);
}

TEST_F(MainWindowProgram, SwitchingADeckOffTellsTheClientsBeforeTheDeckList) {
  rt::Runtime& runtime = harness.runtime();
  const rt::Handle clients = harness.subsystems().network.stay_informed->stayinformed_list();
  // The numbers 7 and 8 are socket ids entered straight into the list of informed clients; no real
  // connection is needed, as the harness records what is sent.
  runtime.lists().add(clients, 7);
  runtime.lists().add(clients, 8);
  const auto [x, y] = tile(0);
  // The box's corner is at x - 2, y + 180 from the tile's anchor, and the extra 5 on both axes
  // puts the pointer inside it.
  runtime.input().inject_mouse_move(x - 2 + 5, y + 180 + 5);  // Alpha's enable box
  frames(1);
  button(true);
  frames(1);
  button(false);
  frames(1);
  std::vector<std::string> to_seven;
  int to_eight = 0;
  for (const test_support::SentMessage& message : harness.connections().sent()) {
    // Messages are kept in sending order, so index 0 and 1 below prove that the status change goes
    // out before the deck list.
    if (message.socket == 7) to_seven.push_back(message.bytes);
    if (message.socket == 8) ++to_eight;
  }
  ASSERT_EQ(to_seven.size(), 2u);
  EXPECT_EQ(to_seven[0], R"({ "upd": "SIDeckDisableStatus", "DeckId": "10000000000000000000001", "Disabled": true })");
  EXPECT_NE(to_seven[1].find("SIDecksUpdated"), std::string::npos) << to_seven[1];
  EXPECT_EQ(to_eight, 2);
  const rt::Handle disabled = harness.subsystems().decks.disabled_deck_list;
  // Despite its name this is a map, keyed by the deck's full unique_id.
  EXPECT_TRUE(runtime.maps().find(disabled, "10000000000000000000001").truthy());
}

}  // namespace

namespace {

// The main window's OBS marker reads the Main connection's entry of the
// global variables, whatever a run left there.
TEST(MainWindowHostFlags, TheObsMarkerIsOnOnlyForAConnectedMainMap) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  rt::MapStore& maps = harness.runtime().maps();
  const rt::Handle globals = harness.subsystems().runs.global_variable;
  // A host of the test's own, built on the running program's objects, so status() can be asked
  // directly without drawing.
  app::MainWindowHost host(harness.main(), harness.core(), harness.subsystems());
  struct Case {
    const char* main;  // "map", "number" or "none"
    rt::Value connected;  // undefined: no such key
    bool on;
  };
  // A number or a true value lights the marker, but the text "1" does not. A missing key, a "Main"
  // that is no map and no "Main" at all must read as off and not fail.
  const Case cases[] = {
      {"map", 1, true},     {"map", true, true},   {"map", 0, false}, {"map", "1", false},
      {"map", rt::Value(), false}, {"number", 1, false}, {"none", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.main) + " " + c.connected.to_text());
    // Removing the entry first keeps one case from seeing the map or number left by the one
    // before.
    maps.remove(globals, "Main");
    if (std::string_view(c.main) == "map") {
      const rt::Handle main = maps.create();
      if (!c.connected.is_undefined()) maps.set(main, "connected", c.connected);
      maps.set_map(globals, "Main", main);
    } else if (std::string_view(c.main) == "number") {
      maps.set(globals, "Main", 7);
    }
    EXPECT_EQ(host.status().connected[3], c.on);
  }
}

// The window asks for the markers every frame while the clock rewrites its
// globals in place: each later write of a marker's value shows in the next
// reading, whichever way it was written.
TEST(MainWindowHostFlags, AMarkerFollowsEveryWriteAmongFramesThatOnlyMoveTheClock) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  rt::MapStore& maps = harness.runtime().maps();
  const rt::Handle globals = harness.subsystems().runs.global_variable;
  app::MainWindowHost host(harness.main(), harness.core(), harness.subsystems());
  // The handle is kept so that later cases can write inside the map without touching the globals
  // map itself.
  const rt::Handle main = maps.create();
  maps.set(main, "connected", 0);
  maps.set_map(globals, "Main", main);
  struct Case {
    const char* write;
    std::function<void()> act;
    // The order is bridge, Twitch chat, Twitch PubSub, then the OBS connection "Main".
    std::array<bool, 4> connected;
  };
  // The cases build on one another and must stay in this order. The bridge set in the third is
  // still on in the fourth, beside OBS, and its removal in the fifth leaves OBS alone.
  const Case cases[] = {
      {"a number set", [&] { maps.set(globals, "twitch_chat_connected", 1); }, {false, true, false, false}},
      {"the same key set to 0", [&] { maps.set(globals, "twitch_chat_connected", 0); }, {false, false, false, false}},
      {"set unless the same", [&] { maps.set_unless_same(globals, "bridge_connected", true); },
       {true, false, false, false}},
      {"the OBS map's key", [&] { maps.set(main, "connected", 1); }, {true, false, false, true}},
      {"the key removed", [&] { maps.remove(globals, "bridge_connected"); }, {false, false, false, true}},
      {"the OBS map cleared", [&] { maps.clear(main); }, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write);
    (void)host.status();
    // With a reading before and after these frames, the write comes when the host has just
    // answered for unchanged markers. An answer kept from then would show as a failure below.
    harness.step_frames(2);
    (void)host.status();
    c.act();
    EXPECT_EQ(host.status().connected, c.connected);
    // The new value must also last through a frame in which the program writes its own globals.
    harness.step_frames(1);
    EXPECT_EQ(host.status().connected, c.connected);
  }
}

// Each connection's marker reads its own global, whatever the others hold,
// and the corner counts the HTTP requests still pending.
TEST(MainWindowHostFlags, EachMarkerReadsItsOwnGlobal) {
  ProgramHarness harness;
  ASSERT_TRUE(harness.start());
  rt::MapStore& maps = harness.runtime().maps();
  const rt::Handle globals = harness.subsystems().runs.global_variable;
  app::MainWindowHost host(harness.main(), harness.core(), harness.subsystems());
  const char* const keys[] = {"bridge_connected", "twitch_chat_connected", "twitch_pubsub_connected"};
  for (std::size_t on = 0; on < 3; ++on) {
    SCOPED_TRACE(keys[on]);
    // All three keys are written in every round, so the 1 of the previous round goes back to 0.
    for (std::size_t i = 0; i < 3; ++i) maps.set(globals, keys[i], i == on ? 1 : 0);
    const ui::main_window::MainWindowServices::Status status = host.status();
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(status.connected[i], i == on) << keys[i];
    EXPECT_FALSE(status.connected[3]);
  }
  const rt::Handle demands = harness.subsystems().network.http_demands;
  ASSERT_TRUE(maps.exists(demands));
  // The count is compared with its own earlier value, since the started program may have requests
  // of its own under way.
  const std::size_t before = host.status().pending_http_requests;
  EXPECT_EQ(before, maps.size(demands));
  maps.set(demands, 12345.0, 1);
  EXPECT_EQ(host.status().pending_http_requests, before + 1);
  maps.remove(demands, 12345.0);
  EXPECT_EQ(host.status().version, core::kProgramVersion);
}

}  // namespace

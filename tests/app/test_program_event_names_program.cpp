// The names of the program events, end to end: each is picked in the
// trigger editor's "DRUVO Trigger" menu as a user picks it, and the trigger
// so stored starts its button when the event's own source raises it in the
// running program. One wrong character on either side and a trigger never
// fires, silently.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/obj_main.h"
#include "app/reset.h"
#include "app/ws_test_client.h"
#include "app/subsystems.h"
#include "model/decks/button_index.h"
#include "peers/obs_v5_peer.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/value.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/input.h"
#include "support/held_port.h"
#include "support/obs_program.h"
#include "support/program_harness.h"
#include "ui/menus/menu_world.h"
#include "ui/menus/popup_menu.h"
#include "ui/windows/deck_editor/deck_editor.h"
#include "ui/windows/trigger_editor/trigger_editor.h"

namespace {

using test_support::ProgramHarness;
using test_support::step_until;

// The events, in the menu's order.
const std::vector<std::string> kEvents = {
    "DRUVO Startup",          "DRUVO Shutdown",         "DRUVO Deck Reload",        "DRUVO Reset",
    "DRUVO Crash",            "OBS Connected",          "OBS Disconnected",         "Twitch Connected",
    "Twitch Disconnected",    "DRUVO Bridge Connected", "DRUVO Deck Connected",     "Third Party Connected",
    "DRUVO Bridge Disconnected", "DRUVO Deck Disconnected", "Third Party Disconnected"};

// What a pick in the menu stores for each event, picked by the mouse in the
// trigger editor the program opens.
std::vector<std::string> names_picked_in_the_menu() {
  // This program is only for the picking and is gone on return, before the caller starts the one
  // that raises the events.
  ProgramHarness harness("app/main_window_decks");
  EXPECT_TRUE(harness.start());
  harness.step_frames(3);
  EXPECT_TRUE(harness.main().open_deck_editor("20240101120000100000001"));
  harness.step_frames(3);
  auto* editor = harness.runtime().instances().first<ui::deck_editor::ObjDeckEditor>();
  // Without the window there is nothing to click. The empty list then fails the caller's
  // assertion, where a null pointer would have crashed the test.
  if (!editor) return {};
  // The action works on the selected button, so the selection has to be made before the dispatch.
  editor->gesture().selected_button = 0;
  editor->dispatch(ui::deck_editor::Action::EditTriggers);
  harness.step_frames(3);
  auto* window = harness.runtime().instances().first<ui::trigger_editor::ObjTriggers>();
  if (!window) return {};
  rt::Input& input = harness.runtime().input();
  const auto click = [&](double x, double y) { harness.click(x, y); };
  // Looked up afresh at each use, because a menu object lasts only as long as its menu is open.
  const auto menu = [&] { return harness.runtime().instances().first<ui::menus::ObjShowMenu>(); };
  // A DRUVO Trigger row, from the add menu.
  click(window->x + 100, window->y + ui::trigger_editor::kFirstRowTop + 10);
  if (!menu()) return {};
  harness.step_frames(2);
  const auto [ax, ay] = ui_test::menu_row_point(menu()->state(), 0, 3);
  click(ax, ay);
  std::vector<std::string> stored;
  for (const std::string& event : kEvents) {
    // Its event box's menu, searched for the name, the first result clicked.
    click(window->x + 400, window->y + ui::trigger_editor::kFirstRowTop + 15);
    // The names gathered so far are returned, so the caller's comparison shows how far the picking
    // came.
    if (!menu()) return stored;
    harness.step_frames(2);
    input.inject_key_down('K');
    input.inject_text(event);
    harness.step_frames(1);
    input.inject_key_up('K');
    harness.step_frames(2);
    const ui::menus::MenuState& state = menu()->state();
    // The click below takes the first result, whatever it is, so that one must be the wanted name
    // exactly. The test for an empty list comes first, as it guards the [0].
    if (state.search_list.empty() || state.search_list[0].entry->text != event) {
      ADD_FAILURE() << "the menu finds no entry " << event;
      return stored;
    }
    click(state.layers[0].xx + 20, state.layers[0].yy + 2);
    // Every round picks in the same row and replaces the last name, so the name is read before the
    // next round starts.
    const rt::Handle row = harness.runtime().lists().get(window->triggers, 0).handle();
    stored.push_back(harness.runtime().maps().find(row, "type").to_text());
  }
  return stored;
}

// Writes a deck file with one button for each name, whose id carries the name's index: names[5],
// "OBS Connected", belongs to button "on-5". The command lists are empty because only the start of
// a button counts. The names go in without JSON escaping, so they must hold no quotes or
// backslashes.
std::string deck_with_a_button_per_event(const std::vector<std::string>& names) {
  std::string buttons;
  for (std::size_t i = 0; i < names.size(); ++i)
    buttons += std::string(i ? ", " : "") + R"({"button_id": "on-)" + std::to_string(i) +
               R"(", "command_list": [], "triggers": [{"trg": 10, "type": ")" + names[i] + R"("}]})";
  return R"({"default": [{"deck_name": "Events", "unique_id": "d1", "on": true, "button_list": [)" + buttons +
         R"(]}], "crc_list": {}, "image_list": []})";
}

// An instance whose step throws in the first frame that runs it, which brings about the crash
// event.
class ThrowsInItsStep : public rt::Instance {
 public:
  std::string object_name() const override { return "obj_throws_in_its_step"; }

 protected:
  void on_step() override { throw rt::RuntimeError("planted by the test"); }
};

TEST(ProgramEventNamesProgram, EachNamePickedInTheMenuStartsItsButtonWhenItsSourceRaisesIt) {
  const std::vector<std::string> names = names_picked_in_the_menu();
  // Everything below finds a button by its event's place in kEvents, so both the names and their
  // order must agree before it goes on.
  ASSERT_EQ(names, kEvents);

  test_support::HeldPort free;
  const int port = free.port();
  // Held until now to learn a free number, and released so that the program can listen on it.
  free.release();
  test_peers::ObsV5World world;
  world.scenes = {{"Scene A", {}}};
  world.current_scene = "Scene A";
  // Kept by pointer so that the peer can be destroyed in the middle of the test, which cuts the
  // connection.
  auto obs = std::make_unique<test_peers::ObsV5Peer>(world);

  ProgramHarness harness;
  // Both files have to be in place before start, which reads them.
  harness.write_file("json/decks_data.json", deck_with_a_button_per_event(names));
  harness.write_file("settings.ini", "[settings]\r\nautoRestart=\"0.000000\"\r\nopen_tuvimpanel=\"1.000000\"\r\n"
                                     "tuvimpanel_port=\"" + std::to_string(port) + ".000000\"\r\n");
  ASSERT_TRUE(harness.start());
  app::Subsystems& g = harness.subsystems();
  // The buttons started so far, by the index of their event.
  const auto started = [&] {
    std::vector<int> events;
    for (const auto& run : harness.triggers().started()) {
      const std::string id = run.button_id.to_text();
      // Ids without the "on-" prefix are passed over, so stoi sees only digits: "on-12" gives 12.
      if (id.rfind("on-", 0) == 0) events.push_back(std::stoi(id.substr(3)));
    }
    return events;
  };
  // Steps frames until the button's start is logged. It searches the whole log, so a start from
  // before the call counts too, as with the Startup event.
  const auto raised = [&](int event) {
    return step_until(harness, [&] {
      const std::vector<int> now = started();
      return std::find(now.begin(), now.end(), event) != now.end();
    });
  };
  const auto index_of = [&](const std::string& event) {
    // An unknown name would give 15, one past the last index, which no button has, so a
    // misspelling here fails the check.
    return static_cast<int>(std::find(kEvents.begin(), kEvents.end(), event) - kEvents.begin());
  };

  EXPECT_TRUE(raised(index_of("DRUVO Startup")));
  model::DeckServices decks = harness.deck_services();
  model::scr_reinit_decks(decks, g.decks, rt::kNoHandle);
  EXPECT_TRUE(raised(index_of("DRUVO Deck Reload")));
  app::obj_main_reset(harness.runtime(), harness.core(), g, {});
  EXPECT_TRUE(raised(index_of("DRUVO Reset")));

  test_support::connect_obs(harness, obs->port(), "", "OBSws5");
  EXPECT_TRUE(raised(index_of("OBS Connected")));
  obs.reset();
  EXPECT_TRUE(raised(index_of("OBS Disconnected")));

  for (const char* client_name : {"DRUVO Bridge", "DRUVO Deck", "A Third Party"}) {
    SCOPED_TRACE(client_name);
    // The two names of the program's own clients are kinds by themselves; another client is
    // announced as "Third Party", whatever it calls itself.
    const std::string kind = std::string(client_name) == "A Third Party" ? "Third Party" : client_name;
    {
      // The client steps the program while it waits, since both live on this thread and no answer
      // would come otherwise. The block's end destroys the client, so its Disconnected event is
      // checked outside.
      app_test::WsTestClient client(port, [&] { harness.step_frames(1); });
      ASSERT_TRUE(client.open());
      client.send(std::string(R"({"rq":"Authentication","Name":")") + client_name + R"(","id":1})");
      EXPECT_TRUE(client.receive());
      EXPECT_TRUE(raised(index_of(kind + " Connected")));
    }
    EXPECT_TRUE(raised(index_of(kind + " Disconnected")));
  }

  // Nothing raises these two: the menu offers them all the same.
  for (const char* never : {"Twitch Connected", "Twitch Disconnected"}) {
    // Asked after the other connections have come and gone, so a start by mistake would show in
    // the log by now.
    const std::vector<int> now = started();
    EXPECT_EQ(std::count(now.begin(), now.end(), index_of(never)), 0) << never;
  }

  // Last: a crash ends the program.
  harness.runtime().instances().create<ThrowsInItsStep>();
  harness.step_frames(2);
  EXPECT_FALSE(harness.running());
  // The log belongs to the harness, so it can still be read after the program has ended.
  const std::vector<int> at_the_end = started();
  EXPECT_NE(std::find(at_the_end.begin(), at_the_end.end(), index_of("DRUVO Crash")), at_the_end.end());
}

// A run of its own, since the other test ends its program by a crash.
TEST(ProgramEventNamesProgram, TheShutdownNamePickedInTheMenuStartsItsButtonAtTheEnd) {
  const std::vector<std::string> names = names_picked_in_the_menu();
  ASSERT_EQ(names.size(), kEvents.size());
  ProgramHarness harness;
  harness.write_file("json/decks_data.json", deck_with_a_button_per_event(names));
  ASSERT_TRUE(harness.start());
  harness.main().request_shutdown();
  // More than the five frames the Shutdown buttons get, so the program has time to end.
  harness.step_frames(10);
  bool shutdown_started = false;
  // Index 1 in kEvents is "DRUVO Shutdown", so its button is "on-1".
  for (const auto& run : harness.triggers().started())
    shutdown_started = shutdown_started || run.button_id.to_text() == "on-1";
  EXPECT_TRUE(shutdown_started);
}

}  // namespace

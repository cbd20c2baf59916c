// The OBS connections window driven by frames and the pointer: where it
// opens, its rows and their states, adding, deleting, connecting, the
// protocol choice, scrolling, and what Save, Cancel, the close icon and
// Escape leave behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../menus/menu_world.h"
#include "obs_window_world.h"
#include "runtime/graphics/input.h"
#include "ui/golden.h"
#include "ui/menus/popup_menu.h"

namespace obs_window_test {
namespace {

using ui::obs_window::ObjObsConnectionData;
using rt::Value;

// Plays a user's actions on the connections window and reads the results back from the connection
// list, the alerts, the connector and the stored file. Each test builds a world of its own:
// stored() fills the file and the list, live() and pending() set link states by name, and then
// open() shows the window. Edits go straight into the list's records, so field() and names() see
// them before any Save, and leaving without Save has to put the old list back. Clicks are aimed by
// slot, the row's place in the view, which equals the record's index only while the list is not
// scrolled.
constexpr const char* kThree =
    R"({ "default": [ { "name": "Main", "ip": "127.0.0.1", "port": 4455, "password": "", "protocol_type": "OBSws5", )"
    R"("auto_connect": true, "nonblocking": true, "get_source_data": true, "renamed": true }, )"
    R"({ "name": "studio", "ip": "192.168.1.20", "port": 4444, "password": "", "protocol_type": "OBSws4", )"
    R"("auto_connect": false, "nonblocking": true, "get_source_data": false, "renamed": true } ] })";

// Compares whole texts, so a drawn "Disconnect" does not count as "Connect".
bool texts_drawn(ObsWindowWorld& w, const std::string& text) {
  for (const rt::DrawCall& call : w.world.draw_log())
    if (call.text == text) return true;
  return false;
}

// For a window of 870 by 590, a width of 1166 gives (1166 - 870) / 2 - 2 = 146 and a height of 924
// gives (924 - 590) / 2 - 10 = 157. The second case is one larger each way, which adds a half to
// both, and the half is dropped.
TEST(ObsWindow, OpensTwoUnitsLeftOfAndTenAboveTheCentreWithTheNamesItOpenedWith) {
  struct Case {
    int width, height;
    double x, y;
  };
  for (const Case& c : {Case{1166, 924, 146, 157}, Case{1167, 925, 146, 157}, Case{900, 660, 13, 25}}) {
    SCOPED_TRACE(c.width);
    ObsWindowWorld w(c.width, c.height);
    w.stored(kThree);
    ObjObsConnectionData& window = w.open();
    EXPECT_EQ(window.x, c.x);
    EXPECT_EQ(window.y, c.y);
    EXPECT_EQ(window.window_name, "OBS Instance");
    EXPECT_EQ(window.old_name, (std::vector<Value>{Value("Main"), Value("studio")}));
    EXPECT_FALSE(w.main->allow_click);
  }
}

TEST(ObsWindow, RowsShowTheirRecordsWithTheAddRowBelowUntilFiveFillTheView) {
  ObsWindowWorld w;
  w.stored(kThree);
  ObjObsConnectionData& window = w.open();
  EXPECT_EQ(window.count, 2);
  // Added until five rows fill the view: the add row then goes.
  for (int added = 0; added < 3; ++added) w.click(w.add_icon(window.count));
  w.world.step();
  EXPECT_EQ(w.names(), (std::vector<std::string>{"Main", "studio", "obs2", "obs3", "obs4"}));
  EXPECT_EQ(window.count, 5);
  const std::size_t before = w.names().size();
  // Slots 0 to 4 are the view; slot 5 is where a sixth row would put its icon.
  w.click(w.at(417, 85, 5));
  EXPECT_EQ(w.names().size(), before) << "no add row below five rows";
}

// Down stops at the last record, not at the last full view: with seven records position_y ends at
// 6 although nine notches were turned. Up stops at 0, with three of the eight notches to spare.
TEST(ObsWindow, TheWheelScrollsByOneRowAndTheListPullsItBackAtTheEnd) {
  ObsWindowWorld w;
  std::string seven = R"({ "default": [ )";
  // The first raw string ends right after the letter c, so the index completes the name: "c0" to
  // "c6".
  for (int i = 0; i < 7; ++i) seven += std::string(i ? ", " : "") + R"({ "name": "c)" + std::to_string(i) + R"(", "renamed": true })";
  w.stored(seven + " ] }");
  ObjObsConnectionData& window = w.open();
  EXPECT_EQ(window.count, 5);
  for (int notch = 0; notch < 9; ++notch) {
    w.world.input().inject_wheel(-1);
    w.world.step();
  }
  EXPECT_EQ(window.position_y, 6);
  EXPECT_EQ(window.count, 1) << "the last connection alone, in the first slot";
  w.world.input().inject_wheel(1);
  w.world.step();
  EXPECT_EQ(window.position_y, 5);
  for (int notch = 0; notch < 8; ++notch) {
    w.world.input().inject_wheel(1);
    w.world.step();
  }
  EXPECT_EQ(window.position_y, 0);
}

TEST(ObsWindow, CheckBoxesStoreFlagsEveryFrameAndAPressTogglesOne) {
  ObsWindowWorld w;
  w.stored(R"({ "default": [ { "name": "Main", "renamed": true, "auto_connect": 1 } ] })");
  // Removed after the load and before the window opens, so the first frames meet a record without
  // this key. They store false for it, and turn the number 1 in auto_connect into true.
  w.maps().remove(w.record(0), "nonblocking");
  w.open();
  EXPECT_EQ(w.field(0, "auto_connect"), Value(true));
  EXPECT_EQ(w.field(0, "nonblocking"), Value(false));
  EXPECT_EQ(w.field(0, "get_source_data"), Value(false));
  w.click(w.checkbox(0, 1));
  EXPECT_EQ(w.field(0, "nonblocking"), Value(true));
}

TEST(ObsWindow, TypedFieldsGoIntoTheRecordAndThePortTakesFiveDigitsAtMost) {
  ObsWindowWorld w;
  ObjObsConnectionData& window = w.open();
  (void)window;
  w.click(w.port_box(0));
  // Four backspaces empty the box. Of the six keys typed next the letter is dropped, and the
  // digits left make 44556, which is compared as a number, while the ip is compared as text.
  for (int i = 0; i < 4; ++i) w.key(rt::vk::kBackspace);
  for (const char* typed : {"4", "a", "4", "5", "5", "6"}) w.type(typed);
  w.world.step();
  EXPECT_EQ(w.field(0, "port"), Value(44556));
  w.click(w.ip_box(0));
  w.type("x");
  w.world.step();
  EXPECT_EQ(w.field(0, "ip").to_text(), "127.0.0.1x");
}

TEST(ObsWindow, EachRowStateHasItsButtons) {
  struct Case {
    const char* what;
    bool live, pending, added;
    bool connects;       // Connect asks the connector
    bool tells_save;     // Connect tells to save first
    bool deletes;        // Delete takes the row
  };
  const Case cases[] = {
      {"saved, not live", false, false, false, true, false, true},
      {"live", true, false, false, false, false, false},
      {"on its way", false, true, false, false, false, false},
      {"added in this window", false, false, true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ObsWindowWorld w;
    w.stored(kThree);
    if (c.live) w.live("studio", 12);
    if (c.pending) w.pending("studio", 13);
    w.open();
    // Slot 1 is "studio", whose link state the case sets; an added row lands below it in slot 2.
    int slot = 1;
    if (c.added) {
      w.click(w.add_icon(2));
      slot = 2;
    }
    // Counted after the add, so that a working Delete is one row fewer in either case: 2 to 1 for
    // a saved row, 3 to 2 for an added one.
    const std::size_t rows = w.names().size();
    w.click(w.connect_button(slot));
    EXPECT_EQ(w.connector.asked, c.connects ? std::vector<std::string>{w.field(slot, "name").to_text()}
                                            : std::vector<std::string>{});
    // The emptiness check comes first because back() may not be called on an empty vector, and
    // most cases raise no alert.
    EXPECT_EQ(!w.alerts().empty() &&
                  w.alerts().back() == "Please hit the Save button first before attempting to connect to OBS.",
              c.tells_save);
    if (c.live || c.pending) {
      EXPECT_TRUE(texts_drawn(w, "Disconnect"));
    } else {
      EXPECT_TRUE(texts_drawn(w, "Connect"));
    }
    w.click(w.delete_button(slot));
    EXPECT_EQ(w.names().size(), c.deletes ? rows - 1 : rows);
  }
}

TEST(ObsWindow, MainHasNoDeleteAndANameIsEditableOnlyOnAnAddedRow) {
  ObsWindowWorld w;
  ObjObsConnectionData& window = w.open();
  EXPECT_FALSE(texts_drawn(w, "Delete"));
  w.click(w.delete_button(0));
  EXPECT_EQ(w.names(), std::vector<std::string>{"Main"});
  w.click(w.name_box(0));
  w.type("x");
  EXPECT_EQ(w.field(0, "name"), Value("Main")) << "a saved name is locked";

  w.click(w.add_icon(1));
  // The added row gets an entry in old_name too, so both lists keep the same length and order. The
  // entry is undefined because the row had no name when the window opened.
  EXPECT_EQ(window.old_name.size(), 2u);
  EXPECT_TRUE(window.old_name[1].is_undefined());
  w.click(w.name_box(1));
  // The box already holds "obs1", so only six of the typed characters fit: "obs1" and "-cam-a"
  // make ten, and the rest is dropped.
  w.type("-cam-abcdefgh");
  EXPECT_EQ(w.field(1, "name").to_text(), "obs1-cam-a") << "ten characters at most";
  EXPECT_TRUE(texts_drawn(w, "Delete"));
  // Typed "Main", the added row loses its Delete as well: none is drawn.
  for (int i = 0; i < 10; ++i) w.key(rt::vk::kBackspace);
  w.type("Main");
  EXPECT_FALSE(texts_drawn(w, "Delete"));
  w.click(w.delete_button(1));
  EXPECT_EQ(w.names(), (std::vector<std::string>{"Main", "Main"}));
}

// Records and old names must lose the same index together. Were only one of them shortened, "c"
// would be paired with the old name "b" from then on.
TEST(ObsWindow, DeletingTheMiddleRowKeepsEachRecordWithItsOldName) {
  ObsWindowWorld w;
  w.stored(R"({ "default": [ { "name": "Main", "renamed": true }, { "name": "b", "renamed": true }, { "name": "c", "renamed": true } ] })");
  w.live("c", 21);
  ObjObsConnectionData& window = w.open();
  w.click(w.delete_button(1));
  EXPECT_EQ(w.names(), (std::vector<std::string>{"Main", "c"}));
  EXPECT_EQ(window.old_name, (std::vector<Value>{Value("Main"), Value("c")}));
  // "c" moved up and is still live: its Delete does nothing.
  w.click(w.delete_button(1));
  EXPECT_EQ(w.names(), (std::vector<std::string>{"Main", "c"}));
}

TEST(ObsWindow, ABoxFocusedWhenARowAboveIsDeletedTypesIntoNoOtherRecord) {
  ObsWindowWorld w;
  w.stored(R"({ "default": [ { "name": "Main", "renamed": true }, { "name": "b", "ip": "b-ip", "renamed": true }, )"
           R"({ "name": "c", "ip": "c-ip", "renamed": true }, { "name": "d", "ip": "d-ip", "renamed": true } ] })");
  w.open();
  w.click(w.ip_box(2));
  // "c" moves up to slot 1 and "d" to slot 2, where the focused box was. A focus kept by slot
  // would turn "d-ip" into "d-ipx", and one that followed the record would turn "c-ip" into
  // "c-ipx".
  w.click(w.delete_button(1));
  ASSERT_EQ(w.names(), (std::vector<std::string>{"Main", "c", "d"}));
  w.type("x");
  EXPECT_EQ(w.field(1, "ip").to_text(), "c-ip");
  EXPECT_EQ(w.field(2, "ip").to_text(), "d-ip");
}

TEST(ObsWindow, TheProtocolMenuOpensFromTheWholeZoneAndItsChoiceSetsThePort) {
  ObsWindowWorld w;
  w.stored(kThree);
  ObjObsConnectionData& window = w.open();
  // Left of the field itself, still in the zone.
  w.click(w.at(500, 53, 1));
  ASSERT_TRUE(w.world.instances().exists<ui::menus::ObjShowMenu>());
  EXPECT_FALSE(window.allow_click);
  // Escape while the menu is open leaves the window open.
  w.world.key(rt::vk::kEscape);
  EXPECT_TRUE(w.window_open());
  w.click(w.at(100, 500));
  w.world.step(2);

  // Each entry clicked in turn.
  struct Case {
    int entry;
    const char* protocol;
    double port;
  };
  // The order matters: "studio" starts as OBSws4 on 4444, so the first choice has to move the port
  // to 4455 and the last one has to move it back. The checks after the loop count on it ending
  // with OBSws4.
  for (const Case& c : {Case{0, "OBSws5", 4455}, Case{2, "Auto", 4455}, Case{1, "OBSws4", 4444}}) {
    SCOPED_TRACE(c.entry);
    w.click(w.protocol_field(1));
    ui::menus::ObjShowMenu* menu = w.world.instances().first<ui::menus::ObjShowMenu>();
    ASSERT_NE(menu, nullptr);
    w.world.step(2);  // the menu settles where it opened
    // The point is worked out from the menu's state, so it is taken only after the menu has come
    // to rest.
    const auto [mx, my] = ui_test::menu_row_point(menu->state(), 0, c.entry);
    w.click({mx, my});
    EXPECT_FALSE(w.world.instances().exists<ui::menus::ObjShowMenu>());
    EXPECT_EQ(w.field(1, "protocol_type").to_text(), c.protocol);
    EXPECT_EQ(w.field(1, "port").real(), c.port);
    w.world.step(2);
  }
  // Closed without a choice (a press beside it): nothing changes.
  w.maps().set(w.record(1), "port", 4000);
  w.click(w.protocol_field(1));
  w.world.step(2);
  w.click(w.at(100, 500));
  EXPECT_FALSE(w.world.instances().exists<ui::menus::ObjShowMenu>());
  EXPECT_EQ(w.field(1, "protocol_type").to_text(), "OBSws4");
  EXPECT_EQ(w.field(1, "port").real(), 4000);
}

TEST(ObsWindow, SaveKeepsTheListOrStaysOpenOnARefusal) {
  ObsWindowWorld w;
  w.stored(kThree);
  ObjObsConnectionData& window = w.open();
  w.click(w.add_icon(2));
  // Set in the record directly, this name equals the one in row 1, which Save refuses. The refusal
  // leaves save at 0, and the press further down goes through once the name differs.
  w.maps().set(w.record(2), "name", "studio");
  w.click(w.save_button());
  EXPECT_TRUE(w.window_open());
  EXPECT_EQ(w.alerts().back(), "Your OBS connection name must be unique.");
  EXPECT_EQ(window.save, 0);

  w.maps().set(w.record(2), "name", "cam");
  w.maps().set(w.record(2), "auto_connect", true);
  w.click(w.save_button());
  EXPECT_FALSE(w.window_open());
  EXPECT_NE(w.file_text().find(R"("name": "cam")"), std::string::npos) << w.file_text();
  EXPECT_EQ(w.field(2, "renamed"), Value(true));
  std::vector<obs_test::Scheduled> due = w.obs.take_scheduled();
  // Only the records with auto_connect are scheduled: "Main" and "cam", not "studio". They follow
  // each other 2000 apart.
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0].a2, Value("Main"));
  EXPECT_EQ(due[1].a2, Value("cam"));
  EXPECT_EQ(due[1].due - due[0].due, 2000);
  w.world.step();
  EXPECT_TRUE(w.main->allow_click);
}

TEST(ObsWindow, CancelTheCloseIconAndEscapeDropEveryEditAndWriteNothing) {
  enum class Way { Cancel, CloseIcon, Escape };
  for (Way way : {Way::Cancel, Way::CloseIcon, Way::Escape}) {
    SCOPED_TRACE(static_cast<int>(way));
    ObsWindowWorld w;
    w.stored(kThree);
    const std::string stored = w.file_text();
    w.open();
    w.click(w.add_icon(2));
    // This record is edited and then deleted, so its old address must come back along with the row
    // itself. The added row has to go as well.
    w.maps().set(w.record(1), "ip", "10.0.0.9");
    w.click(w.delete_button(1));
    switch (way) {
      case Way::Cancel: w.click(w.cancel_button()); break;
      case Way::CloseIcon: w.click(w.close_icon()); break;
      case Way::Escape: w.world.key(rt::vk::kEscape); break;
    }
    EXPECT_FALSE(w.window_open());
    EXPECT_EQ(w.names(), (std::vector<std::string>{"Main", "studio"}));
    EXPECT_EQ(w.field(1, "ip"), Value("192.168.1.20"));
    EXPECT_EQ(w.file_text(), stored);
    w.world.step();
    EXPECT_TRUE(w.main->allow_click);
  }
}

TEST(ObsWindow, EscapeBeforeTheWindowHearsLeavesItOpenAndWithoutAFileItLeavesMainAlone) {
  ObsWindowWorld w;
  // With no frame stepped by open(), the key goes down in the window's very first frame, in which
  // it does not hear yet.
  w.open(0);
  w.world.input().inject_key_down(rt::vk::kEscape);
  w.world.step();
  w.world.input().inject_key_up(rt::vk::kEscape);
  w.world.step();
  EXPECT_TRUE(w.window_open());
  w.click(w.add_icon(1));
  w.world.key(rt::vk::kEscape);
  EXPECT_FALSE(w.window_open());
  EXPECT_EQ(w.names(), std::vector<std::string>{"Main"});
  // file_text() gives an empty string when the file does not exist.
  EXPECT_EQ(w.file_text(), "") << "nothing written";
}

TEST(ObsWindow, ThreeConnectionsLiveSavedAndAddedLookAsTheyShould) {
  ObsWindowWorld w;
  w.stored(kThree);
  // Gives the password box of the saved row something to show.
  w.maps().set(w.record(1), "password", "secret");
  w.live("Main", 5);
  w.open();
  w.click(w.add_icon(2));
  // The last click left the pointer over the added row; moved to the corner, it lights up nothing
  // in the picture.
  w.world.move(0, 0);
  w.world.step(2);
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "obs_window_three_states", ui_test::Tolerance::GlyphEdges));
}

}  // namespace
}  // namespace obs_window_test

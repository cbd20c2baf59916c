// The trigger editor over the deck editor: it edits a copy of the button's
// triggers; Save hands the list back as one undo step with the hotkeys'
// extrakeys and the trigger flag; every other way out leaves the button
// as it was. Rows: the add menu, moves, Delete, scrolling, and only the
// visible band takes the mouse.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../menus/menu_world.h"
#include "model/decks/deck_edit.h"
#include "trigger_world.h"
#include "ui/golden.h"

namespace trigger_test {
namespace {

namespace te = ui::trigger_editor;

TEST(TriggerEditorWindow, SaveHandsTheListBackAsOneUndoStepWithExtrakeysAndTheTriggerFlag) {
  TriggerWorld w;
  w.set_triggers(R"([{"trg": 7, "key": 65, "ctrl": true, "alt": false, "shift": true},
                     {"trg": 8, "timer": 250}])");
  w.maps().set(w.editor->copy().writable_button(1), keys::functions, static_cast<double>(1 | 512));
  w.open();
  ASSERT_TRUE(w.open_now());
  EXPECT_FALSE(w.editor->allow_click);
  // A copy: the button's own list is not touched before Save.
  EXPECT_NE(w.maps().find(w.button(), keys::triggers).handle(), w.editor_window->triggers);
  w.save();
  EXPECT_FALSE(w.open_now());
  EXPECT_EQ(w.editor->copy().undo_steps(), 1u);
  EXPECT_EQ(w.button_triggers(),
            R"([ { "trg": 7.0, "key": 65.0, "ctrl": true, "alt": false, "shift": true, "extrakeys": 5.0 }, )"
            R"({ "trg": 8.0, "timer": 250.0 } ])");
  EXPECT_EQ(w.maps().find(w.button(), keys::functions).real(), 1 | 512 | 16);
  w.world.step(2);
  EXPECT_TRUE(w.editor->allow_click);
}

// The double tap as the main window's alarm reports it, in one frame.
class DoubleTap final : public rt::Instance {
 public:
  explicit DoubleTap(ui::Context& context) : context_(context) {}

 protected:
  void on_step() override {
    context_.LMBDoubleTap = true;
    destroy();
  }

 private:
  ui::Context& context_;
};

TEST(TriggerEditorWindow, CtrlWithADoubleClickOnTheSelectedButtonOpensIt) {
  TriggerWorld w;
  w.editor->gesture().selected_button = 1;
  w.world.input().inject_key_down(rt::vk::kControl);
  w.world.instances().create<DoubleTap>(w.world.context());
  w.world.step();
  w.world.input().inject_key_up(rt::vk::kControl);
  w.world.step();
  EXPECT_TRUE(w.open_now());
}

TEST(TriggerEditorWindow, SavingAnEmptyListClearsOnlyTheTriggerFlag) {
  TriggerWorld w;
  w.set_triggers(R"([{"trg": 6}])");
  w.maps().set(w.editor->copy().writable_button(1), keys::functions, static_cast<double>(1 | 16 | 128));
  w.open();
  w.click_row(620, 41 - 20);  // Delete of the follower row
  EXPECT_EQ(w.rows(), 0u);
  w.save();
  EXPECT_EQ(w.button_triggers(), "[ ]");
  EXPECT_EQ(w.maps().find(w.button(), keys::functions).real(), 1 | 128);
}

TEST(TriggerEditorWindow, CancelEscapeAndTheCloseIconLeaveTheButtonAsItWas) {
  const struct {
    const char* way;
    std::function<void(TriggerWorld&)> close;
  } ways[] = {
      {"Cancel", [](TriggerWorld& w) { w.cancel(); }},
      {"Escape", [](TriggerWorld& w) { w.world.key(rt::vk::kEscape); w.world.step(); }},
      {"close icon", [](TriggerWorld& w) { w.click_at(te::kWidth - 5, -12); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    TriggerWorld w;
    w.set_triggers(R"([{"trg": 6}, {"trg": 19}])");
    const std::string before = w.button_triggers();
    w.open();
    w.click_row(620, 41 - 20);  // deletes the first row
    ASSERT_EQ(w.rows(), 1u);
    way.close(w);
    EXPECT_FALSE(w.open_now());
    EXPECT_EQ(w.button_triggers(), before);
    EXPECT_EQ(w.editor->copy().undo_steps(), 0u);
  }
}

TEST(TriggerEditorWindow, EscapeClosesOnlyOnceTheWindowTakesInputAndNotOverAMenu) {
  TriggerWorld w;
  w.set_triggers(R"([{"trg": 6}])");
  w.editor->gesture().selected_button = 1;
  w.editor->dispatch(ui::deck_editor::Action::EditTriggers);
  w.world.key(rt::vk::kEscape);  // its first frames: deaf
  EXPECT_TRUE(w.open_now());
  w.world.step(2);
  w.click_row(100, 41 + 10);  // the add menu
  ASSERT_NE(w.menu(), nullptr);
  w.world.key(rt::vk::kEscape);
  w.world.step();
  EXPECT_TRUE(w.open_now());
  w.world.click(5, 5);  // a press outside closes the menu
  w.world.step(3);
  ASSERT_EQ(w.menu(), nullptr);
  w.world.key(rt::vk::kEscape);
  w.world.step();
  EXPECT_FALSE(w.open_now());
  EXPECT_EQ(w.editor->copy().undo_steps(), 0u);
}

TEST(TriggerEditorWindow, TheConnectionBoxOpensTheConnectionMenuOnlyStrictlyInside) {
  TriggerWorld w;
  for (const char* name : {"Main", "Studio"}) {
    const rt::Handle record = w.maps().create();
    w.maps().set(record, "name", name);
    w.runtime().lists().add(w.obs_connection_data, static_cast<double>(record));
    w.runtime().lists().mark_map(w.obs_connection_data,
                                 static_cast<std::ptrdiff_t>(w.runtime().lists().size(w.obs_connection_data)) - 1);
  }
  w.set_triggers(R"([{"trg": 9, "updatetype": "", "turntorealm": false, "obs": "Any"}])");
  w.open();
  w.click_row(253, 45);  // its left edge
  EXPECT_EQ(w.menu(), nullptr);
  w.click_row(254, 45);
  ui::menus::ObjShowMenu* menu = w.menu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->state().main_list.size(), 3u);
  EXPECT_EQ(menu->state().main_list.entries[0].text, "Any");
  w.world.step(2);
  const auto [mx, my] = ui_test::menu_row_point(menu->state(), 0, 2);
  w.world.move(mx, my);
  w.world.click(mx, my);
  w.world.step(2);
  EXPECT_EQ(w.maps().find(w.record(0), "obs").to_text(), "Studio");
  // The box shows the name and takes no caret.
  w.click_row(300, 45);
  EXPECT_EQ(w.maps().find(w.record(0), "obs").to_text(), "Studio");
}

TEST(TriggerEditorWindow, MessagePatternsStayOneLineAndWithinTheirLength) {
  const struct {
    const char* record;
    double box_dx, box_dy;
    std::size_t longest;
  } cases[] = {
      {R"([{"trg": 13, "message": ""}])", 100, 30, 45},  // whispers
      {R"([{"trg": 0, "message": ""}])", 100, 32, 500},  // chat
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    TriggerWorld w;
    w.set_triggers(c.record);
    w.open();
    w.click_row(c.box_dx, c.box_dy);
    w.world.input().inject_key_down('A');
    w.world.type("a\tb");
    w.world.input().inject_key_up('A');
    w.world.step();
    EXPECT_EQ(w.maps().find(w.record(0), "message").to_text(), "ab");
    w.world.input().inject_key_down('A');
    w.world.type(std::string(600, 'x'));
    w.world.input().inject_key_up('A');
    w.world.step();
    EXPECT_EQ(w.maps().find(w.record(0), "message").to_text().size(), c.longest);
  }
}

TEST(TriggerEditorWindow, BoxesThatWaitOnACheckBoxTakeTypingOnlyOnceItIsTicked) {
  const struct {
    const char* name;
    int trg;
    double box_dx, box_dy;    // the box, from the row's corner
    double tick_dx, tick_dy;  // the check box it waits on
    const char* key;
  } cases[] = {
      {"channel points: the viewer's text", 3, 500, 33, 398, 9, "message"},
      {"subscription: the lowest month", 1, 260, 65, 62, 62, "monthmin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TriggerWorld w;
    w.open();
    w.add(c.trg);
    w.world.step();
    const std::string before = w.maps().find(w.record(0), c.key).to_text();
    const auto type_seven = [&] {
      w.click_row(c.box_dx, c.box_dy);
      w.world.input().inject_key_down('7');
      w.world.type("7");
      w.world.input().inject_key_up('7');
      w.world.step();
    };
    type_seven();
    EXPECT_EQ(w.maps().find(w.record(0), c.key).to_text(), before);
    w.click_row(c.tick_dx, c.tick_dy);
    type_seven();
    EXPECT_NE(w.maps().find(w.record(0), c.key).to_text(), before);
  }
}

TEST(TriggerEditorWindow, TheAddMenuAppendsARecordOfTheChosenType) {
  TriggerWorld w;
  w.open();
  // The add row is the first band; its last 22 pixels open nothing.
  w.click_row(670, 10);
  EXPECT_EQ(w.menu(), nullptr);
  w.click_row(100, 10);
  ui::menus::ObjShowMenu* menu = w.menu();
  ASSERT_NE(menu, nullptr);
  w.world.step(2);
  const auto [mx, my] = ui_test::menu_row_point(menu->state(), 0, 2);  // Repeat Interval
  w.world.move(mx, my);
  w.world.click(mx, my);
  w.world.step(2);
  ASSERT_EQ(w.rows(), 1u);
  EXPECT_EQ(w.record_json(0), R"({ "trg": 8.0, "timer": 1.0 })");
}

TEST(TriggerEditorWindow, RowsMoveUpAndDownAndDeleteWithTheirRecords) {
  TriggerWorld w;
  w.set_triggers(R"([{"trg": 6}, {"trg": 19}, {"trg": 10, "type": "DRUVO Reset"}])");
  w.open();
  const rt::Handle second = w.record(1);
  // The second row's up arrow; the first row has none.
  w.click_row(670, 8, 41);
  EXPECT_EQ(w.record(0), second);
  w.click_row(670, 41 - 15, 0);  // and down again
  EXPECT_EQ(w.record(1), second);
  w.click_row(620, 41 - 20, 41);  // Delete the second
  ASSERT_EQ(w.rows(), 2u);
  EXPECT_EQ(w.record_json(1), R"({ "trg": 10.0, "type": "DRUVO Reset" })");
}

TEST(TriggerEditorWindow, TheWheelScrollsByTwentyFiveWithinTheRange) {
  TriggerWorld w;
  // 12 chat rows: 12 x 84 + 30 - 400 = 638.
  for (int i = 0; i < 12; ++i) w.set_triggers("[]");
  w.open();
  for (int i = 0; i < 12; ++i) w.add(0);
  w.world.step();
  w.world.input().inject_wheel(-1);
  w.world.step();
  EXPECT_EQ(w.editor_window->position_y, 25);
  for (int i = 0; i < 40; ++i) {
    w.world.input().inject_wheel(-1);
    w.world.step();
  }
  EXPECT_EQ(w.editor_window->position_y, 638);
  w.world.input().inject_wheel(1);
  w.world.step();
  EXPECT_EQ(w.editor_window->position_y, 613);
}

TEST(TriggerEditorWindow, RowsOutsideTheVisibleBandTakeNoPress) {
  TriggerWorld w;
  w.open();
  for (int i = 0; i < 7; ++i) w.add(0);
  w.world.step();
  // The seventh chat row starts at 20 + 6 x 84 = 524: its Allow empty
  // Wildcard box (54 down) lies below the band's end at 530.
  const double top = 6 * 84;
  w.click_row(221, 56, top);
  EXPECT_FALSE(w.maps().find(w.record(6), "allow_empty_wildcard").truthy());
  // The sixth row's box lies in the band and takes it.
  w.click_row(221, 56, 5 * 84);
  EXPECT_TRUE(w.maps().find(w.record(5), "allow_empty_wildcard").truthy());
  // Scrolled into view, the seventh takes it too.
  for (int i = 0; i < 8; ++i) {
    w.world.input().inject_wheel(-1);
    w.world.step();
  }
  const double scrolled = w.editor_window->position_y;
  ASSERT_GT(scrolled, 100);
  w.click_row(221, 56, top - scrolled);
  EXPECT_TRUE(w.maps().find(w.record(6), "allow_empty_wildcard").truthy());
}

TEST(TriggerEditorWindow, ARecordOfNoKnownTypeTakesAnEmptyBandAndIsSavedUnchanged) {
  TriggerWorld w;
  w.set_triggers(R"([{"trg": 99, "x": "kept"}, {"trg": "chat"}, {"trg": 6}])");
  w.open();
  // Nothing is drawn in the two bands: no header, no arrows, no Delete,
  // no field; the follower row's header stands below them.
  const double left = w.editor_window->x, top = w.editor_window->y + te::kFirstRowTop;
  const double follower = top + 2 * te::kUnknownBandHeight;
  bool list_frame = false, follower_drawn = false;
  for (const rt::DrawCall& call : w.world.draw_log()) {
    // The rows come after the list's frame, over the deck editor's draws.
    if (call.call == "outline" && call.x == left + 16 && call.y == top - 4) list_frame = true;
    if (!list_frame) continue;
    // (A header's light line starts a pixel above its band.)
    if (call.y >= top - 1 && call.y < follower - 1) ADD_FAILURE() << "drawn: " << call.describe();
    if (call.call == "text" && call.y >= follower && call.y < follower + 41) follower_drawn = true;
    EXPECT_EQ(call.text.find("unknown"), std::string::npos) << call.describe();
  }
  EXPECT_TRUE(list_frame);
  EXPECT_TRUE(follower_drawn);
  // Where a header's Delete and down arrow would be, a press does nothing.
  w.click_row(620, 41 - 20);
  w.click_row(670, 41 - 15);
  EXPECT_EQ(w.rows(), 3u);
  // The follower row's Delete, two fixed bands down.
  w.click_row(620, 41 - 20, 2 * te::kUnknownBandHeight);
  EXPECT_EQ(w.rows(), 2u);
  w.save();
  EXPECT_EQ(w.button_triggers(), R"([ { "trg": 99.0, "x": "kept" }, { "trg": "chat" } ])");
}

TEST(TriggerEditorWindow, RepeatIntervalsNeverGoBelowOneMillisecond) {
  TriggerWorld w;
  // Imported intervals are raised when the editor opens, shown or not; a
  // fraction below one millisecond reads 1 as well.
  w.set_triggers(R"([{"trg": 8, "timer": 0}, {"trg": 8, "timer": -5}, {"trg": 8, "timer": "20"}, {"trg": 8},
                     {"trg": 8, "timer": 0.5}, {"trg": 8, "timer": 1.5}])");
  w.open();
  const double raised[] = {1, 1, 20, 1, 1, 1.5};
  for (std::size_t i = 0; i < std::size(raised); ++i)
    EXPECT_EQ(w.maps().find(w.record(i), "timer").real(), raised[i]) << i;
  // While typed in, an emptied box stays empty, so "500" typed reads 500;
  // out of the box a 0 is 1.
  w.click_row(350, 15);
  for (int i = 0; i < 3; ++i) w.world.key(rt::vk::kBackspace);
  w.world.step();
  EXPECT_EQ(w.maps().find(w.record(0), "timer").real(), 0);
  w.world.input().inject_key_down('5');
  w.world.type("500");
  w.world.input().inject_key_up('5');
  w.world.step();
  EXPECT_EQ(w.maps().find(w.record(0), "timer").real(), 500);
  for (int i = 0; i < 3; ++i) w.world.key(rt::vk::kBackspace);
  w.world.input().inject_key_down('0');
  w.world.type("0");
  w.world.input().inject_key_up('0');
  w.world.step();
  w.click_row(100, 15);  // out of the box
  w.world.step();
  EXPECT_EQ(w.maps().find(w.record(0), "timer").real(), 1);
  ASSERT_EQ(w.rows(), 6u);
  // Saved while still typed in: raised all the same.
  w.click_row(350, 15);
  for (int i = 0; i < 3; ++i) w.world.key(rt::vk::kBackspace);
  w.world.step();
  w.save();
  EXPECT_NE(w.button_triggers().find(R"({ "trg": 8.0, "timer": 1.0 })"), std::string::npos) << w.button_triggers();
}

TEST(TriggerEditorWindow, ChatRoleBoxesKeepModAndVipApartAndAFounderASubscriber) {
  const struct {
    const char* start;  // moderator, vip, sub, founder as 0/1
    double dx, dy;      // the box pressed, from the row's corner
    const char* after;
  } cases[] = {
      {"1000", 500, 36, "0100"},  // VIP turns Mod off
      {"1000", 500, 12, "0000"},  // Mod off, VIP stays off
      {"0000", 500, 12, "1000"},
      {"0011", 567, 12, "0000"},  // Sub off takes Founder with it
      {"0000", 567, 36, "0011"},  // Founder brings Sub
      {"0011", 567, 36, "0010"},
      {"1100", 490, 2, "0000"},   // a bound counts: Mod pressed at its corner
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start + std::string(" ") + std::to_string(c.dx) + "," + std::to_string(c.dy));
    TriggerWorld w;
    w.open();
    w.add(0);
    const char* roles[] = {"moderator", "vip", "sub", "founder"};
    for (int r = 0; r < 4; ++r) w.maps().set(w.record(0), roles[r], rt::Value::boolean(c.start[r] == '1'));
    w.world.step();
    w.click_row(c.dx, c.dy);
    std::string after;
    for (const char* role : roles) after += w.maps().find(w.record(0), role).truthy() ? '1' : '0';
    EXPECT_EQ(after, c.after);
  }
}

TEST(TriggerEditorWindow, WithBroadcasterOnTheRoleBoxesTakeNoPress) {
  TriggerWorld w;
  w.open();
  w.add(0);
  w.world.step();
  w.click_row(400, 34);  // Broadcaster
  ASSERT_TRUE(w.maps().find(w.record(0), "broadcaster").truthy());
  w.click_row(500, 12);
  EXPECT_FALSE(w.maps().find(w.record(0), "moderator").truthy());
}

// YouTube's role boxes stay live under Broadcaster's grey cover: a press
// changes the stored role, which shows once Broadcaster is off again.
TEST(TriggerEditorWindow, YouTubeRoleBoxesUnderTheGreyCoverStillTakeAPressAndShowItOnceUncovered) {
  TriggerWorld w;
  w.open();
  w.add(18);
  w.world.step();
  // What a role box shows: the last picture drawn at its place.
  const auto shown = [&](double dx, double dy) {
    const double bx = w.editor_window->x + dx, by = w.editor_window->y + ui::trigger_editor::kFirstRowTop + dy;
    std::pair<double, std::uint32_t> last{-1, 0};
    for (const rt::DrawCall& call : w.world.draw_log())
      if (call.call == "sprite" && call.x == bx && call.y == by) last = {call.frame, call.colour};
    return last;
  };
  const auto away = [&] {
    w.world.move(1, 1);
    w.world.step();
  };
  const std::pair<double, std::uint32_t> covered{0, 0x808080u};
  w.click_row(400, 34);  // Broadcaster
  ASSERT_TRUE(w.maps().find(w.record(0), "broadcaster").truthy());
  const struct {
    const char* key;
    double dx, dy;
  } roles[] = {{"moderator", 494, 6}, {"sponsor", 561, 6}, {"verified", 494, 30}};
  for (const auto& role : roles) {
    SCOPED_TRACE(role.key);
    w.click_row(role.dx + 6, role.dy + 6);
    EXPECT_TRUE(w.maps().find(w.record(0), role.key).is_bool());
    EXPECT_TRUE(w.maps().find(w.record(0), role.key).truthy()) << "the press counts under the cover";
    away();
    EXPECT_EQ(shown(role.dx, role.dy), covered) << "and shows nothing of it";
  }
  w.click_row(400, 34);
  away();
  ASSERT_FALSE(w.maps().find(w.record(0), "broadcaster").truthy());
  for (const auto& role : roles) EXPECT_EQ(shown(role.dx, role.dy).first, 1) << role.key << " shows ticked";
}

// Minimum and Maximum of the paid and member rows take digits only and
// keep a number: an emptied box is 0, not an empty text.
TEST(TriggerEditorWindow, YouTubeRangeBoxesTakeDigitsOnlyAndAnEmptiedMaximumIsZero) {
  for (const double trg : {20.0, 21.0, 22.0}) {
    SCOPED_TRACE(trg);
    TriggerWorld w;
    w.open();
    w.add(trg);
    w.world.step();
    const double maximum = w.maps().find(w.record(0), "maximum").real();
    ASSERT_GT(maximum, 0);
    w.click_row(440, 40);  // Maximum
    w.world.key(rt::vk::kEnd);
    for (int i = 0; i < 10; ++i) w.world.key(rt::vk::kBackspace);
    w.world.step();
    EXPECT_TRUE(w.maps().find(w.record(0), "maximum").is_number());
    EXPECT_EQ(w.maps().find(w.record(0), "maximum").real(), 0);
    w.world.input().inject_key_down('A');
    w.world.type("a-.7");
    w.world.input().inject_key_up('A');
    w.world.step();
    EXPECT_EQ(w.maps().find(w.record(0), "maximum").real(), 7);
    w.click_row(220, 40);  // Minimum
    w.world.key(rt::vk::kEnd);
    for (int i = 0; i < 10; ++i) w.world.key(rt::vk::kBackspace);
    w.world.step();
    EXPECT_EQ(w.maps().find(w.record(0), "minimum").real(), 0);
    w.save();
    EXPECT_NE(w.button_triggers().find(R"("maximum": 7.0)"), std::string::npos) << w.button_triggers();
    EXPECT_NE(w.button_triggers().find(R"("minimum": 0.0)"), std::string::npos) << w.button_triggers();
  }
}

TEST(TriggerEditorWindow, AKeyPressedWhileTheKeyMenuIsOpenBecomesTheHotkey) {
  TriggerWorld w;
  w.set_triggers(R"([{"trg": 7, "key": 0, "ctrl": false, "alt": false, "shift": false}])");
  w.open();
  // The key box's border opens nothing; inside it does.
  w.click_row(167, 15);
  EXPECT_EQ(w.menu(), nullptr);
  w.click_row(200, 15);
  ASSERT_NE(w.menu(), nullptr);
  w.world.step(2);
  w.world.key(116);  // F5
  w.world.step(2);
  EXPECT_EQ(w.menu(), nullptr);
  EXPECT_EQ(w.maps().find(w.record(0), "key").real(), 116);
}

TEST(TriggerEditorWindow, AnEventKindMenuPickStoresTheKindsNumber) {
  TriggerWorld w;
  w.set_triggers(R"([{"trg": 11, "type": 2}])");
  w.open();
  w.click_row(400, 15);
  ui::menus::ObjShowMenu* menu = w.menu();
  ASSERT_NE(menu, nullptr);
  w.world.step(2);
  const auto [mx, my] = ui_test::menu_row_point(menu->state(), 0, 4);  // clear chat
  w.world.move(mx, my);
  w.world.click(mx, my);
  w.world.step(2);
  EXPECT_EQ(w.maps().find(w.record(0), "type").real(), 4);
}

// "Loading" is told whenever an account qualified, also when its request
// is refused for a missing scope (the request tells that itself).
TEST(TriggerEditorWindow, LoadFromTwitchSaysLoadingWhenAnAccountQualified) {
  const std::string loading = "Loading all the Channel Points from Twitch, click the Select button to view them.";
  const std::string none = "No Twitch account found to load Channel Points from.";
  const struct {
    const char* name;
    const char* accounts;
    std::vector<std::string> requests, toasts;
  } cases[] = {
      {"no account", "{}", {}, {none}},
      {"only normal accounts", R"({"11": {"login": "a", "broadcaster_type": "Normal"}})", {}, {none}},
      {"one affiliate", R"({"22": {"login": "b", "broadcaster_type": "Affiliate"}})", {"22"}, {loading}},
      {"a partner beside a normal account",
       R"({"11": {"login": "a", "broadcaster_type": "Normal"}, "22": {"login": "b", "broadcaster_type": "Partner"}})",
       {"22"}, {loading}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TriggerWorld w;
    w.maps().destroy(w.twitch_connection);
    w.twitch_connection = rt::json::decode(w.runtime(), c.accounts);
    w.set_triggers(R"([{"trg": 3}])");
    w.open();
    w.click_row(250, 85 - 20);
    EXPECT_EQ(w.reward_requests, c.requests);
    EXPECT_EQ(w.toasts.texts, c.toasts);
  }
}

TEST(TriggerEditorWindow, Golden) {
  TriggerWorld w;
  w.open();
  for (int trg = 0; trg < model::kEditorTriggerTypes; ++trg) w.add(trg);
  w.world.step(2);
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "trigger_editor", ui_test::Tolerance::GlyphEdges));
  // Scrolled to the OBS, system and event kind rows and beyond.
  for (int i = 0; i < 20; ++i) {
    w.world.input().inject_wheel(-1);
    w.world.step();
  }
  w.world.step();
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "trigger_editor_scrolled", ui_test::Tolerance::GlyphEdges));
  for (int i = 0; i < 40; ++i) {
    w.world.input().inject_wheel(-1);
    w.world.step();
  }
  w.world.step();
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "trigger_editor_end", ui_test::Tolerance::GlyphEdges));
}

}  // namespace
}  // namespace trigger_test

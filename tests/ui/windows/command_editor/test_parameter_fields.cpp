// The parameter fields of the command rows, in a real command editor:
// every menu exchange writes one key of the right record (or nothing when
// the menu closes without a pick), the option lists, the key list and key
// capture, fields an extension declares, the text area's grip, the
// checkbox and the slider, the field ids, and a golden of the kinds.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "runtime/graphics/input.h"
#include "ui/golden.h"
#include "ui/text_box/text_box.h"
#include "ui/windows/command_editor/command_rows.h"
#include "ui/windows/command_editor/parameters/field_kinds.h"
#include "ui/windows/command_editor/parameters/parameter_field.h"
#include "ui/windows/command_editor/parameter_world.h"

namespace {

using namespace parameter_test;
namespace parameters = ui::command_editor::parameters;

// Groups fields by where their menu opens, not by what they store. Comparison, Assignment and
// PullData need a spot of their own; Key, Easing and Option share the default one.
enum class Kind { Key, Comparison, Assignment, Easing, Option, PullData };

// Where a press opens the field's menu: inside its zone, away from the edges.
Spot opening_point(ParameterWorld& w, Kind kind, Spot at, double h) {
  // Comparison and assignment are pressed near the bottom of the row, so their y depends on its
  // height h: with at.y 100 and h 70 the press lands at 158 and 155. The default spot is a fixed
  // 30 below at.y and ignores h.
  switch (kind) {
    case Kind::Comparison: return {at.x + 10, at.y + h - 12};
    case Kind::Assignment: return {at.x + 10, at.y + h - 15};
    // This spot is read from what has been drawn, so the editor must have drawn a frame before.
    // The first sprite with frame 20 that lies right of the label and exactly 21 below it wins,
    // and the press goes 8 pixels into it.
    case Kind::PullData:
      // The menu icon right of the box.
      for (const rt::DrawCall& call : w.world.draw_log())
        if (call.call == "sprite" && call.frame == 20 && call.y == at.y + 21 && call.x > at.x) return {call.x + 8, call.y + 8};
      return {-100, -100};
    default: return {at.x + 10, at.y + 30};
  }
}

// The record as it was, but for `key`: exactly one key was written.
void expect_only_key_changed(ParameterWorld& w, std::size_t row, const std::string& before, const char* key,
                             const rt::Value& old) {
  // Works by undoing the pick: the old value goes back under the key, and the record's text must
  // then equal the text taken before. Any other key that was touched still shows as a difference.
  // The caller has to read both before and old ahead of the press.
  const rt::Value now = w.value(row, key);
  if (old.is_undefined())
    w.maps().remove(w.record(row), key);
  else
    w.maps().set(w.record(row), key, old);
  EXPECT_EQ(w.record_text(row), before) << "a key besides " << key << " changed";
  // The picked value goes back in, so a test that goes on with the same record, as the extension
  // fields do, sees it as the pick left it.
  w.maps().set(w.record(row), key, now);
}

// One case of the table: the row's command type and the parameter in it, how to open the menu,
// what to choose, and the one key that may change. The text in what names the test and marks its
// failures.
struct Exchange {
  const char* what;
  int type;
  int parameter;
  Kind kind;
  std::vector<std::string> picks;  // chosen in turn; none: the menu closes without a pick
  const char* key;
  rt::Value written;
};

class MenuExchange : public ::testing::TestWithParam<Exchange> {};

TEST_P(MenuExchange, WritesOneKeyOfTheRowOrNothing) {
  const Exchange& row = GetParam();
  ParameterWorld w;
  w.add(15);  // a row above, which no pick may touch
  w.add(row.type);
  w.open();
  // The row above has type 15. When the tested row does too, the same label stands twice, so
  // occurrence 1, counted from zero, is needed to reach the lower row.
  const std::optional<Spot> at = w.field(w.label_of(row.type, row.parameter), row.type == 15 ? 1 : 0);
  ASSERT_TRUE(at) << row.what;
  const std::string above = w.record_text(0);
  // Everything compared later is read after open() and before the press, so whatever opening the
  // editor stores in the records is not taken for the pick's doing.
  const std::string before = w.record_text(1);
  const rt::Value old = w.value(1, row.key);
  const std::size_t steps = w.editor->history().undo_steps();
  const Spot press = opening_point(w, row.kind, *at, w.row_height(1));
  w.press_at(press.x, press.y);
  ASSERT_NE(w.menu(), nullptr) << row.what << ": no menu opened";
  EXPECT_FALSE(w.editor->allow_click);
  for (const std::string& pick : row.picks) ASSERT_TRUE(w.choose(pick)) << row.what << ": " << pick;
  if (row.picks.empty()) w.dismiss();
  w.world.step(2);
  EXPECT_EQ(w.menu(), nullptr);
  EXPECT_EQ(w.record_text(0), above);
  EXPECT_EQ(w.editor->history().undo_steps(), steps) << "a parameter pick takes no undo step";
  if (row.picks.empty()) {
    EXPECT_EQ(w.record_text(1), before) << row.what;
    EXPECT_FALSE(w.editor->changed());
    return;
  }
  EXPECT_EQ(w.value(1, row.key), row.written) << row.what;
  expect_only_key_changed(w, 1, before, row.key, old);
  EXPECT_TRUE(w.editor->changed());
}

// Picks are given by the text shown, results by what is stored, and the two often differ: "Wrap"
// stores the number 2, "In/out" stores 3, "Outcome 10 Info" stores outcome_10_info, while
// "ARCHIVED" is stored as it reads.
INSTANTIATE_TEST_SUITE_P(
    Fields, MenuExchange,
    ::testing::Values(
        Exchange{"slash key", 3, 0, Kind::Key, {"Symbol", "/"}, "v0", rt::Value(191)},
        Exchange{"backslash key", 3, 0, Kind::Key, {"Symbol", "\\"}, "v0", rt::Value(220)},
        Exchange{"space bar", 3, 0, Kind::Key, {"Editing", "Space bar"}, "v0", rt::Value(32)},
        Exchange{"left ctrl", 152, 1, Kind::Key, {"Modifier", "Left Ctrl"}, "v0", rt::Value(162)},
        Exchange{"key, no pick", 3, 0, Kind::Key, {}, "v0", rt::Value()},
        Exchange{"comparison", 156, 1, Kind::Comparison, {"!="}, "b1", rt::Value("!=")},
        Exchange{"comparison, no pick", 156, 1, Kind::Comparison, {}, "b1", rt::Value()},
        Exchange{"assignment by text", 15, 1, Kind::Assignment, {"mod"}, "b1", rt::Value("mod")},
        Exchange{"assignment, no pick", 15, 1, Kind::Assignment, {}, "b1", rt::Value()},
        Exchange{"easing", 19, 5, Kind::Easing, {"In/out"}, "v1", rt::Value(3)},
        Exchange{"easing, no pick", 19, 5, Kind::Easing, {}, "v1", rt::Value()},
        Exchange{"option by number", 108, 2, Kind::Option, {"Wrap"}, "v0", rt::Value(2)},
        Exchange{"option after dividers", 75, 2, Kind::Option, {"Top Center"}, "v0", rt::Value(4)},
        Exchange{"option, no pick", 108, 2, Kind::Option, {}, "v0", rt::Value()},
        Exchange{"option by text", 181, 1, Kind::Option, {"ARCHIVED"}, "b1", rt::Value("ARCHIVED")},
        Exchange{"option text, no pick", 181, 1, Kind::Option, {}, "b1", rt::Value()},
        Exchange{"trigger type", 66, 1, Kind::PullData, {"Trigger Type"}, "b1", rt::Value("trigger_type")},
        Exchange{"outcome", 66, 1, Kind::PullData, {"Twitch Prediction", "Outcome 10 Info"}, "b1",
                 rt::Value("outcome_10_info")},
        Exchange{"amount as string", 66, 1, Kind::PullData, {"YouTube Super Chat", "Amount as String"}, "b1",
                 rt::Value("amount_as_string")},
        Exchange{"pull data, no pick", 66, 1, Kind::PullData, {}, "b1", rt::Value()}),
    [](const ::testing::TestParamInfo<Exchange>& info) {
      std::string name;
      // GoogleTest takes only letters, digits and underscores in a parameter's name, and each must
      // be unique: "key, no pick" becomes key__no_pick. The cast matters because isalnum is
      // undefined for negative char values.
      for (const char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// A menu opened at the same place in one frame: the key capture.
TEST(KeyField, CapturesTheNextKeyPressedWhileItsListIsOpen) {
  ParameterWorld w;
  w.add(3);
  w.open();
  const std::optional<Spot> at = w.field(w.label_of(3, 0));
  ASSERT_TRUE(at);
  // Both rounds use the same row, so 226 has to replace the 65 stored by the first one. No entry
  // is chosen: the key press alone both stores its code and closes the menu.
  for (const int code : {65, 226}) {
    w.press_at(at->x + 10, at->y + 30);
    ui::menus::ObjShowMenu* menu = w.menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->state().keyboard_type);
    w.world.key(code);
    w.world.step(2);
    EXPECT_EQ(w.menu(), nullptr);
    EXPECT_EQ(w.value(0, "v0"), rt::Value(code));
  }
}

TEST(KeyField, TheListOffersEveryCategory) {
  ParameterWorld w;
  w.add(3);
  w.open();
  const std::optional<Spot> at = w.field(w.label_of(3, 0));
  ASSERT_TRUE(at);
  w.press_at(at->x + 10, at->y + 30);
  ASSERT_NE(w.menu(), nullptr);
  const ui::menus::MenuList& list = w.menu()->state().main_list;
  ASSERT_EQ(list.size(), 14u);
  EXPECT_EQ(list.entries[0].text, "Function");
  EXPECT_EQ(list.entries[13].text, "Undefined");
  for (const ui::menus::MenuEntry& category : list.entries) EXPECT_EQ(category.kind(), ui::menus::RowKind::SubMenu);
  w.dismiss();
}

TEST(OptionField, NotOfferedOptionsAreDividersAndTheRestKeepTheirNumbers) {
  ParameterWorld w;
  w.add(75);
  w.open();
  const std::optional<Spot> at = w.field(w.label_of(75, 2));
  ASSERT_TRUE(at);
  w.press_at(at->x + 10, at->y + 30);
  ASSERT_NE(w.menu(), nullptr);
  const ui::menus::MenuList& list = w.menu()->state().main_list;
  ASSERT_EQ(list.size(), 11u);
  std::vector<std::pair<std::string, double>> items;
  int dividers = 0;
  // An option's code is its place with the dividers counted, and that is the number stored. Top
  // Center is the fourth option, index 3, but has code 4 because one divider precedes it; Bottom
  // Right is the ninth, index 8, with code 10 after both. std::get throws if a code holds no
  // double.
  for (const ui::menus::MenuEntry& entry : list.entries) {
    if (entry.kind() == ui::menus::RowKind::Separator) ++dividers;
    else items.emplace_back(entry.text, std::get<double>(entry.code));
  }
  EXPECT_EQ(dividers, 2);
  EXPECT_EQ(items.at(3), (std::pair<std::string, double>{"Top Center", 4}));
  EXPECT_EQ(items.back(), (std::pair<std::string, double>{"Bottom Right", 10}));
  w.dismiss();
}

TEST(OptionField, TheZoneIsNarrowerThanTheLight) {
  ParameterWorld w;
  w.add(108);
  w.open();
  const std::optional<Spot> at = w.field(w.label_of(108, 2));
  ASSERT_TRUE(at);
  w.press_at(at->x + 5, at->y + 30);  // on the zone's left edge, which does not count
  EXPECT_EQ(w.menu(), nullptr);
  w.press_at(at->x + 10, at->y + 20);  // on its top edge
  EXPECT_EQ(w.menu(), nullptr);
  // One pixel below the edge at 20 is enough, so the zone's bounds are exclusive. The shared
  // opening point, 10 across and 30 down, keeps clear of both edges.
  w.press_at(at->x + 10, at->y + 21);
  EXPECT_NE(w.menu(), nullptr);
  w.dismiss();
}

// Fields an extension declares: the pick goes under the definition's key.
TEST(ExtensionFields, PicksAreWrittenUnderTheKeysTheDefinitionGives) {
  ParameterWorld w;
  // Each declared field gives its kind, the key its value goes under, its label, and further on
  // its default and option texts. The keys are out of step with the fields' order, the first using
  // v3 and the second b4, so a pick stored by position would show up.
  w.declare("Press", {{7, "v3", "Key"}, {8, "b4", "Compare", 1, rt::Value("==")}, {9, "b5", "Assign", 1, rt::Value("=")},
                      {16, "v6", "Ease", 1, rt::Value(0)}, {18, "v7", "Pick", 1, rt::Value(0), {"Zero", "One"}}});
  w.add_extension("Press");
  w.open();
  const double h = w.row_height(0);
  struct Case {
    const char* label;
    Kind kind;
    std::vector<std::string> picks;
    const char* key;
    rt::Value written;
  };
  for (const Case& c : std::vector<Case>{{"Key", Kind::Key, {"Letter", "Q"}, "v3", rt::Value(81)},
                                         {"Compare", Kind::Comparison, {"<="}, "b4", rt::Value("<=")},
                                         {"Assign", Kind::Assignment, {"concat"}, "b5", rt::Value("concat")},
                                         {"Ease", Kind::Easing, {"Out"}, "v6", rt::Value(1)},
                                         {"Pick", Kind::Option, {"One"}, "v7", rt::Value(1)}}) {
    const std::optional<Spot> at = w.field(c.label);
    ASSERT_TRUE(at) << c.label;
    // Taken again for each field, because the picks before it stay in the record and would
    // otherwise count as changes of this one.
    const std::string before = w.record_text(0);
    const rt::Value old = w.value(0, c.key);
    const Spot press = opening_point(w, c.kind, *at, h);
    w.press_at(press.x, press.y);
    ASSERT_NE(w.menu(), nullptr) << c.label;
    for (const std::string& pick : c.picks) ASSERT_TRUE(w.choose(pick)) << c.label << ": " << pick;
    w.world.step(2);
    EXPECT_EQ(w.value(0, c.key), c.written) << c.label;
    expect_only_key_changed(w, 0, before, c.key, old);
  }
}

TEST(ExtensionFields, SwitchingToAnotherCommandKeepsTheStartOffsetInOneUndoStep) {
  ParameterWorld w;
  w.declare("Alpha", {{25, "b0", "Command", 1, rt::Value("Alpha"), {"Alpha", "Beta"}}, {14, "b1", "Text", 1, rt::Value("a")}});
  w.declare("Beta", {{25, "b0", "Command", 1, rt::Value("Beta"), {"Alpha", "Beta"}}, {14, "b2", "Other", 1, rt::Value("b")}});
  w.add_extension("Alpha");
  // Two values that differ from what the declaration gives: ms belongs to the row whatever its
  // command, b1 only to Alpha. They are stored before open(), so the editor starts with them.
  w.maps().set(model::command_at(w.lists(), w.commands, 0), "ms", 250);
  w.maps().set(model::command_at(w.lists(), w.commands, 0), "b1", "typed");
  w.open();
  const std::optional<Spot> at = w.field("Command");
  ASSERT_TRUE(at);
  const std::size_t steps = w.editor->history().undo_steps();
  w.press_at(at->x + 10, at->y + 30);
  ASSERT_TRUE(w.choose("Beta"));
  w.world.step(2);
  EXPECT_EQ(w.value(0, "extcmd"), rt::Value("Beta"));
  EXPECT_EQ(w.value(0, "ms"), rt::Value(250));
  EXPECT_EQ(w.value(0, "b2"), rt::Value("b"));
  EXPECT_TRUE(w.value(0, "b1").is_undefined());
  // Unlike an ordinary parameter pick, this one takes an undo step, and just one for all the keys
  // it touches, so a single undo() brings back Alpha together with the typed b1.
  EXPECT_EQ(w.editor->history().undo_steps(), steps + 1);
  w.editor->undo();
  EXPECT_EQ(w.value(0, "extcmd"), rt::Value("Alpha"));
  EXPECT_EQ(w.value(0, "b1"), rt::Value("typed"));
}

TEST(ExtensionFields, AMissingValueStartsFromItsDeclaredDefault) {
  ParameterWorld w;
  w.declare("Later", {{14, "b0", "Text", 1, rt::Value("abc")}, {14, "b1", "Nested", 1, rt::Value("x")}});
  w.add_extension("Later");
  const rt::Handle stored = model::command_at(w.lists(), w.commands, 0);
  // A definition that grew after the row was made, one default a nested map.
  w.maps().remove(stored, "b0");
  w.maps().remove(stored, "b1");
  const rt::Handle definition = w.definition("Later");
  // ud_d1 holds the default of the second field, counted from zero. A map there is no value a
  // field can start from, so b1 stays absent after opening, while b0 receives the text abc.
  w.maps().set_map(definition, "ud_d1", w.maps().create());
  w.open();
  EXPECT_EQ(w.value(0, "b0"), rt::Value("abc"));
  EXPECT_FALSE(w.maps().has(w.record(0), "b1"));
}

TEST(ExtensionFields, AKindThatNamesNoneLeavesItsPlaceEmpty) {
  ParameterWorld w;
  w.declare("Odd", {{3, "b0", "Three"}, {12, "b1", "Twelve"}, {14, "b2", "Shown"}});
  w.add_extension("Odd");
  w.open();
  // Kinds 3 and 12 draw nothing, not even their label, yet the field declared after them still
  // appears, so such a kind does not end the row.
  EXPECT_FALSE(w.field("Three"));
  EXPECT_FALSE(w.field("Twelve"));
  EXPECT_TRUE(w.field("Shown"));
}

TEST(ExtensionFields, AValueKeyOutsideTheSlotsIsNeverWritten) {
  ParameterWorld w;
  // cmd is where a row keeps its command type, so letting a definition name it as a value key
  // would let a menu pick turn the row into another command.
  w.declare("Bad", {{9, "cmd", "Assign"}});
  w.add_extension("Bad");
  w.open();
  const std::optional<Spot> at = w.field("Assign");
  ASSERT_TRUE(at);
  const std::string before = w.record_text(0);
  const Spot press = opening_point(w, Kind::Assignment, *at, w.row_height(0));
  w.press_at(press.x, press.y);
  ASSERT_NE(w.menu(), nullptr);
  ASSERT_TRUE(w.choose("+="));
  w.world.step(2);
  EXPECT_EQ(w.record_text(0), before);
}

// The text area's grip: a drag makes the row taller by as much as the
// pointer moves, from 0 to 400 more.
TEST(TextAreaField, TheGripResizesTheRowWithinItsBounds) {
  ParameterWorld w;
  w.add(1);  // OBS Custom Packet: its request text is a text area
  w.open();
  const std::optional<Spot> at = w.field(w.label_of(1, 0));
  ASSERT_TRUE(at);
  const double h = w.row_height(0);
  // The grip is aimed at 10 above the row's lower edge; 4 above it no longer counts. gy stays the
  // starting height of the drag, and the moves by 37 and 60 are measured from it.
  const double gx = at->x + 40, gy = at->y + h - 10;
  // The zone's lower edge does not count.
  w.world.move(static_cast<int>(gx), static_cast<int>(at->y + h - 4));
  w.world.step();
  EXPECT_NE(w.world.context().current_cursor, -7);
  w.world.press(static_cast<int>(gx), static_cast<int>(at->y + h - 4));
  w.world.release();
  EXPECT_EQ(w.value(0, "xpan"), rt::Value(0));
  EXPECT_FALSE(w.editor->changed());
  w.world.move(static_cast<int>(gx), static_cast<int>(gy));
  w.world.step();
  EXPECT_EQ(w.world.context().current_cursor, -7);
  w.world.press(static_cast<int>(gx), static_cast<int>(gy));
  w.world.input().inject_mouse_move(static_cast<int>(gx), static_cast<int>(gy + 37));
  w.world.step(2);
  EXPECT_EQ(w.value(0, "xpan"), rt::Value(37));
  EXPECT_DOUBLE_EQ(w.row_height(0), h + 37);
  EXPECT_TRUE(w.editor->changed()) << "a taller row is an edit Cancel asks about";
  // Far past either end the value is clamped: 5000 gives 400 and 0 gives 0. All of this is one
  // drag, as the button is not released in between.
  w.world.input().inject_mouse_move(static_cast<int>(gx), 5000);
  w.world.step(2);
  EXPECT_EQ(w.value(0, "xpan"), rt::Value(400));
  w.world.input().inject_mouse_move(static_cast<int>(gx), 0);
  w.world.step(2);
  EXPECT_EQ(w.value(0, "xpan"), rt::Value(0));
  w.world.release();
  w.world.input().inject_mouse_move(static_cast<int>(gx), static_cast<int>(gy + 60));
  w.world.step(2);
  EXPECT_EQ(w.value(0, "xpan"), rt::Value(0)) << "the release ends the drag";
}

TEST(TextAreaField, TakesLineBreaksWhereOneLineBoxesRefuseThem) {
  ParameterWorld w;
  w.add(1);
  w.add(15);
  w.open();
  const std::optional<Spot> area = w.field(w.label_of(1, 0));
  const std::optional<Spot> line = w.field(w.label_of(15, 0));
  ASSERT_TRUE(area && line);
  w.maps().set(w.record(0), "b0", "");
  w.press_at(area->x + 20, area->y + 30);
  w.type("a");
  w.world.key(rt::vk::kEnter);
  w.type("b");
  EXPECT_EQ(w.value(0, "b0").to_text(), "a\nb");
  w.press_at(line->x + 20, line->y + 30);
  // The break is dropped but the text after it is kept: x, break, y is stored as xy.
  w.type("x\ny");
  EXPECT_EQ(w.value(1, "b0").to_text(), "xy");
  EXPECT_TRUE(w.editor->changed());
}

// Field ids: row r, parameter i owns r x 100 + 10 + i.
TEST(FieldFrame, ATextBoxKeepsItsFocusUnderItsRowsId) {
  ParameterWorld w;
  w.add(15);
  w.add(15);
  w.open();
  const std::optional<Spot> second = w.field(w.label_of(15, 2), 1);
  ASSERT_TRUE(second);
  w.press_at(second->x + 20, second->y + 30);
  // The second row is r = 1 and the third parameter i = 2, so the id is 1 x 100 + 10 + 2 = 112.
  // The same parameter in the first row would be 12, which keeps the focus apart between equal
  // commands.
  EXPECT_EQ(w.world.context().text_box_id, ui::text_box::box_key(w.editor->box_window_id(), 112));
  w.type("7");
  EXPECT_EQ(w.value(1, "b2"), rt::Value("7"));
  EXPECT_TRUE(w.value(0, "b2").is_undefined() || w.value(0, "b2") == rt::Value(""));
}

TEST(ToggleAndSlider, AMissingFlagIsStoredFalseAndAPressTogglesIt) {
  ParameterWorld w;
  w.add(3);  // Keyboard Simulate Press: Ctrl, Alt and Shift flags
  w.maps().remove(model::command_at(w.lists(), w.commands, 0), "v1");
  w.open();
  EXPECT_EQ(w.value(0, "v1"), rt::Value(false));
  EXPECT_FALSE(w.editor->changed()) << "storing the flag's form is no edit";
  // The flags' boxes, left to right, after the row's own selection box and
  // before its disable box at the row's right end.
  std::vector<Spot> boxes;
  const rt::Handle checkbox = w.world.assets().sprite(ui::SpriteId::checkbox);
  const double disable_box = w.editor->x + 40 + (w.editor->w_width - 69) - ui::command_editor::kDisableBoxInset;
  for (const rt::DrawCall& call : w.world.draw_log())
    if (call.call == "sprite" && call.image == checkbox && call.x > w.editor->x + 200 && call.x < disable_box &&
        call.y > w.editor->y + ui::command_editor::kListTop)
      boxes.push_back({call.x, call.y});
  // boxes keeps the order of drawing, and its first entry is the flag stored in v1. The size is
  // checked first, since an index into an empty vector would be undefined.
  ASSERT_GE(boxes.size(), 3u);
  w.press_at(boxes[0].x + 8, boxes[0].y + 8);
  EXPECT_EQ(w.value(0, "v1"), rt::Value(true));
  EXPECT_TRUE(w.editor->changed());
}

TEST(ToggleAndSlider, TheVolumeFollowsADragAndStaysWithinZeroAndOne) {
  ParameterWorld w;
  w.add(2);  // Play Sound Effect, volume 0.3
  w.open();
  const std::optional<Spot> label = w.field(w.label_of(2, 1));
  ASSERT_TRUE(label);
  // The label stands at x + 25.
  const double x = label->x - 20, y = label->y;
  // One press is held through both moves, first past the left end and then past the right, and the
  // volume stops at 0 and 1 instead of following the pointer further.
  w.world.press(static_cast<int>(x + 30), static_cast<int>(y + 36));
  w.world.input().inject_mouse_move(-50, static_cast<int>(y + 36));
  w.world.step(2);
  EXPECT_EQ(w.value(0, "v0"), rt::Value(0));
  w.world.input().inject_mouse_move(5000, static_cast<int>(y + 36));
  w.world.step(2);
  EXPECT_EQ(w.value(0, "v0"), rt::Value(1));
  w.world.release();
}

TEST(FieldFrame, AnOpenMenuKeepsEveryFieldFromTheMouse) {
  ParameterWorld w;
  w.add(1);
  w.add(108);
  w.open();
  const std::optional<Spot> option = w.field(w.label_of(108, 2));
  const std::optional<Spot> area = w.field(w.label_of(1, 0));
  ASSERT_TRUE(option && area);
  w.press_at(option->x + 10, option->y + 30);
  ASSERT_NE(w.menu(), nullptr);
  const double gy = area->y + w.row_height(0) - 10;
  w.world.move(static_cast<int>(area->x + 40), static_cast<int>(gy));
  w.world.step();
  EXPECT_NE(w.world.context().current_cursor, -7);
  // No light over a picker either, though the pointer is on it.
  const auto lit = [&] {
    for (const rt::DrawCall& call : w.world.draw_log())
      if (call.call == "rectangle" && call.x == option->x + 1 && call.y == option->y + 20 && call.alpha < 1) return true;
    return false;
  };
  w.world.move(static_cast<int>(option->x + 20), static_cast<int>(option->y + 30));
  w.world.step();
  EXPECT_FALSE(lit());
  w.dismiss();
  w.world.move(static_cast<int>(option->x + 20), static_cast<int>(option->y + 31));
  w.world.step();
  EXPECT_TRUE(lit()) << "lit again once the menu is gone";
}

TEST(PullDataField, TheMenuHoldsTheTriggerTypeAndTwentyOneSources) {
  const ui::menus::MenuList list = parameters::pull_data_menu();
  // Entry 0 is a plain item and the other 21 are sub-menus, which is why the loop starts at 1.
  // Each sub-menu is asserted before its sub pointer is followed.
  ASSERT_EQ(list.size(), 22u);
  EXPECT_EQ(list.entries[0].text, "Trigger Type");
  EXPECT_EQ(list.entries[0].kind(), ui::menus::RowKind::Item);
  std::size_t names = 0;
  for (std::size_t i = 1; i < list.size(); ++i) {
    ASSERT_EQ(list.entries[i].kind(), ui::menus::RowKind::SubMenu);
    names += list.entries[i].sub->size();
  }
  EXPECT_EQ(names, 163u);
  EXPECT_EQ(list.entries[21].text, "DRUVO Trigger");
}

// One row of each kind built here, the pointer away and over a picker.
TEST(ParameterFieldsGolden, EveryKindOnce) {
  ParameterWorld w;
  w.declare("Texts", {{0, "b0", "Area", 1.4, rt::Value("two\nlines")},
                      {1, "b1", "Bottom text", 1, rt::Value("foot")},
                      {13, "b2", "Bottom value", 0.8, rt::Value("12")},
                      {14, "b3", "Text", 1, rt::Value("name")},
                      {15, "b4", "Value", 0.8, rt::Value("3")},
                      {2, "v0", "Flag", 0.5, rt::Value(true)},
                      {11, "v1", "Volume", 1, rt::Value(0.3)},
                      {30, "b5", "Just a label", 1}},
            100);
  w.declare("Pickers", {{7, "v0", "Key", 1, rt::Value(32)},
                        {8, "b0", "Compare", 0.6, rt::Value(">=")},
                        {9, "b1", "Assign", 0.6, rt::Value("+=")},
                        {16, "v1", "Ease", 0.8, rt::Value(3)},
                        {18, "v2", "Option", 1, rt::Value(1), {"First", "Second"}},
                        {19, "b2", "Option text", 1, rt::Value("Third"), {"Third", "Fourth"}},
                        {21, "b3", "Pull", 1.2, rt::Value("user_name")},
                        {25, "b4", "Command", 1, rt::Value("Pickers"), {"Texts", "Pickers"}}},
            70);
  w.add_extension("Texts");
  w.add_extension("Pickers");
  w.open();
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "parameter_fields", ui_test::Tolerance::GlyphEdges));
  // The second picture differs by the pointer alone, which now rests on the Option field at the
  // point where other tests press it. The step is needed so that a frame is drawn with the pointer
  // there.
  const std::optional<Spot> option = w.field("Option");
  ASSERT_TRUE(option);
  w.world.move(static_cast<int>(option->x + 20), static_cast<int>(option->y + 30));
  w.world.step();
  EXPECT_TRUE(ui_test::matches_golden(w.world.screen(), "parameter_fields_hovered", ui_test::Tolerance::GlyphEdges));
}

}  // namespace

/*
 * Checks how clicks and Tab move focus between text boxes, where the caret and the selection
 * anchor then stand, and when an edit reaches the map entry behind a box. Each test fills the
 * window of a TextBoxWorld with boxes and their texts or map entries, sends input, and reads the
 * shared context or the map. Focus is compared as box_key(7, index), where 7 stands for the
 * fixture's window.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/containers/maps.h"
#include "runtime/runtime.h"
#include "text_box_world.h"

namespace {

using ui_test::TextBoxWorld;
namespace vk = rt::vk;

ui::text_box::BoxLayout at(int index, double x, double y, double width, double height) {
  ui::text_box::BoxLayout layout;
  layout.box_index = index;
  layout.x = x;
  layout.y = y;
  layout.width = width;
  layout.height = height;
  return layout;
}

// The edges themselves are outside: x = 10 misses and x = 11 hits, and x = 110 hits only when
// scroll bars add a strip there. The box ends at y = 50, and below it a map-backed box's strip
// stops sooner than an array box's.
TEST(TextBoxFocus, AClickFocusesInsideTheOpenClickAreaOnly) {
  struct Case {
    const char* name;
    int scroll_bars;
    bool map_backed;
    int x, y;
    bool focused;
  };
  // Box at (10, 10), 100 x 40.
  const Case cases[] = {
      {"left edge", 0, false, 10, 30, false},          {"top edge", 0, false, 50, 10, false},
      {"inside", 0, false, 11, 11, true},              {"right edge", 0, false, 110, 30, false},
      {"right strip", 1, false, 110, 30, true},        {"past the right strip", 1, false, 125, 30, false},
      {"array strip below", 1, false, 50, 64, true},   {"map strip 8 below", 1, true, 50, 58, true},
      {"map strip 9 below", 1, true, 50, 59, false},
  };
  for (const Case& c : cases) {
    TextBoxWorld t;
    ui::text_box::BoxLayout layout = at(0, 10, 10, 100, 40);
    layout.scroll_bars = c.scroll_bars;
    t.window->boxes.assign(1, layout);
    t.window->owner.text_box.assign(1, "text");
    rt::Handle map = t.world.runtime().maps().create();
    if (c.map_backed) t.window->maps.assign(1, {map, "value"});
    t.click(c.x, c.y);
    EXPECT_EQ(t.context().text_box_id == ui::text_box::box_key(7, 0), c.focused) << c.name;
  }
}

TEST(TextBoxFocus, AClickPlacesTheCaretShiftClickExtendsAndAClickElsewhereLetsGo) {
  TextBoxWorld t;
  t.window->boxes.assign(1, at(0, 10, 10, 200, 30));
  t.window->owner.text_box.assign(1, "abcdef");
  t.click(12, 20);  // left of the first character
  EXPECT_EQ(t.caret(), 0);
  t.world.input().inject_key_down(vk::kShift);
  t.click(200, 20);
  // Shift is released before the last click, so that one is a plain click, right of and below the
  // box. The shifted click moved only the caret, to 6, the length of the text.
  t.world.input().inject_key_up(vk::kShift);
  EXPECT_EQ(t.caret(), 6);
  EXPECT_EQ(t.anchor(), 0);
  t.click(250, 100);
  EXPECT_EQ(t.context().text_box_id, ui::kNoWidget);
}

// The point lies well inside the box, so only allow_click can keep the focus away.
TEST(TextBoxFocus, ClickIsIgnoredWhileTheWindowTakesNoClicks) {
  TextBoxWorld t;
  t.window->boxes.assign(1, at(0, 10, 10, 100, 30));
  t.window->owner.text_box.assign(1, "abc");
  t.window->owner.allow_click = false;
  t.click(50, 20);
  EXPECT_EQ(t.context().text_box_id, ui::kNoWidget);
}

TEST(TextBoxFocus, TabMovesToTheNextEditableBoxByIndexOverTwoFrames) {
  struct Case {
    const char* name;
    int from;
    bool backwards;
    int to;
  };
  // Boxes 0, 2, 7 editable; 5 read-only.
  const Case cases[] = {
      {"forward", 2, false, 7},         {"backward", 7, true, 2},       {"past the read-only box", 2, false, 7},
      {"no wrap at the end", 7, false, 7}, {"no wrap at the start", 0, true, 0},
  };
  for (const Case& c : cases) {
    TextBoxWorld t;
    // Listed out of order, so that moving by index and moving by list position give different
    // answers: from 2, listed last, Tab must still find 7. The rows start at y = 10, 40, 70 and
    // 100, so no boxes overlap.
    for (int index : {7, 0, 5, 2}) {
      ui::text_box::BoxLayout layout = at(index, 10, 10 + 30 * (index % 4), 100, 25);
      layout.editable = index != 5;
      t.window->boxes.push_back(layout);
    }
    t.window->owner.text_box.assign(8, "");
    t.window->owner.text_box[7] = "seven";
    t.window->owner.text_box[2] = "two";
    t.context().text_box_id = ui::text_box::box_key(7, c.from);
    if (c.backwards) t.world.input().inject_key_down(vk::kShift);
    t.chord({vk::kTab});
    EXPECT_EQ(t.context().text_box_id, ui::text_box::box_key(7, c.to)) << c.name;
    // Arriving by Tab puts the caret and the anchor together at the text's end: 5 for "seven", 3
    // for "two".
    if (c.from != c.to) {
      const double length = static_cast<double>(t.window->owner.text_box[static_cast<std::size_t>(c.to)].size());
      EXPECT_EQ(t.caret(), length) << c.name;
      EXPECT_EQ(t.anchor(), length) << c.name;
    }
  }
}

TEST(TextBoxWriteBack, AMapEntryChangesOnlyAfterAnEditInTheFormItsCallerAsks) {
  TextBoxWorld t;
  rt::MapStore& maps = t.world.runtime().maps();
  const rt::Handle map = maps.create();
  maps.set(map, "ratio", 0.125);
  t.window->boxes = {at(0, 10, 10, 100, 25), at(1, 10, 50, 100, 25), at(2, 10, 90, 100, 25)};
  t.window->owner.text_box.assign(3, "");
  t.window->maps = {{map, "ratio", ui::text_box::MapForm::Number},
                    {map, "missing", ui::text_box::MapForm::Text},
                    {map, "name", ui::text_box::MapForm::Text}};
  // A number behind a box that asks for text: a write without an edit would show as a change of
  // type.
  maps.set(map, "name", 5);
  t.world.step();
  // An unfocused box draws its text when it composes its look, in its first frame.
  bool shown = false;
  for (const std::string& line : t.world.draw_lines()) shown = shown || line.find("0.125") != std::string::npos;
  t.world.step(2);
  // Shown, not rewritten: a number stays a number, a missing key is not made.
  EXPECT_TRUE(maps.find(map, "ratio").is_number());
  EXPECT_EQ(maps.find(map, "ratio").real(), 0.125);
  EXPECT_FALSE(maps.has(map, "missing"));
  EXPECT_TRUE(maps.find(map, "name").is_number());
  EXPECT_TRUE(shown);
  // Edits: the number box stores a number, the others the typed text.
  t.click(105, 20);
  // The click right of the text set the caret at its end, so "0.125" becomes "0.1255" and is
  // stored as a number.
  t.type("5");
  EXPECT_TRUE(maps.find(map, "ratio").is_number());
  EXPECT_EQ(maps.find(map, "ratio").real(), 0.1255);
  t.click(105, 60);
  t.type("x");
  EXPECT_EQ(maps.find(map, "missing").string(), "x");
  t.click(105, 100);
  t.type("0");
  // Once edited, the number 5 becomes the string "50", since this entry's form is Text.
  EXPECT_EQ(maps.find(map, "name").string(), "50");
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/golden.h"
#include "text_box_world.h"

namespace {

using ui_test::TextBoxWorld;

ui::text_box::BoxLayout drawn_box(int index, double x, double y, double width, double height) {
  ui::text_box::BoxLayout layout;
  layout.box_index = index;
  layout.x = x;
  layout.y = y;
  layout.width = width;
  layout.height = height;
  return layout;
}

TEST(TextBoxDrawing, GoldenMultiLineSelectionWithBothBars) {
  TextBoxWorld t(240, 140);
  ui::text_box::BoxLayout layout = drawn_box(0, 10, 10, 180, 100);
  layout.scroll_bars = 1;
  t.window->boxes.assign(1, layout);
  t.window->owner.text_box.assign(
      1, "first line of the text\nsecond line, which is longer than the box is wide\nthird\n\nfifth\nsixth\nseventh");
  t.context().text_box_id = ui::text_box::box_key(7, 0);
  t.context().text_cursor = {41, 6};  // from "line" on the first line into the third
  t.world.step(2);
  EXPECT_TRUE(ui_test::matches_golden(t.world.screen(), "text_box_selection_both_bars", ui_test::Tolerance::GlyphEdges));
}

TEST(TextBoxDrawing, GoldenMaskedBoxesShowStarsWhateverTheBacking) {
  TextBoxWorld t(240, 100);
  rt::MapStore& maps = t.world.runtime().maps();
  const rt::Handle map = maps.create();
  maps.set(map, "password", "ab\nc");
  ui::text_box::BoxLayout array_box = drawn_box(0, 10, 10, 200, 42);
  array_box.style = 6;
  ui::text_box::BoxLayout map_box = drawn_box(1, 10, 55, 200, 30);
  map_box.style = 10;
  t.window->boxes = {array_box, map_box};
  t.window->owner.text_box.assign(2, "");
  t.window->owner.text_box[0] = "secret";
  t.window->maps = {{}, {map, "password"}};
  t.world.step(2);
  for (const std::string& line : t.world.draw_lines()) {
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    EXPECT_EQ(line.find("ab"), std::string::npos) << line;
  }
  EXPECT_TRUE(ui_test::matches_golden(t.world.screen(), "text_box_masked", ui_test::Tolerance::GlyphEdges));
}

TEST(TextBoxDrawing, AnUnfocusedBoxShowsTheLinesItsHeightReaches) {
  struct Case {
    double height;
    std::string shown;
  };
  const Case cases[] = {{30, "a\nb"}, {42, "a\nb"}, {43, "a\nb\nc"}};
  for (const Case& c : cases) {
    TextBoxWorld t;
    t.window->boxes.assign(1, drawn_box(0, 10, 10, 100, c.height));
    t.window->owner.text_box.assign(1, "a\nb\nc\nd");
    t.world.step();
    int texts = 0;
    for (const rt::DrawCall& call : t.world.draw_log())
      if (call.call == "text") {
        ++texts;
        EXPECT_EQ(call.text, c.shown) << c.height;
      }
    EXPECT_EQ(texts, 1) << c.height;
  }
}

TEST(TextBoxDrawing, AWindowWithoutAFocusedBoxDrawsTheSameFrameTwice) {
  TextBoxWorld t;
  t.window->boxes.assign(1, drawn_box(0, 10, 10, 100, 30));
  t.window->owner.text_box.assign(1, "still");
  t.world.step(2);  // the first frame composes the box's look, the later ones copy it
  const std::vector<std::string> first = t.world.draw_lines();
  t.world.step(40);
  EXPECT_EQ(t.world.draw_lines(), first);
}

TEST(TextBoxDrawing, TheFocusedCaretBlinksOnTheFrameClock) {
  TextBoxWorld t;
  t.window->boxes.assign(1, drawn_box(0, 10, 10, 100, 30));
  t.window->owner.text_box.assign(1, "ab");
  t.context().text_box_id = ui::text_box::box_key(7, 0);
  auto caret_drawn = [&t] {
    for (const rt::DrawCall& call : t.world.draw_log())
      if (call.call == "text" && call.text == "|") return true;
    return false;
  };
  ui::text_box::shared_state(t.context()).timer = 10;
  t.world.step();
  EXPECT_TRUE(caret_drawn());
  ui::text_box::shared_state(t.context()).timer = 60 + 29;
  t.world.step();  // 90: the first half of the second
  EXPECT_FALSE(caret_drawn());
  ui::text_box::shared_state(t.context()).timer = 119;
  t.world.step();  // 120
  EXPECT_TRUE(caret_drawn());
}

}  // namespace

// The focused box's bar is the scroll bar widget: dragging its handle to the
// end of the track scrolls the text to its last line, and the scroll stays
// where the release left it.
TEST(TextBoxDrawing, DraggingTheVerticalBarScrollsTheFocusedBox) {
  TextBoxWorld t(240, 120);
  ui::text_box::BoxLayout layout = drawn_box(0, 10, 10, 180, 60);
  layout.scroll_bars = 1;
  std::string text = "line 0";
  for (int i = 1; i < 12; ++i) text += "\nline " + std::to_string(i);
  t.focus_box(layout, text, 0, 0);
  t.world.step(2);
  ASSERT_EQ(ui::text_box::shared_state(t.context()).text_y, 4);

  t.world.press(197, 14);  // the handle, at the top of the bar beside the box
  t.world.move(197, 100);  // well past the end of the track
  t.world.step();
  const double range = 12 * 21 - (60 - 8);
  EXPECT_EQ(ui::text_box::shared_state(t.context()).text_y, 4 - range);
  t.world.release();
  t.world.step(2);
  EXPECT_EQ(ui::text_box::shared_state(t.context()).text_y, 4 - range);
  EXPECT_EQ(t.text(), text);
  EXPECT_EQ(t.caret(), 0);
}

// An unfocused box composes its inside once and copies it while nothing it
// shows changes; a new text, style or size composes it again.
TEST(TextBoxDrawing, AnUnfocusedBoxDrawsItsTextOnlyWhenItChanges) {
  TextBoxWorld t;
  t.window->boxes.assign(1, drawn_box(0, 10, 10, 100, 30));
  t.window->owner.text_box.assign(1, "kept");
  auto texts_drawn = [&t] {
    int count = 0;
    for (const rt::DrawCall& call : t.world.draw_log()) count += call.call == "text" ? 1 : 0;
    return count;
  };
  t.world.step();
  EXPECT_EQ(texts_drawn(), 1);
  const rt::Image first = t.world.screen();
  t.world.step();
  EXPECT_EQ(texts_drawn(), 0);
  EXPECT_EQ(t.world.screen().pixels, first.pixels);
  t.window->owner.text_box[0] = "changed";
  t.world.step();
  EXPECT_EQ(texts_drawn(), 1);
  t.window->boxes[0].style = 5;
  t.world.step();
  EXPECT_EQ(texts_drawn(), 1);
  t.window->boxes[0].width = 120;
  t.world.step();
  EXPECT_EQ(texts_drawn(), 1);
}

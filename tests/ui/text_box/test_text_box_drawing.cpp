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

ui::text_box::BoxSpec drawn_box(int index, double x, double y, double width, double height) {
  ui::text_box::BoxSpec spec;
  spec.box_index = index;
  spec.x = x;
  spec.y = y;
  spec.width = width;
  spec.height = height;
  return spec;
}

// The scroll bars as plain rectangles: what matters here is where the box
// asks for them and at which fraction.
void plain_scroll_bars(ui::Context& context) {
  context.text_boxes.scroll_bar = [&context](std::int64_t, double left, double top, double width, double height,
                                             double range, double visible, double position, bool vertical) {
    rt::Display& display = context.display();
    display.set_colour(0x404040);
    display.draw_rectangle(left, top, left + width - 1, top + height - 1, false);
    const double length = vertical ? height : width;
    const double handle = std::max(10.0, length * visible / (visible + range));
    const double fraction = std::clamp(position / range, 0.0, 1.0);
    const double start = fraction * (length - handle);
    display.set_colour(0xC0C0C0);
    if (vertical)
      display.draw_rectangle(left + 2, top + start, left + width - 3, top + start + handle - 1, false);
    else
      display.draw_rectangle(left + start, top + 2, left + start + handle - 1, top + height - 3, false);
    return fraction;
  };
}

TEST(TextBoxDrawing, GoldenMultiLineSelectionWithBothBars) {
  TextBoxWorld t(240, 140);
  plain_scroll_bars(t.context());
  ui::text_box::BoxSpec spec = drawn_box(0, 10, 10, 180, 100);
  spec.scroll_bars = 1;
  t.window->boxes.assign(1, spec);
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
  ui::text_box::BoxSpec array_box = drawn_box(0, 10, 10, 200, 42);
  array_box.style = 6;
  ui::text_box::BoxSpec map_box = drawn_box(1, 10, 55, 200, 30);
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
  t.world.step();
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
  t.context().text_boxes.timer = 10;
  t.world.step();
  EXPECT_TRUE(caret_drawn());
  t.context().text_boxes.timer = 60 + 29;
  t.world.step();  // 90: the first half of the second
  EXPECT_FALSE(caret_drawn());
  t.context().text_boxes.timer = 119;
  t.world.step();  // 120
  EXPECT_TRUE(caret_drawn());
}

}  // namespace

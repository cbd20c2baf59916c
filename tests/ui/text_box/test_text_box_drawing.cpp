#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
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

// Emoji and CJK come from the fallback faces on the lines of the box's font.
TEST(TextBoxDrawing, GoldenEmojiAndCjkInABox) {
  TextBoxWorld t(240, 100);
  t.window->boxes.assign(1, drawn_box(0, 10, 10, 200, 70));
  t.window->owner.text_box.assign(1, "GG \U0001F4AF \U0001F389 thanks!\n\u5834\u666f \U0001F3AE\U0001F525 Raid \u2728\n\u2764\ufe0f Hype");
  t.world.step(2);
  EXPECT_TRUE(ui_test::matches_golden(t.world.screen(), "text_box_emoji", ui_test::Tolerance::GlyphEdges));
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

// The caret is black on the light box: a frame that shows it has more dark
// pixels in the box than one that does not.
TEST(TextBoxDrawing, TheFocusedCaretBlinksOnTheFrameClock) {
  TextBoxWorld t;
  t.window->boxes.assign(1, drawn_box(0, 10, 10, 100, 30));
  t.window->owner.text_box.assign(1, "ab");
  t.context().text_box_id = ui::text_box::box_key(7, 0);
  t.context().text_cursor = {2, 2};  // after the text, clear of the border
  // The box, border and all.
  auto dark_pixels = [&t] {
    const rt::Image screen = t.world.screen();
    int dark = 0;
    for (int y = 10; y < 40; ++y)
      for (int x = 10; x < 110; ++x)
        dark += rt::unpack_rgba(screen.pixels[static_cast<std::size_t>(y * screen.width + x)]).r < 0x80;
    return dark;
  };
  ui::text_box::shared_state(t.context()).timer = 10;
  t.world.step();
  const auto lit = dark_pixels();
  ui::text_box::shared_state(t.context()).timer = 60 + 29;
  t.world.step();  // 90: the first half of the second
  EXPECT_LT(dark_pixels(), lit);
  ui::text_box::shared_state(t.context()).timer = 119;
  t.world.step();  // 120
  EXPECT_EQ(dark_pixels(), lit);
}

// A focused box whose text, selection and scroll stay is composed once:
// the frames between blinks present nothing, and a blink draws the caret's
// few pixels again, not the box.
TEST(TextBoxDrawing, AnUnchangedFocusedBoxRepaintsOnlyItsCaretWhenItBlinks) {
  TextBoxWorld t(240, 140);
  t.window->boxes.assign(1, drawn_box(0, 10, 10, 180, 30));
  t.window->owner.text_box.assign(1, "hello");
  t.context().text_box_id = ui::text_box::box_key(7, 0);
  t.context().text_cursor = {2, 2};
  t.world.step(3);
  rt::Display& display = t.world.display();
  int blinks = 0;
  for (int frame = 0; frame < 130; ++frame) {
    const bool shown = ui::text_box::caret_shown(t.context());
    const long long presented = display.frames_presented(), area = display.screen_area_drawn();
    t.world.step();
    const bool blinked = ui::text_box::caret_shown(t.context()) != shown;
    blinks += blinked;
    EXPECT_EQ(display.frames_presented() - presented, blinked ? 1 : 0) << "frame " << frame;
    EXPECT_LT(display.screen_area_drawn() - area, 180 * 30 / 10) << "frame " << frame;
  }
  EXPECT_EQ(blinks, 2);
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

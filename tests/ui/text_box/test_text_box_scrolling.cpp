/*
 * Checks how the shared view offsets text_x and text_y follow the caret, the page keys and the
 * scroll bars. Both offsets rest at 4 and fall as the view moves right or down, so the furthest a
 * bar allows is 4 less its range, the text's size less the box's inside, which is 8 px smaller
 * than the box. The tests fix character widths with TenPixelMeasure, set an offset by hand, run
 * frames and compare. Text heights work out at 21 px a line. Many tests set scroller_offset to 0
 * so that following the caret does not disturb the result.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "text_box_world.h"

namespace {

using ui_test::TextBoxWorld;
namespace vk = rt::vk;

// Every character 10 px wide, so widths in the cases are plain arithmetic.
class TenPixelMeasure final : public ui::text_box::TextMeasure {
 public:
  double line_width(std::string_view line) override { return 10.0 * static_cast<double>(ui::text_box::char_count(line)); }
};

// The shared state owns the measure from here on. Call it before the first frame, or that frame
// works with other widths.
void use_ten_pixel_measure(TextBoxWorld& t) {
  ui::text_box::shared_state(t.context()).measure = std::make_unique<TenPixelMeasure>();
}

// In these tests 0 means no bars, 1 both bars, and 2 the horizontal bar only.
ui::text_box::BoxLayout scroll_box(int index, double x, double y, double width, double height, int scroll_bars) {
  ui::text_box::BoxLayout layout;
  layout.box_index = index;
  layout.x = x;
  layout.y = y;
  layout.width = width;
  layout.height = height;
  layout.scroll_bars = scroll_bars;
  return layout;
}

// There is no line break after the last line, so six lines are 6 * 2 + 5 = 17 bytes and offset 17
// is the end of the text.
std::string numbered_lines(int count) {
  std::string text = "l0";
  for (int i = 1; i < count; ++i) text += "\nl" + std::to_string(i);
  return text;
}

// The handles the scroll bars drew: the fill rectangle of each, 2 px inside its bar.
std::vector<rt::DrawCall> handles_at_x(const TextBoxWorld& t, double x) {
  // The bars are told apart by x alone: for a box at x = 10 and 100 wide, the vertical handle is
  // drawn at 112 and the horizontal one, at the start of its range, at 12.
  std::vector<rt::DrawCall> found;
  for (const rt::DrawCall& call : t.world.draw_log())
    if (call.call == "rectangle" && call.x == x) found.push_back(call);
  return found;
}

// Half steps are rounded towards the goal, so the glide arrives instead of stalling a pixel short.
// From 4 to -108 is 112 px, covered in steps of 56, 28, 14, 7, 4, 2 and 1. With bars the same
// glide is stopped at 4 - 108 = -104.
TEST(TextBoxScrolling, TheViewGlidesOntoTheCaretByHalfItsDistanceAFrame) {
  struct Case {
    const char* name;
    ui::text_box::BoxLayout layout;
    std::string text;
    double caret;
    double start;     // text_x or text_y before the first frame
    bool vertical;
    std::vector<double> frames;
  };
  const std::string wide_line(20, 'a');  // 200 px
  const Case cases[] = {
      {"right, no bars", scroll_box(0, 10, 10, 100, 30, 0), wide_line, 20, 4, false,
       {-52, -80, -94, -101, -105, -107, -108, -108}},
      // The bar reads the position back unchanged up to its range (200 - 92 px).
      {"right, with bars", scroll_box(0, 10, 10, 100, 30, 1), wide_line, 20, 4, false,
       {-52, -80, -94, -101, -104, -104}},
      {"back to the line start", scroll_box(0, 10, 10, 100, 30, 0), std::string(50, 'b'), 0, -200, false,
       {-98, -47, -21, -8, -2, 1, 3, 4, 4}},
      // Down to the last of six lines; the bar bounds the scroll to its range
      // (126 - 92 px), where the caret's line is in view.
      {"down to the last line", scroll_box(0, 10, 10, 100, 100, 1), numbered_lines(6), 17, 4, true,
       {-15, -25, -30, -30, -30}},
  };
  for (const Case& c : cases) {
    TextBoxWorld t;
    use_ten_pixel_measure(t);
    t.focus_box(c.layout, c.text, c.caret, c.caret);
    // A reference into the shared state, so one name both sets the start and reads the live offset
    // after each frame.
    double& offset = c.vertical ? ui::text_box::shared_state(t.context()).text_y : ui::text_box::shared_state(t.context()).text_x;
    offset = c.start;
    std::vector<double> seen;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      t.world.step();
      seen.push_back(offset);
    }
    EXPECT_EQ(seen, c.frames) << c.name;
  }
}

TEST(TextBoxScrolling, OnlyAnEditableBoxWithBarsFollowsTheCaretDown) {
  struct Case {
    const char* name;
    int scroll_bars;
    bool editable;
  };
  // Each case takes away one of the two conditions and keeps the other, so either alone must stop
  // the view from following.
  const Case cases[] = {{"no bars", 0, true}, {"read-only", 1, false}};
  for (const Case& c : cases) {
    TextBoxWorld t;
    use_ten_pixel_measure(t);
    ui::text_box::BoxLayout layout = scroll_box(0, 10, 10, 100, 30, c.scroll_bars);
    layout.editable = c.editable;
    t.focus_box(layout, numbered_lines(6), 17, 17);  // the caret on the last line, below the box
    t.world.step(6);
    EXPECT_EQ(ui::text_box::shared_state(t.context()).text_y, 4) << c.name;
  }
}

// A page is the full box height of 30 px, not the smaller inside. Page up from -10 would reach 20
// and is held at 4, while page down is not held at all without a bar.
TEST(TextBoxScrolling, PageKeysMoveTheViewByTheBoxHeight) {
  struct Case {
    const char* name;
    int key;
    double text_y_before, text_y_after;
  };
  // A box 30 px high without bars: nothing else moves text_y.
  const Case cases[] = {
      {"page up, within the text", vk::kPageUp, -50, -20},
      {"page up, stops at the top", vk::kPageUp, -10, 4},
      {"page down from the top", vk::kPageDown, 4, -26},
      {"page down has no floor", vk::kPageDown, -500, -530},
  };
  for (const Case& c : cases) {
    TextBoxWorld t;
    use_ten_pixel_measure(t);
    t.focus_box(scroll_box(0, 10, 10, 200, 30, 0), numbered_lines(40), 20, 20);
    ui::text_box::shared_state(t.context()).text_y = c.text_y_before;
    // Any value the keys would not produce by chance will do; it only has to survive the key
    // press.
    ui::text_box::shared_state(t.context()).text_cursor_memory = 7;
    t.world.key(c.key);
    EXPECT_EQ(ui::text_box::shared_state(t.context()).text_y, c.text_y_after) << c.name;
    // Neither the remembered column nor the horizontal view is theirs to change.
    EXPECT_EQ(ui::text_box::shared_state(t.context()).text_cursor_memory, 7) << c.name;
    EXPECT_EQ(ui::text_box::shared_state(t.context()).text_x, 4) << c.name;
  }
}

TEST(TextBoxScrolling, ABarOfTheFocusedBoxBringsAPageDownBackIntoTheText) {
  TextBoxWorld t;
  use_ten_pixel_measure(t);
  // Ten lines in a box 100 px high: the range is 210 - 92 px.
  t.focus_box(scroll_box(0, 10, 10, 100, 100, 1), numbered_lines(10), 0, 0);
  t.context().scroller_offset = 0;  // keep the caret follow out of it
  ui::text_box::shared_state(t.context()).text_y = -100;
  t.world.key(vk::kPageDown);
  // The page alone would lead to -100 - 100 = -200; the bar brings it back to -114 within the same
  // key press.
  EXPECT_EQ(ui::text_box::shared_state(t.context()).text_y, 4 - 118);
}

TEST(TextBoxScrolling, DeletingWhileScrolledToTheEndBringsTheViewBackInTheSameCall) {
  TextBoxWorld t;
  use_ten_pixel_measure(t);
  const std::string text = numbered_lines(10);
  t.focus_box(scroll_box(0, 10, 10, 100, 100, 1), text, static_cast<double>(text.size()),
              static_cast<double>(text.size() - 3));  // "\nl9" selected
  t.context().scroller_offset = 0;
  // The end of the range for ten lines: 4 - (210 - 92).
  ui::text_box::shared_state(t.context()).text_y = -114;
  t.world.input().inject_key_down(vk::kBackspace);
  t.world.step();
  EXPECT_EQ(t.text(), numbered_lines(9));
  // Nine lines are left, 189 px high, so the range shrinks from 118 to 97 and the view must move
  // from -114 to -93. One step is run, so a correction that came a frame late would fail here.
  EXPECT_EQ(ui::text_box::shared_state(t.context()).text_y, 4 - (189 - 92));
}

TEST(TextBoxScrolling, BarsTrueButNotOneShowOnlyTheHorizontalBarAndKeepTheTopInView) {
  TextBoxWorld t;
  use_ten_pixel_measure(t);
  // 30 lines, each 30 characters: taller and wider than the box.
  std::string text(30, 'w');
  for (int i = 1; i < 30; ++i) text += "\n" + std::string(30, 'w');
  t.focus_box(scroll_box(0, 10, 10, 100, 60, 2), text, 0, 0);
  ui::text_box::shared_state(t.context()).text_y = -40;
  t.context().scroller_offset = 0;
  t.world.step();
  // Without a vertical bar there is no way to scroll back up by hand, so the offset of -40 returns
  // to the top.
  EXPECT_EQ(ui::text_box::shared_state(t.context()).text_y, 4);
  EXPECT_TRUE(handles_at_x(t, 10 + 100 + 2).empty()) << "no vertical bar";
  EXPECT_FALSE(handles_at_x(t, 10 + 2).empty()) << "a horizontal bar";
}

TEST(TextBoxScrolling, AnUnfocusedBoxShowsItsHandlesAtTheStartAndLeavesTheViewAlone) {
  TextBoxWorld t;
  use_ten_pixel_measure(t);
  std::string text(30, 'w');
  for (int i = 1; i < 30; ++i) text += "\n" + std::string(30, 'w');
  // Box 0 has focus and no bars; box 1 overflows both ways.
  t.window->boxes = {scroll_box(0, 10, 150, 100, 30, 0), scroll_box(1, 10, 10, 100, 60, 1)};
  t.window->owner.text_box = {"focused", text};
  t.context().text_box_id = ui::text_box::box_key(7, 0);
  t.context().scroller_offset = 0;
  // These offsets belong to the focused box 0. Box 1 shares the same state, so drawing its bars
  // must neither use nor change them.
  ui::text_box::shared_state(t.context()).text_x = -40;
  ui::text_box::shared_state(t.context()).text_y = -40;
  t.world.step();
  EXPECT_EQ(ui::text_box::shared_state(t.context()).text_x, -40);
  EXPECT_EQ(ui::text_box::shared_state(t.context()).text_y, -40);
  const std::vector<rt::DrawCall> vertical = handles_at_x(t, 10 + 100 + 2);
  // Stops the test here if nothing was drawn, since front() on an empty vector is undefined.
  ASSERT_FALSE(vertical.empty());
  EXPECT_EQ(vertical.front().y, 10 + 2);
  bool horizontal_at_start = false;
  // The horizontal bar lies just under the box, so its handle is picked out by y = 72; other
  // rectangles may share its x.
  for (const rt::DrawCall& call : handles_at_x(t, 10 + 2)) horizontal_at_start |= call.y == 10 + 60 + 2;
  EXPECT_TRUE(horizontal_at_start);
}

TEST(TextBoxScrolling, AReadOnlyBoxDrivesTheViewWhileNoBoxHasFocus) {
  struct Case {
    const char* name;
    bool editable;
    double text_x_after, text_y_after;
  };
  // 30 lines of 30 characters in a box 100 x 60: ranges 300 - 92 and 630 - 52.
  const Case cases[] = {
      {"read-only box, live bars", false, 4 - 208, 4 - 578},
      {"editable box, shown bars", true, -1000, -1000},
  };
  for (const Case& c : cases) {
    TextBoxWorld t;
    use_ten_pixel_measure(t);
    std::string text(30, 'w');
    for (int i = 1; i < 30; ++i) text += "\n" + std::string(30, 'w');
    ui::text_box::BoxLayout layout = scroll_box(0, 10, 10, 100, 60, 1);
    layout.editable = c.editable;
    t.window->boxes.assign(1, layout);
    t.window->owner.text_box.assign(1, text);
    // Far beyond both ranges, so a live bar has to pull the offsets back, to -204 and -574, while
    // a bar that is only shown leaves them at -1000.
    ui::text_box::shared_state(t.context()).text_x = -1000;
    ui::text_box::shared_state(t.context()).text_y = -1000;
    t.world.step();
    EXPECT_EQ(ui::text_box::shared_state(t.context()).text_x, c.text_x_after) << c.name;
    EXPECT_EQ(ui::text_box::shared_state(t.context()).text_y, c.text_y_after) << c.name;
  }
}

// The text is 20 px wide and 42 px high in an inside of 92 by 52, so there is nothing to scroll
// and both offsets return to 4.
TEST(TextBoxScrolling, AFocusedBoxWhoseTextFitsStaysUnscrolled) {
  TextBoxWorld t;
  use_ten_pixel_measure(t);
  t.focus_box(scroll_box(0, 10, 10, 100, 60, 1), "ab\ncd", 5, 5);
  t.context().scroller_offset = 0;
  ui::text_box::shared_state(t.context()).text_x = -30;
  ui::text_box::shared_state(t.context()).text_y = -30;
  t.world.step();
  EXPECT_EQ(ui::text_box::shared_state(t.context()).text_x, 4);
  EXPECT_EQ(ui::text_box::shared_state(t.context()).text_y, 4);
  EXPECT_TRUE(handles_at_x(t, 10 + 100 + 2).empty());
}

}  // namespace

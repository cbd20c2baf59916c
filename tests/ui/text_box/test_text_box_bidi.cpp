// A text box over a line that reads right to left in parts: the caret keeps
// its place among the characters as they are stored (Left and Right step
// through them one by one) and is drawn where its character is drawn;
// clicks and selections follow the characters as they are seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../golden.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "text_box_world.h"
#include "ui/assets.h"
#include "ui/text_box/text_box_call.h"
#include "ui/text_box/text_lines.h"

namespace {

using ui_test::TextBoxWorld;
namespace tb = ui::text_box;

// "ab אבג cd": the Hebrew word is drawn as גבא between the Latin ones.
const std::string kMixed = "ab \u05D0\u05D1\u05D2 cd";

tb::BoxLayout wide_box() {
  tb::BoxLayout layout;
  layout.x = 10;
  layout.y = 10;
  layout.width = 260;
  layout.height = 30;
  return layout;
}

class TextBoxBidiTest : public ::testing::Test {
 protected:
  void SetUp() override { t.world.display().set_font(t.world.assets().font(ui::FontId::normal)); }
  double width(const std::string& text) { return t.world.display().string_width(text); }
  TextBoxWorld t;
};

// Caret after each character, as the user moves over the line with Right:
// after the space it stands at the Hebrew word's left end, then walks to
// its right end after א and back leftwards as ב and ג follow, where the
// next space goes on to the right.
TEST_F(TextBoxBidiTest, TheCaretWalksTheStoredOrderAndIsDrawnWhereItsCharacterIs) {
  tb::TextMeasure& measure = tb::measure_of(t.context());
  const double ab = width("ab "), hebrew = width("\u05D0\u05D1\u05D2");
  const double alef = width("\u05D0"), bet = width("\u05D1");
  const double expected[] = {
      0,  width("a"), width("ab"), ab,  // stored order up to the Hebrew word
      ab + hebrew - alef,                // after א, the rightmost of the three
      ab + hebrew - alef - bet,          // after ב
      ab,                                // after ג, its left end
      ab + hebrew + width(" "),          // after the space that follows it
      ab + hebrew + width(" c"), ab + hebrew + width(" cd"),
  };
  for (std::size_t i = 0; i < std::size(expected); ++i)
    EXPECT_NEAR(tb::caret_offset(kMixed, i, measure), expected[i], 1.0) << "caret after " << i << " characters";

  // Left and Right step the stored order; the box draws the caret at its place.
  t.focus_box(wide_box(), kMixed, 0, 0);
  t.world.step();
  for (std::size_t i = 1; i < std::size(expected); ++i) {
    t.world.key(rt::vk::kRight);
    t.world.step();
    ASSERT_EQ(t.caret(), static_cast<double>(i));
    EXPECT_NEAR(tb::shared_state(t.context()).caret_place.head_width, expected[i], 1.0) << "caret " << i;
  }
  for (std::size_t i = std::size(expected) - 1; i-- > 0;) {
    t.world.key(rt::vk::kLeft);
    t.world.step();
    ASSERT_EQ(t.caret(), static_cast<double>(i));
    EXPECT_NEAR(tb::shared_state(t.context()).caret_place.head_width, expected[i], 1.0) << "caret " << i;
  }
}

// A click goes before the character under it when it lands in the half the
// character is read from (the right half of a Hebrew letter), after it in
// the other; Up and Down aim at the caret's drawn column.
TEST_F(TextBoxBidiTest, ClicksAndColumnsFollowTheCharactersAsTheyAreSeen) {
  tb::TextMeasure& measure = tb::measure_of(t.context());
  const double ab = width("ab "), hebrew = width("\u05D0\u05D1\u05D2"), alef = width("\u05D0");
  const double alef_left = ab + hebrew - alef;
  struct Case {
    double x;
    std::size_t caret;
  } cases[] = {
      {-5, 0},                           // left of the line
      {width("a") - 1, 1},               // right half of a
      {alef_left + alef * 0.75, 3},      // right half of א: before it
      {alef_left + alef * 0.25, 4},      // left half of א: after it
      {ab + 1, 6},                       // left edge of ג, the last Hebrew letter
      {ab + hebrew + 200, 9},            // right of the line
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tb::string_click_point(kMixed, c.x, 5, measure), c.caret) << "at " << c.x;
    EXPECT_EQ(tb::column_at(kMixed, c.x, measure), c.caret) << "at " << c.x;
  }
  // Text in stored order keeps the rule of the middles.
  EXPECT_FALSE(tb::reordered_column("abc", 3, measure));
}

// A selection of b, the space and א is drawn as two pieces: the first two
// at the left, א at the right end of the Hebrew word.
TEST_F(TextBoxBidiTest, ASelectionShowsTheVisiblePiecesOfItsCharacters) {
  tb::TextMeasure& measure = tb::measure_of(t.context());
  const double ab = width("ab "), hebrew = width("\u05D0\u05D1\u05D2"), alef = width("\u05D0");
  const auto spans = tb::reordered_spans(kMixed, 1, 4, measure);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_NEAR(spans[0].first, width("a"), 1.0);
  EXPECT_NEAR(spans[0].second, ab, 1.0);
  EXPECT_NEAR(spans[1].first, ab + hebrew - alef, 1.0);
  EXPECT_NEAR(spans[1].second, ab + hebrew, 1.0);
  // The whole Hebrew word is one piece, and so is a line in stored order: none of its own.
  EXPECT_EQ(tb::reordered_spans(kMixed, 3, 6, measure).size(), 1u);
  EXPECT_TRUE(tb::reordered_spans("abc", 0, 2, measure).empty());
}

// The focused box as the user sees it: "ab גבא cd" with b, the space and א
// selected, and the caret (after א) at the left of א.
TEST_F(TextBoxBidiTest, GoldenAMixedLineWithItsSelectionAndCaret) {
  tb::BoxLayout layout = wide_box();
  layout.height = 50;
  t.focus_box(layout, kMixed + "\n\u0645\u062D\u0645\u062F 12", 4, 1);
  t.world.step();
  EXPECT_TRUE(ui_test::matches_golden(t.world.screen(), "text_box_right_to_left", ui_test::Tolerance::GlyphEdges));
}

// A long line that reads right to left (a pasted page of Hebrew) is drawn
// as the pieces the box shows, at its end where the caret is and at its
// start, never as a whole.
TEST_F(TextBoxBidiTest, ALongRightToLeftLineDrawsOnlyWhatTheBoxShows) {
  std::string line;
  while (line.size() < 3 * tb::DisplayMeasure::kLongLine) line += "\u05E9\u05DC\u05D5\u05DD 12 ";
  const auto longest_drawn = [&] {
    std::size_t longest = 0;
    for (int frame = 0; frame < 30; ++frame) {
      t.world.step();
      for (const rt::DrawCall& call : t.world.draw_log())
        if (call.call == "text") longest = std::max(longest, call.text.size());
    }
    return longest;
  };
  t.focus_box(wide_box(), line, 0, 0);
  const std::size_t at_start = longest_drawn();
  EXPECT_GT(at_start, 0u);
  EXPECT_LT(at_start, 1000u);
  t.context().text_cursor = {static_cast<double>(tb::char_count(line)), static_cast<double>(tb::char_count(line))};
  const std::size_t at_end = longest_drawn();
  EXPECT_GT(at_end, 0u);
  EXPECT_LT(at_end, 1000u);
}

}  // namespace

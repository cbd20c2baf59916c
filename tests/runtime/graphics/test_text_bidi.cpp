// Right-to-left text as it is drawn and measured: Hebrew in the order it is
// read, Arabic letters joined, widths that agree with the drawing, and the
// lines of a wrapped paragraph in the paragraph's direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/graphics/display.h"
#include "runtime/graphics/fonts.h"
#include "runtime/runtime.h"

namespace {

using rt::fonts::FontLibrary;
using rt::fonts::LineOrder;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu";
const std::vector<std::string> kFallbacks = {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
                                             "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf"};
const std::string kAlef = "\u05D0", kBet = "\u05D1";
const std::string kMuhammad = "\u0645\u062D\u0645\u062F";  // محمد

class BidiTextTest : public ::testing::Test {
 protected:
  rt::Runtime runtime;
  rt::Display& display = runtime.display();
  int font = -1;

  void SetUp() override {
    std::string error;
    font = display.add_font("DejaVuSans.ttf", 24, false, &error);
    ASSERT_GE(font, 1) << error;
    display.set_font(font);
  }

  // The alpha of the pixels a draw leaves on a clear surface.
  std::vector<int> drawn(int width, int height, const std::function<void()>& draw) {
    const rt::Handle s = display.surface_create(width, height);
    EXPECT_TRUE(display.surface_set_target(s));
    display.clear(0, 0);
    display.set_colour(rt::kColourWhite);
    draw();
    display.surface_reset_target();
    const rt::Image image = display.surface_read_pixels(s);
    display.surface_free(s);
    std::vector<int> alpha;
    for (const std::uint32_t p : image.pixels) alpha.push_back(rt::unpack_rgba(p).a);
    return alpha;
  }
};

// What the user typed first stands at the right: "אב" is drawn as ב, then א.
TEST_F(BidiTextTest, HebrewIsDrawnFromRightToLeft) {
  const double bet = display.string_width(kBet);
  const auto word = drawn(80, 40, [&] { display.draw_text(0, 0, kAlef + kBet); });
  const auto apart = drawn(80, 40, [&] {
    display.draw_text(0, 0, kBet);
    display.draw_text(bet, 0, kAlef);
  });
  const auto stored = drawn(80, 40, [&] {
    display.draw_text(0, 0, kAlef);
    display.draw_text(display.string_width(kAlef), 0, kBet);
  });
  EXPECT_EQ(word, apart);
  EXPECT_NE(word, stored);
  EXPECT_DOUBLE_EQ(display.string_width(kAlef + kBet), bet + display.string_width(kAlef));
}

// Joined, the four letters of محمد are one stroke along the baseline: no
// column between the first ink and the last is empty. Set one by one (as
// before they were shaped in their script) they stand apart.
TEST_F(BidiTextTest, ArabicLettersAreJoined) {
  const auto gaps = [&](const std::vector<int>& alpha, int width, int height) {
    std::vector<bool> inked(static_cast<std::size_t>(width), false);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (alpha[static_cast<std::size_t>(y * width + x)] > 0) inked[static_cast<std::size_t>(x)] = true;
    const auto first = std::find(inked.begin(), inked.end(), true);
    const auto last = std::find(inked.rbegin(), inked.rend(), true).base();
    return first < last ? std::count(first, last, false) : 0;
  };
  EXPECT_EQ(gaps(drawn(120, 40, [&] { display.draw_text(4, 0, kMuhammad); }), 120, 40), 0);
  double x = 4;
  const auto letters = drawn(120, 40, [&] {
    for (const char* letter : {"\u062F", "\u0645", "\u062D", "\u0645"}) {
      display.draw_text(x, 0, letter);
      x += display.string_width(letter);
    }
  });
  EXPECT_GT(gaps(letters, 120, 40), 0);
}

// Measuring shapes as drawing does: a line's width is that of the texture
// drawn for it, whichever of the two is asked first.
TEST(BidiFonts, WidthsAgreeWithWhatIsDrawn) {
  const std::string lines[] = {
      kMuhammad,
      "\u0627\u0644\u0639\u0631\u0628\u064A\u0629 123",
      "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD",
      "Raid (" + kAlef + kBet + ") 5",
      "Hype \U0001F3AE " + kAlef + " \u5834\u666F",  // faces of emoji and CJK beside Hebrew
  };
  for (const bool drawn_first : {false, true}) {
    FontLibrary fonts(kDejaVu, kFallbacks);
    const int index = fonts.add("DejaVuSans.ttf", 20, false, nullptr);
    ASSERT_GE(index, 1);
    for (const std::string& line : lines) {
      const LineOrder order = FontLibrary::order_of(line);
      EXPECT_NE(order, LineOrder::Stored) << line;
      std::shared_ptr<const rt::raster::Texture> texture;
      if (drawn_first) texture = fonts.render(index, line, -1, order);
      const auto layout = fonts.layout(index, line, -1);
      ASSERT_EQ(layout->lines.size(), 1u);
      EXPECT_EQ(layout->lines[0].order, order) << line;
      if (!drawn_first) texture = fonts.render(index, line, layout->lines[0].width, order);
      ASSERT_TRUE(texture) << line;
      EXPECT_EQ(texture->width, layout->width) << line;
      // The places of its characters fill the line from end to end.
      const std::vector<rt::fonts::CharPlace> places = fonts.char_places(index, line);
      ASSERT_FALSE(places.empty()) << line;
      int widest = 0;
      for (const auto& place : places) {
        EXPECT_LE(place.left, place.right) << line;
        widest = std::max(widest, place.right);
      }
      EXPECT_EQ(widest, layout->width) << line;
    }
    // A line in stored order has no places of its own.
    EXPECT_TRUE(fonts.char_places(index, "Scene 2 \u00DCbergang").empty());
  }
}

// A wrapped paragraph that begins in Hebrew reads right to left on every
// line, also on one that begins with a Latin word.
TEST(BidiFonts, TheLinesOfAWrappedParagraphKeepItsDirection) {
  FontLibrary fonts(kDejaVu, kFallbacks);
  const int index = fonts.add("DejaVuSans.ttf", 20, false, nullptr);
  const std::string second = "def \u05D2\u05D3\u05D4";
  const std::string first = "\u05D0\u05D1\u05D2 abc";
  const auto layout = fonts.layout(index, first + " " + second,
                                   std::max(fonts.layout(index, first, -1)->width, fonts.layout(index, second, -1)->width) + 2);
  ASSERT_EQ(layout->lines.size(), 2u);
  EXPECT_EQ(layout->lines[1].text, second);
  for (const auto& line : layout->lines) EXPECT_EQ(line.order, LineOrder::RightToLeft) << line.text;
  // Alone the same words read left to right, "def" first.
  EXPECT_EQ(FontLibrary::order_of(second), LineOrder::LeftToRight);
  const auto in_paragraph = fonts.render(index, second, -1, LineOrder::RightToLeft);
  const auto alone = fonts.render(index, second, -1, LineOrder::LeftToRight);
  ASSERT_TRUE(in_paragraph && alone);
  EXPECT_FALSE(in_paragraph->width == alone->width && in_paragraph->pixels == alone->pixels);
  // Latin alone is laid out as it always was.
  const auto latin = fonts.layout(index, "Scene Intro Camera 12", 80);
  for (const auto& line : latin->lines) EXPECT_EQ(line.order, LineOrder::Stored) << line.text;
}

}  // namespace

// Fonts, text measurement and text drawing.
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/graphics/display.h"
#include "runtime/runtime.h"

namespace {

// The box of pixels that carry any ink.
struct Ink {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  int count = 0;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

class TextTest : public ::testing::Test {
 protected:
  rt::Runtime runtime;
  rt::Display& display = runtime.display();
  int font = -1;

  void SetUp() override {
    std::string error;
    font = display.add_font("DejaVuSans.ttf", 16, false, &error);
    ASSERT_GE(font, 1) << error;
    display.set_font(font);
  }

  rt::Handle canvas(int w, int h) {
    const rt::Handle s = display.surface_create(w, h);
    EXPECT_TRUE(display.surface_set_target(s));
    display.clear(0, 0);
    display.set_colour(rt::kColourWhite);
    return s;
  }

  Ink ink(rt::Handle s) {
    Ink box;
    const rt::Image image = display.surface_read_pixels(s);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        if (rt::unpack_rgba(image.pixels[static_cast<std::size_t>(y) * image.width + x]).a > 0) {
          box.left = std::min(box.left, x);
          box.right = std::max(box.right, x);
          box.top = std::min(box.top, y);
          box.bottom = std::max(box.bottom, y);
          ++box.count;
        }
    return box;
  }
};

TEST_F(TextTest, FontsByIndexAndTheirErrors) {
  std::string error;
  const int bold = display.add_font("DejaVuSans.ttf", 16, true, &error);
  EXPECT_GT(bold, font) << error;
  EXPECT_TRUE(display.font_exists(bold));
  display.set_font(bold);
  const double bold_width = display.string_width("Hello world");
  display.set_font(font);
  EXPECT_GT(bold_width, display.string_width("Hello world"));

  struct Bad {
    const char* file;
    int size;
  };
  for (const Bad& bad : {Bad{"NoSuchFont.ttf", 12}, Bad{"/no/such/folder/font.ttf", 12}, Bad{"", 12},
                         Bad{"DejaVuSans.ttf", 0}, Bad{"DejaVuSans.ttf", -3}}) {
    error.clear();
    EXPECT_EQ(display.add_font(bad.file, bad.size, false, &error), -1) << bad.file;
    EXPECT_FALSE(error.empty()) << bad.file;
  }
  EXPECT_EQ(display.add_font("NoSuchFont.ttf", 12), -1);  // no message asked for
  EXPECT_FALSE(display.font_exists(99));
  EXPECT_THROW(display.set_font(99), rt::RuntimeError);
  display.set_font(-1);  // the default font draws and measures
  EXPECT_GT(display.string_width("abc"), 0);
}

TEST_F(TextTest, MeasurementFollowsLinesAndLength) {
  const double one = display.string_height("Mg");
  EXPECT_GT(one, 10);
  EXPECT_LT(display.string_width("a"), display.string_width("aaaa"));
  EXPECT_LT(display.string_width("Hello"), display.string_width("Hello, world"));
  EXPECT_EQ(display.string_height("a\nb"), 2 * one);
  EXPECT_EQ(display.string_height("a\r\nb\rc"), 3 * one);
  EXPECT_EQ(display.string_width("short\na much longer line"), display.string_width("a much longer line"));
  EXPECT_EQ(display.string_width(""), 0);
  EXPECT_EQ(display.string_height(""), 0);
  EXPECT_EQ(display.string_height_ext("a\nb\nc", 20, -1), one + 40);
  EXPECT_EQ(display.string_height_ext("a\nb\nc", -1, -1), 3 * one);
}

TEST_F(TextTest, WrappingBreaksBetweenWords) {
  const double max = display.string_width("aaa bbb");
  EXPECT_EQ(display.string_height_ext("aaa bbb ccc", -1, max), 2 * display.string_height("a"));
  EXPECT_LE(display.string_width_ext("aaa bbb ccc", -1, max), max);
  // A word longer than the width keeps a line of its own rather than being cut.
  const double narrow = display.string_width("aa");
  EXPECT_EQ(display.string_height_ext("aa verylongword aa", -1, narrow), 3 * display.string_height("a"));
  EXPECT_EQ(display.string_width_ext("aa verylongword aa", -1, narrow), display.string_width("verylongword"));
  // Without a width no wrapping happens.
  EXPECT_EQ(display.string_height_ext("aaa bbb ccc", -1, -1), display.string_height("a"));
}

TEST_F(TextTest, DrawnTextHasInkInItsColour) {
  const rt::Handle s = canvas(200, 40);
  display.set_colour(rt::make_colour_rgb(255, 0, 0));
  display.draw_text(10, 5, "Hello");
  const Ink box = ink(s);
  ASSERT_GT(box.count, 0);
  EXPECT_GE(box.left, 10);
  EXPECT_GE(box.top, 5);
  EXPECT_LE(box.right, 10 + display.string_width("Hello"));
  EXPECT_LE(box.bottom, 5 + display.string_height("Hello"));
  // Fully covered pixels carry the colour exactly.
  bool found_solid = false;
  for (int y = box.top; y <= box.bottom; ++y)
    for (int x = box.left; x <= box.right; ++x) {
      const rt::Rgba p = display.surface_get_pixel(s, x, y);
      if (p.a == 255) {
        found_solid = true;
        EXPECT_EQ(p, (rt::Rgba{255, 0, 0, 255}));
      }
    }
  EXPECT_TRUE(found_solid);
}

TEST_F(TextTest, AlignmentPlacesEachLine) {
  const double width = display.string_width("Wide text");
  const double height = display.string_height("Wide text");
  struct Case {
    rt::HAlign h;
    rt::VAlign v;
    double expect_left, expect_top;  // of the text's box, drawn at (100, 50)
  };
  for (const Case& c : {Case{rt::HAlign::Left, rt::VAlign::Top, 100, 50},
                        Case{rt::HAlign::Center, rt::VAlign::Middle, 100 - width / 2, 50 - height / 2},
                        Case{rt::HAlign::Right, rt::VAlign::Bottom, 100 - width, 50 - height}}) {
    const rt::Handle s = canvas(200, 100);
    display.set_halign(c.h);
    display.set_valign(c.v);
    display.draw_text(100, 50, "Wide text");
    display.surface_reset_target();
    const Ink box = ink(s);
    ASSERT_GT(box.count, 0);
    // Glyphs have side bearings and sit inside the line box.
    EXPECT_NEAR(box.left, c.expect_left, 3);
    EXPECT_NEAR(box.right + 1, c.expect_left + width, 3);
    EXPECT_GE(box.top, c.expect_top - 1);
    EXPECT_LE(box.bottom, c.expect_top + height);
  }
  display.set_halign(rt::HAlign::Left);
  display.set_valign(rt::VAlign::Top);

  // Centred lines of different lengths share their centre.
  const rt::Handle s = canvas(200, 100);
  display.set_halign(rt::HAlign::Center);
  display.draw_text(100, 0, "i\nWWWWWW");
  const Ink box = ink(s);
  EXPECT_NEAR((box.left + box.right + 1) / 2.0, 100, 2);
  display.set_halign(rt::HAlign::Left);
}

TEST_F(TextTest, WrappedAndTransformedText) {
  rt::Handle s = canvas(200, 200);
  const double max = display.string_width("word word");
  display.draw_text_ext(0, 0, "word word word word", 30, max);
  Ink box = ink(s);
  EXPECT_LE(box.right, max);
  EXPECT_GT(box.bottom, 30);  // a second line 30 pixels further down
  display.surface_reset_target();

  s = canvas(200, 200);
  display.draw_text_transformed(100, 150, "Turned", 1, 1, 90);
  box = ink(s);
  ASSERT_GT(box.count, 0);
  EXPECT_GT(box.height(), box.width());  // reads upwards from the point
  EXPECT_LT(box.top, 150);
  display.surface_reset_target();

  s = canvas(200, 200);
  display.draw_text_transformed(0, 0, "Big", 3, 3, 0);
  box = ink(s);
  EXPECT_GT(box.width(), 2.5 * display.string_width("Big"));
}

TEST_F(TextTest, GradientTextShadesFromTopToBottom) {
  const rt::Handle s = canvas(100, 40);
  display.draw_text_gradient(0, 0, "HHHH", rt::make_colour_rgb(255, 0, 0), rt::make_colour_rgb(0, 0, 255), 1);
  const Ink box = ink(s);
  ASSERT_GT(box.count, 0);
  auto solid_in_row = [&](int y) {
    for (int x = box.left; x <= box.right; ++x) {
      const rt::Rgba p = display.surface_get_pixel(s, x, y);
      if (p.a == 255) return p;
    }
    return rt::Rgba{};
  };
  const rt::Rgba top = solid_in_row(box.top + 1), bottom = solid_in_row(box.bottom - 1);
  EXPECT_GT(top.r, top.b);
  EXPECT_GT(bottom.b, bottom.r);
}

TEST_F(TextTest, RedrawingALabelRasterisesItOnce) {
  canvas(100, 40);
  const long long before = display.text_lines_rasterised();
  for (int frame = 0; frame < 50; ++frame) display.draw_text(0, 0, "Same label");
  EXPECT_EQ(display.text_lines_rasterised(), before + 1);
  display.set_colour(rt::make_colour_rgb(0, 255, 0));  // colour is applied when drawing
  display.draw_text(0, 0, "Same label");
  EXPECT_EQ(display.text_lines_rasterised(), before + 1);
}

// A live value drawn beside labels, frame after frame: the labels are kept
// after their second frame and made no more; the value's lines, each drawn
// once, are not kept. A line rasterised whole (beyond ASCII) is kept from
// its first drawing, as it would cost the face's rasteriser again.
TEST_F(TextTest, AChangingValueLeavesNoLinesKeptWhileLabelsAreKept) {
  canvas(300, 60);
  const std::size_t kept_before = display.text_lines_kept();
  const long long before = display.text_lines_rasterised();
  constexpr int kFrames = 300;
  for (int frame = 0; frame < kFrames; ++frame) {
    display.draw_text(0, 0, "elapsed_time");
    display.draw_text(0, 20, "frames");
    display.draw_text(100, 0, std::to_string(1000 + frame) + ".25");
  }
  EXPECT_EQ(display.text_lines_rasterised() - before, kFrames + 4);
  EXPECT_EQ(display.text_lines_kept() - kept_before, 2u);

  const long long whole_before = display.text_lines_rasterised();
  for (int frame = 0; frame < 3; ++frame) {
    display.draw_text(0, 40, "caf\u00e9");
    display.draw_text(100, 40, std::to_string(frame));
  }
  EXPECT_EQ(display.text_lines_rasterised() - whole_before, 1 + 3);
  EXPECT_EQ(display.text_lines_kept() - kept_before, 3u);
}

// A line drawn before anything measured it takes its width from its
// rasterised texture: it must come out, and measure, exactly as one that was
// measured first, and still be rasterised only once.
TEST_F(TextTest, ALineDrawnUnmeasuredMatchesOneMeasuredFirst) {
  rt::Runtime other_runtime;
  rt::Display& other = other_runtime.display();
  std::string error;
  const int other_font = other.add_font("DejaVuSans.ttf", 16, false, &error);
  ASSERT_GE(other_font, 1) << error;
  other.set_font(other_font);
  const auto pixels = [](rt::Display& d, rt::Handle s) { return d.surface_read_pixels(s).pixels; };
  for (const char* text : {"elapsed_time : 21.913000", "W", "AV Ta", " spaced  ", "tab\there", "caf\u00e9 \u00fc"}) {
    SCOPED_TRACE(text);
    // Measured first, then drawn right-aligned (placed by its width).
    const double measured = display.string_width(text);
    const rt::Handle s = canvas(300, 30);
    display.set_halign(rt::HAlign::Right);
    display.draw_text(290, 5, text);
    display.set_halign(rt::HAlign::Left);
    display.surface_reset_target();
    // Drawn first.
    const rt::Handle t = other.surface_create(300, 30);
    ASSERT_TRUE(other.surface_set_target(t));
    other.clear(0, 0);
    other.set_colour(rt::kColourWhite);
    other.set_halign(rt::HAlign::Right);
    const long long before = other.text_lines_rasterised();
    other.draw_text(290, 5, text);
    EXPECT_EQ(other.text_lines_rasterised(), before + 1);
    other.set_halign(rt::HAlign::Left);
    other.surface_reset_target();
    EXPECT_EQ(other.string_width(text), measured);
    EXPECT_EQ(other.text_lines_rasterised(), before + 1);
    EXPECT_EQ(pixels(other, t), pixels(display, s));
    display.surface_free(s);
    other.surface_free(t);
  }
}

// A line of printable ASCII is put together from glyphs kept alone: it
// must show and measure exactly as the face's own rasteriser makes the
// whole line, in every face and size, with overlaps, spaces, kerned pairs
// and ligatures.
TEST_F(TextTest, LinesMadeOfKeptGlyphsMatchTheWholeLine) {
  ASSERT_EQ(TTF_Init(), 0);
  struct Face {
    const char* file;
    bool bold;
  };
  const Face faces[] = {{"DejaVuSans.ttf", false}, {"DejaVuSans.ttf", true}, {"DejaVuSansMono.ttf", false}};
  // Some start as one before them does, as a clock's line does from frame
  // to frame: they are put together from it.
  const char* texts[] = {"7", "21.913000", "-1,234.5 %", "12:30:45", "(3/4) + 1", "  0  ", "1111", "-0.000001",
                         "elapsed_time : 21.913000", "elapsed_time : 21.930000", "elapsed_time : 21.946000",
                         "elapsed_time : 21.9", "elapsed_time : 21.96300012", "elapsed_time : 3", "AV Ta We Yo",
                         "office flow ffi", "jig/fj", "jig/fjj", "jig/f", "{[|]}~`^_", "{[|]}~`^_{", "Type to Search",
                         "Type to Sear", "W", " "};
  for (const Face& face : faces)
    for (int size : {9, 14, 16, 23}) {
      std::string error;
      const int index = display.add_font(face.file, size, face.bold, &error);
      ASSERT_GE(index, 1) << error;
      const std::string path = std::string("/usr/share/fonts/truetype/dejavu/") +
                               (face.bold ? "DejaVuSans-Bold.ttf" : face.file);
      TTF_Font* ttf = TTF_OpenFont(path.c_str(), size);
      ASSERT_NE(ttf, nullptr) << path;
      for (const char* text : texts) {
        SCOPED_TRACE(std::string(face.file) + (face.bold ? " bold " : " ") + std::to_string(size) + " \"" + text + "\"");
        SDL_Surface* whole = TTF_RenderUTF8_Blended(ttf, text, SDL_Color{255, 255, 255, 255});
        ASSERT_NE(whole, nullptr);
        rt::Image image;
        image.width = whole->w;
        image.height = whole->h;
        for (int y = 0; y < whole->h; ++y)
          for (int x = 0; x < whole->w; ++x) {
            std::uint32_t argb = 0;
            std::memcpy(&argb, static_cast<const std::uint8_t*>(whole->pixels) + y * whole->pitch + 4 * x, 4);
            image.pixels.push_back(rt::pack_rgba(argb >> 16 & 0xFF, argb >> 8 & 0xFF, argb & 0xFF, argb >> 24));
          }
        SDL_FreeSurface(whole);
        display.set_font(index);
        EXPECT_EQ(display.string_width(text), image.width);
        const rt::Handle drawn = canvas(image.width + 4, image.height + 4);
        display.draw_text(2, 2, text);
        display.surface_reset_target();
        const rt::Handle sprite = display.sprite_create(image);
        const rt::Handle expected = canvas(image.width + 4, image.height + 4);
        display.draw_sprite(sprite, 0, 2, 2);
        display.surface_reset_target();
        EXPECT_EQ(display.surface_read_pixels(drawn).pixels, display.surface_read_pixels(expected).pixels);
        display.surface_free(drawn);
        display.surface_free(expected);
        display.sprite_delete(sprite);
      }
      TTF_CloseFont(ttf);
    }
  TTF_Quit();
}

TEST_F(TextTest, LinesOutsideTheClipAreNotRasterised) {
  const rt::Handle s = canvas(100, 40);
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + "\n";
  display.set_clip(0, 10, 100, 20);
  const long long before = display.text_lines_rasterised();
  display.draw_text_ext(0, -200, text, 20, -1);
  // Lines 10 to 11 reach the band from y 10 to 30; a line's glyphs may stand
  // a little past its step.
  EXPECT_LE(display.text_lines_rasterised() - before, 3);
  EXPECT_GT(ink(s).count, 0) << "the lines in the band are drawn";
  display.reset_clip();
}

// A text whose lines all lie above or below the clip is left out before it
// is laid out; one reaching into the clip by a line's edge, whatever its
// alignment, line breaks (CR, LF, CR LF) and spacing, shows there exactly
// what it shows unclipped.
TEST_F(TextTest, TextAtTheClipsEdgesShowsWhatItShowsUnclipped) {
  const double line = display.string_height("M");
  constexpr int kBandTop = 40, kBandBottom = 60;
  struct Case {
    rt::VAlign valign;
    double separation;
    std::string text;
    double y;
    bool shows;
  };
  const Case cases[] = {
      {rt::VAlign::Top, -1, "Ag\nAg\nAg", kBandBottom - line / 2, true},
      {rt::VAlign::Top, -1, "Ag", kBandBottom + 1, false},
      {rt::VAlign::Top, 30, "Ag\nAg\nAg", kBandTop - 60 - line / 2, true},
      {rt::VAlign::Bottom, -1, "Ag\r\nAg\r\nAg", kBandTop + line / 2, true},
      {rt::VAlign::Bottom, -1, "Ag\nAg", kBandTop - 1, false},
      {rt::VAlign::Bottom, 30, "Ag\rAg\rAg", kBandBottom + 60 + line / 2, true},
      {rt::VAlign::Middle, 25, "1\n2\n3\n4\n5", 50, true},
      {rt::VAlign::Middle, -1, "Ag\r\nAg", kBandTop - line - 2, false},
      {rt::VAlign::Middle, -1, "Ag\r\nAg\r\nAg\r\nAg", kBandTop - line, true},
  };
  for (const Case& c : cases) {
    display.set_valign(c.valign);
    const rt::Handle clipped = canvas(120, 100);
    display.set_clip(0, kBandTop, 120, kBandBottom - kBandTop);
    display.draw_text_ext(10, c.y, c.text, c.separation, -1);
    display.surface_reset_target();
    const rt::Handle whole = canvas(120, 100);
    display.draw_text_ext(10, c.y, c.text, c.separation, -1);
    display.surface_reset_target();
    const rt::Image cut = display.surface_read_pixels(clipped), all = display.surface_read_pixels(whole);
    int inked = 0;
    for (int y = 0; y < cut.height; ++y)
      for (int x = 0; x < cut.width; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * cut.width + x;
        const bool in_band = y >= kBandTop && y < kBandBottom;
        ASSERT_EQ(cut.pixels[at], in_band ? all.pixels[at] : rt::pack_rgba(0, 0, 0, 0)) << c.text << " at " << c.y;
        inked += in_band && rt::unpack_rgba(cut.pixels[at]).a > 0 ? 1 : 0;
      }
    EXPECT_EQ(inked > 0, c.shows) << c.text << " at " << c.y;
  }
  display.set_valign(rt::VAlign::Top);
}

// DejaVu has no Japanese: the katakana middle dot and a kanji come from the
// fallback face on the same line, not as the font's box.
TEST_F(TextTest, CharactersTheFontLacksComeFromTheFallbackFace) {
  const double line = display.string_height("M");
  {
    const rt::Handle s = canvas(100, 40);
    display.draw_text(10, 0, "\u30fb");
    const Ink dot = ink(s);
    ASSERT_GT(dot.count, 0);
    EXPECT_LT(dot.height(), line / 3) << "a box, not a dot";
    EXPECT_LT(dot.width(), line / 3);
    // Set on the line's baseline: the dot sits in the middle of the line.
    EXPECT_GT(dot.top, line / 4);
    EXPECT_LT(dot.bottom, line);
  }
  {
    const rt::Handle s = canvas(200, 40);
    display.draw_text(0, 0, "a\u4e2db");
    const Ink mixed = ink(s);
    const double a = display.string_width("a"), kanji = display.string_width("\u4e2d");
    EXPECT_GT(kanji, a);
    EXPECT_NEAR(display.string_width("a\u4e2db"), a + kanji + display.string_width("b"), 1);
    EXPECT_GE(mixed.top, 0);
    EXPECT_LE(mixed.bottom, display.string_height("a\u4e2db"));
    // The kanji's strokes fill the middle of the line, across its width.
    int inked_columns = 0;
    const rt::Image image = display.surface_read_pixels(s);
    for (int x = static_cast<int>(a) + 1; x < static_cast<int>(a + kanji) - 1; ++x)
      for (int y = 0; y < image.height; ++y)
        if (rt::unpack_rgba(image.pixels[static_cast<std::size_t>(y) * image.width + x]).a > 0) {
          ++inked_columns;
          break;
        }
    EXPECT_GT(inked_columns, kanji / 2);
  }
}

// Each character of a name is drawn from the first face that has it: Latin
// from DejaVu, CJK from the fallback, emoji from the last face; none shows as
// the box a character no face has gets, and a variation selector or a joiner
// between emoji draws nothing.
TEST_F(TextTest, LatinCjkAndEmojiAreDrawnNotBoxed) {
  const auto drawn = [&](const std::string& text) {
    const rt::Handle s = canvas(60, 40);
    display.draw_text(4, 4, text);
    rt::Image image = display.surface_read_pixels(s);
    display.surface_reset_target();
    display.surface_free(s);
    return image.pixels;
  };
  const std::string box_text = "\U0010FFFD";
  const auto box = drawn(box_text);
  const struct {
    const char* kind;
    std::vector<std::string> characters;
  } cases[] = {
      {"Latin", {"S", "c", "\u00e9", "\u00df"}},
      {"CJK", {"\u5834", "\u666f", "\u30ab", "\uac00"}},
      {"emoji", {"\U0001F3AE", "\U0001F525", "\u2728", "\U0001F389", "\U0001F4AF", "\U0001F600"}},
  };
  for (const auto& c : cases) {
    std::string name;
    double widths = 0;
    for (const std::string& character : c.characters) {
      const auto pixels = drawn(character);
      EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return rt::unpack_rgba(p).a > 0; }))
          << c.kind << " " << character << " shows nothing";
      EXPECT_NE(pixels, box) << c.kind << " " << character << " is drawn as the box";
      name += character;
      widths += display.string_width(character);
    }
    EXPECT_NEAR(display.string_width(name), widths, c.characters.size()) << c.kind;
  }
  EXPECT_EQ(display.string_width("\u2764\ufe0f"), display.string_width("\u2764"));
  EXPECT_EQ(display.string_width("\U0001F3AE\u200d\U0001F525"),
            display.string_width("\U0001F3AE") + display.string_width("\U0001F525"));
}

TEST_F(TextTest, OddTextIsHarmless) {
  const rt::Handle s = canvas(100, 40);
  display.draw_text(0, 0, "");
  display.draw_text(0, 0, "\n\n");
  display.draw_text(0, 0, std::string("bad \xff\xfe utf-8"));
  display.draw_text(1e12, -1e12, "far away");
  display.draw_text_transformed(10, 10, "nan", std::nan(""), 1, 0);
  display.draw_text(0, 0, std::string(20000, 'W'));  // too wide to show: no crash
  EXPECT_GE(display.string_width(std::string("bad \xff\xfe utf-8")), 0);
  (void)s;
}

}  // namespace

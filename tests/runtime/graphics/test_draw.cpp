// Shapes, colours, blend modes, clipping, surfaces and sprites, checked by
// reading back the pixels of surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/runtime.h"
#include "support/paths.h"

namespace {

using rt::Rgba;

// Google Test builds a new fixture for each TEST_F, so every test starts with its own runtime, an
// empty target stack and default drawing state. Tests may therefore end with a target or a clip
// still set without touching the next one.
class DrawTest : public ::testing::Test {
 protected:
  rt::Runtime runtime;
  // A reference into the runtime, so it must stay declared below it: members are initialised in
  // the order they are declared.
  rt::Display& display = runtime.display();

  // A surface made the drawing target, cleared to a colour.
  rt::Handle target(int w, int h, rt::Colour colour = 0, double alpha = 0) {
    // The new surface is pushed on the target stack and stays there, so a test that needs the
    // screen or an earlier target back has to call surface_reset_target itself. The clear comes
    // after the push because it fills whichever target is current; with the default arguments the
    // surface starts fully transparent.
    const rt::Handle s = display.surface_create(w, h);
    EXPECT_TRUE(display.surface_set_target(s));
    display.clear(colour, alpha);
    return s;
  }
  // Reads by handle, not from the current target, so a surface can be checked both while it is
  // drawn on and after it was popped.
  Rgba at(rt::Handle s, int x, int y) { return display.surface_get_pixel(s, x, y); }
};

::testing::AssertionResult near(Rgba actual, Rgba expected, int tolerance = 1) {
  // The channels are taken as int so that a difference can go below zero before abs. The default
  // tolerance of 1 lets a result such as 127.5 round either way; pass 0 where pixels must match
  // exactly.
  auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
  if (off(actual.r, expected.r) || off(actual.g, expected.g) || off(actual.b, expected.b) ||
      off(actual.a, expected.a))
    return ::testing::AssertionFailure() << "got (" << int(actual.r) << "," << int(actual.g) << "," << int(actual.b)
                                         << "," << int(actual.a) << ") expected (" << int(expected.r) << ","
                                         << int(expected.g) << "," << int(expected.b) << "," << int(expected.a) << ")";
  return ::testing::AssertionSuccess();
}

// Also what surface_get_pixel gives for a point outside the surface.
constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kRed{255, 0, 0, 255};

// The pixels are given row by row from the top left and may differ from one another. The list must
// hold w * h of them, since nothing here checks the count.
rt::Image solid_image(int w, int h, std::initializer_list<Rgba> pixels) {
  rt::Image image;
  image.width = w;
  image.height = h;
  for (const Rgba& p : pixels) image.pixels.push_back(rt::pack_rgba(p.r, p.g, p.b, p.a));
  return image;
}

// The process id keeps test processes that run at the same time apart. Within one process, two
// tests that write files need different names, and each test removes what it wrote.
std::string temp_path(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("druvo_draw_" + std::to_string(::getpid()) + "_" + name)).string();
}

TEST(Colour, StoredBlueGreenRed) {
  // Red sits in the lowest byte, so hexadecimal literals in these tests read blue, green, red:
  // 0x0000FF is red.
  EXPECT_EQ(rt::make_colour_rgb(255, 0, 0), 0x0000FFu);
  EXPECT_EQ(rt::make_colour_rgb(1, 2, 3), 0x030201u);
  EXPECT_EQ(rt::make_colour_rgb(300, -5, 128), 0x8000FFu);  // channels kept within 0..255
  EXPECT_EQ(rt::colour_red(0x030201), 1);
  EXPECT_EQ(rt::colour_green(0x030201), 2);
  EXPECT_EQ(rt::colour_blue(0x030201), 3);
  // Halfway between 0 and 255 is 127.5, which has to round up to 128.
  EXPECT_EQ(rt::merge_colour(0x000000, 0xFFFFFF, 0.5), rt::make_colour_rgb(128, 128, 128));
  // Hue runs over 0 to 255 and not over degrees: 85 is a third of the way round, which is green.
  // With no saturation only the value counts, giving white.
  EXPECT_EQ(rt::make_colour_hsv(0, 255, 255), rt::make_colour_rgb(255, 0, 0));
  EXPECT_EQ(rt::make_colour_hsv(85, 255, 255), rt::make_colour_rgb(0, 255, 0));
  EXPECT_EQ(rt::make_colour_hsv(0, 0, 255), rt::make_colour_rgb(255, 255, 255));
}

TEST_F(DrawTest, FilledRectangleCoversBothCorners) {
  const rt::Handle s = target(20, 20);
  display.set_colour(rt::make_colour_rgb(255, 0, 0));
  // Both corners are included, so this fills columns 2 to 5 and rows 3 to 7. The clear pixels
  // checked below lie directly beside that area.
  display.draw_rectangle(5, 7, 2, 3, false);  // corners in any order
  EXPECT_TRUE(near(at(s, 2, 3), kRed));
  EXPECT_TRUE(near(at(s, 5, 7), kRed));
  EXPECT_TRUE(near(at(s, 1, 3), kClear));
  EXPECT_TRUE(near(at(s, 6, 7), kClear));
  EXPECT_TRUE(near(at(s, 5, 8), kClear));
}

TEST_F(DrawTest, OutlineIsTheBorderAndEachPixelOnce) {
  const rt::Handle s = target(20, 20);
  display.set_colour(rt::make_colour_rgb(255, 0, 0));
  // Half alpha makes a pixel painted twice visible: over a clear target one pass leaves alpha 64,
  // while a second would raise it to about 96. The corners, where two sides meet, are where that
  // would show.
  display.set_alpha(0.5);
  display.draw_rectangle(2, 2, 8, 6, true);
  const Rgba edge = at(s, 5, 2);
  // Without this, an outline that drew nothing would pass the comparisons below, as all its pixels
  // would be equally clear.
  EXPECT_GT(edge.a, 0);
  for (auto [x, y] : {std::pair{2, 2}, {8, 2}, {8, 6}, {2, 6}, {2, 4}, {8, 4}, {5, 6}})
    EXPECT_TRUE(near(at(s, x, y), edge)) << x << "," << y;
  EXPECT_TRUE(near(at(s, 5, 4), kClear));
  EXPECT_TRUE(near(at(s, 9, 4), kClear));
}

// One blend of a solid colour over the same opaque background, with the pixel it must leave.
struct BlendCase {
  const char* name;
  rt::BlendMode mode;
  rt::Colour colour;
  double alpha;
  Rgba expected;  // over an opaque (100, 150, 200)
};

TEST_F(DrawTest, BlendModesApplyToColourAndAlpha) {
  // Normal weighs both sides: at half alpha red is (200 + 100) / 2 = 150, and alpha is 0.5 * 0.5 +
  // 0.5 = 0.75, or 191. Additive adds the colour scaled by alpha and stops at 255. Subtractive
  // multiplies the target by one minus the source: grey 0x77 is 119, so red becomes 100 * (1 - 119
  // / 255) = 53, and an opaque source takes the target's alpha to 0.
  const BlendCase cases[] = {
      {"normal opaque", rt::BlendMode::Normal, rt::make_colour_rgb(200, 100, 50), 1.0, {200, 100, 50, 255}},
      {"normal half", rt::BlendMode::Normal, rt::make_colour_rgb(200, 100, 50), 0.5, {150, 125, 125, 191}},
      {"additive", rt::BlendMode::Additive, rt::make_colour_rgb(200, 100, 50), 1.0, {255, 250, 250, 255}},
      {"additive half", rt::BlendMode::Additive, rt::make_colour_rgb(100, 50, 20), 0.5, {150, 175, 210, 255}},
      {"subtractive white clears", rt::BlendMode::Subtractive, 0xFFFFFF, 1.0, {0, 0, 0, 0}},
      {"subtractive black keeps colour", rt::BlendMode::Subtractive, 0x000000, 1.0, {100, 150, 200, 0}},
      {"subtractive grey darkens", rt::BlendMode::Subtractive, 0x777777, 1.0, {53, 80, 107, 0}},
  };
  for (const BlendCase& c : cases) {
    // A new surface per case, so that no blend builds on the result of the one before.
    const rt::Handle s = target(4, 4, rt::make_colour_rgb(100, 150, 200), 1.0);
    display.set_blend_mode(c.mode);
    display.set_colour(c.colour);
    display.set_alpha(c.alpha);
    display.draw_rectangle(0, 0, 3, 3, false);
    EXPECT_TRUE(near(at(s, 1, 1), c.expected)) << c.name;
    display.set_blend_mode(rt::BlendMode::Normal);
    // Balances the push in target(), so the stack doesn't grow with the cases.
    display.surface_reset_target();
  }
}

// Black leaves the colour alone in both modes: subtractive multiplies it by one, additive adds
// nothing. Only alpha moves, to 0 and then back to 255 under the circle, so the colour (10, 20,
// 30) is still there even where it has become invisible.
TEST_F(DrawTest, CircleMaskKeepsColourInsideOnly) {
  // Subtractive black empties the alpha; additive black puts it back inside a circle.
  const rt::Handle s = target(85, 85, rt::make_colour_rgb(10, 20, 30), 1.0);
  display.set_colour(rt::kColourBlack);
  display.set_blend_mode(rt::BlendMode::Subtractive);
  // Reaches one pixel past the surface's 0 to 84 on every side, so no border pixel keeps its
  // alpha.
  display.draw_rectangle(-1, -1, 85, 85, false);
  display.set_blend_mode(rt::BlendMode::Additive);
  // Radius 42 about (42, 42) just touches columns and rows 0 and 84, which is why the middles of
  // the edges are checked below. The corners are about 59 pixels from the centre and stay empty.
  display.draw_circle(42, 42, 42, false);
  display.set_blend_mode(rt::BlendMode::Normal);
  EXPECT_TRUE(near(at(s, 42, 42), {10, 20, 30, 255}));
  EXPECT_TRUE(near(at(s, 42, 0), {10, 20, 30, 255}));
  EXPECT_TRUE(near(at(s, 0, 42), {10, 20, 30, 255}));
  EXPECT_TRUE(near(at(s, 84, 42), {10, 20, 30, 255}));
  EXPECT_TRUE(near(at(s, 0, 0), {10, 20, 30, 0}));
  EXPECT_TRUE(near(at(s, 84, 84), {10, 20, 30, 0}));
}

TEST_F(DrawTest, CircleOutlineIsARing) {
  const rt::Handle s = target(30, 30);
  display.set_colour(0xFFFFFF);
  // The ring passes through (25, 15) and (15, 5), ten pixels from the centre. The centre itself
  // and a point twelve pixels out must stay clear.
  display.draw_circle(15, 15, 10, true);
  EXPECT_EQ(at(s, 25, 15).a, 255);
  EXPECT_EQ(at(s, 15, 5).a, 255);
  EXPECT_EQ(at(s, 15, 15).a, 0);
  EXPECT_EQ(at(s, 27, 15).a, 0);
}

TEST_F(DrawTest, GradientRectangleHasItsCornerColours) {
  const rt::Handle s = target(11, 11);
  const rt::Colour tl = rt::make_colour_rgb(255, 0, 0), tr = rt::make_colour_rgb(0, 255, 0),
                   br = rt::make_colour_rgb(0, 0, 255), bl = rt::make_colour_rgb(255, 255, 255);
  // The colours go clockwise from the top left. The centre pixel checked last shows which diagonal
  // splits the rectangle: along the other one it would mix green and white to (128, 255, 128).
  display.draw_rectangle_colour(0, 0, 10, 10, tl, tr, br, bl, false);
  EXPECT_TRUE(near(at(s, 0, 0), {255, 0, 0, 255}));
  EXPECT_TRUE(near(at(s, 10, 0), {0, 255, 0, 255}));
  EXPECT_TRUE(near(at(s, 10, 10), {0, 0, 255, 255}));
  EXPECT_TRUE(near(at(s, 0, 10), {255, 255, 255, 255}));
  // The centre lies on the diagonal shared by both triangles: half top-left, half bottom-right.
  EXPECT_TRUE(near(at(s, 5, 5), {128, 0, 128, 255}));
}

TEST_F(DrawTest, LinesCoverTheirEnds) {
  const rt::Handle s = target(20, 20);
  display.set_colour(0xFFFFFF);
  // Both ends are drawn, so columns 2 to 8 are covered, and a line without a width is a single row
  // thick.
  display.draw_line(2, 5, 8, 5);
  EXPECT_EQ(at(s, 2, 5).a, 255);
  EXPECT_EQ(at(s, 8, 5).a, 255);
  EXPECT_EQ(at(s, 9, 5).a, 0);
  EXPECT_EQ(at(s, 5, 4).a, 0);
  EXPECT_EQ(at(s, 5, 6).a, 0);

  // Width 3 is centred on the line: columns 11 to 13 about x = 12.
  display.draw_line(12, 2, 12, 10, 3);  // a thick vertical line
  EXPECT_EQ(at(s, 11, 6).a, 255);
  EXPECT_EQ(at(s, 13, 6).a, 255);
  EXPECT_EQ(at(s, 14, 6).a, 0);

  display.draw_line(2, 10, 8, 16);  // diagonal
  EXPECT_EQ(at(s, 2, 10).a, 255);
  EXPECT_EQ(at(s, 5, 13).a, 255);
  EXPECT_EQ(at(s, 8, 16).a, 255);
  EXPECT_EQ(at(s, 8, 10).a, 0);
}

TEST_F(DrawTest, TrianglesSharingAnEdgeBlendEachPixelOnce) {
  const rt::Handle s = target(10, 10);
  display.set_colour(0xFFFFFF);
  // As with the outline, half alpha shows up a pixel that is blended twice, here along the
  // diagonal both triangles share.
  display.set_alpha(0.5);
  display.draw_triangle(0, 0, 8, 0, 8, 8, false);
  display.draw_triangle(0, 0, 8, 8, 0, 8, false);
  // The reference pixel lies on the shared diagonal. If both triangles covered it, it would differ
  // from the pixels away from the diagonal, and the exact comparison in the loop would fail.
  const Rgba first = at(s, 0, 0);
  EXPECT_GT(first.a, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_TRUE(near(at(s, x, y), first, 0)) << x << "," << y;
  // A triangle, unlike a rectangle, leaves out its far edge: corners at 8 fill pixels 0 to 7.
  EXPECT_EQ(at(s, 8, 4).a, 0);
}

TEST_F(DrawTest, ClipLimitsDrawingAndBelongsToItsTarget) {
  const rt::Handle a = target(20, 20);
  // The last two numbers are a size and not a corner, so the clip lets through pixels 5 to 8 both
  // ways. It is set while a is the target and has to survive the push and pop of b.
  display.set_clip(5, 5, 4, 4);
  const rt::Handle b = display.surface_create(20, 20);
  ASSERT_TRUE(display.surface_set_target(b));
  display.set_colour(0xFFFFFF);
  display.draw_rectangle(0, 0, 19, 19, false);  // the new target starts unclipped
  EXPECT_EQ(at(b, 0, 0).a, 255);
  ASSERT_TRUE(display.surface_reset_target());

  display.draw_rectangle(0, 0, 19, 19, false);  // a's clip came back
  EXPECT_EQ(at(a, 5, 5).a, 255);
  EXPECT_EQ(at(a, 8, 8).a, 255);
  EXPECT_EQ(at(a, 4, 5).a, 0);
  EXPECT_EQ(at(a, 9, 8).a, 0);

  display.reset_clip();
  display.draw_rectangle(0, 0, 19, 19, false);
  EXPECT_EQ(at(a, 0, 0).a, 255);
}

// A rectangle is in view while a pixel of it (or one beside it) lies in the
// target and its clip; one out of view draws nothing, and a filled one in
// view that reaches the clip draws there.
TEST_F(DrawTest, RectanglesInViewOfTheTargetAndItsClip) {
  // in_view and draws are separate because the view is one pixel wider than the clip. A rectangle
  // ending at column 9, beside a clip that starts at 10, counts as in view yet leaves no pixel;
  // one ending at column 8 is already out.
  struct Case {
    const char* what;
    double x1, y1, x2, y2;
    bool in_view, draws;
  };
  // On a 40 x 30 surface clipped to 10..29 x 5..19.
  const Case cases[] = {
      {"inside", 12, 8, 20, 15, true, true},
      {"over the whole target", -100, -100, 100, 100, true, true},
      {"the clip's last column", 29, 8, 35, 15, true, true},
      {"corners given the other way round", 20, 15, 12, 8, true, true},
      {"ending a pixel left of the clip", 2, 8, 9, 15, true, false},
      {"ending two pixels left of the clip", 2, 8, 8, 15, false, false},
      {"right of the clip", 32, 8, 39, 15, false, false},
      {"below the target", 12, 31, 20, 60, false, false},
      {"above the clip", 12, -20, 20, 2, false, false},
      {"far away", 1e7, 1e7, 1e7 + 5, 1e7 + 5, false, false},
  };
  for (const Case& c : cases) {
    const rt::Handle s = target(40, 30);
    // A new target starts unclipped, so the clip is set again for each case, and before
    // rectangle_in_view, which measures against the current target and clip.
    display.set_clip(10, 5, 20, 15);
    EXPECT_EQ(display.rectangle_in_view(c.x1, c.y1, c.x2, c.y2), c.in_view) << c.what;
    display.set_colour(0xFFFFFF);
    display.draw_rectangle(c.x1, c.y1, c.x2, c.y2, false);
    ASSERT_TRUE(display.surface_reset_target());
    int drawn = 0;
    // The surface was cleared to alpha 0, so a pixel with any alpha was put there by the
    // rectangle.
    for (const std::uint32_t p : display.surface_read_pixels(s).pixels) drawn += rt::unpack_rgba(p).a > 0 ? 1 : 0;
    EXPECT_EQ(drawn > 0, c.draws) << c.what;
  }
  // Unclipped, the target's own size bounds the view; a target that is gone shows nothing.
  const rt::Handle s = target(40, 30);
  // A coordinate that is not a number counts as in view, so a caller that skips what is out of
  // view will not skip this one.
  EXPECT_TRUE(display.rectangle_in_view(std::nan(""), 8, 20, 15));
  // The same rectangle was out of view under the clip above. Here only the 40 pixel width counts,
  // and columns 32 to 39 lie within it.
  EXPECT_TRUE(display.rectangle_in_view(32, 8, 39, 15));
  // Column 40 would still be beside the target; 42 is past that margin.
  EXPECT_FALSE(display.rectangle_in_view(42, 8, 50, 15));
  // The surface is lost while it is the target. Its entry stays on the stack, so the reset below
  // still has something to pop and succeeds.
  display.lose_surfaces();
  EXPECT_FALSE(display.rectangle_in_view(0, 0, 10, 10));
  ASSERT_TRUE(display.surface_reset_target());
  (void)s;
}

TEST_F(DrawTest, TargetStackPushesAndPops) {
  // With no surface pushed the current target is -1, and popping an empty stack reports false
  // without throwing.
  EXPECT_EQ(display.current_target(), -1);
  EXPECT_FALSE(display.surface_reset_target());
  const rt::Handle a = display.surface_create(4, 4);
  const rt::Handle b = display.surface_create(4, 4);
  EXPECT_NE(a, b);
  display.set_colour(0xFFFFFF);
  ASSERT_TRUE(display.surface_set_target(a));
  ASSERT_TRUE(display.surface_set_target(b));
  EXPECT_EQ(display.current_target(), b);
  // Each point goes only to the surface on top of the stack. The checks at the end look for both
  // points in both surfaces, so a draw that went to the wrong one is noticed.
  display.draw_point(0, 0);
  ASSERT_TRUE(display.surface_reset_target());
  EXPECT_EQ(display.current_target(), a);
  display.draw_point(1, 1);
  ASSERT_TRUE(display.surface_reset_target());
  EXPECT_EQ(display.current_target(), -1);
  EXPECT_EQ(at(b, 0, 0).a, 255);
  EXPECT_EQ(at(b, 1, 1).a, 0);
  EXPECT_EQ(at(a, 1, 1).a, 255);
  EXPECT_EQ(at(a, 0, 0).a, 0);
}

TEST_F(DrawTest, SurfaceHandlesAndErrors) {
  const rt::Handle a = display.surface_create(8, 6);
  // Real handles start at 1, which keeps them apart from the -1 used for no target and for a
  // failed load.
  EXPECT_GE(a, 1);
  EXPECT_EQ(display.surface_width(a), 8);
  EXPECT_EQ(display.surface_height(a), 6);
  EXPECT_TRUE(display.surface_exists(a));
  display.surface_free(a);
  EXPECT_FALSE(display.surface_exists(a));
  display.surface_free(a);  // freeing a lost surface again is harmless
  // Even a surface of the same size made right after the free gets a higher handle, so an old
  // handle can't come to mean a new surface.
  const rt::Handle b = display.surface_create(8, 6);
  EXPECT_GT(b, a);  // never reused
  // The calls treat a lost surface differently: making it the target returns false, drawing or
  // reading it throws, and saving it returns false with a message.
  EXPECT_FALSE(display.surface_set_target(a));
  EXPECT_THROW(display.draw_surface(a, 0, 0), rt::RuntimeError);
  EXPECT_THROW(display.surface_get_pixel(a, 0, 0), rt::RuntimeError);
  EXPECT_THROW(display.surface_create(0, 10), rt::RuntimeError);
  EXPECT_THROW(display.surface_create(10, 100000), rt::RuntimeError);
  // Reading outside an existing surface is no error and gives a clear pixel.
  EXPECT_EQ(display.surface_get_pixel(b, -1, 0), kClear);
  std::string error;
  EXPECT_FALSE(display.surface_save(a, temp_path("gone.png"), &error));
  EXPECT_NE(error.find("does not exist"), std::string::npos);
}

TEST_F(DrawTest, SurfaceDrawnScaledAndOntoItself) {
  // Only the top left of the four pixels will be red, so the checks below show where that one
  // pixel lands and how large it gets.
  const rt::Handle src = target(2, 2);
  display.set_colour(rt::make_colour_rgb(255, 0, 0));
  display.draw_point(0, 0);
  display.surface_reset_target();

  const rt::Handle dst = target(10, 10);
  // At scale 2 the red pixel covers columns and rows 2 and 3. Pixel (4, 4) already belongs to a
  // clear one.
  display.draw_surface_ext(src, 2, 2, 2, 2, 0, 0xFFFFFF, 1);
  EXPECT_TRUE(near(at(dst, 2, 2), kRed));
  EXPECT_TRUE(near(at(dst, 3, 3), kRed));
  EXPECT_TRUE(near(at(dst, 4, 4), kClear));
  // The last two numbers are the size to fill: 2x2 stretched to 4x4 puts red on columns 0 and 1,
  // rows 6 and 7.
  display.draw_surface_stretched(src, 0, 6, 4, 4);
  EXPECT_TRUE(near(at(dst, 1, 7), kRed));
  EXPECT_TRUE(near(at(dst, 2, 8), kClear));

  // Onto itself: reads what was there before the draw.
  display.draw_surface(dst, 1, 0);
  // This pixel was clear and takes the red of (3, 3), one column to its left. Pixel (3, 3) stays
  // red because (2, 3) lands on it.
  EXPECT_TRUE(near(at(dst, 4, 3), kRed));
  EXPECT_TRUE(near(at(dst, 3, 3), kRed));
}

TEST_F(DrawTest, SurfacePartLandsAtThePoint) {
  const rt::Handle src = target(4, 4);
  display.set_colour(rt::make_colour_rgb(255, 0, 0));
  display.draw_point(3, 3);
  display.surface_reset_target();
  const rt::Handle dst = target(10, 10);
  // The part's own corner, not the surface's, lands on the point: pixel (3, 3) goes to 5 + 3 - 2 =
  // 6 both ways.
  display.draw_surface_part(src, 2, 2, 2, 2, 5, 5);
  EXPECT_TRUE(near(at(dst, 6, 6), kRed));
  EXPECT_TRUE(near(at(dst, 7, 7), kClear));
  // A part reaching outside the surface draws only what is inside, in place.
  display.clear(0, 0);
  // The part starts at -1, so pixel (3, 3) belongs at 0 + 3 + 1 = 4. Cutting the part to the
  // surface without moving its landing point would put it at 3.
  display.draw_surface_part(src, -1, -1, 6, 6, 0, 0);
  EXPECT_TRUE(near(at(dst, 4, 4), kRed));
}

TEST_F(DrawTest, SpriteFramesOriginScaleAndAngle) {
  const Rgba a{255, 0, 0, 255}, b{0, 255, 0, 255}, c{0, 0, 255, 255}, w{255, 255, 255, 255};
  // A strip of two 2x1 frames: [a b][c w].
  const rt::Handle sprite = display.sprite_create(solid_image(4, 1, {a, b, c, w}), 2, 0, 0);
  EXPECT_EQ(display.sprite_frame_count(sprite), 2);
  EXPECT_EQ(display.sprite_width(sprite), 2);
  EXPECT_EQ(display.sprite_height(sprite), 1);

  const rt::Handle s = target(20, 20);
  display.draw_sprite(sprite, 1, 0, 0);
  EXPECT_TRUE(near(at(s, 0, 0), c));
  EXPECT_TRUE(near(at(s, 1, 0), w));
  // Frame 3 of two is 3 mod 2 = 1, the frame holding c and w.
  display.draw_sprite(sprite, 3, 0, 1);  // the frame index wraps
  EXPECT_TRUE(near(at(s, 0, 1), c));

  display.sprite_set_origin(sprite, 1, 0);
  // The origin is the sprite's second pixel, so b lands on x = 5 and a to the left of it.
  display.draw_sprite(sprite, 0, 5, 3);  // origin on the point
  EXPECT_TRUE(near(at(s, 4, 3), a));
  EXPECT_TRUE(near(at(s, 5, 3), b));
  display.sprite_set_origin(sprite, 0, 0);

  // Each pixel becomes 2x2: a takes columns 10 and 11, b takes 12 and 13.
  display.draw_sprite_ext(sprite, 0, 10, 10, 2, 2, 0, 0xFFFFFF, 1);
  EXPECT_TRUE(near(at(s, 11, 11), a));
  EXPECT_TRUE(near(at(s, 12, 11), b));
  EXPECT_TRUE(near(at(s, 13, 11), b));
  EXPECT_TRUE(near(at(s, 14, 11), kClear));

  // The point is the edge the sprite is mirrored about, so its first pixel covers column 9 and not
  // 10.
  display.draw_sprite_ext(sprite, 0, 10, 5, -1, 1, 0, 0xFFFFFF, 1);  // mirrored to the left of x
  EXPECT_TRUE(near(at(s, 9, 5), a));
  EXPECT_TRUE(near(at(s, 8, 5), b));

  // The turn is about the point as well: the first pixel ends up in row 14, just above y = 15, and
  // the second in row 13.
  display.draw_sprite_ext(sprite, 0, 15, 15, 1, 1, 90, 0xFFFFFF, 1);  // counter-clockwise: pointing up
  EXPECT_TRUE(near(at(s, 15, 14), a));
  EXPECT_TRUE(near(at(s, 15, 13), b));
}

TEST_F(DrawTest, SpriteTintAlphaPartAndStretch) {
  const Rgba white{255, 255, 255, 255}, black{0, 0, 0, 255};
  const rt::Handle sprite = display.sprite_create(solid_image(2, 1, {white, black}));
  const rt::Handle s = target(20, 20);
  // Normal blending scales colour and alpha alike by the source alpha, even on a transparent target.
  display.draw_sprite_ext(sprite, 0, 0, 0, 1, 1, 0, rt::make_colour_rgb(255, 0, 0), 0.5);
  // The tint turns white to red, and half alpha scales it to 128. Alpha is scaled twice, 255 * 0.5
  // * 0.5 = 64, since the source alpha is weighted by itself.
  EXPECT_TRUE(near(at(s, 0, 0), {128, 0, 0, 64}));

  // The part starts at column 1 of the sprite, which leaves only the black pixel.
  display.draw_sprite_part(sprite, 0, 1, 0, 1, 1, 5, 5);
  EXPECT_TRUE(near(at(s, 5, 5), black));
  EXPECT_TRUE(near(at(s, 6, 5), kClear));

  // Two pixels over a width of four: white on columns 10 and 11, black on 12 and 13.
  display.draw_sprite_stretched(sprite, 0, 10, 10, 4, 2);
  EXPECT_TRUE(near(at(s, 11, 11), white));
  EXPECT_TRUE(near(at(s, 12, 11), black));
  EXPECT_TRUE(near(at(s, 14, 11), kClear));
}

// Opaque texels are copied, clear ones leave the target, partly clear ones
// blend: the same whether the sprite lands unscaled, mirrored or stretched.
TEST_F(DrawTest, SpriteTexelsCopyBlendOrSkipAtAnyScale) {
  const Rgba green{0, 255, 0, 255}, half_blue{0, 0, 255, 128}, white{255, 255, 255, 255}, black{0, 0, 0, 255};
  // The blue's alpha of 128 leaves 127 of the red and adds 128 of blue. Alpha is 128 * 128 / 255 +
  // 127, about 191.
  const Rgba blended{127, 0, 128, 191};  // half blue over red
  const rt::Handle sprite = display.sprite_create(solid_image(5, 1, {green, half_blue, kClear, white, black}));
  struct Case {
    const char* name;
    double x, x_scale;
    std::vector<Rgba> row;  // the target's pixels from x = 0
  };
  // Mirrored at x = 7 the sprite runs from column 6 down to 2, so its row reads backwards. Doubled
  // from 0 it fills ten columns, and the eleventh shows that it stops there.
  const Case cases[] = {
      {"unscaled", 2, 1, {kRed, kRed, green, blended, kRed, white, black, kRed}},
      {"mirrored", 7, -1, {kRed, kRed, black, white, kRed, blended, green, kRed}},
      {"doubled", 0, 2, {green, green, blended, blended, kRed, kRed, white, white, black, black, kRed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const rt::Handle s = target(12, 3, rt::make_colour_rgb(255, 0, 0), 1);
    display.draw_sprite_ext(sprite, 0, c.x, 1, c.x_scale, 1, 0, rt::kColourWhite, 1);
    for (std::size_t x = 0; x < c.row.size(); ++x) {
      SCOPED_TRACE(x);
      EXPECT_TRUE(near(at(s, static_cast<int>(x), 1), c.row[x]));
      // The sprite is one row high and drawn at y = 1, so the row above must keep the background.
      EXPECT_TRUE(near(at(s, static_cast<int>(x), 0), kRed));
    }
    display.surface_reset_target();
  }
}

// Text is white but for its alpha and drawn in a colour: each texel gives
// the tint at the texel's alpha, whichever way the sprite lands, and texels
// of another colour are tinted as ever.
TEST_F(DrawTest, ATintedSpriteLandsAlikeUnscaledAndMirrored) {
  const Rgba white{255, 255, 255, 255}, half_white{255, 255, 255, 128}, green_half{0, 255, 0, 128},
      grey{100, 100, 100, 255};
  const rt::Handle sprite = display.sprite_create(solid_image(5, 1, {white, half_white, kClear, green_half, grey}));
  const rt::Colour tint = rt::make_colour_rgb(200, 100, 50);
  // Draws the sprite on a fresh red row and returns its eight pixels. The target is popped before
  // returning, so the calls don't nest.
  const auto row_of = [&](double x, double x_scale) {
    const rt::Handle s = target(8, 1, rt::make_colour_rgb(255, 0, 0), 1);
    display.draw_sprite_ext(sprite, 0, x, 0, x_scale, 1, 0, tint, 1);
    std::vector<Rgba> row;
    for (int i = 0; i < 8; ++i) row.push_back(at(s, i, 0));
    display.surface_reset_target();
    return row;
  };
  // Drawn from 1 to the right and from 6 to the left, the sprite covers the same pixels 1 to 5.
  // Pixel i of one row therefore matches pixel 6 - i of the other.
  const std::vector<Rgba> unscaled = row_of(1, 1), mirrored = row_of(6, -1);
  EXPECT_TRUE(near(unscaled[1], {200, 100, 50, 255})) << "an opaque white texel is the tint";
  // Red is 200 * 128 / 255 + 255 * 127 / 255 = 227. The tint multiplies the texel before blending,
  // so the half green texel two lines down keeps only its green, 100, and adds 50.
  EXPECT_TRUE(near(unscaled[2], {227, 50, 25, 191})) << "half white: the tint at half over red";
  EXPECT_TRUE(near(unscaled[3], kRed)) << "a clear texel leaves the target";
  EXPECT_TRUE(near(unscaled[4], {127, 50, 0, 191})) << "half green tinted, over red";
  EXPECT_TRUE(near(unscaled[5], {78, 39, 20, 255})) << "grey tinted";
  // The sprite covers pixels 1 to 5 either way, the other way round.
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    const Rgba a = unscaled[static_cast<std::size_t>(i)], b = mirrored[static_cast<std::size_t>(6 - i)];
    // Compared exactly, without the tolerance of near(): the two ways of drawing have to agree to
    // the last bit, rounding included.
    EXPECT_EQ(std::make_tuple(a.r, a.g, a.b, a.a), std::make_tuple(b.r, b.g, b.b, b.a));
  }
}

// A long row, unscaled, is blended several texels at a time; mirrored it
// is blended one by one. Drawn both ways over a background mirrored with
// it, every alpha over every kind of pixel must come out the same, in white
// (text) and in colour, tinted or not.
TEST_F(DrawTest, LongRowsBlendAlikeUnscaledAndMirrored) {
  constexpr int kWidth = 263;  // not a multiple of any group of texels
  // Keeps the low eight bits, so the growing products below wrap round into byte range, as 7 * 37
  // = 259 becomes 3.
  const auto byte = [](int v) { return static_cast<std::uint8_t>(v & 0xFF); };
  rt::Image texels, ground;
  texels.width = kWidth;
  ground.width = kWidth;
  texels.height = ground.height = 1;
  for (int i = 0; i < kWidth; ++i) {
    // Opaque and clear runs, then every alpha; runs of white between texels of other colours.
    const std::uint8_t alpha = i < 12 ? byte(i / 4 % 2 * 255) : byte(i * 37);
    // Out of every 23 texels 17 are white and 6 coloured. As 23 is odd, the changes between them
    // fall at shifting places within groups of 4, 8 or 16.
    texels.pixels.push_back(i % 23 < 17 ? rt::pack_rgba(255, 255, 255, alpha)
                                        : rt::pack_rgba(byte(i * 7), byte(255 - i), 90, alpha));
    ground.pixels.push_back(rt::pack_rgba(byte(i * 13), byte(i * 5), byte(255 - i), byte(i * 11)));
  }
  const rt::Handle sprite = display.sprite_create(texels);
  const rt::Handle background = display.sprite_create(ground);
  // White leaves the texels as they are, the second tint changes every channel, and black reduces
  // the colour to nothing so that only alpha matters.
  for (const rt::Colour tint : {rt::kColourWhite, rt::make_colour_rgb(200, 100, 50), rt::make_colour_rgb(0, 0, 0)}) {
    SCOPED_TRACE(tint);
    const auto row_of = [&](double x, double x_scale) {
      const rt::Handle s = target(kWidth, 1);
      // The background goes down first, at the same place and scale as the sprite. Both are
      // mirrored together, so every texel meets the same background pixel in either direction.
      display.draw_sprite_ext(background, 0, x, 0, x_scale, 1, 0, rt::kColourWhite, 1);
      display.draw_sprite_ext(sprite, 0, x, 0, x_scale, 1, 0, tint, 1);
      std::vector<Rgba> row;
      for (int i = 0; i < kWidth; ++i) row.push_back(at(s, i, 0));
      display.surface_reset_target();
      display.surface_free(s);
      return row;
    };
    // Mirrored about x = kWidth the row fills pixels 262 down to 0, so pixel i of one row matches
    // kWidth - 1 - i of the other.
    const std::vector<Rgba> unscaled = row_of(0, 1), mirrored = row_of(kWidth, -1);
    for (int i = 0; i < kWidth; ++i) {
      SCOPED_TRACE(i);
      const Rgba a = unscaled[static_cast<std::size_t>(i)], b = mirrored[static_cast<std::size_t>(kWidth - 1 - i)];
      EXPECT_EQ(std::make_tuple(a.r, a.g, a.b, a.a), std::make_tuple(b.r, b.g, b.b, b.a));
    }
  }
}

TEST_F(DrawTest, SpriteLoadFailuresAndEmptySprites) {
  std::string error;
  EXPECT_EQ(display.sprite_add(temp_path("missing.png"), 1, 0, 0, &error), -1);
  EXPECT_FALSE(error.empty());

  const std::string corrupt = temp_path("corrupt.png");
  // The file begins with a proper PNG signature, so it is recognisable as a picture by its first
  // bytes and has to fail on what follows.
  std::ofstream(corrupt, std::ios::binary) << "\x89PNG\r\n\x1a\nnot really a picture";
  // Emptied so that the check below can't pass on the message of the missing file.
  error.clear();
  EXPECT_EQ(display.sprite_add(corrupt, 1, 0, 0, &error), -1);
  EXPECT_FALSE(error.empty());
  std::filesystem::remove(corrupt);

  const rt::Handle s = target(4, 4);
  display.draw_sprite(-1, 0, 0, 0);  // what a failed load returned: draws nothing
  // Only -1 is quietly ignored. A handle that was never given out is an error.
  EXPECT_THROW(display.draw_sprite(9999, 0, 0, 0), rt::RuntimeError);

  // An empty sprite is a valid handle with no frames: drawing it does nothing until sprite_replace
  // fills it under the same handle. Once deleted, the handle throws.
  const rt::Handle later = display.sprite_create_empty();
  EXPECT_EQ(display.sprite_frame_count(later), 0);
  display.draw_sprite(later, 0, 0, 0);
  EXPECT_EQ(at(s, 0, 0), kClear);
  display.sprite_replace(later, solid_image(1, 1, {kRed}));
  display.draw_sprite(later, 0, 0, 0);
  EXPECT_TRUE(near(at(s, 0, 0), kRed));

  display.sprite_delete(later);
  EXPECT_FALSE(display.sprite_exists(later));
  EXPECT_THROW(display.draw_sprite(later, 0, 0, 0), rt::RuntimeError);
}

TEST_F(DrawTest, ImageFilesBecomeSprites) {
  const std::string dir = test_support::fixture_dir() + std::string("/images/");
  rt::Image gif;
  std::string error;
  // The file is also loaded directly to learn how many frames it holds, so the test doesn't depend
  // on a written-down number.
  ASSERT_TRUE(rt::load_image_file(dir + "animation.gif", gif, &error)) << error;
  const rt::Handle animation = display.sprite_add(dir + "animation.gif", 1, 0, 0, &error);
  ASSERT_GE(animation, 1) << error;
  // The first frame is the image itself and the others are in frames_extra. A count of 1 passed to
  // sprite_add still gives every frame of the animation.
  EXPECT_EQ(display.sprite_frame_count(animation), 1 + static_cast<int>(gif.frames_extra.size()));
  EXPECT_EQ(display.sprite_width(animation), gif.width);

  for (const char* bad : {"corrupt.jpg", "bomb_area.png", "not_an_image.bmp"}) {
    error.clear();
    EXPECT_EQ(display.sprite_add(dir + bad, 1, 0, 0, &error), -1) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST_F(DrawTest, TexturedTriangleListSamplesTheSurface) {
  const rt::Handle src = target(2, 2);
  display.set_colour(rt::make_colour_rgb(255, 0, 0));
  display.draw_point(1, 1);
  display.surface_reset_target();
  const rt::Handle dst = target(8, 8);
  // Texture coordinates run from 0 to 1 across the surface. Pixel (4, 4), sampled at its centre,
  // reads 4.5 / 8 * 2 = 1.125, the red texel; (2, 2) reads 0.625, a clear one.
  std::vector<rt::TriangleVertex> quad = {
      {0, 0, 0, 0}, {8, 0, 1, 0}, {8, 8, 1, 1}, {0, 0, 0, 0}, {8, 8, 1, 1}, {0, 8, 0, 1}, {1, 1, 0, 0}};
  display.draw_triangle_list_surface(src, quad);  // the seventh vertex is ignored
  EXPECT_TRUE(near(at(dst, 6, 6), kRed));
  EXPECT_TRUE(near(at(dst, 4, 4), kRed));
  EXPECT_TRUE(near(at(dst, 2, 2), kClear));
  EXPECT_TRUE(near(at(dst, 6, 1), kClear));

  display.clear(0, 0);
  // Without a texture the vertex colours are used, and 0x0000FF is red. The slanted edge runs from
  // (8, 0) to (0, 8), so (7, 7) lies outside.
  display.draw_triangle_list({{0, 0, 0, 0, 0x0000FF, 1}, {8, 0, 0, 0, 0x0000FF, 1}, {0, 8, 0, 0, 0x0000FF, 1}});
  EXPECT_TRUE(near(at(dst, 1, 1), kRed));
  EXPECT_TRUE(near(at(dst, 7, 7), kClear));
}

TEST_F(DrawTest, OddNumbersAreHarmless) {
  const double nan = std::nan(""), inf = INFINITY;
  const rt::Handle sprite = display.sprite_create(solid_image(2, 2, {kRed, kRed, kRed, kRed}));
  const rt::Handle s = target(16, 16);
  display.set_colour(0xFFFFFF);
  // Most calls here have no check of their own: they pass by returning without a crash, an
  // exception or an endless loop.
  display.draw_rectangle(nan, 0, 5, inf, false);
  display.draw_line(0, 0, nan, 5, 2);
  display.draw_line(0, 0, 1e300, -1e300, 1e300);
  display.draw_circle(nan, 5, 1e30, false);
  display.draw_triangle(0, 0, inf, 0, 0, -inf, false);
  display.draw_sprite_ext(sprite, nan, 4, 4, nan, inf, nan, 0xFFFFFF, nan);
  display.draw_sprite_ext(sprite, 1e300, 4, 4, 1e-30, 1e30, 1e300, 0xFFFFFF, 1);
  display.draw_sprite_part(sprite, 0, nan, -1e300, inf, 1e300, 0, 0);
  display.draw_triangle_list_sprite(sprite, 0, {{0, 0, nan, inf}, {16, 0, 1e30, 0}, {0, 16, 0, -1e30}});
  display.set_clip(nan, -inf, inf, 1e300);
  display.draw_rectangle(0, 0, 3, 3, false);
  // The clip was set from numbers that mean nothing, so it is lifted before the last point is
  // drawn and read.
  display.reset_clip();
  display.set_alpha(nan);
  display.draw_point(15, 15);
  // The point must be opaque although the alpha was set to a value that is not a number.
  EXPECT_EQ(at(s, 15, 15).a, 255);
}

TEST_F(DrawTest, SavedSurfaceLoadsBackTheSame) {
  const rt::Handle s = target(3, 2);
  display.set_colour(rt::make_colour_rgb(10, 200, 30));
  display.draw_point(0, 0);
  display.set_alpha(0.5);
  // A partly clear pixel beside an opaque one and untouched ones, so the file has to carry alpha
  // as well as colour.
  display.draw_point(2, 1);
  const std::string path = temp_path("saved.png");
  std::string error;
  ASSERT_TRUE(display.surface_save(s, path, &error)) << error;

  std::ifstream in(path, std::ios::binary);
  // Filled with zeros, so a file shorter than eight bytes fails the comparison and no stray memory
  // is read.
  char signature[8] = {};
  in.read(signature, 8);
  EXPECT_EQ(std::string(signature, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  rt::Image back;
  ASSERT_TRUE(rt::load_image_file(path, back, &error)) << error;
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  // Compared exactly: saving and loading may not change a single channel, not even the colour
  // under a partial alpha.
  EXPECT_EQ(back.pixels, display.surface_read_pixels(s).pixels);

  // And as a sprite.
  const rt::Handle sprite = display.sprite_add(path, 1, 0, 0, &error);
  ASSERT_GE(sprite, 1) << error;
  EXPECT_EQ(display.sprite_width(sprite), 3);
  // Removed only here, since both the image and the sprite are loaded from it.
  std::filesystem::remove(path);

  // A folder that doesn't exist makes the save return false with a message, and nothing is thrown.
  EXPECT_FALSE(display.surface_save(s, "/nonexistent-folder/x.png", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace

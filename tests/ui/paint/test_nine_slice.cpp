// The nine-slice box: which pieces of the frame land where, in each layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/graphics/display.h"
#include "ui/assets.h"
#include "ui/paint/nine_slice.h"
#include "ui/paint/paint_scene.h"
#include "ui/golden.h"
#include "ui/ui_world.h"

namespace {

using paint_test::pixel;
using paint_test::scene;
using ui::Colour;

// Checks the nine-slice box by the sprite-part calls it logs and by the pixels it leaves. pieces()
// draws a sprite button under the draw log and reduces each line to place, size and source, which
// the layout table compares. The other tests render through scene() and read pixels back or match
// a golden picture. Throughout, a side of the frame is e = 26 + 6 * border wide, and the far sides
// are counted back from 256.
class NineSliceTest : public ::testing::Test {
 protected:
  rt::Display& display() { return world.display(); }
  // The pieces a box is drawn with, as "x,y WxH from l,t".
  std::vector<std::string> pieces(double width, double height, double border) {
    const rt::Handle sprite = world.assets().sprite(ui::SpriteId::button_box);
    const auto lines = paint_test::logged(display(), [&] {
      ui::paint::draw_sprite_button(world.context(), width, height, 7, Colour::bgr(0x0033DD), border);
    });
    std::vector<std::string> out;
    // Tint, image and frame are the same for each piece, so they are matched as one text and cut
    // out. The BGR value 0x0033DD is logged as #DD3300.
    const std::string tail = " #DD3300 image " + std::to_string(sprite) + " frame 7 \"";
    for (const std::string& line : lines) {
      EXPECT_EQ(line.rfind("sprite part ", 0), 0u) << line;
      const std::size_t at = line.find(tail);
      EXPECT_NE(at, std::string::npos) << line;
      if (at == std::string::npos) continue;
      // The 12 skips "sprite part ", and the tail takes the opening quote with it, which leaves a
      // text such as 26,26 48x8 from 26,26 and the closing quote.
      std::string piece = line.substr(12, at - 12) + " " + line.substr(at + tail.size());
      piece.pop_back();  // the closing quote
      out.push_back(piece);
    }
    return out;
  }

  ui_test::UiWorld world;
};

// The lists are compared in order because a later piece covers an earlier one where they overlap.
// A side no longer than 2e loses its middle span, which leaves six pieces, or four when both sides
// are that short.
TEST_F(NineSliceTest, EachLayoutDrawsItsPiecesInOrder) {
  struct Case {
    const char* name;
    double width, height, border;
    std::vector<std::string> pieces;
  };
  // At width 100 and e 26 the middle is 100 - 52 = 48 wide, and the right side starts at 74, read
  // from 256 - 26 = 230. Width 51 gives each side its half rounded up, 26, so the right one starts
  // at 25. Width 40 cuts both to 20, the right one read from 236 to keep its outer edge.
  const Case cases[] = {
      {"full, border 0", 100, 60, 0,
       {"26,26 48x8 from 26,26", "0,0 26x26 from 0,0", "0,34 26x26 from 0,230", "26,0 48x26 from 26,0",
        "26,34 48x26 from 26,230", "74,0 26x26 from 230,0", "74,34 26x26 from 230,230", "0,26 26x8 from 0,26",
        "74,26 26x8 from 230,26"}},
      {"full, border 1", 160, 120, 1,
       {"32,32 96x56 from 32,32", "0,0 32x32 from 0,0", "0,88 32x32 from 0,224", "32,0 96x32 from 32,0",
        "32,88 96x32 from 32,224", "128,0 32x32 from 224,0", "128,88 32x32 from 224,224", "0,32 32x56 from 0,32",
        "128,32 32x56 from 224,32"}},
      {"narrow, meeting", 52, 100, 0,
       {"0,0 26x26 from 0,0", "0,74 26x26 from 0,230", "0,26 26x48 from 0,26", "26,26 26x48 from 230,26",
        "26,0 26x26 from 230,0", "26,74 26x26 from 230,230"}},
      {"narrow, overlapping by one", 51, 100, 0,
       {"0,0 26x26 from 0,0", "0,74 26x26 from 0,230", "0,26 26x48 from 0,26", "25,26 26x48 from 230,26",
        "25,0 26x26 from 230,0", "25,74 26x26 from 230,230"}},
      {"narrow within the tolerance", 52.000005, 100, 0,
       {"0,0 26x26 from 0,0", "0,74 26x26 from 0,230", "0,26 26x48 from 0,26", "26,26 26x48 from 230,26",
        "26,0 26x26 from 230,0", "26,74 26x26 from 230,230"}},
      {"narrow, cut", 40, 100, 0,
       {"0,0 20x26 from 0,0", "0,74 20x26 from 0,230", "0,26 20x48 from 0,26", "20,26 20x48 from 236,26",
        "20,0 20x26 from 236,0", "20,74 20x26 from 236,230"}},
      {"small", 40, 40, 0,
       {"0,0 20x20 from 0,0", "0,20 20x20 from 0,236", "20,0 20x20 from 236,0", "20,20 20x20 from 236,236"}},
      {"low, overlapping by one", 100, 51, 0,
       {"0,0 26x26 from 0,0", "26,0 48x26 from 26,0", "74,0 26x26 from 230,0", "0,25 26x26 from 0,230",
        "26,25 48x26 from 26,230", "74,25 26x26 from 230,230"}},
      {"border -1 (e 20)", 60, 30, -1,
       {"0,0 20x15 from 0,0", "20,0 20x15 from 20,0", "40,0 20x15 from 236,0", "0,15 20x15 from 0,241",
        "20,15 20x15 from 20,241", "40,15 20x15 from 236,241"}},
  };
  for (const Case& c : cases) EXPECT_EQ(pieces(c.width, c.height, c.border), c.pieces) << c.name;
}

// Corner pixels are copied, never stretched: along every side each pixel of
// the band comes from the same distance to that side of the frame, in every
// layout and at every border the appearance window offers.
TEST_F(NineSliceTest, CornersAndBandsKeepTheirPixelsAtEveryBorderAndLayout) {
  rt::Display& d = display();
  // The sprite's red is its column and its green its row, so a drawn pixel tells where it was
  // copied from.
  const rt::Handle grid = paint_test::coordinate_sprite(d, 256, 256);
  for (int border = -1; border <= 8; ++border) {
    const int e = 26 + 6 * border, t = 2 * e;
    // In order: full, narrow, small, low, and exactly 2e both ways. As t is even, t - 7, t - 3 and
    // t - 1 are odd, and the two halves share one pixel there.
    const int sizes[][2] = {{t + 31, t + 17}, {t - 7, t + 20}, {t - 10, t - 3}, {t + 25, t - 1}, {t, t}};
    for (const auto& size : sizes) {
      const int w = size[0], h = size[1];
      const rt::Image image = scene(
          d, w, h, [&] { ui::paint::draw_nine_slice(d, grid, w, h, 0, ui::kWhite, border); }, true);
      // A side takes at most half the box, rounded up. With e 20 and w 33 that is 33 - 16 = 17, so
      // both pieces cover column 16.
      const int band_x = std::min(e, w - w / 2), band_y = std::min(e, h - h / 2);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const rt::Rgba p = pixel(image, x, y);
          const std::string where = "border " + std::to_string(border) + ", " + std::to_string(w) + "x" +
                                    std::to_string(h) + " at " + std::to_string(x) + "," + std::to_string(y);
          ASSERT_EQ(p.a, 255) << where << ": the box is covered";
          // Where two cut pieces overlap, the later (right, bottom) one shows.
          if (x < std::min(band_x, w / 2)) {
            ASSERT_EQ(p.r, x) << where;
          }
          // Counted from the far edge: the last column must read 255. With w 33 the check starts
          // at column 16, which must read 256 - 17 = 239, from the right piece.
          if (x >= std::max(w - band_x, w / 2)) {
            ASSERT_EQ(p.r, 256 - (w - x)) << where;
          }
          if (y < std::min(band_y, h / 2)) {
            ASSERT_EQ(p.g, y) << where;
          }
          if (y >= std::max(h - band_y, h / 2)) {
            ASSERT_EQ(p.g, 256 - (h - y)) << where;
          }
        }
      }
    }
  }
}

TEST_F(NineSliceTest, NothingFitsNothingIsDrawn) {
  rt::Display& d = display();
  const rt::Handle grid = paint_test::coordinate_sprite(d, 256, 256);
  const std::array<double, 2> sizes[] = {{0, 80}, {80, 0}, {-5, -5}, {INFINITY, 80}, {NAN, 80}};
  for (const auto& size : sizes) {
    const rt::Image image = scene(d, 100, 100, [&] { ui::paint::draw_nine_slice(d, grid, size[0], size[1], 0, ui::kWhite, 0); }, true);
    EXPECT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(), [](std::uint32_t p) { return rt::unpack_rgba(p).a == 0; }))
        << size[0] << "x" << size[1];
  }
  // At border 17 the middle span is 0: only the corners are left.
  const rt::Image image = scene(d, 300, 300, [&] { ui::paint::draw_nine_slice(d, grid, 300, 300, 0, ui::kWhite, 17); }, true);
  // Here e is 26 + 6 * 17 = 128, so the corners use up the whole frame. The right one starts at
  // 300 - 128 = 172, and pixel 150 lies in the gap between them.
  EXPECT_EQ(pixel(image, 0, 0), (rt::Rgba{0, 0, 0, 255}));
  EXPECT_EQ(pixel(image, 299, 299), (rt::Rgba{255, 255, 0, 255}));
  EXPECT_EQ(pixel(image, 150, 150).a, 0) << "no middle";
}

// The alpha and colour set beforehand would show in the pixels if the box used them, and both must
// read back unchanged afterwards.
TEST_F(NineSliceTest, TintAppliesAtFullAlphaAndTheDrawStateIsKept) {
  rt::Display& d = display();
  const rt::Handle white = d.sprite_create([] {
    rt::Image image;
    image.width = image.height = 256;
    image.pixels.assign(256 * 256, rt::pack_rgba(255, 255, 255, 255));
    return image;
  }());
  d.set_alpha(0.25);
  d.set_colour(0x123456);
  const rt::Image image = scene(d, 80, 60, [&] {
    ui::paint::draw_nine_slice(d, white, 80, 60, 0, Colour::bgr(0x0033DD), 1);
  });
  // With 2e = 64, 80 x 60 is the low layout. The three points lie in the top left corner, the
  // lower piece of the middle column and the bottom right corner.
  EXPECT_EQ(pixel(image, 0, 0), (rt::Rgba{0xDD, 0x33, 0x00, 255}));
  EXPECT_EQ(pixel(image, 40, 30), (rt::Rgba{0xDD, 0x33, 0x00, 255}));
  EXPECT_EQ(pixel(image, 79, 59), (rt::Rgba{0xDD, 0x33, 0x00, 255}));
  EXPECT_EQ(d.alpha(), 0.25);
  EXPECT_EQ(d.colour(), 0x123456u);
  d.set_alpha(1);
}

}  // namespace

namespace {

// Each border the appearance window offers, and the main window's -1, in a
// row: full, narrow, small and low, the cut ones once meeting, once overlapping.
TEST_F(NineSliceTest, GoldenBordersInEveryLayout) {
  rt::Display& d = display();
  constexpr int kGap = 6;
  int height = kGap;
  // Must add up the same steps as y below: the tallest box of a row, t + 12, and a gap. The width
  // is fixed instead: at border 8 the row ends at 809 of 816, so larger cases need a wider scene.
  for (int border = -1; border <= 8; ++border) height += 2 * (26 + 6 * border) + 12 + kGap;
  const rt::Image image = scene(d, 816, height, [&] {
    int y = kGap;
    for (int border = -1; border <= 8; ++border) {
      const int t = 2 * (26 + 6 * border);
      const int sizes[][2] = {{t + 24, t + 12}, {t - 9, t + 12}, {t - 6, t - 10}, {t + 24, t - 9}, {t, t - 8}};
      int x = kGap;
      for (const auto& size : sizes) {
        // The button takes no position, so each box is drawn at the origin of its own surface and
        // then placed in the scene, once the target is reset.
        const rt::Handle surface = d.surface_create(size[0], size[1]);
        d.surface_set_target(surface);
        ui::paint::draw_sprite_button(world.context(), size[0], size[1], 7, ui::kWhite, border);
        d.surface_reset_target();
        d.draw_surface(surface, x, y);
        d.surface_free(surface);
        x += size[0] + kGap;
      }
      y += t + 12 + kGap;
    }
  });
  EXPECT_TRUE(ui_test::matches_golden(image, "nine_slice_borders"));
}

}  // namespace

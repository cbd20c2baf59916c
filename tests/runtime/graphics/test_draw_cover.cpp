// Drawing over what an opaque fill later paints over is skipped, and opaque
// fills take a shorter path: neither may change a pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runtime/graphics/draw_list.h"
#include "runtime/graphics/draw_raster.h"

namespace {

using rt::raster::Blend;
using rt::raster::Bounds;
using rt::raster::Canvas;
using rt::raster::DrawList;
using rt::raster::Paint;
using rt::raster::Texture;

constexpr int kCoverSide = 64;

// Every pixel a different colour, so a skipped draw that should show is seen.
Texture cover_background() {
  Texture t;
  t.resize(kCoverSide, kCoverSide);
  for (int i = 0; i < kCoverSide * kCoverSide; ++i) t.pixels[static_cast<std::size_t>(i)] = 0x80000000u + 2654435761u * i;
  return t;
}

std::string texture_difference(const Texture& a, const Texture& b) {
  for (int i = 0; i < kCoverSide * kCoverSide; ++i)
    if (a.pixels[static_cast<std::size_t>(i)] != b.pixels[static_cast<std::size_t>(i)])
      return "pixel " + std::to_string(i % kCoverSide) + "," + std::to_string(i / kCoverSide) + " differs";
  return "";
}

// Records a draw into the list and draws it at once into the target.
struct BothWays {
  DrawList& list;
  Texture& target;
  Bounds clip{0, 0, kCoverSide, kCoverSide};
  Blend blend = Blend::Normal;

  Canvas canvas() { return {&target, clip, blend, false}; }
  void rect(float x0, float y0, float x1, float y1, Paint p) {
    list.fill_rect(canvas(), x0, y0, x1, y1, p);
    rt::raster::fill_rect(canvas(), x0, y0, x1, y1, p);
  }
  void gradient(float x0, float y0, float x1, float y1, Paint a, Paint b, Paint c, Paint d) {
    list.fill_rect_gradient(canvas(), x0, y0, x1, y1, a, b, c, d);
    rt::raster::fill_rect_gradient(canvas(), x0, y0, x1, y1, a, b, c, d);
  }
  void circle(float cx, float cy, float r, Paint p) {
    list.fill_circle(canvas(), cx, cy, r, p, false);
    rt::raster::fill_circle(canvas(), cx, cy, r, p, false);
  }
};

constexpr Paint kCoverRed{0.9f, 0.1f, 0.2f, 1}, kCoverBlue{0.1f, 0.3f, 0.8f, 1}, kCoverGrey{0.5f, 0.5f, 0.5f, 1},
    kCoverShade{0.47f, 0.47f, 0.47f, 1};

// A window: a darkening shadow, an opaque body and a shaded panel over it.
void cover_window(BothWays& d, float x, float y, float w, float h, float panel_alpha = 1) {
  d.blend = Blend::Subtractive;
  d.rect(x - 10, y - 20, x + w + 10, y + h + 10, kCoverShade);
  d.blend = Blend::Normal;
  d.rect(x, y, x + w, y + h, kCoverGrey);
  d.gradient(x + 3, y + 3, x + w - 3, y + h - 3, {0.27f, 0.27f, 0.27f, panel_alpha}, {0.2f, 0.2f, 0.2f, 1},
             {0.15f, 0.15f, 0.15f, 1}, kCoverBlue);
}

struct StackCase {
  const char* what;
  std::function<void(BothWays&)> draw;
};

TEST(DrawCover, ReplayingOverOpaqueFillsGivesThePixelsOfDrawingAtOnce) {
  const StackCase cases[] = {
      {"stacked windows, the top one off centre",
       [](BothWays& d) {
         for (int i = 0; i < 4; ++i) cover_window(d, 20.0f - 3 * i, 22.0f - 3 * i, 20.0f + 6 * i, 16.0f + 6 * i);
         cover_window(d, 9.5f, 30.25f, 37, 25);
       }},
      {"a panel just short of opaque hides nothing",
       [](BothWays& d) {
         cover_window(d, 20, 22, 20, 16);
         cover_window(d, 12, 24, 36, 30, 0.999f);
       }},
      {"a clipped cover hides only what it paints",
       [](BothWays& d) {
         d.circle(30, 30, 20, kCoverRed);
         d.clip = {10, 5, 40, 37};
         d.rect(0, 0, 64, 64, kCoverBlue);
         d.clip = {0, 0, kCoverSide, kCoverSide};
         d.blend = Blend::Additive;
         d.rect(20, 20, 50, 50, {0.2f, 0.2f, 0.2f, 0.5f});
       }},
      {"covers in the other blends hide nothing",
       [](BothWays& d) {
         d.circle(30, 30, 20, kCoverRed);
         d.blend = Blend::Additive;
         d.rect(5, 5, 60, 60, kCoverBlue);
         d.blend = Blend::Subtractive;
         d.gradient(0, 0, 50, 50, kCoverRed, kCoverBlue, kCoverGrey, kCoverRed);
       }},
      {"half-pixel edges and mirrored corners",
       [](BothWays& d) {
         d.circle(30, 30, 20, kCoverRed);
         d.rect(40.5f, 10.49f, 9.51f, 50.5f, kCoverBlue);
         d.gradient(47.2f, 52.7f, 11.6f, 12.4f, kCoverRed, kCoverBlue, kCoverGrey, kCoverRed);
         d.rect(30, 30, 31, 31, kCoverRed);
       }},
      {"not a number as a corner",
       [](BothWays& d) {
         d.circle(30, 30, 20, kCoverRed);
         d.gradient(NAN, 4, 30, 40, kCoverRed, kCoverBlue, kCoverGrey, kCoverRed);
         d.rect(4, NAN, 30, 40, kCoverBlue);
       }},
      {"many small covers",
       [](BothWays& d) {
         d.gradient(0, 0, 64, 64, kCoverRed, kCoverBlue, kCoverGrey, kCoverRed);
         for (int i = 0; i < 60; ++i) d.rect(i, (i * 7) % 60, i + 3.0f, (i * 7) % 60 + 4.0f, i % 2 ? kCoverBlue : kCoverGrey);
         d.blend = Blend::Subtractive;
         d.rect(2, 2, 62, 62, kCoverShade);
       }},
  };
  const Bounds areas[] = {{0, 0, kCoverSide, kCoverSide}, {7, 13, 41, 29}, {-5, 30, 90, 33}};
  for (const StackCase& c : cases) {
    SCOPED_TRACE(c.what);
    DrawList list;
    list.reset(kCoverSide, kCoverSide);
    Texture direct = cover_background();
    BothWays both{list, direct};
    c.draw(both);
    for (const Bounds& area : areas) {
      SCOPED_TRACE("area " + std::to_string(area.x0) + "," + std::to_string(area.y0));
      Texture replayed = cover_background();
      Texture expected = cover_background();
      list.replay(replayed, area);
      // Outside the area nothing changes; inside it, what drawing at once gave.
      for (int y = std::max(area.y0, 0); y < std::min(area.y1, kCoverSide); ++y)
        for (int x = std::max(area.x0, 0); x < std::min(area.x1, kCoverSide); ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * kCoverSide + x;
          expected.pixels[i] = direct.pixels[i];
        }
      EXPECT_EQ(texture_difference(replayed, expected), "");
    }
  }
}

// Added onto transparent black, an opaque colour lands unchanged: the
// general blending path, to hold the opaque path's pixels against.
TEST(DrawCover, AnOpaqueGradientGivesThePixelsOfTheBlendingPath) {
  struct Case {
    float x0, y0, x1, y1;
    Paint a, b, c, d;
  } cases[] = {
      {0, 0, 64, 64, kCoverRed, kCoverBlue, kCoverGrey, {0, 1, 0.5f, 1}},
      {3.3f, 5.5f, 12.7f, 9.5f, kCoverBlue, kCoverRed, kCoverRed, kCoverGrey},  // widths not a multiple of four
      {50.5f, 60.5f, 10.2f, 1.5f, {1.5f, -0.5f, 0.3f, 2}, {0, 0, 0, 1}, {1, 1, 1, 1}, kCoverShade},
      {20, 20, 21, 40, kCoverRed, kCoverBlue, kCoverGrey, kCoverRed},  // one column
      {20, 20, 45, 21, kCoverRed, kCoverBlue, kCoverGrey, kCoverRed},  // one row
      {-30, -10, 100, 90, {0.001f, 0.999f, 0.5f, 1}, kCoverBlue, {0.998f, 0.002f, 0.502f, 1}, kCoverRed},
  };
  const Bounds clips[] = {{0, 0, kCoverSide, kCoverSide}, {9, 7, 34, 30}};
  for (const Case& c : cases) {
    for (const Bounds& clip : clips) {
      SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + " clip " + std::to_string(clip.x0));
      Texture opaque = cover_background();
      rt::raster::fill_rect_gradient({&opaque, clip, Blend::Normal, false}, c.x0, c.y0, c.x1, c.y1, c.a, c.b, c.c,
                                     c.d);
      Texture added = cover_background();
      rt::raster::clear(added, clip, {0, 0, 0, 0});
      rt::raster::fill_rect_gradient({&added, clip, Blend::Additive, false}, c.x0, c.y0, c.x1, c.y1, c.a, c.b, c.c,
                                     c.d);
      // The additive path leaves uncovered pixels of the clip transparent black.
      for (std::size_t i = 0; i < added.pixels.size(); ++i)
        if (added.pixels[i] == 0) added.pixels[i] = opaque.pixels[i];
      EXPECT_EQ(texture_difference(opaque, added), "");
    }
  }
}

}  // namespace

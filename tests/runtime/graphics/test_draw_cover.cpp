// Drawing over what an opaque fill later paints over is skipped, and opaque
// fills take a shorter path: neither may change a pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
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
      {"a window under more small opaque boxes than covers are kept",
       [](BothWays& d) {
         d.circle(30, 30, 20, kCoverRed);
         cover_window(d, 12, 24, 40, 30);
         for (int i = 0; i < 80; ++i)
           d.rect(13 + (i % 9) * 4, 25 + (i / 9) * 3, 15 + (i % 9) * 4, 27 + (i / 9) * 3, i % 2 ? kCoverBlue : kCoverRed);
         d.blend = Blend::Additive;
         d.rect(0, 40, 64, 44, {0.2f, 0.2f, 0.2f, 0.5f});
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

// A gradient met again is copied from a kept copy: the copy, clipped or
// moved by whole pixels, must hold the pixels worked out the first time.
TEST(DrawCover, AnOpaqueGradientDrawnAgainGivesThePixelsOfTheFirstTime) {
  struct Case {
    float x0, y0, x1, y1;
    Paint a, b, c, d;
  } cases[] = {
      {2, 3, 62, 61, kCoverRed, kCoverBlue, kCoverGrey, {0, 1, 0.5f, 1}},
      {1.5f, 0.5f, 47.3f, 40.5f, kCoverBlue, kCoverRed, kCoverRed, kCoverGrey},
  };
  const Bounds clips[] = {{0, 0, kCoverSide, kCoverSide}, {9, 7, 34, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0));
    Texture first = cover_background();
    const Bounds whole{0, 0, kCoverSide, kCoverSide};
    rt::raster::fill_rect_gradient({&first, whole, Blend::Normal, false}, c.x0, c.y0, c.x1, c.y1, c.a, c.b, c.c, c.d);
    for (int time = 0; time < 3; ++time) {
      for (const Bounds& clip : clips) {
        for (const int shift : {0, 1, -2}) {
          Texture again = cover_background();
          rt::raster::fill_rect_gradient({&again, clip, Blend::Normal, false}, c.x0 + shift, c.y0 + shift,
                                         c.x1 + shift, c.y1 + shift, c.a, c.b, c.c, c.d);
          const Texture background = cover_background();
          for (int y = 0; y < kCoverSide; ++y)
            for (int x = 0; x < kCoverSide; ++x) {
              const bool inside = x >= clip.x0 && x < clip.x1 && y >= clip.y0 && y < clip.y1;
              const int fx = x - shift, fy = y - shift;
              const bool from_first = fx >= 0 && fx < kCoverSide && fy >= 0 && fy < kCoverSide;
              const std::size_t at = static_cast<std::size_t>(y * kCoverSide + x);
              if (!inside) {
                ASSERT_EQ(again.pixels[at], background.pixels[at]) << x << "," << y;
              } else if (from_first && first.pixels[static_cast<std::size_t>(fy * kCoverSide + fx)] !=
                                           background.pixels[static_cast<std::size_t>(fy * kCoverSide + fx)]) {
                ASSERT_EQ(again.pixels[at], first.pixels[static_cast<std::size_t>(fy * kCoverSide + fx)])
                    << "time " << time << " shift " << shift << " at " << x << "," << y;
              }
            }
        }
      }
    }
  }
}

// A gradient that blends (translucent, added or darkening, as the shading
// over every command row) is kept as well: drawn again, clipped or moved by
// whole pixels, it blends what it blends where nothing is kept, and a kept
// one never stands in for one with other corners.
TEST(DrawCover, ABlendingGradientDrawnAgainBlendsWhatItDidTheFirstTime) {
  const Paint dark{0.19f, 0.19f, 0.19f, 0}, darker{0.09f, 0.09f, 0.09f, 0};
  struct Case {
    const char* what;
    Blend blend;
    Paint a, b, c, d;
  } cases[] = {
      {"darkening rows", Blend::Subtractive, dark, dark, darker, darker},
      {"darkening rows, other corners", Blend::Subtractive, darker, darker, dark, dark},
      {"translucent", Blend::Normal, {0.9f, 0.1f, 0.2f, 0.37f}, {0.1f, 0.3f, 0.8f, 1}, {0.5f, 0.5f, 0.5f, 0.01f},
       {0, 1, 0.5f, 0.61f}},
      {"added", Blend::Additive, {0.9f, 0.1f, 0.2f, 0.43f}, {0.1f, 0.3f, 0.8f, 0.7f}, {0.5f, 0.5f, 0.5f, 0.2f},
       {0, 1, 0.5f, 0.9f}},
  };
  const Bounds whole{0, 0, kCoverSide, kCoverSide};
  auto flat = [] {
    Texture t;
    t.resize(kCoverSide, kCoverSide);
    rt::raster::clear(t, {0.8f, 0.6f, 0.3f, 0.8f});
    return t;
  };
  const float x0 = 2.5f, y0 = 1.5f, x1 = 61.5f, y1 = 40.5f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Kept gradients are per thread: on a thread of its own it is seen for the first time.
    Texture first = flat();
    std::thread([&] {
      rt::raster::fill_rect_gradient({&first, whole, c.blend, false}, x0, y0, x1, y1, c.a, c.b, c.c, c.d);
    }).join();
    struct Again {
      Bounds clip;
      int shift;
    } agains[] = {{whole, 0}, {{9, 7, 34, 30}, 0}, {whole, 3}, {{20, 11, 50, 38}, 2}};
    for (const Again& again : agains) {
      SCOPED_TRACE("clip " + std::to_string(again.clip.x0) + " shift " + std::to_string(again.shift));
      Texture drawn = flat();
      const float k = static_cast<float>(again.shift);
      rt::raster::fill_rect_gradient({&drawn, again.clip, c.blend, false}, x0 + k, y0 + k, x1 + k, y1 + k, c.a, c.b,
                                     c.c, c.d);
      Texture expected = flat();
      for (int y = std::max(again.clip.y0, again.shift); y < again.clip.y1; ++y)
        for (int x = std::max(again.clip.x0, again.shift); x < again.clip.x1; ++x)
          expected.pixels[static_cast<std::size_t>(y * kCoverSide + x)] =
              first.pixels[static_cast<std::size_t>((y - again.shift) * kCoverSide + x - again.shift)];
      EXPECT_EQ(texture_difference(drawn, expected), "");
    }
  }
}

// A window's body is larger than a tile: its gradient is kept too, and a
// kept one never stands in for one of another size or other corners.
TEST(DrawCover, AWindowSizedGradientKeptOrNotGivesThePixelsOfTheBlendingPath) {
  constexpr int kWide = 1200, kHigh = 1000;  // more pixels than a million
  const Paint grey_a{0.27f, 0.27f, 0.27f, 1}, grey_b{0.2f, 0.2f, 0.2f, 1}, grey_c{0.15f, 0.15f, 0.15f, 1};
  struct Case {
    const char* what;
    float x0, y0, x1, y1;
    Paint a, b, c, d;
    Bounds clip;
  } cases[] = {
      {"first seen", 3, 3, 1197, 997, grey_a, grey_b, grey_c, grey_b, {0, 0, kWide, kHigh}},
      {"seen again", 3, 3, 1197, 997, grey_a, grey_b, grey_c, grey_b, {0, 0, kWide, kHigh}},
      {"kept, clipped and moved", 10, 5, 1204, 999, grey_a, grey_b, grey_c, grey_b, {100, 37, 1113, 700}},
      {"other corners", 3, 3, 1197, 997, grey_b, grey_a, grey_c, kCoverBlue, {0, 0, kWide, kHigh}},
      {"other corners again", 3, 3, 1197, 997, grey_b, grey_a, grey_c, kCoverBlue, {0, 0, kWide, kHigh}},
      {"another size", 3, 3, 1150, 990, grey_a, grey_b, grey_c, grey_b, {0, 0, kWide, kHigh}},
      {"another size again", 3, 3, 1150, 990, grey_a, grey_b, grey_c, grey_b, {0, 0, kWide, kHigh}},
      {"the first once more", 3, 3, 1197, 997, grey_a, grey_b, grey_c, grey_b, {0, 0, kWide, kHigh}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Texture opaque;
    opaque.resize(kWide, kHigh);
    rt::raster::clear(opaque, {0.5f, 0.25f, 0.75f, 1});
    const std::uint32_t background = opaque.pixels[0];
    rt::raster::fill_rect_gradient({&opaque, c.clip, Blend::Normal, false}, c.x0, c.y0, c.x1, c.y1, c.a, c.b, c.c,
                                   c.d);
    // Added onto transparent black, on a thread of its own where nothing is kept yet.
    Texture added;
    added.resize(kWide, kHigh);
    std::thread([&] {
      rt::raster::fill_rect_gradient({&added, c.clip, Blend::Additive, false}, c.x0, c.y0, c.x1, c.y1, c.a, c.b, c.c,
                                     c.d);
    }).join();
    std::size_t differing = 0, first_differing = 0;
    for (std::size_t i = 0; i < added.pixels.size(); ++i) {
      const std::uint32_t want = added.pixels[i] == 0 ? background : added.pixels[i];
      if (opaque.pixels[i] != want && differing++ == 0) first_differing = i;
    }
    EXPECT_EQ(differing, 0u) << "first at " << first_differing % kWide << "," << first_differing / kWide;
  }
}

// A translucent fill over a larger area looks its answers up per channel:
// the same pixels as filling it in small pieces, pixel by pixel, in every blend.
TEST(DrawCover, ALargeTranslucentFillGivesThePixelsOfSmallOnes) {
  const Paint paints[] = {{1, 0, 0, 0.4f}, {0.2f, 0.7f, 0.9f, 0}, {0.3f, 0.6f, 0.1f, 1}, {0.8f, 0.5f, 0.25f, 0.75f}};
  for (const Blend blend : {Blend::Normal, Blend::Additive, Blend::Subtractive}) {
    for (const Paint& p : paints) {
      SCOPED_TRACE(std::to_string(static_cast<int>(blend)) + " alpha " + std::to_string(p.a));
      Texture large = cover_background();
      const Bounds whole{0, 0, kCoverSide, kCoverSide};
      rt::raster::fill_rect({&large, whole, blend, false}, 1, 2, 63, 60, p);
      Texture small = cover_background();
      for (int y = 2; y < 60; y += 8)
        for (int x = 1; x < 63; x += 8)
          rt::raster::fill_rect({&small, whole, blend, false}, static_cast<float>(x), static_cast<float>(y),
                                static_cast<float>(std::min(x + 8, 63)), static_cast<float>(std::min(y + 8, 60)), p);
      EXPECT_EQ(texture_difference(large, small), "");
    }
  }
}

// Clear texels are skipped; in the subtractive blend only black ones, as a
// clear coloured texel still darkens.
TEST(DrawCover, ClearTexelsChangeNothingUnlessTheySubtractColour) {
  Texture source;
  source.resize(2, 1);
  source.pixels[0] = 0x00000000u;  // clear black
  source.pixels[1] = 0x000080FFu;  // clear with red and some green
  for (const Blend blend : {Blend::Normal, Blend::Additive, Blend::Subtractive}) {
    for (const Paint tint : {Paint{1, 1, 1, 1}, Paint{0.5f, 1, 1, 1}}) {
      Texture target;
      target.resize(2, 1);
      target.pixels.assign(2, 0xC0806040u);
      rt::raster::blit({&target, {0, 0, 2, 1}, blend, false}, {&source, {0, 0, 2, 1}}, 0, 0, 2, 1, tint);
      EXPECT_EQ(target.pixels[0], 0xC0806040u) << static_cast<int>(blend);
      if (blend == Blend::Subtractive)
        EXPECT_NE(target.pixels[1], 0xC0806040u);
      else
        EXPECT_EQ(target.pixels[1], 0xC0806040u) << static_cast<int>(blend);
    }
  }
}

}  // namespace

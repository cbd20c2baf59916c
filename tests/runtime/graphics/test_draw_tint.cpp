// A draw list records a blit's tint as the bytes it becomes, so a fade's
// step too small to show is no change: the pixels must be those of the tint
// as given, in every blend and filter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/graphics/draw_raster.h"

namespace {

using rt::raster::Blend;
using rt::raster::Paint;
using rt::raster::Texture;

Texture blitted(Paint tint, Blend blend, bool linear) {
  Texture source;
  source.resize(4, 1);
  source.pixels = {0xFFFFFFFFu, 0x80FF4020u, 0x01020304u, 0xC0000000u};
  Texture target;
  target.resize(8, 2);
  for (std::size_t i = 0; i < target.pixels.size(); ++i) target.pixels[i] = 0xA0406080u + 0x01030507u * static_cast<std::uint32_t>(i);
  // Scaled two to one, so the linear filter mixes neighbours.
  rt::raster::blit({&target, {0, 0, 8, 2}, blend, linear}, {&source, {0, 0, 4, 1}}, 0, 0, 8, 2, tint);
  return target;
}

TEST(DrawTint, ABlitGivesTheSamePixelsWithItsTintAsRecorded) {
  std::vector<float> levels = {std::nanf(""), -0.5f, 1.5f, 0.6f, 0.601f};
  for (int k = 0; k < 256; ++k) {
    levels.push_back(static_cast<float>(k) / 255.0f);
    levels.push_back((static_cast<float>(k) + 0.499f) / 255.0f);  // just short of the next byte
    levels.push_back((static_cast<float>(k) + 0.501f) / 255.0f);
  }
  for (const float level : levels) {
    const Paint tints[] = {{level, 1, 1, 1}, {1, level, 0.3f, 1}, {0.2f, 0.7f, level, level}, {1, 1, 1, level}};
    for (const Paint& tint : tints) {
      const Paint recorded = rt::raster::blit_tint(tint);
      EXPECT_EQ(rt::raster::blit_tint(recorded).a, recorded.a) << level;
      for (const Blend blend : {Blend::Normal, Blend::Additive, Blend::Subtractive})
        for (const bool linear : {false, true})
          ASSERT_EQ(blitted(tint, blend, linear).pixels, blitted(recorded, blend, linear).pixels)
              << "level " << level << " blend " << static_cast<int>(blend) << " linear " << linear;
    }
  }
  EXPECT_EQ(rt::raster::blit_tint({1, 1, 1, 0.6f}).a, rt::raster::blit_tint({1, 1, 1, 0.601f}).a);
}

}  // namespace

// Golden images of the drawing properties the windows rely on, each drawn
// into a small surface: rectangle corners, subtractive blending, parts of a
// sprite frame, clipping, textured triangle lists, gradient and transformed
// text, and a lost surface made again. The pixels that matter are also
// checked one by one, so a golden written wrongly would not pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "golden.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "ui/assets.h"
#include "ui_world.h"

namespace {

using rt::make_colour_rgb;
using ui_test::Tolerance;

class RuntimeGoldenTest : public ::testing::Test {
 protected:
  // Draws into a fresh surface cleared to opaque dark grey and returns it.
  rt::Image scene(int width, int height, const std::function<void(rt::Display&)>& draw) {
    rt::Display& d = display();
    const rt::Handle surface = d.surface_create(width, height);
    d.surface_set_target(surface);
    d.clear(make_colour_rgb(32, 32, 32), 1);
    draw(d);
    d.surface_reset_target();
    rt::Image image = d.surface_read_pixels(surface);
    d.surface_free(surface);
    return image;
  }
  static rt::Rgba at(const rt::Image& image, int x, int y) {
    return rt::unpack_rgba(image.pixels[static_cast<std::size_t>(y) * image.width + x]);
  }

  rt::Display& display() { return world.display(); }
  rt::Handle sprite(ui::SpriteId id) const { return world.assets().sprite(id); }

  ui_test::UiWorld world;
};

constexpr rt::Rgba kGrey{32, 32, 32, 255};
constexpr rt::Rgba kWhite{255, 255, 255, 255};

TEST_F(RuntimeGoldenTest, GoldenRectangleCornersAreInclusive) {
  const rt::Image image = scene(64, 40, [](rt::Display& d) {
    d.set_colour(rt::kColourWhite);
    d.draw_rectangle(2, 2, 11, 11, false);   // 10 x 10
    d.draw_rectangle(16, 2, 25, 11, true);   // its one-pixel border
    d.draw_rectangle(30, 2, 30, 2, false);   // corners on one pixel: that pixel
    d.draw_rectangle(45, 11, 36, 2, false);  // corners given the other way round
    d.draw_rectangle_colour(2, 16, 25, 37, make_colour_rgb(255, 0, 0), make_colour_rgb(0, 255, 0),
                            make_colour_rgb(0, 0, 255), make_colour_rgb(255, 255, 0), false);
    d.draw_rectangle_colour(30, 16, 61, 37, make_colour_rgb(255, 0, 0), make_colour_rgb(0, 255, 0),
                            make_colour_rgb(0, 0, 255), make_colour_rgb(255, 255, 0), true);
  });
  EXPECT_EQ(at(image, 11, 11), kWhite);
  EXPECT_EQ(at(image, 12, 12), kGrey);
  EXPECT_EQ(at(image, 25, 11), kWhite);
  EXPECT_EQ(at(image, 20, 6), kGrey);
  EXPECT_EQ(at(image, 30, 2), kWhite);
  EXPECT_EQ(at(image, 31, 2), kGrey);
  EXPECT_EQ(at(image, 36, 2), kWhite);
  EXPECT_EQ(at(image, 45, 11), kWhite);
  // Each corner pixel carries its corner's colour exactly.
  EXPECT_EQ(at(image, 2, 16), (rt::Rgba{255, 0, 0, 255}));
  EXPECT_EQ(at(image, 25, 16), (rt::Rgba{0, 255, 0, 255}));
  EXPECT_EQ(at(image, 25, 37), (rt::Rgba{0, 0, 255, 255}));
  EXPECT_EQ(at(image, 2, 37), (rt::Rgba{255, 255, 0, 255}));
  EXPECT_TRUE(ui_test::matches_golden(image, "rectangle_corners"));
}

TEST_F(RuntimeGoldenTest, GoldenSubtractiveBlendingActsOnAllFourChannels) {
  const rt::Image image = scene(64, 32, [](rt::Display& d) {
    d.clear(make_colour_rgb(200, 160, 120), 1);
    d.set_blend_mode(rt::BlendMode::Subtractive);
    d.set_colour(make_colour_rgb(0, 0, 0));  // opaque black: colour kept, alpha to 0
    d.draw_rectangle(0, 0, 15, 31, false);
    d.set_colour(rt::kColourWhite);  // opaque white: all to 0
    d.draw_rectangle(16, 0, 31, 31, false);
    d.set_colour(make_colour_rgb(128, 64, 0));
    d.set_alpha(0.5);  // alpha takes no part in the colour, only in the alpha
    d.draw_rectangle(32, 0, 47, 31, false);
    d.set_alpha(1);
    d.set_blend_mode(rt::BlendMode::Normal);
  });
  EXPECT_EQ(at(image, 5, 5), (rt::Rgba{200, 160, 120, 0}));
  EXPECT_EQ(at(image, 20, 5), (rt::Rgba{0, 0, 0, 0}));
  EXPECT_EQ(at(image, 40, 5), (rt::Rgba{100, 120, 120, 127}));
  EXPECT_EQ(at(image, 60, 5), (rt::Rgba{200, 160, 120, 255}));
  EXPECT_TRUE(ui_test::matches_golden(image, "subtractive_blend"));
}

TEST_F(RuntimeGoldenTest, GoldenPartOfASpriteFrameIsCutToTheFrame) {
  const rt::Handle box = sprite(ui::SpriteId::block_corner);  // 3 frames of 16 x 16 in quarters
  const rt::Image image = scene(80, 40, [box](rt::Display& d) {
    d.draw_sprite(box, 1, 2, 2);                                       // the whole frame
    d.draw_sprite_part(box, 1, 4, 4, 8, 8, 24, 2);                     // its middle
    d.draw_sprite_part(box, 1, 8, 8, 20, 20, 40, 2);                   // cut at the frame's edge: 8 x 8
    d.draw_sprite_part(box, 1, -4, -4, 8, 8, 56, 2);                   // cut at the top left, moved with it
    d.draw_sprite_part_ext(box, 4, 0, 0, 8, 16, 2, 20, 2, 1, make_colour_rgb(255, 128, 128), 1);  // frame 4 is 1
    d.draw_sprite_part(box, 0, 0, 0, 0, 16, 24, 20);                   // no width: nothing
  });
  const rt::Image frame = scene(16, 16, [box](rt::Display& d) { d.draw_sprite(box, 1, 0, 0); });
  EXPECT_EQ(at(image, 24, 2), at(frame, 4, 4));
  EXPECT_EQ(at(image, 47, 9), at(frame, 15, 15));
  EXPECT_EQ(at(image, 48, 9), kGrey);
  EXPECT_EQ(at(image, 60, 6), at(frame, 0, 0));
  EXPECT_EQ(at(image, 56, 2), kGrey);
  EXPECT_TRUE(ui_test::matches_golden(image, "sprite_part"));
}

TEST_F(RuntimeGoldenTest, GoldenClippingKeepsDrawingInsideTheRectangle) {
  const rt::Handle icon = sprite(ui::SpriteId::icon);
  const rt::Image image = scene(64, 48, [icon](rt::Display& d) {
    d.set_clip(8, 8, 40, 24);  // x 8..47, y 8..31
    d.set_colour(make_colour_rgb(0, 160, 255));
    d.draw_rectangle(0, 0, 63, 47, false);
    d.draw_sprite(icon, 3, 36, 20);
    d.set_colour(rt::kColourWhite);
    d.draw_line(0, 40, 63, 0, 2);
    d.reset_clip();
    d.set_colour(make_colour_rgb(255, 0, 0));
    d.draw_rectangle(0, 44, 63, 47, false);  // after the clip: everywhere
  });
  EXPECT_EQ(at(image, 7, 7), kGrey);
  EXPECT_EQ(at(image, 8, 8), (rt::Rgba{0, 160, 255, 255}));
  EXPECT_EQ(at(image, 48, 31), kGrey);
  EXPECT_EQ(at(image, 0, 44), (rt::Rgba{255, 0, 0, 255}));
  EXPECT_TRUE(ui_test::matches_golden(image, "clipping"));
}

TEST_F(RuntimeGoldenTest, GoldenTexturedTriangleListsSpanTheFrame) {
  const rt::Handle glow = sprite(ui::SpriteId::block_corner);
  const rt::Image image = scene(96, 48, [glow](rt::Display& d) {
    auto v = [](double x, double y, double u, double w, rt::Colour c = rt::kColourWhite) {
      return rt::TriangleVertex{x, y, u, w, c, 1};
    };
    // The whole frame 0 over a 40 x 40 square, then its middle half, tinted.
    d.draw_triangle_list_sprite(glow, 0, {v(4, 4, 0, 0), v(44, 4, 1, 0), v(44, 44, 1, 1),  //
                                          v(4, 4, 0, 0), v(44, 44, 1, 1), v(4, 44, 0, 1)});
    const rt::Colour tint = make_colour_rgb(255, 200, 0);
    d.draw_triangle_list_sprite(glow, 0, {v(52, 4, 0.25, 0.25, tint), v(92, 4, 0.75, 0.25, tint), v(92, 44, 0.75, 0.75, tint),
                                          v(52, 4, 0.25, 0.25, tint), v(92, 44, 0.75, 0.75, tint), v(52, 44, 0.25, 0.75, tint)});
  });
  const rt::Image frame = scene(16, 16, [glow](rt::Display& d) { d.draw_sprite(glow, 0, 0, 0); });
  EXPECT_EQ(at(image, 4, 4), at(frame, 0, 0));
  EXPECT_EQ(at(image, 43, 43).r, at(frame, 15, 15).r);
  EXPECT_EQ(at(image, 45, 45), kGrey);
  EXPECT_TRUE(ui_test::matches_golden(image, "textured_triangles"));
}

TEST_F(RuntimeGoldenTest, GoldenGradientAndTransformedText) {
  const int font = world.assets().font(ui::FontId::normal);
  const rt::Image image = scene(160, 100, [font](rt::Display& d) {
    d.set_font(font);
    d.draw_text_gradient(4, 4, "Gradient", make_colour_rgb(255, 255, 0), make_colour_rgb(255, 0, 0), 1);
    d.set_colour(rt::kColourWhite);
    d.draw_text_transformed(4, 24, "Scaled", 2, 2, 0);
    d.set_colour(make_colour_rgb(120, 220, 255));
    d.draw_text_transformed(100, 90, "Turned", 1, 1, 30);
    d.set_halign(rt::HAlign::Center);
    d.set_valign(rt::VAlign::Middle);
    d.draw_text_transformed(120, 20, "Mid", 1.5, 1, 90);
    d.set_halign(rt::HAlign::Left);
    d.set_valign(rt::VAlign::Top);
    d.set_font(-1);
  });
  EXPECT_TRUE(ui_test::matches_golden(image, "text_gradient_transformed", Tolerance::GlyphEdges));
}

TEST_F(RuntimeGoldenTest, GoldenALostSurfaceIsMadeAgain) {
  // What a window does with its cached surface every frame.
  rt::Display& d = display();
  rt::Handle cache = -1;
  int made = 0;
  auto draw_frame = [&] {
    if (!d.surface_exists(cache)) {
      cache = d.surface_create(32, 24);
      ++made;
      d.surface_set_target(cache);
      d.clear(make_colour_rgb(0, 90, 60), 1);
      d.set_colour(rt::kColourWhite);
      d.draw_rectangle(2, 2, 29, 21, true);
      d.surface_reset_target();
    }
    return scene(80, 40, [&](rt::Display& on) {
      on.draw_surface(cache, 4, 4);
      on.draw_surface_ext(cache, 44, 12, 1, 1, 0, make_colour_rgb(255, 128, 0), 0.75);
    });
  };
  const rt::Image before = draw_frame();
  d.lose_surfaces();
  EXPECT_FALSE(d.surface_exists(cache));
  const rt::Image after = draw_frame();
  EXPECT_EQ(made, 2);
  EXPECT_EQ(after.pixels, before.pixels);
  EXPECT_TRUE(ui_test::matches_golden(after, "lost_surface_remade"));
}

}  // namespace

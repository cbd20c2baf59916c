// Frames that change nothing cost nothing: an unchanged frame is neither
// drawn nor presented, a changed one is redrawn only where it changed and
// gives exactly the pixels of a full redraw, and a hidden window draws nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/runtime.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;

rt::Image checker(int size, std::uint8_t red) {
  rt::Image image;
  image.width = image.height = size;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      image.pixels.push_back(rt::pack_rgba(red, static_cast<std::uint8_t>((x + y) % 2 ? 200 : 40), 90,
                                           static_cast<std::uint8_t>(x == 0 ? 0 : 220)));
  return image;
}

// A deck-like screen: buttons with a fill, an outline, an icon and a label,
// a panel drawn from a surface, and what a case changes.
struct Scene {
  rt::Colour button_colour[12] = {};
  std::string labels[12];
  bool cursor = false;
  double panel_x = 250;
  int clip_width = kWidth;
  rt::BlendMode glow = rt::BlendMode::Additive;
  bool swap_last_two = false;
  rt::Colour surface_colour = rt::make_colour_rgb(0, 90, 160);
  bool replace_icon = false;
  bool read_halfway = false;
  bool cover_first = false;  // an opaque panel over the first button, as a window over another
  double cover_right = 65;   // its right edge: at 40 it leaves the button's right part open

  Scene() {
    for (int i = 0; i < 12; ++i) {
      button_colour[i] = rt::make_colour_rgb(60 + i * 10, 60, 90);
      labels[i] = "Button " + std::to_string(i);
    }
  }
};

// Everything a scene draws with, made the same way in every runtime.
struct Stage {
  rt::Runtime runtime;
  rt::Display& display = runtime.display();
  rt::Handle icon = -1, panel = -1;
  int font = -1;
  rt::Colour panel_colour = 1;  // none yet

  Stage() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    EXPECT_TRUE(display.open_window(kWidth, kHeight, "frames"));
    icon = display.sprite_create(checker(12, 250), 1, 6, 6);
    panel = display.surface_create(60, 40);
    font = display.add_font("DejaVuSans.ttf", 11);
  }

  // Only when it changes, as a program keeps a surface until it must change:
  // each write gives the surface new contents.
  void fill_panel(rt::Colour colour) {
    if (colour == panel_colour) return;
    panel_colour = colour;
    display.surface_set_target(panel);
    display.clear(colour, 0.8);
    display.set_colour(rt::kColourWhite);
    display.draw_circle(30, 20, 12, true);
    display.surface_reset_target();
  }

  void draw(const Scene& scene) {
    fill_panel(scene.surface_colour);
    if (scene.replace_icon) display.sprite_replace(icon, checker(12, 30));
    display.begin_frame();
    display.set_font(font);
    display.set_clip(0, 0, scene.clip_width, kHeight);
    for (int i = 0; i < 12; ++i) {
      const double x = 10 + (i % 4) * 60, y = 10 + (i / 4) * 60;
      display.set_colour(scene.button_colour[i]);
      display.draw_rectangle(x, y, x + 50, y + 50, false);
      display.set_colour(rt::make_colour_rgb(200, 200, 200));
      display.draw_rectangle(x, y, x + 50, y + 50, true);
      display.draw_sprite_ext(icon, 0, x + 25, y + 18, 1.5, 1.5, i * 20.0, rt::kColourWhite, 0.9);
      display.set_colour(rt::kColourWhite);
      display.draw_text(x + 3, y + 34, scene.labels[i]);
      if (i == 5 && scene.read_halfway) display.read_screen();
    }
    display.reset_clip();
    display.draw_surface_ext(panel, scene.panel_x, 60, 1, 1, 15, rt::kColourWhite, 1);
    display.set_blend_mode(scene.glow);
    display.set_colour(rt::make_colour_rgb(120, 40, 40));
    display.draw_circle(150, 100, 40, false);
    display.set_blend_mode(rt::BlendMode::Normal);
    const rt::Colour last[2] = {rt::make_colour_rgb(0, 200, 0), rt::make_colour_rgb(200, 0, 200)};
    display.set_alpha(0.5);
    for (int k = 0; k < 2; ++k) {
      display.set_colour(last[scene.swap_last_two ? 1 - k : k]);
      display.draw_rectangle(20 + k * 10, 150, 60 + k * 10, 190, false);
    }
    display.set_alpha(1);
    if (scene.cursor) {
      display.set_colour(rt::kColourWhite);
      display.draw_line(70, 44, 70, 56, 1);
    }
    if (scene.cover_first) {
      display.set_colour(rt::make_colour_rgb(51, 51, 51));
      display.draw_rectangle(5, 5, scene.cover_right, 65, false);
    }
    display.present();
  }
};

std::string first_difference(const rt::Image& a, const rt::Image& b) {
  if (a.width != b.width || a.height != b.height) return "sizes differ";
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * a.width + x;
      if (a.pixels[i] != b.pixels[i]) return "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
    }
  return "";
}

struct ChangeCase {
  const char* what;
  std::function<void(Scene&)> change;
  bool redraws_much;  // the change covers too much for a small redraw
};

TEST(DisplayFrames, AChangedFrameGivesThePixelsOfAFullRedraw) {
  const ChangeCase cases[] = {
      {"cursor blinks on", [](Scene& s) { s.cursor = true; }, false},
      {"one button's colour", [](Scene& s) { s.button_colour[6] = rt::make_colour_rgb(250, 120, 0); }, false},
      {"one label", [](Scene& s) { s.labels[9] = "Renamed"; }, false},
      {"a surface's contents, same draw call", [](Scene& s) { s.surface_colour = rt::make_colour_rgb(200, 0, 0); },
       false},
      {"a sprite replaced", [](Scene& s) { s.replace_icon = true; }, true},
      {"a panel moved", [](Scene& s) { s.panel_x = 200; }, false},
      {"a blend mode", [](Scene& s) { s.glow = rt::BlendMode::Subtractive; }, false},
      {"two translucent draws swap order", [](Scene& s) { s.swap_last_two = true; }, false},
      {"the clip", [](Scene& s) { s.clip_width = 130; }, true},
      {"many scattered changes", [](Scene& s) {
         for (int i = 0; i < 12; i += 1) s.button_colour[i] = rt::make_colour_rgb(0, 0, 20 * i);
         s.cursor = true;
       }, true},
      // Read halfway, the screen must show the half-drawn frame.
      {"the screen read halfway through", [](Scene& s) {
         s.read_halfway = true;
         s.labels[11] = "Late";
       }, true},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Scene before, after;
    c.change(after);

    Stage changed;
    changed.draw(before);
    const long long area_before = changed.display.screen_area_drawn();
    EXPECT_EQ(area_before, kWidth * kHeight);
    changed.draw(after);
    const long long redrawn = changed.display.screen_area_drawn() - area_before;
    EXPECT_EQ(changed.display.frames_presented(), 2);
    EXPECT_GT(redrawn, 0);
    if (c.redraws_much)
      EXPECT_LE(redrawn, 2 * kWidth * kHeight);
    else
      EXPECT_LT(redrawn, kWidth * kHeight / 2);

    Stage fresh;
    fresh.draw(after);
    const std::string difference = first_difference(changed.display.read_screen(), fresh.display.read_screen());
    EXPECT_EQ(difference, "");
    if (!difference.empty()) {
      // Left behind for a look at what went wrong.
      const std::string stem = ::testing::TempDir() + "druvo-frames-" + std::to_string(&c - cases);
      rt::save_png_file(stem + "-changed.png", changed.display.read_screen(), nullptr);
      rt::save_png_file(stem + "-fresh.png", fresh.display.read_screen(), nullptr);
    }
  }
}

TEST(DisplayFrames, AnUnchangedFrameIsNeitherDrawnNorPresented) {
  Stage stage;
  Scene scene;
  stage.draw(scene);
  const long long area = stage.display.screen_area_drawn();
  const rt::Image shown = stage.display.read_screen();
  for (int i = 0; i < 5; ++i) stage.draw(scene);
  EXPECT_EQ(stage.display.frames_presented(), 1);
  EXPECT_EQ(stage.display.screen_area_drawn(), area);
  EXPECT_EQ(first_difference(stage.display.read_screen(), shown), "");

  // A blink is a small redraw, and blinking back is another.
  scene.cursor = true;
  stage.draw(scene);
  scene.cursor = false;
  stage.draw(scene);
  EXPECT_EQ(stage.display.frames_presented(), 3);
  EXPECT_LT(stage.display.screen_area_drawn() - area, 2 * 20 * 20);
  EXPECT_EQ(first_difference(stage.display.read_screen(), shown), "");
}

// A clock's label drawn anew in place: of the label's rectangle only the
// pixels that changed, its last digits, are drawn again and copied to the
// window.
TEST(DisplayFrames, OnlyThePixelsThatChangedArePresented) {
  Stage stage;
  Scene scene;
  scene.labels[11] = "12.913";
  stage.draw(scene);
  const rt::Image before = stage.display.read_screen();
  const long long drawn = stage.display.screen_area_drawn(), presented = stage.display.screen_area_presented();
  EXPECT_EQ(presented, kWidth * kHeight);
  scene.labels[11] = "12.929";
  stage.draw(scene);
  const rt::Image after = stage.display.read_screen();
  int left = kWidth, top = kHeight, right = 0, bottom = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (before.pixels[static_cast<std::size_t>(y) * kWidth + x] != after.pixels[static_cast<std::size_t>(y) * kWidth + x]) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
      }
  ASSERT_LT(left, right) << "the label changed";
  const long long redrawn = stage.display.screen_area_drawn() - drawn;
  const long long changed = static_cast<long long>(right - left) * (bottom - top);
  EXPECT_EQ(stage.display.screen_area_presented() - presented, changed);
  EXPECT_LT(redrawn, 2 * changed);
}

// A window over another that animates (a glow under the deck editor): what
// changed under an opaque draw both frames end with is not drawn, and
// pixels that came out as they were are not copied to the window again.
TEST(DisplayFrames, AChangeThatLeavesThePixelsAsTheyWereIsNotPresented) {
  Stage stage;
  Scene scene;
  scene.cover_first = true;
  stage.draw(scene);
  const long long area = stage.display.screen_area_drawn();
  for (int i = 0; i < 3; ++i) {
    scene.button_colour[0] = rt::make_colour_rgb(i * 80, 0, 0);
    stage.draw(scene);
  }
  EXPECT_EQ(stage.display.frames_presented(), 1);
  EXPECT_EQ(stage.display.screen_area_drawn(), area);
  Stage fresh;
  fresh.draw(scene);
  EXPECT_EQ(first_difference(stage.display.read_screen(), fresh.display.read_screen()), "");

  // A change that shows is presented, and only it.
  scene.button_colour[0] = rt::make_colour_rgb(0, 0, 250);
  scene.labels[11] = "Shown";
  stage.draw(scene);
  EXPECT_EQ(stage.display.frames_presented(), 2);
  Stage fresh_again;
  fresh_again.draw(scene);
  EXPECT_EQ(first_difference(stage.display.read_screen(), fresh_again.display.read_screen()), "");
}

TEST(DisplayFrames, AChangeHalfUnderAnOpaqueDrawIsRedrawnWhereItShows) {
  Stage stage;
  Scene scene;
  scene.cover_first = true;
  scene.cover_right = 40;  // the button's right part shows
  stage.draw(scene);
  const long long area = stage.display.screen_area_drawn();
  scene.button_colour[0] = rt::make_colour_rgb(250, 0, 0);
  stage.draw(scene);
  EXPECT_EQ(stage.display.frames_presented(), 2);
  const long long redrawn = stage.display.screen_area_drawn() - area;
  EXPECT_GT(redrawn, 0);
  EXPECT_LT(redrawn, 50 * 50);  // less than the button
  Stage fresh;
  fresh.draw(scene);
  EXPECT_EQ(first_difference(stage.display.read_screen(), fresh.display.read_screen()), "");
}

TEST(DisplayFrames, AHiddenWindowDrawsNothingAndShowsTheLatestFrameWhenShownAgain) {
  Stage stage;
  Scene scene;
  stage.draw(scene);
  const long long area = stage.display.screen_area_drawn();
  stage.display.hide_window();
  for (int i = 0; i < 3; ++i) {
    scene.button_colour[0] = rt::make_colour_rgb(i * 80, 0, 0);
    stage.draw(scene);
  }
  EXPECT_EQ(stage.display.frames_presented(), 1);
  EXPECT_EQ(stage.display.screen_area_drawn(), area);

  stage.display.show_window();
  stage.draw(scene);
  EXPECT_EQ(stage.display.frames_presented(), 2);
  Stage fresh;
  fresh.draw(scene);
  EXPECT_EQ(first_difference(stage.display.read_screen(), fresh.display.read_screen()), "");

  // Shown again, an unchanged frame is still presented once: the window lost it.
  stage.display.hide_window();
  stage.display.show_window();
  stage.draw(scene);
  EXPECT_EQ(stage.display.frames_presented(), 3);
  stage.draw(scene);
  EXPECT_EQ(stage.display.frames_presented(), 3);
}

TEST(DisplayFrames, DrawingOnTheScreenOutsideAFrameLandsAtOnce) {
  Stage stage;
  Scene scene;
  stage.draw(scene);
  stage.display.set_colour(rt::make_colour_rgb(255, 0, 0));
  stage.display.draw_rectangle(0, 0, 3, 3, false);
  EXPECT_EQ(rt::unpack_rgba(stage.display.read_screen().pixels[0]), (rt::Rgba{255, 0, 0, 255}));
  // The next frame no longer matches the pixels, so it is drawn in full.
  const long long area = stage.display.screen_area_drawn();
  stage.draw(scene);
  EXPECT_EQ(stage.display.screen_area_drawn() - area, kWidth * kHeight);
  EXPECT_EQ(stage.display.frames_presented(), 2);
  EXPECT_EQ(rt::unpack_rgba(stage.display.read_screen().pixels[0]), (rt::Rgba{0, 0, 0, 255}));
}

TEST(DisplayFrames, ASurfaceDrawnOnItselfReadsItsOldContents) {
  Stage stage;
  const rt::Handle s = stage.display.surface_create(4, 1);
  stage.display.surface_set_target(s);
  stage.display.set_colour(rt::make_colour_rgb(255, 0, 0));
  stage.display.draw_point(0, 0);
  stage.display.draw_surface(s, 1, 0);  // the red point once more, one to the right
  stage.display.draw_surface(s, 2, 0);
  stage.display.surface_reset_target();
  EXPECT_EQ(stage.display.surface_get_pixel(s, 1, 0), (rt::Rgba{255, 0, 0, 255}));
  EXPECT_EQ(stage.display.surface_get_pixel(s, 2, 0), (rt::Rgba{255, 0, 0, 255}));
  EXPECT_EQ(stage.display.surface_get_pixel(s, 3, 0), (rt::Rgba{255, 0, 0, 255}));
}

}  // namespace

// The window: opening where no display exists, its size, the GUI zoom, frames
// and the cursor.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"

namespace {

class DisplayTest : public ::testing::Test {
 protected:
  // Runs once, before any fixture and its runtime exist, because SDL picks the video driver when
  // its video part starts.
  static void SetUpTestSuite() {
    // ctest sets this; a run by hand on a desktop stays off-screen too.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
  }
  rt::Runtime runtime;
  rt::Display& display = runtime.display();
};

TEST_F(DisplayTest, OpensWithoutADisplay) {
  EXPECT_FALSE(display.window_open());
  EXPECT_EQ(display.window_handle(), 0u);
  std::string error;
  ASSERT_TRUE(display.open_window(320, 200, "DRUVO", &error)) << error;
  EXPECT_TRUE(display.window_open());
  // The off-screen driver counts as headless, yet the window has a size, a handle and a visible
  // flag like one on a desktop.
  EXPECT_TRUE(display.headless());
  EXPECT_EQ(display.window_width(), 320);
  EXPECT_EQ(display.window_height(), 200);
  EXPECT_EQ(display.gui_width(), 320);
  EXPECT_EQ(display.gui_height(), 200);
  EXPECT_NE(display.window_handle(), 0u);
  EXPECT_TRUE(display.window_visible());
  display.hide_window();
  EXPECT_FALSE(display.window_visible());
  display.show_window();
  display.raise_window();
  EXPECT_TRUE(display.window_visible());
  display.close_window();
  EXPECT_FALSE(display.window_open());
  EXPECT_EQ(display.window_width(), 0);
  EXPECT_EQ(display.window_handle(), 0u);
}

TEST_F(DisplayTest, RefusesAnImpossibleSize) {
  std::string error;
  // A width of 0 fails with a message and leaves no half-opened window behind.
  EXPECT_FALSE(display.open_window(0, 100, "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(display.window_open());
}

TEST_F(DisplayTest, FrameIsDrawnAndShown) {
  ASSERT_TRUE(display.open_window(64, 48, "frame"));
  display.begin_frame();
  display.set_colour(rt::make_colour_rgb(0, 255, 0));
  display.draw_rectangle(10, 10, 20, 20, false);
  const rt::Handle s = display.surface_create(4, 4);
  ASSERT_TRUE(display.surface_set_target(s));  // left pushed on purpose
  // present must go back to the screen, target -1, even with a surface target still set; otherwise
  // later drawing could land on the 4 by 4 surface.
  display.present();
  EXPECT_EQ(display.current_target(), -1);

  const rt::Image frame = display.read_screen();
  ASSERT_EQ(frame.width, 64);
  ASSERT_EQ(frame.height, 48);
  // Pixels lie row by row, so (15, 15) is index 15 * 64 + 15 = 975, inside the filled rectangle
  // from 10 to 20.
  auto pixel = [&](int x, int y) { return rt::unpack_rgba(frame.pixels[static_cast<std::size_t>(y) * 64 + x]); };
  EXPECT_EQ(pixel(15, 15), (rt::Rgba{0, 255, 0, 255}));
  EXPECT_EQ(pixel(5, 5), (rt::Rgba{0, 0, 0, 255}));  // the frame starts black

  display.begin_frame();
  // Read before another present: begin_frame alone has already wiped the green rectangle.
  EXPECT_EQ(rt::unpack_rgba(display.read_screen().pixels[15 * 64 + 15]), (rt::Rgba{0, 0, 0, 255}));
}

TEST_F(DisplayTest, GuiZoomScalesTheDrawingArea) {
  // Odd sizes, so that a zoom of 1.5 ends on a half. Rounding halves up would also give 152 for
  // the width, but 155 for the height, so the height is what tells the two rules apart.
  ASSERT_TRUE(display.open_window(101, 103, "zoom"));
  display.set_gui_zoom(1.5);
  // 151.5 and 154.5 round to the even neighbour.
  EXPECT_EQ(display.gui_width(), 152);
  EXPECT_EQ(display.gui_height(), 154);
  double gx = 0, gy = 0;
  // The mapping uses the rounded size, 152 / 101 and not 1.5, so the window's far edge lands
  // exactly on the far edge of the drawing area.
  display.window_to_gui(101, 103, gx, gy);
  EXPECT_DOUBLE_EQ(gx, 152);
  EXPECT_DOUBLE_EQ(gy, 154);

  display.set_gui_zoom(2);
  display.set_window_size(200, 100);
  display.begin_frame();
  EXPECT_EQ(display.gui_width(), 400);
  EXPECT_EQ(display.gui_height(), 200);
  display.window_to_gui(50, 25, gx, gy);
  EXPECT_DOUBLE_EQ(gx, 100);
  EXPECT_DOUBLE_EQ(gy, 50);
  display.draw_rectangle(390, 190, 399, 199, false);  // drawing units reach the whole zoomed area
  display.present();

  display.set_gui_zoom(0);  // ignored
  EXPECT_EQ(display.gui_zoom(), 2);
}

TEST_F(DisplayTest, ASizeOrVisibilitySdlReportsIsFollowedAtOnce) {
  std::string error;
  ASSERT_TRUE(display.open_window(320, 200, "DRUVO", &error)) << error;
  // SDL gives no window the id 0, so if no window event arrives the lookup below returns null and
  // the test stops there.
  Uint32 id = 0;
  runtime.input().set_sdl_event_observer([&id](const SDL_Event& event) {
    if (event.type == SDL_WINDOWEVENT) id = event.window.windowID;
  });
  for (int i = 0; i < 8; ++i) {
    runtime.input().pump_sdl_events();
    display.begin_frame();
    display.present();
  }
  SDL_Window* window = SDL_GetWindowFromID(id);
  ASSERT_NE(window, nullptr);
  // Resized behind the display's back, as the desktop does.
  SDL_SetWindowSize(window, 400, 300);
  // No events are pumped between SDL's call and these checks, so the new size must be known
  // without waiting for the next pump. The same goes for hiding and showing below.
  EXPECT_EQ(display.window_width(), 400);
  EXPECT_EQ(display.window_height(), 300);
  display.begin_frame();
  EXPECT_EQ(display.gui_width(), 400);
  EXPECT_EQ(display.gui_height(), 300);
  display.present();
  display.begin_frame();
  EXPECT_EQ(display.gui_width(), 400);
  display.present();

  // Hidden and shown again behind its back, as the tray of a desktop can.
  EXPECT_TRUE(display.window_visible());
  SDL_HideWindow(window);
  EXPECT_FALSE(display.window_visible());
  SDL_ShowWindow(window);
  EXPECT_TRUE(display.window_visible());
}

TEST_F(DisplayTest, CursorAndVsyncAreRememberedWithoutAWindow) {
  display.set_cursor(rt::Cursor::IBeam);
  EXPECT_EQ(display.cursor(), rt::Cursor::IBeam);
  display.set_vsync(true);
  ASSERT_TRUE(display.open_window(40, 30, "cursor"));
  EXPECT_EQ(display.cursor(), rt::Cursor::IBeam);
  EXPECT_TRUE(display.vsync());
  for (rt::Cursor c : {rt::Cursor::Arrow, rt::Cursor::ResizeHorizontal, rt::Cursor::ResizeVertical,
                       rt::Cursor::ResizeDiagonalDown, rt::Cursor::ResizeDiagonalUp, rt::Cursor::Hand,
                       rt::Cursor::Move}) {
    display.set_cursor(c);
    EXPECT_EQ(display.cursor(), c);
  }
  display.set_vsync(false);
  display.begin_frame();
  display.present();
}

TEST_F(DisplayTest, DrawingWithoutAWindowDoesNothingHarmful) {
  display.begin_frame();
  display.draw_rectangle(0, 0, 100, 100, false);
  display.draw_text(0, 0, "no window");
  display.present();
  // With no window there is no screen to read, and the result is an image of width 0.
  EXPECT_EQ(display.read_screen().width, 0);
}

// A plain TEST does not run DisplayTest's set-up, so it sets the driver itself. Each runtime is
// destroyed at the end of its round, so the second and third windows also check that one can be
// opened after an earlier runtime has shut down.
TEST(DisplayRuntimes, EachRuntimeOpensItsOwnWindow) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  for (int i = 0; i < 3; ++i) {
    rt::Runtime runtime;
    ASSERT_TRUE(runtime.display().open_window(50 + i, 40, "again"));
    runtime.display().begin_frame();
    runtime.display().present();
  }
}

}  // namespace

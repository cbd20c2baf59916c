// Input from a real X server after frames that had none: most such frames
// leave SDL's pump out, and whatever the server sends still reaches the
// very next frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "ui/ui_world.h"
#include "x_session.h"

namespace {

TEST(XvfbInput, APointerMoveOrAKeyAfterQuietFramesIsTakenInTheNextFrame) {
  ui_test::x11::XvfbServer server;
  if (!server.running()) GTEST_SKIP() << "no X server for the test: " << server.failure();
  ui_test::x11::XClient x(server.display());
  ui_test::x11::open_sdl_windows_on(server);

  ui_test::UiWorld world(320, 200);
  ASSERT_FALSE(world.display().headless());
  world.take_desktop_events(true);
  const std::uint64_t window = world.display().window_handle();
  ASSERT_NE(window, 0u);
  int left = 0, top = 0;
  x.origin(window, left, top);
  x.move_pointer(left + 5, top + 5);
  x.focus(window);
  x.sync();
  world.step(30);  // the focus settles
  const int a = x.keycode('a');
  ASSERT_NE(a, 0);

  // Quiet stretches of every length up to past the frames between pumps.
  for (int quiet = 0; quiet <= 13; ++quiet) {
    SCOPED_TRACE("after " + std::to_string(quiet) + " quiet frames");
    world.step(quiet);
    const int to_x = 20 + quiet * 7, to_y = 30 + quiet * 5;
    x.move_pointer(left + to_x, top + to_y);
    x.sync();
    world.step();
    EXPECT_EQ(world.input().mouse_x(), to_x);
    EXPECT_EQ(world.input().mouse_y(), to_y);

    world.step(quiet);
    x.key(a, true);
    x.sync();
    world.step();
    EXPECT_TRUE(world.input().key_pressed('A'));
    x.key(a, false);
    x.sync();
    world.step();
    EXPECT_TRUE(world.input().key_released('A'));
  }
}

}  // namespace

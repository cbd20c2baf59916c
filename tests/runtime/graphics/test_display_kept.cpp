// A stretch of a frame's screen draws, kept and drawn again in a later frame,
// gives that frame exactly what drawing it afresh gives: the same pixels,
// the same drawing-log entries, the drawing state it left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/runtime.h"

namespace {

struct KeptStage {
  rt::Runtime runtime;
  rt::Display& display = runtime.display();
  rt::Handle tile = -1;
  int font = -1;
  std::vector<rt::DrawCall> log;

  KeptStage() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    EXPECT_TRUE(display.open_window(240, 160, "kept"));
    tile = display.surface_create(30, 20);
    font = display.add_font("DejaVuSans.ttf", 11);
    display.set_draw_log(&log);
  }

  // The window's pass: it also draws into a surface, which is no screen draw.
  void pass() {
    display.surface_set_target(tile);
    display.clear(rt::make_colour_rgb(0, 80, 160));
    display.surface_reset_target();
    display.set_font(font);
    display.set_colour(rt::make_colour_rgb(200, 40, 40));
    display.draw_rectangle(10, 10, 90, 60, false);
    display.draw_surface(tile, 100, 10);
    display.set_alpha(0.5);
    display.set_halign(rt::HAlign::Center);
    display.draw_text(60, 80, "Kept text");
    display.set_clip(0, 0, 200, 150);
  }
  void before() {
    display.set_colour(rt::kColourWhite);
    display.set_alpha(1);
    display.set_halign(rt::HAlign::Left);
    display.reset_clip();
    display.clear(rt::make_colour_rgb(20, 20, 20));
  }
  // Drawn after the window: it shows the state the window left (alpha, clip).
  void after() {
    display.set_colour(rt::make_colour_rgb(0, 200, 0));
    display.draw_rectangle(180, 100, 239, 159, false);
  }
};

std::vector<std::string> described(const std::vector<rt::DrawCall>& log) {
  std::vector<std::string> lines;
  for (const rt::DrawCall& call : log) lines.push_back(call.describe());
  return lines;
}

TEST(DisplayKept, AKeptStretchDrawnAgainGivesTheFrameItWasIn) {
  KeptStage stage;
  rt::Display& display = stage.display;
  display.begin_frame();
  stage.before();
  const rt::Display::KeepMark mark = display.keep_mark();
  stage.pass();
  const rt::Display::Kept kept = display.keep_since(mark);
  stage.after();
  display.present();
  ASSERT_FALSE(kept.empty());
  const std::vector<std::string> built = described(stage.log);
  const rt::Image screen = display.read_screen();
  const long long area = display.screen_area_drawn();

  stage.log.clear();
  display.set_colour(rt::kColourBlack);  // what the kept stretch sets again
  display.begin_frame();
  stage.before();
  ASSERT_TRUE(display.draw_kept(kept));
  EXPECT_EQ(display.colour(), rt::make_colour_rgb(200, 40, 40));
  EXPECT_EQ(display.alpha(), 0.5);
  EXPECT_EQ(display.halign(), rt::HAlign::Center);
  EXPECT_EQ(display.font(), stage.font);
  stage.after();
  display.present();
  // The surface's own clear is not on the screen: it is not logged again.
  std::vector<std::string> screen_only = built;
  std::erase_if(screen_only, [](const std::string& line) { return line.rfind("clear", 0) == 0 && line.find("#0050A0") != std::string::npos;
  });
  EXPECT_EQ(screen_only.size() + 1, built.size());
  EXPECT_EQ(described(stage.log), screen_only);
  EXPECT_EQ(display.read_screen().pixels, screen.pixels);
  EXPECT_EQ(display.screen_area_drawn(), area);  // nothing differed
  // Kept once, shown as often as it stays valid.
  display.begin_frame();
  stage.before();
  EXPECT_TRUE(display.draw_kept(kept));
  stage.after();
  display.present();
  EXPECT_EQ(display.read_screen().pixels, screen.pixels);
}

TEST(DisplayKept, AStretchIsNotDrawnWhereItWouldNotFit) {
  KeptStage stage;
  rt::Display& display = stage.display;
  display.begin_frame();
  const rt::Display::KeepMark mark = display.keep_mark();
  stage.pass();
  const rt::Display::Kept kept = display.keep_since(mark);
  display.present();
  ASSERT_FALSE(kept.empty());
  // No frame open: nowhere to add it.
  EXPECT_FALSE(display.draw_kept(kept));
  // Into a surface: only a screen's draws are kept.
  display.begin_frame();
  display.surface_set_target(stage.tile);
  EXPECT_FALSE(display.draw_kept(kept));
  display.surface_reset_target();
  display.present();
  // Another screen size.
  display.set_gui_zoom(0.5);
  display.begin_frame();
  EXPECT_FALSE(display.draw_kept(kept));
  display.present();
  display.set_gui_zoom(1);
  // Kept without a draw log, drawn while one records: the log would lack them.
  display.set_draw_log(nullptr);
  display.begin_frame();
  const rt::Display::KeepMark unlogged = display.keep_mark();
  stage.pass();
  const rt::Display::Kept quiet = display.keep_since(unlogged);
  display.present();
  display.set_draw_log(&stage.log);
  display.begin_frame();
  EXPECT_FALSE(display.draw_kept(quiet));
  EXPECT_TRUE(display.draw_kept(kept));
  display.present();
  // A stretch begun outside a frame or left inside a surface is not kept.
  const rt::Display::KeepMark outside = display.keep_mark();
  display.begin_frame();
  EXPECT_TRUE(display.keep_since(outside).empty());
  const rt::Display::KeepMark open = display.keep_mark();
  display.surface_set_target(stage.tile);
  EXPECT_TRUE(display.keep_since(open).empty());
  display.surface_reset_target();
  display.present();
}

}  // namespace

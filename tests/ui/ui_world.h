// The ui test bench: a runtime with a headless window, the test set of
// assets, a manual clock, and input that arrives frame by frame as a user's
// would. Objects under test are instances made with world.instances().
//
//   UiWorld world;                      // 200 x 120 window, zoom 1
//   world.instances().create<MyWindow>(world.context());
//   world.step();                       // one frame
//   world.press(40, 30);                // pointer there, left button down, one frame
//   world.release();                    // left button up, one frame
//   world.tap(40, 30);                  // pointer there, down and up between two frames
//   world.type("abc");                  // text typed, one frame
//   world.key(rt::vk::kEscape);         // key down one frame, up the next
//   world.screen();                     // the last frame as pixels
//   world.draw_log();                   // the drawing calls of the last frame
#pragma once

#include <string>
#include <vector>

#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/graphics/input.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"

namespace ui_test {

// The test set: same names, frame counts and sizes as the program's sprites.
std::string test_asset_dir();

class UiWorld {
 public:
  explicit UiWorld(int width = 200, int height = 120);
  // Fails the test when a window's kept picture went stale (see
  // Context::check_kept_pictures, on in every world).
  ~UiWorld();
  // For a test that counts a window's passes: no pass runs only to check a
  // kept picture.
  void count_every_pass() { context_.check_kept_pictures = false; }
  UiWorld(const UiWorld&) = delete;
  UiWorld& operator=(const UiWorld&) = delete;

  rt::Runtime& runtime() { return runtime_; }
  rt::InstanceSystem& instances() { return runtime_.instances(); }
  rt::Display& display() { return runtime_.display(); }
  rt::Input& input() { return runtime_.input(); }
  rt::ManualClock& clock() { return *clock_; }
  const ui::Assets& assets() const { return assets_; }
  // The program's own sprites instead of the test set, for what only their
  // shapes show (rounded corners).
  void use_program_assets() { assets_.load(display(), ui::program_asset_dir()); }
  // The interface state the windows under test share, begun every frame as
  // the program begins it.
  ui::Context& context() { return context_; }

  // Takes the window system's events (SDL's queue) at each frame's input
  // point, as the program does, besides what the test injects. For a window
  // on a real display; off by default.
  void take_desktop_events(bool on) { desktop_events_ = on; }

  // Frames, each 1/60 s on the manual clock.
  void step(int frames = 1);
  // Positions are window pixels (interface units at zoom 1).
  void move(int x, int y);
  void press(int x, int y, rt::MouseButton button = rt::MouseButton::Left);
  void release(rt::MouseButton button = rt::MouseButton::Left);
  void click(int x, int y);  // press, then release
  // A click as quick as a touchpad tap: the move, the press and the release
  // all come before one frame; steps the two frames they take.
  void tap(int x, int y, rt::MouseButton button = rt::MouseButton::Left);
  void type(const std::string& text);
  void key(int code);

  rt::Image screen();
  // The drawing calls of the last frame, one readable line each.
  const std::vector<rt::DrawCall>& draw_log() const { return last_log_; }
  std::vector<std::string> draw_lines() const;

 private:
  class ContextStep;

  rt::Runtime runtime_;
  rt::ManualClock* clock_ = nullptr;
  ui::Assets assets_;
  ui::Context context_{runtime_, &assets_};
  std::vector<rt::DrawCall> log_, last_log_;
  bool desktop_events_ = false;
};

}  // namespace ui_test

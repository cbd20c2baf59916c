// A WindowWorld for the tool-window frame: its opener stands for the main
// controller and opens a test window on the frame with a Save and a Cancel
// button in its body.
//
//   FrameWorld world;                    // 400 x 300
//   world.press_opener();                // the opener opens a TestWindow
//   world.step(2);                       // the window hears from now on
#pragma once

#include <map>
#include <memory>
#include <string>

#include "runtime/frame/instances.h"
#include "ui/frame/tool_window.h"
#include "ui/window_world.h"
#include "ui/widgets/buttons.h"

namespace ui_test {

// What a test window leaves behind: it outlives the window, whose memory
// goes at the end of the phase that destroyed it.
struct WindowTally {
  HearingLog hearing;
  int write_backs = 0;
  int contents_drawn = 0;
  bool destroyed = false;
  bool dragged_when_destroyed = false;
};

class TestWindow : public ui::frame::ToolWindow {
 public:
  TestWindow(ui::Context& ui, double width, double height, ui::frame::DragStrip drag = ui::frame::DragStrip::BodyWidth)
      : ToolWindow(ui, drag) {
    w_width = width;
    w_height = height;
    window_name = "Test window";
  }
  std::string object_name() const override { return "obj_test_window"; }

  std::shared_ptr<WindowTally> tally = std::make_shared<WindowTally>();
  // Opens children like this one when true and the window takes input.
  bool opens_on_press = false;
  TestWindow* child = nullptr;

 protected:
  void on_step() override { tally->hearing[instances().frame_count()] = allow_click; }
  void on_destroy() override {
    ToolWindow::on_destroy();
    tally->destroyed = true;
    tally->dragged_when_destroyed = dragging();
  }
  void on_global_mouse_pressed(rt::MouseButton button) override {
    ToolWindow::on_global_mouse_pressed(button);
    if (opens_on_press && allow_click && button == rt::MouseButton::Right)
      child = ui::frame::open_window<TestWindow>(ui::frame::Opener(*this, allow_click), depth() - 100, context(),
                                                 120.0, 80.0);
  }
  void draw_content() override {
    ++tally->contents_drawn;
    if (ui::draw_basic_button(context(), caller(), x + w_width - 140, y + w_height - 37, 60, 27, "Save")) {
      save_and_close();
      return;
    }
    if (ui::draw_basic_button(context(), caller(), x + w_width - 70, y + w_height - 37, 60, 27, "Cancel")) close();
  }
  void write_back() override { ++tally->write_backs; }
};

class FrameWorld : public WindowWorld {
 public:
  explicit FrameWorld(int width = 400, int height = 300) : WindowWorld(width, height) {
    // Stands for the main controller: opens a TestWindow on a right press while it hears.
    opener->on_right_press = [this](OpenerDouble& o) {
      if (!o.allow_click) return;
      if (TestWindow* made = ui::frame::open_window<TestWindow>(o.opener(), -100, context(), window_width,
                                                                 window_height, drag)) {
        opened = made;
        tally = made->tally;
      }
    };
  }
  // The opener's window, while it lives.
  TestWindow* window() { return opened && !tally->destroyed ? opened : nullptr; }
  bool window_alive() { return window() != nullptr; }

  // What the opener's next window is made with.
  double window_width = 200, window_height = 100;
  ui::frame::DragStrip drag = ui::frame::DragStrip::BodyWidth;
  TestWindow* opened = nullptr;  // the last one opened; see tally->destroyed
  std::shared_ptr<WindowTally> tally;
};

}  // namespace ui_test

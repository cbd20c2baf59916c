// A UiWorld for the tool-window frame: the text input manager (the click
// states), an opener that stands for the main controller, and a test window
// on the frame with a Save and a Cancel button in its body.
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
#include "ui/text_box/text_input.h"
#include "ui/ui_world.h"
#include "ui/widgets/buttons.h"

namespace ui_test {

// Whether an instance took input in each frame: its allow_click at the step,
// after the frame's alarms, keys and presses.
using HearingLog = std::map<std::int64_t, bool>;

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
    if (opens_on_press && button == rt::MouseButton::Right)
      child = ui::frame::open_window<TestWindow>(*this, allow_click, depth() - 100, context(), 120.0, 80.0);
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

// Stands for the main controller: takes input while allow_click is true,
// gets it back through its alarm 11, opens a TestWindow on a right press.
class Opener final : public rt::Instance {
 public:
  explicit Opener(ui::Context& ui) : ui_(ui) {}
  bool allow_click = true;
  HearingLog hearing;
  TestWindow* window = nullptr;  // the last one opened; see tally->destroyed
  std::shared_ptr<WindowTally> tally;
  double window_width = 200, window_height = 100;
  ui::frame::DragStrip drag = ui::frame::DragStrip::BodyWidth;

 protected:
  void on_alarm(int index) override {
    if (index == ui::frame::kInputAlarm) allow_click = true;
  }
  void on_step() override { hearing[instances().frame_count()] = allow_click; }
  void on_global_mouse_pressed(rt::MouseButton button) override {
    if (button == rt::MouseButton::Right)
      if (TestWindow* made = ui::frame::open_window<TestWindow>(*this, allow_click, -100, ui_, window_width,
                                                                 window_height, drag)) {
        window = made;
        tally = made->tally;
      }
  }

 private:
  ui::Context& ui_;
};

class FrameWorld : public UiWorld {
 public:
  explicit FrameWorld(int width = 400, int height = 300) : UiWorld(width, height) {
    instances().create<ui::text_box::TextInputManager>(context());
    opener = &instances().create<Opener>(context());
  }
  // A right press where the pointer is, released in the next frame: the
  // opener opens its window in the press's frame. Returns that frame.
  std::int64_t press_opener(int x = 0, int y = 0) {
    press(x, y, rt::MouseButton::Right);
    const std::int64_t frame = instances().frame_count() - 1;
    release(rt::MouseButton::Right);
    return frame;
  }
  // The opener's window, while it lives.
  TestWindow* window() { return opener->window && !opener->tally->destroyed ? opener->window : nullptr; }
  bool window_alive() { return window() != nullptr; }

  Opener* opener = nullptr;
};

}  // namespace ui_test

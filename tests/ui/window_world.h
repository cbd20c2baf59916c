// The bench every window test shares: an opener double and a window world.
//
// The opener double stands for whatever opens a window or a menu (the main
// controller, a window, a colour field): it takes input while its flag is
// set, gets it back by its alarm 11 as every opener does, records at each
// step whether it heard, and runs what the test gives it on a right press.
// The window world is a UiWorld with the text input manager (the click
// states) and one opener double.
//
//   WindowWorld world(400, 300);
//   world.opener->on_right_press = [&](OpenerDouble& o) { made = ui::frame::open_window<W>(o.opener(), -100, ...); };
//   const auto opened = world.press_opener();  // frame N; released in N + 1
//   world.step();                              // N + 2: the window hears
//   world.opener->hearing.at(opened)           // false: it took the input
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "runtime/frame/instances.h"
#include "ui/frame/window.h"
#include "ui/text_box/text_input.h"
#include "ui/ui_world.h"

namespace ui_test {

// The program's texts (the chosen language of `core`, else English) as the
// Context's, as start-up hands them in.
inline void hand_texts(ui::Context& context, core::CoreState& core) {
  context.texts = [&core](std::string_view section, std::string_view key) {
    return core::src_lan_message(core, section, key);
  };
}

// Whether an instance took input in each frame: its flag at the step,
// after the frame's alarms, keys and presses.
using HearingLog = std::map<std::int64_t, bool>;

class OpenerDouble : public rt::Instance {
 public:
  OpenerDouble() = default;
  // Stands for the main controller, whose flag is the main window's number.
  explicit OpenerDouble(double& main_allow_click) : main_flag_(&main_allow_click) {}

  // The flag of an opener that is a window.
  bool allow_click = true;
  HearingLog hearing;
  // Runs on every right press, hearing or not: the test decides.
  std::function<void(OpenerDouble&)> on_right_press;

  bool hears() const { return main_flag_ ? *main_flag_ > 0.5 : allow_click; }
  ui::frame::Opener opener() {
    return main_flag_ ? ui::frame::Opener(*this, *main_flag_) : ui::frame::Opener(*this, allow_click);
  }

 protected:
  void on_alarm(int index) override {
    if (index != ui::frame::kInputAlarm) return;
    if (main_flag_)
      *main_flag_ = 1;
    else
      allow_click = true;
  }
  void on_step() override { hearing[instances().frame_count()] = hears(); }
  void on_global_mouse_pressed(rt::MouseButton button) override {
    if (button == rt::MouseButton::Right && on_right_press) on_right_press(*this);
  }

 private:
  double* main_flag_ = nullptr;
};

class WindowWorld : public UiWorld {
 public:
  explicit WindowWorld(int width, int height) : UiWorld(width, height) {
    instances().create<ui::text_box::TextInputManager>(context());
    opener = &instances().create<OpenerDouble>();
  }
  // A right press where the pointer is: the opener's on_right_press runs in
  // this frame, returned; the button stays down until release(Right).
  std::int64_t press_opener_down(int x = 0, int y = 0) {
    press(x, y, rt::MouseButton::Right);
    return instances().frame_count() - 1;
  }
  // The same, the button let go in the next frame.
  std::int64_t press_opener(int x = 0, int y = 0) {
    const std::int64_t frame = press_opener_down(x, y);
    release(rt::MouseButton::Right);
    return frame;
  }

  OpenerDouble* opener = nullptr;
};

}  // namespace ui_test

// A bench for the immediate-mode widgets: a UiWorld with one window whose
// draw pass runs what the test gives it, and the left and right buttons'
// global press and release rules that the text input manager keeps in the
// program (a press makes its click 2 and closes the info tip; a left release
// ends every drag).
//
//   WidgetWorld world;
//   double result = 0;
//   world.draw = [&](ui::Context& ui, const ui::Caller& caller) { result = ui::draw_slider(ui, caller, ...); };
//   world.press(120, 40);
#pragma once

#include <functional>

#include "../ui_world.h"
#include "ui/widgets/click.h"

namespace ui_test {

class WidgetWorld : public UiWorld {
 public:
  explicit WidgetWorld(int width = 400, int height = 300);

  // Runs in the window's draw pass every frame.
  std::function<void(ui::Context&, const ui::Caller&)> draw;
  // What the widgets read of the window: its id and input flag.
  ui::Caller caller;
  ui::Context& ui() { return context(); }
};

}  // namespace ui_test

#include "ui/frame/tool_window.h"

#include <cmath>

#include "runtime/graphics/display.h"
#include "runtime/graphics/input.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/colour.h"
#include "ui/widgets/click.h"

namespace ui::frame {

namespace {

constexpr double kTitleScale = 0.8;
constexpr double kBandHeight = 20;

}  // namespace

double centred(double window_size, double body_size) {
  return std::floor(std::trunc(window_size) / 2) - std::floor(std::trunc(body_size) / 2);
}

void ToolWindow::on_create() {
  refit();
  Window::on_create();
  move_x = -1;
  dragging_ = false;
}

void ToolWindow::refit() {
  x = centred(context().window_width, w_width);
  y = centred(context().window_height, w_height);
}

void ToolWindow::on_user_event(int index) {
  if (index == kRefitEvent) refit();
}

double ToolWindow::tab_width() const {
  rt::Display& display = context().display();
  // Measured in the interface font, whatever the last drawing left set.
  const int before = display.font();
  if (const Assets* assets = context().assets()) display.set_font(assets->font(FontId::normal));
  const double width = round_half_even(kTitleScale * display.string_width(window_name));
  display.set_font(before);
  return width;
}

void ToolWindow::move_windows(double drag_width) {
  // The band above the body, across the drag width; the title tab is only drawn.
  if (hovers(context(), caller(), HitBox::open(x, y - kBandHeight, x + drag_width, y))) {
    move_x = x - context().m_x;
    move_y = y - context().m_y;
    dragging_ = true;
  }
}

void ToolWindow::on_global_mouse_pressed(rt::MouseButton button) {
  if (button != rt::MouseButton::Left || !allow_click) return;
  if (drag_ == DragStrip::BodyWidth) move_windows(w_width);
  if (drag_ == DragStrip::TitleTab) move_windows(tab_width() + 20);
}

void ToolWindow::on_global_mouse_released(rt::MouseButton button) {
  // Any release anywhere ends a drag, deaf or not.
  if (button != rt::MouseButton::Left) return;
  move_x = -1;
  dragging_ = false;
}

void ToolWindow::on_key_pressed(int code) {
  if (code != rt::vk::kEscape || !allow_click) return;
  if (escape_ == EscapeRule::Close)
    destroy();
  else
    on_escape();
}

void ToolWindow::follow_pointer() {
  const Context& ui = context();
  if (!dragging_) return;
  x = ui.m_x + move_x;
  y = ui.m_y + move_y;
  // Keeps the left shadow, 100 px of the body, the whole band and 25 px of
  // the body on screen; in a window too small for both, the upper x and the
  // lower y bound win.
  if (x < 10) x = 10;
  if (x > ui.window_width - 100) x = ui.window_width - 100;
  if (y > ui.window_height - 25) y = ui.window_height - 25;
  if (y < kBandHeight) y = kBandHeight;
}

void ToolWindow::on_draw() {
  if (!context().update_visual) return;
  follow_pointer();
  PictureInputs frame_inputs = new_picture_inputs();
  frame_inputs.add(x).add(y).add(w_width).add(w_height).add(window_name);
  draw_picture(std::move(frame_inputs), [this] {
    if (opaque_band) {
      rt::Display& d = context().display();
      d.set_alpha(1);
      d.set_colour(kBlack.runtime());
      d.draw_rectangle(x - 10, y - kBandHeight, x + w_width + 10, y, false);
    }
    if (draw_window_frame(context(), caller(), x, y, w_width, w_height, window_name, tab_width())) {
      destroy();
      return;
    }
    draw_content();
  });
}

}  // namespace ui::frame

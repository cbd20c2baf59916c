/*
 * Puts the shared colour editor into a window of its own: each handler lets ToolWindow act first
 * and then passes the event to the editor. The opener sets the colour before it runs the fill
 * event, as the boxes are filled from it, and write_back() hands the result to the callback.
 */
#include "ui/windows/colour_picker/colour_picker.h"

#include <cmath>
#include <utility>

#include "runtime/runtime.h"
#include "runtime/system/random.h"
#include "ui/context.h"

namespace ui::colour_picker {

ObjColorPicker::ObjColorPicker(Context& context, std::function<void(double colour)> on_save)
    : ToolWindow(context), on_save_(std::move(on_save)) {
  w_width = kWidth;
  w_height = kHeight;
  window_name = context.text("buttonAppearance", "colorPicker");
  // It opens over the command editor's rows and the other editors' labels.
  opaque_band = true;
}

void ObjColorPicker::write_back() {
  if (on_save_) on_save_(color);
}

void ObjColorPicker::on_create() {
  ToolWindow::on_create();
  // Sizes the boxes; the fill event writes into them and must come later.
  make_boxes(box_window_id());
  // Every opener overwrites it before the first frame.
  color = std::floor(runtime().random().random_real(kColourCount));
}

void ObjColorPicker::on_alarm(int index) {
  ToolWindow::on_alarm(index);
  if (index == kRefreshAlarm) release_and_refresh();
}

void ObjColorPicker::on_user_event(int index) {
  ToolWindow::on_user_event(index);
  if (index == kFillEvent) fill_boxes_from_colour();
}

void ObjColorPicker::on_global_mouse_pressed(rt::MouseButton button) {
  ToolWindow::on_global_mouse_pressed(button);
  if (button == rt::MouseButton::Left && allow_click) start_pick(corner(), context().m_x, context().m_y);
}

void ObjColorPicker::on_global_mouse_released(rt::MouseButton button) {
  ToolWindow::on_global_mouse_released(button);
  // Not tied to allow_click, unlike the press: a drag ends even if the window went deaf meanwhile.
  if (button == rt::MouseButton::Left) end_pick();
}

ObjColorPicker* open_colour_picker(const frame::Opener& opener, double depth, Context& context, Opening opening) {
  if (!opener.hears()) return nullptr;
  ObjColorPicker* picker = frame::open_window<ObjColorPicker>(opener, depth, context, std::move(opening.on_save));
  if (!picker) return nullptr;
  // Only on_save was moved out of opening, so its colour is still valid here.
  picker->color = opening.colour;
  picker->user_event(ColourEditor::kFillEvent);
  return picker;
}

}  // namespace ui::colour_picker

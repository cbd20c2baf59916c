// The colour picker: a small tool window in which the user picks one colour
// on a hue and saturation field and a value bar, or types it as hue,
// saturation, value, red, green, blue or a hexadecimal code, then saves or
// cancels. Save hands the colour back to its opener, which applies it (the
// deck editor's background, a reward's colour, a colour parameter); the
// picker knows nothing of what it was opened for.
//
// An opener opens it with open_colour_picker(): the opener goes deaf, the
// picker starts with the opener's colour in its boxes, and the opener hears
// again two frames after the picker closed, however it closed.
#pragma once

#include <functional>
#include <string>

#include "runtime/value.h"
#include "ui/frame/tool_window.h"
#include "ui/windows/colour_picker/colour_editor.h"

namespace ui::colour_picker {

// What an opener hands the picker.
struct Opening {
  double colour = 0;  // the colour number being edited
  // Save hands the chosen colour back, and the opener applies it to what it
  // opened the picker for. It runs as the picker closes, when the opener may
  // be gone already: it looks its target up afresh.
  std::function<void(double colour)> on_save;
};

class ObjColorPicker final : public frame::ToolWindow, public ColourEditor {
 public:
  ObjColorPicker(Context& context, std::function<void(double colour)> on_save);
  std::string object_name() const override { return "obj_colorpicker"; }

  Corner corner() const { return {x, y}; }

 protected:
  void on_create() override;
  void on_alarm(int index) override;
  void on_user_event(int index) override;
  void on_global_mouse_pressed(rt::MouseButton button) override;
  void on_global_mouse_released(rt::MouseButton button) override;
  int hand_back_frames() const override { return 2; }
  void draw_content() override;
  void write_back() override;

 private:
  std::function<void(double colour)> on_save_;
};

// The picker opens at `depth` with the opener's colour in its boxes. It
// opens on a click in the opener's colour field, so an opener that takes no
// input now opens nothing (null).
ObjColorPicker* open_colour_picker(const frame::Opener& opener, double depth, Context& context, Opening opening);

}  // namespace ui::colour_picker

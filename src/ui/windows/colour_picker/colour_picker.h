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
#include "ui/text_box/text_box.h"
#include "ui/windows/colour_picker/colour_picker_state.h"

namespace ui::colour_picker {

// What an opener hands the picker.
struct Opening {
  double colour = 0;  // the colour number being edited
  // Save hands the chosen colour back, and the opener applies it to what it
  // opened the picker for. It runs as the picker closes, when the opener may
  // be gone already: it looks its target up afresh.
  std::function<void(double colour)> on_save;
};

class ObjColorPicker final : public frame::ToolWindow {
 public:
  ObjColorPicker(Context& context, std::function<void(double colour)> on_save);
  std::string object_name() const override { return "obj_colorpicker"; }

  // The colour being chosen, a colour number.
  double color = 0;
  // What a held left button picks.
  Picking color_select = Picking::nothing;
  // The box that had the focus in the last drawn frame, -1 for none.
  int last_box_id = -1;
  // The crosshair's offset in the field, as last drawn.
  double xx = 0, yy = 0;
  // The seven boxes' texts and the six numbers behind them.
  text_box::BoxOwner boxes;

  // Refills every box from the colour two frames after the focus left them.
  static constexpr int kRefreshAlarm = 0;

  // The seven boxes' texts from the colour (user event 0).
  void fill_boxes_from_colour();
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
  // The numbers the user chose give way to the colour's own.
  void reset_boxes();
  void take_typed_values();

  std::function<void(double colour)> on_save_;
};

// The picker opens at `depth` with the opener's colour in its boxes. It
// opens on a click in the opener's colour field, so an opener that takes no
// input now opens nothing (null).
ObjColorPicker* open_colour_picker(const frame::Opener& opener, double depth, Context& context, Opening opening);

}  // namespace ui::colour_picker

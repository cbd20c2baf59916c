// The picker's drawn frame: the drag in the field or on the bar, the
// field, marker, labels and crosshair, the typed values, the swatch, the
// seven boxes and the three buttons, in that order.
#include "ui/context.h"
#include "ui/widgets/buttons.h"
#include "ui/windows/colour_picker/colour_picker.h"

namespace ui::colour_picker {

void ObjColorPicker::draw_content() {
  Context& ui = context();
  const Corner at = corner();
  follow_pick(ui, at);
  draw_field(ui, at);
  draw_labels(ui, at);
  draw_cross(ui, at);
  take_typed_values(ui, *this);
  draw_swatch(ui, at);
  draw_boxes(ui, at, allow_click);
  draw_random(ui, caller(), at);
  // Closing destroys the picker at once; the rest of this pass still runs
  // on it, and its memory lasts until the draw phase is over.
  if (draw_basic_button(ui, caller(), x + 12, y + 393, 100, 30, ui.text("Menu", "cancel"))) destroy();
  if (draw_basic_button(ui, caller(), x + 133, y + 393, 100, 30, ui.text("Menu", "save")) && alive()) save_and_close();
}

}  // namespace ui::colour_picker

// The colour editor the colour picker and the button appearance window
// share: a hue and saturation field with a value bar, picked by dragging,
// seven boxes (hue, saturation, value, red, green, blue, hexadecimal), a
// swatch and a Random button, laid out from the window's corner as the
// picker lays them out. A window holds one (as a base, so its colour and
// boxes read as its own) and calls its pieces from its handlers:
//
//   global left press (hearing)   start_pick()      left release  end_pick()
//   user event 0                  fill_boxes_from_colour()
//   alarm kRefreshAlarm           release_and_refresh()
//   draw pass, in this order      follow_pick(), draw_field(), draw_labels(),
//                                 draw_cross(), take_typed_values(), draw_swatch(),
//                                 draw_boxes(), draw_random()
//
// Boxes 0 to 6 of `boxes` are the editor's; a window numbers its own boxes
// after them.
#pragma once

#include "ui/text_box/text_box.h"
#include "ui/widgets/click.h"
#include "ui/windows/colour_picker/colour_picker_state.h"

namespace ui {
class Context;
}
namespace ui::frame {
class Window;
}

namespace ui::colour_picker {

class ColourEditor {
 public:
  // The colour being chosen, a colour number.
  double color = 0;
  // What a held left button picks.
  Picking color_select = Picking::nothing;
  // The box that had the focus in the last drawn frame, -1 for none.
  int last_box_id = -1;
  // The crosshair's offset in the field, as last drawn.
  double xx = 0, yy = 0;
  // The seven boxes' texts and the six numbers behind them, then the
  // window's own boxes.
  text_box::BoxOwner boxes;

  // Refills every box from the colour two frames after the focus left them.
  static constexpr int kRefreshAlarm = 0;
  // The user event an opener runs once it has set the colour.
  static constexpr int kFillEvent = 0;

  // Sizes the boxes for the editor's seven and `own_boxes` more.
  void make_boxes(std::int64_t window_id, int own_boxes = 0);
  // The seven boxes' texts from the colour (user event 0).
  void fill_boxes_from_colour();
  // The numbers the user chose give way to the colour's own.
  void release_and_refresh();
  void start_pick(Corner window, double m_x, double m_y);
  void end_pick() { color_select = Picking::nothing; }

  // The pieces of the drawn frame, at the window's corner.
  void follow_pick(const Context& ui, Corner window);
  void draw_field(Context& ui, Corner window) const;
  void draw_labels(Context& ui, Corner window) const;
  void draw_cross(Context& ui, Corner window);
  // A typed change reaches the colour in the frame after the box took the key.
  void take_typed_values(const Context& ui, frame::Window& window);
  void draw_swatch(Context& ui, Corner window) const;
  void draw_boxes(Context& ui, Corner window, bool allow_click);
  void draw_random(Context& ui, const Caller& caller, Corner window);
};

}  // namespace ui::colour_picker

// The picker's drawn frame: the drag in the field or on the bar, the
// field, marker, labels and crosshair, the typed values, the swatch, the
// seven boxes and the three buttons, in that order. A typed change reaches
// the colour in the frame after the box took the key.
#include <array>
#include <cmath>
#include <string>

#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/placed_fields.h"
#include "ui/windows/colour_picker/colour_picker.h"

namespace ui::colour_picker {

namespace {

constexpr Colour kLabel = Colour::bgr(0xBBBBBB);
constexpr Colour kSwatchInner = Colour::bgr(0x111111);
constexpr int kMarkerFrame = 3;
constexpr double kMarkerAngle = 270;
constexpr std::int64_t kBoxWindowPart = 0xFFFFF;
constexpr int kBoxShift = 24;

// Offsets from the window's corner; every box is 21 px high.
constexpr std::array<PlacedField, kBoxCount> kBoxes{{
    {15, 221, 44, "hue", 63, 223, TextRule::Digits, 3},
    {15, 249, 44, "sat", 63, 251, TextRule::Digits, 3},
    {15, 277, 44, "lum", 63, 279, TextRule::Digits, 3},
    {125, 221, 44, "red", 173, 223, TextRule::Digits, 3},
    {125, 249, 44, "green", 173, 251, TextRule::Digits, 3},
    {125, 277, 44, "blue", 173, 279, TextRule::Digits, 3},
    {86, 314, 83, "hex", 173, 316, TextRule::Hex, 6},
}};
constexpr FieldLook kBoxLook{.height = 21, .style = 0, .forbidden_chars = "\n"};

enum class Group { hsv, rgb, hex };
Group group_of(int box) { return box <= kLumBox ? Group::hsv : box <= kBlueBox ? Group::rgb : Group::hex; }

}  // namespace

void ObjColorPicker::draw_content() {
  Context& ui = context();
  rt::Display& display = ui.display();
  const Corner at = corner();
  auto& number = boxes.text_box_number;

  if (color_select == Picking::field) {
    const double hue = field_hue(at, ui.m_x), saturation = field_saturation(at, ui.m_y);
    color = colour_from_hsv(hue, saturation, number[kLumBox]).bgr_value();
    number[kHueBox] = hue;
    number[kSatBox] = saturation;
    fill_boxes_from_colour();
  }
  if (color_select == Picking::bar) {
    // Hue and saturation stay as chosen, even down to black.
    color = colour_from_hsv(number[kHueBox], number[kSatBox], bar_value(at, ui.m_y)).bgr_value();
    fill_boxes_from_colour();
  }

  const Assets* assets = ui.assets();
  if (assets) {
    display.draw_sprite(assets->sprite(SpriteId::colour_field), 0, x + 13, y + 13);
    display.draw_sprite_ext(assets->sprite(SpriteId::slider), kMarkerFrame, x + 238,
                            marker_top(at, text_box::read_number(boxes.text_box[kLumBox])), 1, 1, kMarkerAngle,
                            kWhite.runtime(), display.alpha());
  }
  draw_field_labels(ui, kBoxes, x, y, kLabel,
                    [&ui](std::string_view key) { return ui.text("buttonAppearance", key); });

  const Corner offset = crosshair_offset(number[kHueBox], number[kSatBox]);
  xx = offset.x;
  yy = offset.y;
  display.set_colour(kBlack.runtime());
  display.draw_line(x + 10 + xx, y + 15 + yy, x + 20 + xx, y + 15 + yy);
  display.draw_line(x + 15 + xx, y + 10 + yy, x + 15 + xx, y + 20 + yy);
  display.set_colour(kWhite.runtime());
  display.draw_line(x + 9 + xx, y + 14 + yy, x + 19 + xx, y + 14 + yy);
  display.draw_line(x + 14 + xx, y + 9 + yy, x + 14 + xx, y + 19 + yy);

  take_typed_values();

  display.set_colour(Colour::from_number(color).runtime());
  display.draw_rectangle(x + 15, y + 313, x + 78, y + 369, false);
  display.set_colour(kSwatchInner.runtime());
  display.draw_rectangle(x + 15, y + 313, x + 78, y + 369, true);
  display.set_colour(kLabel.runtime());
  display.draw_rectangle(x + 14, y + 312, x + 77, y + 368, true);

  boxes.allow_click = allow_click;
  draw_placed_fields(ui, boxes, kBoxes, x, y, kBoxLook);

  if (draw_basic_button(ui, caller(), x + 108, y + 346, 100, 30, ui.text("Menu", "random"))) {
    number[kHueBox] = number[kSatBox] = kFromColour;
    color = std::floor(runtime().random().random_real(kColourCount));
    fill_boxes_from_colour();
  }
  // Closing destroys the picker at once; the rest of this pass still runs
  // on it, and its memory lasts until the draw phase is over.
  if (draw_basic_button(ui, caller(), x + 12, y + 393, 100, 30, ui.text("Menu", "cancel"))) destroy();
  if (draw_basic_button(ui, caller(), x + 133, y + 393, 100, 30, ui.text("Menu", "save")) && alive()) save_and_close();
}

void ObjColorPicker::take_typed_values() {
  const std::int64_t key = context().text_box_id;
  // The focus key names the window by its own small box number, which
  // stays valid however large instance ids grow.
  const std::int64_t box = key >> kBoxShift;
  if (key == kNoWidget || (key & kBoxWindowPart) != box_window_id() || box < 0 || box >= kBoxCount) {
    last_box_id = -1;
    return;
  }
  const int n = static_cast<int>(box);
  const auto& number = boxes.text_box_number;
  switch (group_of(n)) {
    case Group::hsv:
      if (last_box_id > kLumBox) reset_boxes();
      color = colour_from_typed_hsv(number[kHueBox], number[kSatBox], number[kLumBox]).bgr_value();
      set_alarm(kRefreshAlarm, 2);
      break;
    case Group::rgb:
      if (last_box_id < kRedBox || last_box_id > kBlueBox) reset_boxes();
      color = colour_from_rgb(number[kRedBox], number[kGreenBox], number[kBlueBox]).bgr_value();
      set_alarm(kRefreshAlarm, 2);
      break;
    case Group::hex:
      if (last_box_id != kHexBox) reset_boxes();
      if (const std::optional<Colour> typed = colour_from_hex(boxes.text_box[kHexBox])) {
        color = typed->bgr_value();
        set_alarm(kRefreshAlarm, 2);
      } else {
        set_alarm(kRefreshAlarm, rt::kAlarmOff);
      }
      break;
  }
  last_box_id = n;
}

}  // namespace ui::colour_picker

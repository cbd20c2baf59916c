/*
 * Keeps one colour number, the box texts and the numbers behind them in step, whichever of them
 * the user changes. A drag computes the colour from the pointer and refills the boxes at once.
 * Typing goes the other way: the colour follows the focused box in each frame, while the refill
 * waits for an alarm. A chosen hue and saturation stay in their numbers until kFromColour replaces
 * them, which has to happen before a refill that should take them from the colour.
 */
#include "ui/windows/colour_picker/colour_editor.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/frame/window.h"
#include "ui/paint/palette.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/placed_fields.h"

namespace ui::colour_picker {

namespace {

constexpr int kMarkerFrame = 3;
constexpr double kMarkerAngle = 270;
// A focus key holds the window's box number in its low 20 bits and the box's index from bit 24 up.
// Box 3 of window 5 is 3 * 16777216 + 5 = 50331653; the shift gives back 3 and the mask 5.
constexpr std::int64_t kBoxWindowPart = 0xFFFFF;
constexpr int kBoxShift = 24;

// Offsets from the window's corner; every box is 21 px high.
constexpr std::array<PlacedField, kBoxCount> kEditorBoxes{{
    {15, 221, 44, "hue", 63, 223, TextRule::Digits, 3},
    {15, 249, 44, "sat", 63, 251, TextRule::Digits, 3},
    {15, 277, 44, "lum", 63, 279, TextRule::Digits, 3},
    {125, 221, 44, "red", 173, 223, TextRule::Digits, 3},
    {125, 249, 44, "green", 173, 251, TextRule::Digits, 3},
    {125, 277, 44, "blue", 173, 279, TextRule::Digits, 3},
    {86, 314, 83, "hex", 173, 316, TextRule::Hex, 6},
}};
constexpr FieldLook kEditorBoxLook{.height = 21, .style = 0, .forbidden_chars = "\n"};

enum class Group { hsv, rgb, hex };
// Relies on the order of the box indices. Everything past kBlueBox counts as hex, so a window's
// own boxes must be sorted out before the call.
Group group_of(int box) { return box <= kLumBox ? Group::hsv : box <= kBlueBox ? Group::rgb : Group::hex; }

}  // namespace

// assign() discards earlier contents, so this belongs before the first fill. There are fewer
// numbers than texts because the hexadecimal box has text only.
void ColourEditor::make_boxes(std::int64_t window_id, int own_boxes) {
  boxes.window_id = window_id;
  boxes.text_box_number.assign(kNumberBoxCount + own_boxes, 0);
  boxes.text_box_number[kHueBox] = boxes.text_box_number[kSatBox] = kFromColour;
  boxes.text_box.assign(kBoxCount + own_boxes, "");
}

void ColourEditor::fill_boxes_from_colour() { fill_boxes(color, boxes); }

// The numbers are released before the refill; the other way round the boxes would be filled from
// the old choice.
void ColourEditor::release_and_refresh() {
  boxes.text_box_number[kHueBox] = boxes.text_box_number[kSatBox] = kFromColour;
  fill_boxes_from_colour();
}

// A press outside the field and the bar leaves the selection as it was.
void ColourEditor::start_pick(Corner window, double m_x, double m_y) {
  const Picking area = press_area(window, m_x, m_y);
  if (area != Picking::nothing) color_select = area;
}

void ColourEditor::follow_pick(const Context& ui, Corner at) {
  auto& number = boxes.text_box_number;
  // The area was settled at the press, so a drag that wanders out of the field goes on picking hue
  // and saturation. Both numbers are stored before the refill so that it sees the new choice.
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
}

void ColourEditor::draw_field(Context& ui, Corner at) const {
  const Assets* assets = ui.assets();
  if (!assets) return;
  rt::Display& display = ui.display();
  display.draw_sprite(assets->sprite(SpriteId::colour_field), 0, at.x + 13, at.y + 13);
  // The marker's height comes from the value box's text, not from the number behind it.
  display.draw_sprite_ext(assets->sprite(SpriteId::slider), kMarkerFrame, at.x + 238,
                          marker_top(at, text_box::read_number(boxes.text_box[kLumBox])), 1, 1, kMarkerAngle,
                          kWhite.runtime(), display.alpha());
}

void ColourEditor::draw_labels(Context& ui, Corner at) const {
  draw_field_labels(ui, kEditorBoxes, at.x, at.y, palette::kText,
                    [&ui](std::string_view key) { return ui.text("buttonAppearance", key); });
}

// Run after follow_pick(), so the cross stands on the hue and saturation picked in this frame. The
// black cross lies one pixel right of and below the white one, as its shadow.
void ColourEditor::draw_cross(Context& ui, Corner at) {
  rt::Display& display = ui.display();
  const auto& number = boxes.text_box_number;
  const Corner offset = crosshair_offset(number[kHueBox], number[kSatBox]);
  xx = offset.x;
  yy = offset.y;
  const double x = at.x, y = at.y;
  display.set_colour(kBlack.runtime());
  display.draw_line(x + 10 + xx, y + 15 + yy, x + 20 + xx, y + 15 + yy);
  display.draw_line(x + 15 + xx, y + 10 + yy, x + 15 + xx, y + 20 + yy);
  display.set_colour(kWhite.runtime());
  display.draw_line(x + 9 + xx, y + 14 + yy, x + 19 + xx, y + 14 + yy);
  display.draw_line(x + 14 + xx, y + 9 + yy, x + 14 + xx, y + 19 + yy);
}

void ColourEditor::take_typed_values(const Context& ui, frame::Window& window) {
  const std::int64_t key = ui.text_box_id;
  // The focus key names the window by its own small box number, which
  // stays valid however large instance ids grow.
  const std::int64_t box = key >> kBoxShift;
  // Without focus in this window the last box is forgotten; -1 then makes the next visit to a red,
  // green, blue or hexadecimal box count as a change of group.
  if (key == kNoWidget || (key & kBoxWindowPart) != window.box_window_id() || box < 0) {
    last_box_id = -1;
    return;
  }
  // The window's own boxes leave the colour alone.
  if (box >= kBoxCount) {
    last_box_id = static_cast<int>(box);
    return;
  }
  const int n = static_cast<int>(box);
  const auto& number = boxes.text_box_number;
  switch (group_of(n)) {
    case Group::hsv:
      // Only coming from a later box releases the numbers. From -1 they are kept, so a hue and
      // saturation picked by dragging survive a click into one of these boxes.
      if (last_box_id > kLumBox) release_and_refresh();
      color = colour_from_typed_hsv(number[kHueBox], number[kSatBox], number[kLumBox]).bgr_value();
      // Set back to 2 in each frame the box keeps the focus, so the alarm cannot run out and
      // overwrite a half-typed number.
      window.set_alarm(kRefreshAlarm, 2);
      break;
    case Group::rgb:
      if (last_box_id < kRedBox || last_box_id > kBlueBox) release_and_refresh();
      color = colour_from_rgb(number[kRedBox], number[kGreenBox], number[kBlueBox]).bgr_value();
      window.set_alarm(kRefreshAlarm, 2);
      break;
    case Group::hex:
      if (last_box_id != kHexBox) release_and_refresh();
      if (const std::optional<Colour> typed = colour_from_hex(boxes.text_box[kHexBox])) {
        color = typed->bgr_value();
        window.set_alarm(kRefreshAlarm, 2);
      } else {
        // Text that gives no colour leaves the last one standing, and switching the alarm off
        // keeps a refill set earlier from replacing the unfinished text.
        window.set_alarm(kRefreshAlarm, rt::kAlarmOff);
      }
      break;
  }
  // Stored last, because the tests above compare with the box of the previous frame.
  last_box_id = n;
}

void ColourEditor::draw_swatch(Context& ui, Corner at) const {
  rt::Display& display = ui.display();
  const double x = at.x, y = at.y;
  display.set_colour(Colour::from_number(color).runtime());
  display.draw_rectangle(x + 15, y + 313, x + 78, y + 369, false);
  display.set_colour(palette::kDarkLine.runtime());
  display.draw_rectangle(x + 15, y + 313, x + 78, y + 369, true);
  display.set_colour(palette::kText.runtime());
  display.draw_rectangle(x + 14, y + 312, x + 77, y + 368, true);
}

void ColourEditor::draw_boxes(Context& ui, Corner at, bool allow_click) {
  boxes.allow_click = allow_click;
  draw_placed_fields(ui, boxes, kEditorBoxes, at.x, at.y, kEditorBoxLook);
}

void ColourEditor::draw_random(Context& ui, const Caller& caller, Corner at) {
  if (!draw_basic_button(ui, caller, at.x + 108, at.y + 346, 100, 30, ui.text("Menu", "random"))) return;
  // Released first, so the refill takes hue and saturation from the new colour. The floor keeps
  // the colour a whole number: 1234.7 becomes 1234.
  boxes.text_box_number[kHueBox] = boxes.text_box_number[kSatBox] = kFromColour;
  color = std::floor(ui.runtime().random().random_real(kColourCount));
  fill_boxes_from_colour();
}

}  // namespace ui::colour_picker

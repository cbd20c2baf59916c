/*
 * Draws the button settings window and reads its controls in the same pass, so each frame both
 * shows the working values and replaces them with what the widgets return. draw_content runs the
 * checkboxes and the queue rule, then the boxes, the slider with its pictures and labels, and last
 * the Cancel and Save buttons. Either button ends the pass when it acts; otherwise the info tips
 * follow, on top. Positions are offsets from the window's x and y.
 */
#include <string>

#include "runtime/graphics/display.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/colour.h"
#include "ui/paint/palette.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/checkbox.h"
#include "ui/widgets/info_tip.h"
#include "ui/widgets/placed_fields.h"
#include "ui/widgets/slider.h"
#include "ui/windows/button_settings/button_settings.h"

namespace ui::button_settings {

namespace {

constexpr double kInfoIcon = 4;
constexpr PlacedField kSwitchField{.x = 20, .y = 230, .width = 250};
constexpr PlacedField kButtonIdField{.x = 150, .y = 20, .width = 140, .allowed_chars = kIdChars};
constexpr PlacedField kGroupIdField{.x = 150, .y = 55, .width = 140, .allowed_chars = kIdChars};
constexpr double kSettingsBoxHeight = 25;
constexpr Colour kDark = Colour::bgr(0x3B3B3B);
constexpr Colour kPictureOn = Colour::bgr(0xFFFFFF);
constexpr Colour kPictureOff = Colour::bgr(0x7F7F7F);
// Left edges of the 32 px pictures; each is centred on its label in kChoiceX, as 34 + 16 = 50.
constexpr double kPictureX[] = {34, 134, 234};
constexpr double kPictureY = 340;
constexpr double kChoiceX[] = {50, 150, 250};

// One frame of the press-type pictures, 32 px square: frames 0 and 1 a key
// up and pressed; 2..8 a press sliding along a row of keys; 3..12 the same
// slide going on down a second row.
void draw_press_picture(rt::Display& d, int frame, double x, double y, Colour tint) {
  d.set_colour(tint.runtime());
  if (frame <= 1) {
    d.draw_rectangle(x + 6, y + 6, x + 25, y + 25, true);
    if (frame == 1) d.draw_rectangle(x + 9, y + 9, x + 22, y + 22, false);
    return;
  }
  // Keys are 8 px wide at a pitch of 11, so they start at 1, 12 and 23 and the last ends at 31,
  // inside the 32 px square.
  for (int key = 0; key < 3; ++key) d.draw_rectangle(x + 1 + key * 11, y + 4, x + 9 + key * 11, y + 12, true);
  const bool two_rows = frame >= 9 || frame == 3;
  if (two_rows)
    for (int key = 0; key < 3; ++key) d.draw_rectangle(x + 1 + key * 11, y + 19, x + 9 + key * 11, y + 27, true);
  const int step = frame - 2;  // 0 at the single slide's rest
  // The dot moves right 4.5 px a step from 5 (frame 2) to 32 (frame 8), then turns back: frame 9
  // is step 7, at 27 - 4.5 = 22.5 on the lower row.
  const double along = step <= 6 ? 5 + step * 4.5 : 32 - 5 - (step - 6) * 4.5;
  const double row = step <= 6 ? 8 : 23;
  d.draw_circle(x + along, y + row, 3, false);
}

}  // namespace

void ObjButtonSettings::draw_content() {
  Context& ui = context();
  rt::Display& d = ui.display();
  const Assets* assets = ui.assets();
  if (assets) d.set_font(assets->font(FontId::normal));

  values.queueable = draw_checkbox(ui, caller(), x + 20, y + 120, values.queueable, text("allowQueue"));
  values.overlappable = draw_checkbox(ui, caller(), x + 20, y + 150, values.overlappable, text("allowOverlap"));
  values.persist = draw_checkbox(ui, caller(), x + 20, y + 180, values.persist, text("varPersist"));
  // status_check lives on between frames, which is how the rule knows which of the two was on
  // before this frame's click.
  if (apply_queue_rule(values.queueable, values.overlappable, status_check)) ui.alert(text("queueOverlap"));

  d.set_colour(palette::kLightText.runtime());
  d.draw_text(x + 20, y + 22, text("buttonId"));
  d.draw_text(x + 20, y + 57, text("groupId"));

  boxes.allow_click = allow_click;
  text_box::scr_text_box(ui, boxes,
                         placed_box(kSwitchField, kSwitchBox, x, y,
                                    {.height = kSettingsBoxHeight, .style = 4, .editable = false}));
  text_box::scr_text_box(ui, boxes, placed_box(kButtonIdField, kButtonIdBox, x, y, {.height = kSettingsBoxHeight}));
  text_box::scr_text_box(ui, boxes, placed_box(kGroupIdField, kGroupIdBox, x, y, {.height = kSettingsBoxHeight}));

  // The track is 200 px wide from x + 50, so values 0, 1 and 2 fall at 50, 150 and 250, the label
  // centres in kChoiceX.
  values.press_type = draw_slider(ui, caller(), 0, x + 50, y + 310, 200, values.press_type, 2);
  draw_press_types();

  d.set_colour(palette::kText.runtime());
  d.set_halign(rt::HAlign::Center);
  d.draw_text(x + 150, y + 205, text("switchDeck"));
  d.draw_text(x + 150, y + 271, text("pressType"));
  const char* choices[] = {"normalPress", "singleDragPress", "multiDragPress"};
  for (int type = 0; type < 3; ++type) {
    d.set_colour((values.press_type == type ? palette::kText : kDark).runtime());
    d.draw_text(x + kChoiceX[type], y + 376, text(choices[type]));
  }
  // Alignment is display state; without the reset, later text would be centred on its x.
  d.set_halign(rt::HAlign::Left);

  // Return straight after destroy, so the rest of the pass does not run for a window that is
  // closing.
  if (draw_basic_button(ui, caller(), x + 32, y + 450, 100, 30, ui.text("Menu", "cancel"))) {
    destroy();
    return;
  }
  // may_save is asked only on a press; if it refuses, the window stays open and the frame goes on
  // to the tips.
  if (draw_basic_button(ui, caller(), x + 172, y + 450, 100, 30, ui.text("Menu", "save")) && may_save()) {
    save_and_close();
    return;
  }
  draw_info_tips();
}

void ObjButtonSettings::draw_press_types() {
  rt::Display& d = context().display();
  for (int type = 0; type < 3; ++type) {
    const Colour tint = values.press_type == type ? kPictureOn : kPictureOff;
    // The three pictures share one timer and all keep moving; only the tint marks the chosen one.
    draw_press_picture(d, press_frame(type, timer), x + kPictureX[type], y + kPictureY, tint);
  }
}

void ObjButtonSettings::draw_info_tips() {
  Context& ui = context();
  rt::Display& d = ui.display();
  // Each icon follows its label, however long the translation.
  struct Tip {
    double number, x, y;
    const char* key;
  };
  // Left-aligned labels push their icon by their full width: an 80 px allowQueue label gives x +
  // 130. The centred pressType label reaches only half its width past the middle, hence the
  // division by 2.
  const Tip tips[] = {
      {1, 50 + d.string_width(text("allowOverlap")), 148, "overlapInfo"},
      {2, 50 + d.string_width(text("varPersist")), 177, "varPersistInfo"},
      {0, 50 + d.string_width(text("allowQueue")), 117, "queueInfo"},
      {3, 15 + w_width / 2 + d.string_width(text("pressType")) / 2, 272, "pressInfo"},
  };
  if (const Assets* assets = ui.assets()) {
    d.set_colour(kWhite.runtime());
    for (const Tip& tip : tips) d.draw_sprite(assets->sprite(SpriteId::icon), kInfoIcon, x + tip.x - 2, y + tip.y - 2);
  }
  // A second loop, so that whatever draw_info paints for one tip is not covered by the icon of a
  // later one.
  for (const Tip& tip : tips) draw_info(ui, caller(), tip.number, x + tip.x, y + tip.y, text(tip.key));
}

}  // namespace ui::button_settings

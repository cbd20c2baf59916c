/*
 * Draws the window each frame and acts on its buttons as they are drawn. The text box comes first,
 * then Reinitialize or the offer to make the button persistent, then the bottom row. Editing
 * depends on persist and force_on, and the helpers return false when the frame's drawing must
 * stop, either because the window is closing or because a refusal was shown.
 */
#include "runtime/graphics/display.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/colour.h"
#include "ui/paint/palette.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/info_tip.h"
#include "ui/widgets/placed_fields.h"
#include "ui/windows/initial_variables/init_text.h"
#include "ui/windows/initial_variables/initial_variables.h"
#include "ui/windows/initial_variables/reinitialize.h"

#include "model/decks/button_keys.h"
#include "model/decks/decks.h"
#include "runtime/containers/maps.h"
#include "runtime/runtime.h"

namespace ui::initial_variables {

namespace {

constexpr double kInitInfoIcon = 4;
constexpr double kExampleTip = 28481;

}  // namespace

// Captions are drawn twice, in black one pixel to the right and below, then in the bright colour
// on top, which gives them a shadow.
void ObjInitVariable::draw_content() {
  Context& ui = context();
  rt::Display& d = ui.display();
  const Assets* assets = ui.assets();
  if (assets) d.set_font(assets->font(FontId::normal));
  d.set_colour(kBlack.runtime());
  d.draw_text(x + 16, y + 10, text("jsonFormat"));
  d.set_colour(palette::kBrightText.runtime());
  d.draw_text(x + 15, y + 9, text("jsonFormat"));

  boxes.allow_click = allow_click;
  // Only the box that takes input has its bar.
  constexpr PlacedField kJsonField{.x = 10, .y = 30, .width = 480, .height = 470, .forbidden_chars = "",
                                   .scroll_bars = 1};
  constexpr PlacedField kShownJsonField{.x = 10, .y = 30, .width = 480, .height = 470, .forbidden_chars = ""};
  if (editable())
    text_box::scr_text_box(ui, boxes, placed_box(kJsonField, kJsonBox, x, y, {}));
  else
    text_box::scr_text_box(ui, boxes, placed_box(kShownJsonField, kJsonBox, x, y, {.style = 3, .editable = false}));
  // Tied to persist and not to editable(): a button made persistent in this window, but not yet
  // saved, gets the editable box without Reinitialize.
  if (persist && !draw_reinitialize()) return;

  if (!editable()) {
    if (assets) d.set_font(assets->font(FontId::normal));
    d.set_halign(rt::HAlign::Center);
    d.set_colour(kBlack.runtime());
    d.draw_text_ext(x + w_width / 2 + 1, y + 201, text("persitentDisabled"), 21, 300);
    d.set_colour(palette::kBrightText.runtime());
    d.draw_text_ext(x + w_width / 2, y + 200, text("persitentDisabled"), 21, 300);
    d.set_halign(rt::HAlign::Left);
    // The press only sets the flag. From the next frame on editable() is true and the box takes
    // input; the button itself changes on a save with a changed text, so Cancel drops the request.
    if (draw_basic_button(ui, caller(), x + 100, y + 300, 300, 27, text("enablePersistent"))) force_on = true;
  }
  (void)draw_bottom_row();
}

bool ObjInitVariable::draw_reinitialize() {
  Context& ui = context();
  rt::Display& d = ui.display();
  const std::string caption = text("reinitialize");
  // Set before measuring, because the width follows the current font: a caption 60 wide gives a
  // button of 70. The normal font is put back after the button is drawn.
  if (const Assets* assets = ui.assets()) d.set_font(assets->font(FontId::label));
  const double width = d.string_width(caption) + 10;
  const bool pressed = draw_basic_button(ui, caller(), x + 296, y + 8, width, 18, caption);
  if (const Assets* assets = ui.assets()) d.set_font(assets->font(FontId::normal));
  if (!pressed || !s_.decks) return true;
  // The kept variables go by the id the button has in the editor now.
  const rt::Handle button = s_.target.read(s_.button);
  // If the button can no longer be read, the id in the address the window was opened with is used.
  const rt::Value id = button != rt::kNoHandle ? runtime().maps().find(button, model::button_keys::button_id)
                                               : s_.button.button_id;
  const std::vector<rt::Handle> held = s_.held_by_runs ? s_.held_by_runs() : std::vector<rt::Handle>{};
  // Takes the text in the box as it stands, saved or not. A null result means it went ahead and
  // drawing continues; otherwise the result is the message key of the refusal.
  const char* refused = reinitialize(runtime(), {s_.decks->persistent_local, s_.global_variable},
                                     id.is_string() ? id.string() : id.to_text(), boxes.text_box[kJsonBox], held);
  if (!refused) return true;
  message(refused);
  return false;
}

bool ObjInitVariable::draw_bottom_row() {
  Context& ui = context();
  rt::Display& d = ui.display();
  // At the height of 570 the row starts at y + 523, and its 27 high buttons end 20 above the lower
  // edge.
  const double bottom = y + w_height - 47;
  if (draw_basic_button(ui, caller(), x + 10, bottom, 100, 27, ui.text("Menu", "cancel"))) {
    // Nothing may be drawn after this, so false tells the caller that the window is gone.
    destroy();
    return false;
  }
  if (draw_basic_button(ui, caller(), x + 120, bottom, 220, 27, text("jsonValidate")))
    message(validate_message(classify(runtime(), boxes.text_box[kJsonBox])));
  if (draw_basic_button(ui, caller(), x + w_width - 90, bottom, 80, 27, ui.text("Menu", "save"))) {
    const InitClass kind = classify(runtime(), boxes.text_box[kJsonBox]);
    // A refusal leaves the window open with the text as typed, so the user can correct it.
    if (const char* refused = refusal_message(kind)) {
      message(refused);
      return true;
    }
    // Put into the box before closing, because write_back takes the text from there: an empty
    // object such as {} is saved as "".
    boxes.text_box[kJsonBox] = stored_text(kind, boxes.text_box[kJsonBox]);
    save_and_close();
    return false;
  }
  if (const Assets* assets = ui.assets()) {
    d.set_colour(kWhite.runtime());
    d.draw_sprite(assets->sprite(SpriteId::icon), kInitInfoIcon, x + 348, y + w_height - 45);
  }
  draw_info(ui, caller(), kExampleTip, x + 350, y + w_height - 43, text("jsonExample"));
  return true;
}

}  // namespace ui::initial_variables

// The appearance window's drawn frame: the colour editor in its pieces
// around the captions, the display text and picture name boxes, the border
// slider, Cancel, Save, Random, Remove, Stretch to Size, and the two
// previews, in that order.
#include <algorithm>
#include <string>

#include "runtime/graphics/display.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/deck_button.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/checkbox.h"
#include "ui/widgets/placed_fields.h"
#include "ui/widgets/slider.h"
#include "ui/windows/button_appearance/button_appearance.h"

namespace ui::button_appearance {

namespace {

constexpr int kPictureIcon = 0;
// Lines and all: a button's text may run over several.
constexpr PlacedField kButtonTextField{.x = 249, .y = 39, .width = 182, .height = 150, .forbidden_chars = "",
                                       .scroll_bars = 1};
constexpr PlacedField kImageNameField{.x = 445, .y = 39, .width = 200, .height = 28, .forbidden_chars = "",
                                      .scroll_bars = 2};

void set_font(Context& ui, FontId font) {
  if (const Assets* assets = ui.assets()) ui.display().set_font(assets->font(font));
}

}  // namespace

void ObjAppearance::draw_content() {
  Context& ui = context();
  const colour_picker::Corner at = corner();
  follow_pick(ui, at);
  draw_field(ui, at);
  paint::drop_shadow_text(ui, x + 250, y + 17, text("displayText"), palette::kText);
  paint::drop_shadow_text(ui, x + 450, y + 17, text("image"), palette::kText);
  paint::drop_shadow_text(ui, x + 483, y + 227, text("borderSize"), palette::kText);
  draw_labels(ui, at);
  // Only shown: the press on it is the import's, taken before this pass.
  (void)draw_icon(ui, caller(), x + 511, y + 14, kPictureIcon, kWhite, "");
  draw_cross(ui, at);
  take_typed_values(ui, *this);
  draw_swatch(ui, at);
  draw_boxes(ui, at, allow_click);

  text_box::scr_text_box(ui, boxes, placed_box(kButtonTextField, kTextBox, x, y, {}));
  text_box::scr_text_box(ui, boxes, placed_box(kImageNameField, kImageBox, x, y, {.style = 2, .editable = false}));

  border = draw_slider(ui, caller(), kBorderSlider, x + 471, y + 266, 140, border, 8);
  if (draw_basic_button(ui, caller(), x + 504, y + 293, 100, 30, ui.text("Menu", "cancel"))) {
    destroy();
    return;
  }
  if (draw_basic_button(ui, caller(), x + 504, y + 333, 100, 30, ui.text("Menu", "save"))) {
    save_and_close();
    return;
  }
  draw_random(ui, caller(), at);
  // The picture, its loaded sprite and its file stay; only this button lets go.
  if (draw_basic_button(ui, caller(), x + 552, y + 5, 80, 30, ui.text("Menu", "remove")) && sprite != -1) {
    sprite = -1;
    boxes.text_box[kImageBox].clear();
  }
  set_font(ui, FontId::label);
  stretch = draw_checkbox(ui, caller(), x + 448, y + 84, stretch, ui.text("Menu", "stretchToSize"));
  set_font(ui, FontId::normal);
  draw_previews();
}

void ObjAppearance::draw_previews() {
  Context& ui = context();
  rt::Display& d = ui.display();
  // A picture taken away meanwhile (a deck import replaces loaded ones)
  // shows as none.
  const bool has_picture = sprite != -1 && d.sprite_exists(sprite);
  if (has_picture) {
    const double ww = d.sprite_width(sprite), hh = d.sprite_height(sprite);
    const double scale = kPictureSide / std::max(ww, hh);
    if (ww > 0 && hh > 0) d.draw_sprite_ext(sprite, 0, x + kPictureX, y + kPictureY, scale, scale, 0, kWhite.runtime(), d.alpha());
  }
  set_font(ui, FontId::button);
  d.set_halign(rt::HAlign::Center);
  d.set_valign(rt::VAlign::Middle);
  paint::DeckButton look;
  look.width = look.height = kButtonSide;
  look.border = border;
  look.picture = has_picture ? sprite : paint::kNoPicture;
  look.colour = Colour::from_number(color);
  look.text = boxes.text_box[kTextBox];
  look.stretch = stretch;
  paint::draw_deck_button(ui, x + kButtonX, y + kButtonY, look);
  set_font(ui, FontId::normal);
  d.set_halign(rt::HAlign::Left);
  d.set_valign(rt::VAlign::Top);
}

}  // namespace ui::button_appearance

/*
 * Draws the patch notes window in one pass from draw_content: the heading, a scrolling box that
 * holds the notes, then an Ok button whose press closes the window.
 */
#include <cmath>

#include "runtime/graphics/display.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/colour.h"
#include "ui/paint/palette.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/placed_fields.h"
#include "ui/windows/patch_notes/patch_notes.h"

namespace ui::patch_notes {

namespace {

constexpr double kHeadingScale = 0.5;
constexpr int kNotesStyle = 2;
// Every character is refused, so nothing can be typed or pasted into the notes.
constexpr const char* kNoCharacter = "a";

// Drops the fraction before halving and again after it, so centred text starts from a whole
// number: 441.7 becomes 441, then 220.
double half(double size) { return std::floor(std::trunc(size) / 2); }

}  // namespace

void ObjPatchNote::draw_heading() {
  Context& ui = context();
  rt::Display& d = ui.display();
  const Assets* assets = ui.assets();
  if (assets) d.set_font(assets->font(FontId::display));
  d.set_halign(rt::HAlign::Center);
  const std::string heading = text("PatchNotes", "nameSingular");
  // The black copy goes down first, 2 further right and 2 lower, so the coloured heading lands on
  // top of its own shadow.
  d.set_colour(kBlack.runtime());
  d.draw_text_transformed(x + 2 + half(w_width), y + 7, heading, kHeadingScale, kHeadingScale, 0);
  d.set_colour(palette::kText.runtime());
  d.draw_text_transformed(x + half(w_width), y + 5, heading, kHeadingScale, kHeadingScale, 0);
  // Alignment and font are state of the shared display; left centred, the text drawn after the
  // heading would shift.
  d.set_halign(rt::HAlign::Left);
  if (assets) d.set_font(assets->font(FontId::normal));
}

void ObjPatchNote::draw_content() {
  Context& ui = context();
  draw_heading();

  boxes.window_id = box_window_id();
  boxes.allow_click = allow_click;
  const PlacedField notes{.x = 10, .y = 50, .width = w_width - 35, .allowed_chars = kNoCharacter, .scroll_bars = 1};
  text_box::scr_text_box(
      ui, boxes,
      placed_box(notes, 0, x, y, {.height = w_height - 120, .style = kNotesStyle, .forbidden_chars = kNoCharacter}));

  if (draw_basic_button(ui, caller(), x + w_width - 70, y + w_height - 47, 50, 27, "Ok")) close();
}

}  // namespace ui::patch_notes

/*
 * Handles the window's controls and its drawing in one pass: the focus is claimed first, then Done
 * is checked, and only a window that stays open goes on to the picture and texts. The texts are
 * placed from the application window's width, while the button follows the window's own corner.
 */
#include <string>

#include "runtime/graphics/display.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/buttons.h"
#include "ui/windows/about/about.h"

namespace ui::about {

namespace {

constexpr const char* kBanner = "KaltozVirex 2\nCore Edition";
constexpr Colour kFeatured = Colour::bgr(0x66CCFF);
constexpr double kLineSeparation = 100;

}  // namespace

void ObjAboutWindow::draw_content() {
  Context& ui = context();
  // The invisible box 0 keeps the focus, by this window's own number.
  const std::int64_t focus = text_box::box_key(box_window_id(), 0);
  // The cursor is reset only when the focus has to be taken, not on each frame.
  if (ui.text_box_id != focus) {
    ui.text_box_id = focus;
    ui.text_cursor = {0, 0};
  }
  if (draw_basic_button(ui, caller(), x + w_width - 87, y + w_height - 54, 60, 27, "Done")) {
    close();
    return;
  }
  draw_banner_and_line();
}

void ObjAboutWindow::draw_banner_and_line() {
  Context& ui = context();
  rt::Display& d = ui.display();
  const Assets* assets = ui.assets();
  // Without assets the picture and texts are left out, but Done has already been handled.
  if (!assets) return;
  d.draw_sprite(assets->sprite(SpriteId::program_picture), 0, 75, 100);
  const double width = ui.window_width;
  d.set_font(assets->font(FontId::display));
  d.set_halign(rt::HAlign::Center);
  // The black copy goes first, 2.5 px right and 5 px down, so the white one covers it and leaves a
  // shadow.
  d.set_colour(kBlack.runtime());
  d.draw_text((width + 5) / 2, 80, kBanner);
  d.set_colour(kWhite.runtime());
  d.draw_text(width / 2, 75, kBanner);
  const std::string line(random_tags()[static_cast<std::size_t>(randomTagsNumber) % kLineCount]);
  if (randomTagsNumber == 0) {
    d.set_colour(kBlack.runtime());
    d.draw_text_ext_transformed((width + 705) / 2, 255, line, kLineSeparation, 1000, 0.4, 0.4, 40);
    d.set_colour(kFeatured.runtime());
    d.draw_text_ext_transformed((width + 700) / 2, 250, line, kLineSeparation, 1000, 0.4, 0.4, 40);
  } else {
    // Right-aligned, so x is where the line ends: at width 1280 the white copy ends at (1280 +
    // 873) / 2 = 1076.5.
    d.set_halign(rt::HAlign::Right);
    d.set_colour(kBlack.runtime());
    d.draw_text_ext_transformed((width + 876) / 2, 278, line, kLineSeparation, 1100, 0.33, 0.33, 0);
    d.set_colour(kWhite.runtime());
    d.draw_text_ext_transformed((width + 873) / 2, 275, line, kLineSeparation, 1100, 0.33, 0.33, 0);
  }
  // The display keeps its alignment and font between calls, so both are put back for whatever
  // draws next.
  d.set_halign(rt::HAlign::Left);
  d.set_font(assets->font(FontId::normal));
}

}  // namespace ui::about

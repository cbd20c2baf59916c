/*
 * Draws a drop-down's box and its light, reports the press that opens the menu, and later matches
 * the menu's answer to the field that asked. The box's zone and its drawing both derive from the
 * same DropDownField, so the lit area follows the painted one. Between the press and the answer,
 * the only link is the field and menu id held in MenuAsks.
 */
#include "ui/widgets/drop_down.h"

#include <string>

#include "runtime/graphics/display.h"
#include "ui/context.h"
#include "ui/paint/palette.h"

namespace ui {

namespace {

// The colours of a read-only value box.
constexpr Colour kDropDownFill = Colour::bgr(0x555555);
constexpr double kDropDownTextLeft = 4;
constexpr double kDropDownMarkWidth = 16;  // the mark and its margin at the right end

}  // namespace

std::optional<DropDownAnswer> MenuAsks::take(const Context& ui) {
  // An answer from another menu leaves the ask in place, so it can still be met later.
  if (!field_ || ui.show_menu_from != menu_) return std::nullopt;
  DropDownAnswer answer{*field_, ui.show_menu_text, ui.show_menu_option};
  field_.reset();
  return answer;
}

bool drop_down_zone(Context& ui, const Caller& caller, const DropDownZone& zone) {
  if (!hovers(ui, caller, zone.zone)) return false;
  rt::Display& d = ui.display();
  // The alpha is shared display state; without the restore, whatever the window draws next would
  // be faint too.
  const double alpha = d.alpha();
  d.set_alpha(zone.light_alpha);
  d.set_colour(zone.light.runtime());
  d.draw_rectangle(zone.left, zone.top, zone.right, zone.bottom, false);
  d.set_alpha(alpha);
  // Reached only while hovered, so a press elsewhere never opens this menu.
  return left_pressed(ui);
}

DropDownZone drop_down_box_zone(const DropDownField& box) {
  const double right = box.x + box.width, bottom = box.y + box.height;
  return {HitBox::open(box.x, box.y, right, bottom), box.x, box.y, right, bottom};
}

void draw_drop_down_box(Context& ui, const DropDownField& box) {
  rt::Display& d = ui.display();
  const double right = box.x + box.width, bottom = box.y + box.height;
  d.set_colour(kDropDownFill.runtime());
  d.draw_rectangle(box.x, box.y, right, bottom, false);
  d.set_colour(palette::kText.runtime());
  d.draw_rectangle(box.x + 1, box.y + 1, right - 2, bottom - 2, true);
  const double middle = box.y + box.height / 2;
  d.draw_triangle(right - 12, middle - 2, right - 5, middle - 2, right - 8.5, middle + 2, false);
  // A box 75 wide leaves 75 - 4 - 16 = 55 for the text. In a box under 20 wide the room is
  // negative, so the text is cut to nothing and not drawn.
  const double room = box.width - kDropDownTextLeft - kDropDownMarkWidth;
  const std::string_view shown =
      fit_text(box.shown, room, [&d](std::string_view part) { return d.string_width(std::string(part)); });
  if (!shown.empty()) d.draw_text(box.x + kDropDownTextLeft, box.y + 2, std::string(shown));
}

}  // namespace ui

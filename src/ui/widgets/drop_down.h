// The drop-down: a field that shows its value and, on a press, opens a popup
// menu of choices whose answer comes back to the field that asked.
//
// A window keeps one MenuAsks and opens its fields' menus through it; the
// answer its menu answer event receives then names the field whose menu gave
// it. Answers of menus the window opened otherwise (a context menu) are no
// field's. Field ids are the window's own numbers (a row's field: a base
// per kind plus the row's id).
//
//   ui::MenuAsks asks;                                          // a window member
//   // draw pass: the box with its value, the menu on a press
//   ui::draw_drop_down(ui, caller, *this, asks, {kProtocolField, x, y, 75, 23, shown}, protocol_menu);
//   // a zone of the window's own drawing (the value shown by a text box)
//   ui::drop_down(ui, caller, *this, asks, kEventField, zone, [&] { return event_menu(); });
//   // user event 15
//   if (auto answer = asks.take(ui)) apply(answer->field, answer->code);
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ui/menus/popup_menu.h"
#include "ui/paint/colour.h"
#include "ui/widgets/click.h"

namespace ui {

// A chosen entry and the field it is for.
struct DropDownAnswer {
  std::int64_t field = 0;
  std::string text;
  MenuCode code;
};

class MenuAsks {
 public:
  // Opens `list` at the pointer for `field`; the window takes no input
  // until the menu closes.
  template <menus::MenuOpener Opener>
  menus::ObjShowMenu& open(Context& ui, Opener& window, std::int64_t field, menus::MenuList list) {
    menus::ObjShowMenu& menu = menus::scr_show_menu(ui, std::move(list), window);
    field_ = field;
    menu_ = menu.id();
    return menu;
  }
  // In the window's user event menus::kMenuAnswerEvent: the answer and the field whose menu gave
  // it; none for another menu's answer. An ask is answered once; a menu
  // closed without a choice sends nothing, and the next opening replaces
  // its ask.
  std::optional<DropDownAnswer> take(const Context& ui);
  // The field whose menu is open or was opened last and not answered.
  std::optional<std::int64_t> asking() const { return field_; }

 private:
  std::optional<std::int64_t> field_;
  std::int64_t menu_ = 0;
};

// Where a press opens the menu, and the light over the field while the
// mouse is there. The zone may reach beyond the lit box, as a row's label
// beside its field does.
struct DropDownZone {
  HitBox zone;
  double left, top, right, bottom;  // the lit rectangle
  Colour light = Colour::bgr(0xEEEEEE);
  double light_alpha = 0.2;
};

// The zone alone: lights it while hovered (the draw alpha comes back as it
// was, the colour stays the light's) and returns true on the frame of a
// left press in it while the window takes input.
bool drop_down_zone(Context& ui, const Caller& caller, const DropDownZone& zone);

template <menus::MenuOpener Opener, std::invocable MakeList>
bool drop_down(Context& ui, const Caller& caller, Opener& window, MenuAsks& asks, std::int64_t field,
               const DropDownZone& zone, MakeList&& make_list) {
  if (!drop_down_zone(ui, caller, zone)) return false;
  asks.open(ui, window, field, std::forward<MakeList>(make_list)());
  return true;
}

// A box of its own that shows the value, cut to the box's width, with a
// down-pointing mark at its right end; the whole box is the zone
// (x < m_x < x + width, y < m_y < y + height).
struct DropDownField {
  std::int64_t field = 0;
  double x = 0, y = 0, width = 0, height = 0;
  std::string_view shown;
};

void draw_drop_down_box(Context& ui, const DropDownField& box);
DropDownZone drop_down_box_zone(const DropDownField& box);

template <menus::MenuOpener Opener, std::invocable MakeList>
bool draw_drop_down(Context& ui, const Caller& caller, Opener& window, MenuAsks& asks, const DropDownField& box,
                    MakeList&& make_list) {
  draw_drop_down_box(ui, box);
  return drop_down(ui, caller, window, asks, box.field, drop_down_box_zone(box), std::forward<MakeList>(make_list));
}

// The longest leading part of `text`, whole characters, whose width with
// `measure` is at most `width`.
template <class Measure>
std::string_view fit_text(std::string_view text, double width, Measure&& measure) {
  while (!text.empty() && measure(text) > width) {
    std::size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text = text.substr(0, end);
  }
  return text;
}

}  // namespace ui

/*
 * Draws the lower edge of the main window and answers clicks on it in the same pass. Both drawing
 * functions read the current status from the services and hand chosen pages, options or menus back
 * to them. draw_bottom_bar lets bottom_bar_places measure the labels first, then draws the icons
 * that fit and gathers the rest in a menu behind one more icon. Slot numbers tie the option codes,
 * labels, icons and left edges together, so these must keep the same order.
 */
#include "ui/windows/main_window/bottom_bar.h"

#include <array>
#include <string>
#include <utility>

#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/menus/menu_list.h"
#include "ui/paint/colour.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"
#include "ui/widgets/buttons.h"
#include "ui/windows/main_window/main_window.h"
#include "ui/windows/main_window/main_window_draw.h"
#include "ui/windows/main_window/menu_actions.h"

namespace ui::main_window {

namespace {

constexpr Colour kConnected = Colour::rgb(0x00DD00);
constexpr Colour kDisconnected = Colour::rgb(0xDD3300);
constexpr double kMoreIcon = 23;
// Slots below kBottomEntries index this table unchecked, so the two sizes must agree.
static_assert(menu_code::kBottomOptions.size() == kBottomEntries);

bool reserved_slot(int slot) { return menu_code::kBottomOptions[slot] == menu_code::kReservedBottom; }
double option_code(int slot) { return menu_code::kBottomOptions[slot]; }

}  // namespace

void draw_connection_status(Context& context, MainWindowState& state, MainWindowServices& services) {
  rt::Display& display = context.display();
  const double height = context.window_height;
  const std::array<bool, 4> flags = services.status().connected;
  // The labels belong to the bigger layout; the markers below are drawn in either, in the same row
  // order, so flags[0] colours the bridge and flags[3] mainOBS.
  if (state.bigger > 0.5) {
    static constexpr const char* kLabels[4] = {"bridge", "twitchChat", "twitchPubsub", "mainOBS"};
    use_font(context, FontId::label);
    display.set_colour(palette::kRowText.runtime());
    // Rows climb from the bottom: row 0 is written at height - 170 and row 3 at height - 230, with
    // the markers 4 px lower.
    for (int row = 0; row < 4; ++row)
      paint::drop_shadow_text(context, 28, height - 170 - 20 * row,
                              context.text("connectionInfo", kLabels[row]), palette::kRowText);
    use_font(context, FontId::normal);
  }
  const Assets* assets = context.assets();
  if (!assets) return;
  for (int row = 0; row < 4; ++row)
    display.draw_sprite_ext(assets->sprite(SpriteId::status_marker), 0, 14, height - 166 - 20 * row, 1, 1, 0,
                            (flags[row] ? kConnected : kDisconnected).runtime(), 1);
  display.draw_sprite(assets->sprite(SpriteId::community_banner), 0, 15, height - 142);
  display.draw_sprite(assets->sprite(SpriteId::donation_banner), 0, 15, height - 90);
  // The two banners; the 4 px between them take the hand but open nothing.
  if (hovers(context, main_caller(state), HitBox::open(13, height - 142, 147, height - 45))) {
    context.last_cursor = 0;
    want_hand_cursor(context);
    if (!left_pressed(context)) return;
    if (pointer_over(context, HitBox::open(13, height - 90, 147, height - 45)))
      services.open_page(LinkPage::Donation);
    else if (pointer_over(context, HitBox::open(13, height - 142, 147, height - 94)))
      services.open_page(LinkPage::CommunityChat);
  }
}

BottomBarPlaces bottom_bar_places(Context& context, const MainWindowState& state) {
  // string_width measures in the current font, so the font the icons' labels are drawn with has to
  // be set before.
  use_font(context, FontId::normal);
  BottomBarPlaces places;
  places.option_x.fill(-1);
  double x = 5;
  for (int i = 0; i < kBottomEntries; ++i) {
    if (reserved_slot(i)) continue;
    const double label_width = context.display().string_width(state.bottom_option[i]);
    // An option takes its label plus 37 px, and 90 px at the right stay free for the overflow
    // icon. In a window 400 wide the limit is 310: with labels of 60 and no reserved slot, options
    // stand at 5, 102 and 199, the fourth would end at 393, so first_missing is 3 and more_x 296.
    if (x + label_width + 37 > context.window_width - 90) {
      places.first_missing = i;
      break;
    }
    places.option_x[i] = x;
    x += label_width + 37;
  }
  places.more_x = x;
  return places;
}

void draw_bottom_bar(Context& context, MainWindowState& state, MainWindowServices& services) {
  rt::Display& display = context.display();
  const double width = context.window_width;
  const double height = context.window_height;

  // Black at the top takes nothing away and the body colour at the bottom does, so the strip
  // darkens towards the bar like a shadow.
  display.set_blend_mode(rt::BlendMode::Subtractive);
  display.draw_rectangle_colour(0, height - 49, width, height - 34, kBlack.runtime(), kBlack.runtime(),
                                palette::kBody.runtime(), palette::kBody.runtime(), false);
  display.set_blend_mode(rt::BlendMode::Normal);
  display.set_colour(Colour::rgb(0x2A2A2A).runtime());
  display.draw_rectangle(0, height - 34, width, height, false);
  display.draw_rectangle_colour(0, height - 31, width, height, Colour::rgb(0x444444).runtime(),
                                palette::kBody.runtime(), Colour::rgb(0x252525).runtime(),
                                palette::kBody.runtime(), false);
  display.set_colour(palette::kLightLine.runtime());
  display.draw_line(0, height - 35, width, height - 35);
  display.set_colour(kBlack.runtime());
  display.draw_line(0, height - 34, width, height - 34);

  use_font(context, FontId::label);
  display.set_halign(rt::HAlign::Right);
  display.set_valign(rt::VAlign::Bottom);
  const MainWindowServices::Status status = services.status();
  const std::size_t pending = status.pending_http_requests;
  const std::string version(status.version);
  const std::string corner =
      pending != 0 ? context.text("generalAlerts", "requestsPending", static_cast<double>(pending),
                                           version)
                   : context.text("generalAlerts", "version", version);
  paint::drop_shadow_text(context, width - 6 - state.textOffset, height - 39, corner, palette::kRowText);
  display.set_colour(palette::kRowText.runtime());
  // Alignment is display state that outlasts the call, so the setting for the corner text is
  // undone before the icons.
  display.set_halign(rt::HAlign::Left);
  display.set_valign(rt::VAlign::Top);
  use_font(context, FontId::normal);

  const BottomBarPlaces places = bottom_bar_places(context, state);
  for (int i = 0; i < places.first_missing; ++i) {
    if (reserved_slot(i)) continue;
    if (draw_icon(context, main_caller(state), places.option_x[i], height - kBottomIconRise, state.bottom_icon[i],
                  kWhite, state.bottom_option[i])) {
      // The code is stored before dispatch, so whatever dispatch runs can already read it.
      context.show_menu_option = option_code(i);
      services.dispatch(option_code(i));
    }
  }
  const int first_missing = places.first_missing;
  if (first_missing == kBottomEntries) return;
  if (draw_icon(context, main_caller(state), places.more_x, height - kBottomIconRise, kMoreIcon, kWhite,
                context.text("generalAlerts", "displayMore"))) {
    menus::MenuList list;
    // The menu entries carry the same codes the icons would dispatch; with first_missing 3 it
    // lists slots 3 and up, less any reserved one.
    for (int j = first_missing; j < kBottomEntries; ++j)
      if (!reserved_slot(j)) list.add(state.bottom_option[j], option_code(j));
    services.show_menu(std::move(list));
  }
}

}  // namespace ui::main_window

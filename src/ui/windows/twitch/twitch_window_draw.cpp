// The Twitch window's drawn frame: the frame with its close question, then
// either the account view (the list of accounts, each row with its name,
// chat-account marker, Revoke, badge, expiry line and listen options, then
// the bar with the address and the chat controls) or the scope editor.
// Clicks are handled in the same pass; a revoke ends the frame's drawing.
#include <cmath>
#include <string>

#include "core/core_state.h"
#include "integrations/twitch/twitch_linking.h"
#include "model/connections/twitch_account_keys.h"
#include "platform/launcher.h"
#include "runtime/containers/maps.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/ini.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/colour.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/checkbox.h"
#include "ui/widgets/click.h"
#include "ui/widgets/placed_fields.h"
#include "ui/widgets/rows_view.h"
#include "ui/widgets/widget_ids.h"
#include "ui/windows/twitch/twitch_rows.h"
#include "ui/windows/twitch/twitch_scopes.h"
#include "ui/windows/twitch/twitch_window.h"

namespace ui::twitch {

namespace {

namespace keys = model::twitch_account_keys;

constexpr double kRowHeight = 121;
constexpr double kListBand = 484;
constexpr int kRowsShown = 4;
constexpr double kAvatar = 84;
// The default chat marker: the round box, lit in its empty frame, with no hand cursor.
constexpr double kMarkerOff = kRoundBox, kMarkerOn = kRoundBox + 1;
constexpr double kChannelPointsDepth = -200;

constexpr Colour kChatRow = Colour::rgb(0x606060);
constexpr Colour kDim = Colour::rgb(0x999999);
constexpr Colour kOffScope = Colour::rgb(0x666666);
constexpr Colour kHighlight = Colour::rgb(0x0000FF);
constexpr Colour kProblem = Colour::rgb(0xFFB060);
constexpr double kGreyedAlpha = 0.35;
// The sign-in address, shown to copy: above the bar's buttons, or the
// scope editor's.
constexpr PlacedField kAddressField{.x = 8, .y = 544, .width = 653, .height = 26, .scroll_bars = 2};
constexpr PlacedField kScopeAddressField{.x = 8, .y = 499, .width = 653, .height = 26, .scroll_bars = 2};
constexpr FieldLook kAddressLook{.style = 2, .editable = false};

int font_of(Context& ui, FontId id) { return ui.assets() ? ui.assets()->font(id) : 0; }

rt::Handle checkbox_strip(Context& ui) { return ui.assets() ? ui.assets()->sprite(SpriteId::checkbox) : rt::kNoHandle; }

}  // namespace

void ObjTwitch::on_draw() {
  Context& ui = context();
  keep_surface();
  if (!ui.update_visual) return;
  follow_pointer();
  boxes.allow_click = allow_click;
  if (!draw_frame()) return;
  if (edit_scope) return draw_scope_editor();
  if (!draw_account_list()) return;
  (void)draw_bar();
}

bool ObjTwitch::draw_frame() {
  Context& ui = context();
  frame::draw_window_body(ui, x, y, w_width, w_height, window_name, tab_width());
  if (frame::draw_close_icon(ui, caller(), x, y, w_width) && close_reminded())
    return false;
  ui.display().set_colour(palette::kText.runtime());
  return true;
}

bool ObjTwitch::draw_account_list() {
  Context& ui = context();
  rt::Display& d = ui.display();
  rt::MapStore& maps = runtime().maps();
  const std::vector<std::string> accounts = account_keys();
  const double n = static_cast<double>(accounts.size());
  double row_y = y + 10 - position_y * kRowHeight;
  position_y = scroll_rows(ui, caller(), account_rows(), n - 1, position_y);
  const double now = s_.core.date_time.now();
  for (const std::string& key : accounts) {
    // A row shows whole or not at all.
    if (y < row_y && row_y < y + kListBand) {
      if (!maps.is_map(s_.accounts.twitch_connection, key)) continue;  // gone in this frame
      const rt::Handle account = maps.find(s_.accounts.twitch_connection, key).handle();
      d.set_alpha(0.3);
      d.set_colour((maps.find(account, keys::default_chat).truthy() ? kChatRow : kBlack).runtime());
      d.draw_rectangle(x + 10, row_y - 2, x + 660, row_y + 111, false);
      d.set_alpha(1);
      d.set_colour(kBlack.runtime());
      d.draw_rectangle(x + 10, row_y - 2, x + 660, row_y + 111, true);
      d.set_colour(palette::kLightText.runtime());
      d.draw_rectangle(x + 9, row_y - 3, x + 659, row_y + 110, true);
      d.set_colour(kBlack.runtime());
      draw_avatar(key, row_y);
      d.set_colour(palette::kLightText.runtime());
      d.set_font(font_of(ui, FontId::normal));
      if (!draw_account_row(key, account, row_y, now)) return false;
      draw_listen_options(key, account, row_y);
    }
    row_y += kRowHeight;
  }
  return true;
}

RowsView ObjTwitch::account_rows() const {
  RowsView view;
  view.left = x;
  view.top = y;
  view.right = x + w_width;
  view.bottom = y + kListBand;
  view.clip = false;
  view.bar = {widget_ids::kTwitchAccountsScrollBar, x + 670, y + 10, 15, kListBand, true};
  view.page = kRowsShown;
  view.wheel_step = 1;
  view.whole_positions = true;
  return view;
}

void ObjTwitch::draw_avatar(const std::string& key, double row_y) {
  const auto found = spr.find(key);
  if (found == spr.end() || found->second < 0) return;
  rt::Display& d = context().display();
  const auto sprite = static_cast<rt::Handle>(found->second);
  // A picture still on its way, or one that never came, shows nothing.
  if (!d.sprite_exists(sprite) || d.sprite_frame_count(sprite) < 1) return;
  const int width = d.sprite_width(sprite), height = d.sprite_height(sprite);
  if (width <= 0 || height <= 0) return;
  if (!d.surface_exists(surf) || !d.surface_set_target(surf)) return;
  d.clear(kBlack.runtime(), 0);
  d.draw_sprite_ext(sprite, 0, 0, 0, kAvatar / width, kAvatar / height, 0, kWhite.runtime(), 1);
  // Alpha 0 everywhere, then 1 inside the disc: the picture keeps its
  // colours inside and nothing shows outside.
  d.set_colour(kBlack.runtime());
  d.set_alpha(1);
  d.set_blend_mode(rt::BlendMode::Subtractive);
  d.draw_rectangle(-1, -1, kAvatar + 1, kAvatar + 1, false);
  d.set_blend_mode(rt::BlendMode::Additive);
  d.draw_circle(kAvatar / 2, kAvatar / 2, kAvatar / 2, false);
  d.set_blend_mode(rt::BlendMode::Normal);
  d.surface_reset_target();
  d.draw_surface(surf, x + 20, row_y);
}

bool ObjTwitch::draw_account_row(const std::string& key, rt::Handle account, double row_y, double now) {
  Context& ui = context();
  rt::Display& d = ui.display();
  rt::MapStore& maps = runtime().maps();
  const std::string name = maps.find(account, keys::display_name).to_text();
  const bool chat = maps.find(account, keys::default_chat).truthy();
  d.draw_text(x + 110, row_y, name);

  const rt::Handle strip = checkbox_strip(ui);
  if (strip != rt::kNoHandle) d.draw_sprite(strip, chat ? kMarkerOn : kMarkerOff, x + 123, row_y + 27);
  // The marker takes a click only while the window does.
  const HitBox marker = HitBox::open(x + 120, row_y + 24, x + 155, row_y + 44);
  if (hovers(ui, caller(), marker)) {
    if (strip != rt::kNoHandle)
      d.draw_sprite_ext(strip, kMarkerOff, x + 123, row_y + 27, 1, 1, 0, kHighlight.runtime(), 0.3);
    if (left_pressed(ui)) {
      user_event(kClearChatEvent);
      maps.set(account, keys::default_chat, rt::Value::boolean(true));
    }
  }

  if (draw_basic_button(ui, caller(), x + 528, row_y, 130, 22, text("TwitchConnections", "revokeToken"))) {
    (void)s_.linking.revoke(key);
    return false;
  }
  d.set_colour(palette::kLightText.runtime());
  const double name_width = d.string_width(name);
  d.set_font(font_of(ui, FontId::label));
  const std::string type = maps.find(account, keys::broadcaster_type).to_text();
  const Badge badge = badge_of(type);
  if (badge.shown) {
    const double type_width = d.string_width(type);
    (void)draw_basic_button(ui, caller(), x + 112 + name_width, row_y + 1, type_width + 6, 17, "");
    d.set_colour(badge.fill.runtime());
    d.draw_rectangle(x + 114 + name_width, row_y + 3, x + 115 + name_width + type_width, row_y + 15, false);
    d.set_colour(kBlack.runtime());
    d.draw_text(x + 115 + name_width, row_y + 1, type);
    d.set_colour(badge.text.runtime());
    d.set_alpha(1);
    d.draw_text(x + 114 + name_width, row_y, type);
  }
  const std::string join = text("TwitchConnections", "joinChat");
  d.set_colour(kBlack.runtime());
  d.draw_text(x + 142, row_y + 26, join);
  d.set_colour((chat ? palette::kBrightText : kDim).runtime());
  d.draw_text(x + 141, row_y + 25, join);

  const double expire = maps.find(account, keys::expire).real();
  const ExpiryLine line = expiry_line(expire, now);
  d.set_colour(line.colour.runtime());
  d.draw_text(x + 240, row_y + 50,
              line.expired ? text("TwitchConnections", "expiredToken")
                           : "Expires on: " + expiry_date_text(s_.core.date_time, expire));
  return true;
}

void ObjTwitch::draw_listen_options(const std::string& key, rt::Handle account, double row_y) {
  Context& ui = context();
  rt::Display& d = ui.display();
  rt::MapStore& maps = runtime().maps();
  d.set_colour(palette::kBrightText.runtime());
  d.draw_text(x + 410, row_y + 5, text("TwitchConnections", "listenFor"));
  const bool normal = maps.find(account, keys::broadcaster_type).to_text() == "Normal" &&
                      maps.find(account, keys::broadcaster_type).is_string();
  for (const ListenOption& option : kListenTable) {
    if (!option.every_account && normal) continue;
    const bool value = maps.find(account, option.key).truthy();
    const bool chosen = draw_checkbox(ui, caller(), x + option.box_x, row_y + option.box_y, value ? 1 : 0,
                                      text("TwitchConnections", option.text_key));
    maps.set(account, option.key, rt::Value::boolean(chosen));
  }
  if (normal) {
    for (const ListenOption& option : kListenTable) {
      if (option.every_account) continue;
      d.set_colour(kBlack.runtime());
      d.draw_text(x + option.grey_x + 1, row_y + option.grey_y + 1, text("TwitchConnections", option.text_key));
    }
    for (const ListenOption& option : kListenTable) {
      if (option.every_account) continue;
      d.set_colour(palette::kBrightText.runtime());
      d.draw_text(x + option.grey_x, row_y + option.grey_y, text("TwitchConnections", option.text_key));
    }
    for (const ListenOption& option : kListenTable)
      if (!option.every_account) draw_greyed_checkbox(ui, x + option.box_x, row_y + option.box_y);
    d.set_font(font_of(ui, FontId::normal));
    return;
  }
  d.set_font(font_of(ui, FontId::normal));
  if (draw_basic_button(ui, caller(), x + 598, row_y + 65, 60, 21, text("TwitchConnections", "edit")))
    open_rewards(maps.find(account, keys::user_id).to_text().empty() ? key
                                                                      : maps.find(account, keys::user_id).to_text());
}

void ObjTwitch::open_rewards(const std::string& user_id) {
  (void)channel_points::open_channel_points(frame::Opener(*this, allow_click), context(), s_.channel_points, user_id);
}

bool ObjTwitch::draw_bar() {
  Context& ui = context();
  rt::Display& d = ui.display();
  d.set_font(font_of(ui, FontId::normal));
  const bool linkable = page_problem.empty() && !address().empty();
  if (linkable) {
    text_box::scr_text_box(ui, boxes, placed_box(kAddressField, 0, x, y, kAddressLook));
  } else {
    // Where the address would be: why there is none.
    d.set_font(font_of(ui, FontId::label));
    d.set_colour(kProblem.runtime());
    d.draw_text_ext(x + 10, y + 540, page_problem, -1, 649);
    d.set_font(font_of(ui, FontId::normal));
  }
  if (draw_basic_button(ui, caller(), x + 582, y + 601, 80, 30, "Done") && close_reminded())
    return false;
  // Without the page no token could come back: the address is not offered.
  const Caller link_caller{caller().window, caller().allow_click && linkable};
  d.set_alpha(linkable ? 1 : kGreyedAlpha);
  if (draw_basic_button(ui, link_caller, x + 8, y + 601, 120, 30, "Copy URL")) {
    new_link();
    (void)context().dialogs().show_message_async(text("TwitchConnections", "exposedToken"), rt::Side::Program);
    (void)context().clipboard().set_text(address());
  }
  d.set_alpha(linkable ? 1 : kGreyedAlpha);
  if (draw_basic_button(ui, link_caller, x + 160, y + 601, 120, 30, "Open URL") &&
      context().dialogs().show_question(text("TwitchConnections", "exposedTokenTwo"))) {
    new_link();
    (void)context().launcher().open(address());
  }
  d.set_alpha(1);
  if (draw_basic_button(ui, caller(), x + 358, y + 601, 140, 30, text("TwitchConnections", "editScopes")))
    edit_scope = true;
  const bool chat = s_.chat_open && s_.chat_open();
  if (draw_basic_button(ui, caller(), x + 8, y + 504, 260, 30,
                        text("TwitchConnections", chat ? "disconnectChat" : "connectChat"))) {
    if (!chat) {
      if (s_.connect_chat) s_.connect_chat();
    } else {
      if (s_.disconnect_chat) s_.disconnect_chat();
      context().alert(text("TwitchConnections", "disconnectChatTwo"));
    }
  }
  d.set_font(font_of(ui, FontId::label));
  const double before = s_.auto_connect_twitch_chat > 0.5 ? 1 : 0;
  const bool chosen = draw_checkbox(ui, caller(), x + 280, y + 514, before, text("TwitchConnections", "autoConnect"));
  if ((chosen ? 1 : 0) != before) {
    s_.auto_connect_twitch_chat = chosen ? 1 : 0;
    rt::IniStore& ini = runtime().ini();
    const rt::Handle settings = ini.open("settings.ini");
    ini.write_real(settings, "settings", "auto_connect_twitch_chat", s_.auto_connect_twitch_chat);
    ini.close(settings);
  }
  d.set_font(font_of(ui, FontId::normal));
  return true;
}

void ObjTwitch::draw_scope_editor() {
  Context& ui = context();
  rt::Display& d = ui.display();
  text_box::scr_text_box(ui, boxes, placed_box(kScopeAddressField, 0, x, y, kAddressLook));
  if (scope_on.size() < kScopeRows) scope_on.resize(kScopeRows, 0);
  for (std::size_t i = 0; i < kScopeRows; ++i) {
    const double column = static_cast<double>(i % 2), row = static_cast<double>(i / 2);
    const bool on = draw_checkbox(ui, caller(), x + 20 + 330 * column, y + 20 + 23 * row, scope_on[i] > 0.5 ? 1 : 0,
                                  scope_name[i]);
    scope_on[i] = on ? 1 : 0;
    if (!on) {
      d.set_colour(kOffScope.runtime());
      d.draw_text(x + 37 + 330 * column, y + 16 + 23 * row, scope_name[i]);
    }
  }
  if (left_pressed(ui)) user_event(kAddressEvent);
  if (draw_basic_button(ui, caller(), x + 582, y + 556, 80, 30, "Done")) edit_scope = false;
}

}  // namespace ui::twitch

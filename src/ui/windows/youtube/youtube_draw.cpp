/*
 * Draws the contents of the window in one pass: the panel for linking an account, the chat list,
 * its frame and scroll bars, and up to two account cards. Chat rows go first to a shared text
 * surface, which is then copied into the view, so long rows are cut at its edges. Buttons and rows
 * are tested for clicks while they are drawn, so drawing also changes state: links open, accounts
 * are forgotten, pictures load. The two scroll positions carry over between draws and are updated
 * after the chat rows but before the cards.
 */
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/launcher.h"
#include "runtime/containers/lists.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/assets.h"
#include "ui/context.h"
#include "ui/paint/palette.h"
#include "ui/paint/shadow_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/placed_fields.h"
#include "ui/widgets/scroll_bar.h"
#include "ui/widgets/widget_ids.h"
#include "ui/windows/youtube/youtube_window.h"

namespace ui::youtube {

namespace {

// Both values must be the same for measuring a row and for drawing it, or the rows overlap or
// drift apart.
constexpr double kRowSeparation = 21, kRowWrap = 737;
// A card's outlines reach from 15 to 401, so the second card starts at 15 + 392 = 407, clear of
// the first.
constexpr double kCardStep = 392;
// Frame numbers within the icon sprite.
constexpr double kModeratorBadge = 40, kMemberBadge = 41;
// The picture's place on a card, and its disc there.
constexpr double kPictureLeft = 20, kDiscCentre = 64, kDiscRadius = 43;

// The red part is the lowest byte here: 0x0000FF is pure red, and 0x00D6FF has red 255, green 214
// and no blue.
constexpr Colour kLinkNote = Colour::bgr(0x33AAEE);
constexpr Colour kOwnerBox = Colour::bgr(0x00D6FF);
constexpr Colour kLiveDot = Colour::bgr(0x0000FF);
constexpr Colour kSubscribers = Colour::bgr(0x9999EE);
constexpr Colour kViews = Colour::bgr(0x99EE99);
constexpr Colour kVideos = Colour::bgr(0xEEAA88);

// The statistic boxes of a card (their dark outlines).
struct Box {
  double left, top, right, bottom;
};
// Offsets from the card's left edge and the window's top. The light outlines are drawn one pixel
// up and left of these, which leaves the dark ones showing as a shadow.
constexpr Box kStatBoxes[] = {{127, 48, 200, 61}, {127, 68, 168, 81}, {127, 88, 172, 101}};

// The picture's pixels inside the disc, drawn with their top-left corner at
// (left, top): the disc's polygon, cut to the picture, as a fan of textured
// triangles. No surface is written, so nothing of the frame is copied.
void draw_picture_disc(rt::Display& d, rt::Handle sprite, double left, double top) {
  // Without a frame nothing is drawn, and the black disc laid down by the caller stays visible.
  if (d.sprite_frame_count(sprite) < 1) return;
  const double w = d.sprite_width(sprite), h = d.sprite_height(sprite);
  constexpr int kCorners = 96;
  constexpr double kPi = 3.14159265358979323846;
  // Measured from the picture's own corner: 64 - 20 + 0.5 = 44.5. With the radius of 43.5 the disc
  // spans 1 to 88, so a picture of 88 by 88 pixels or more loses nothing to the cuts below.
  const double centre = kDiscCentre - kPictureLeft + 0.5;
  std::vector<std::pair<double, double>> polygon;
  for (int i = 0; i < kCorners; ++i) {
    const double angle = 2 * kPi * i / kCorners;
    polygon.emplace_back(centre + (kDiscRadius + 0.5) * std::cos(angle), centre + (kDiscRadius + 0.5) * std::sin(angle));
  }
  // Cut to the picture, one edge after the other: what it does not reach stays black.
  auto cut = [&](auto inside, auto cross) {
    // Goes once round the outline: a corner on the inner side is kept, and a side that changes
    // from one side of the edge to the other adds its crossing point. The result is built apart
    // because the loop still reads the old corners. An empty polygon stays empty.
    std::vector<std::pair<double, double>> kept;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const auto& a = polygon[i];
      const auto& b = polygon[(i + 1) % polygon.size()];
      if (inside(a)) kept.push_back(a);
      if (inside(a) != inside(b)) kept.push_back(cross(a, b));
    }
    polygon = std::move(kept);
  };
  auto at_x = [](double edge) {
    return [edge](const std::pair<double, double>& a, const std::pair<double, double>& b) {
      // Linear interpolation along the side. From (40, 0) to (60, 10) an edge at 50 gives y = 0 +
      // 10 * 10 / 20 = 5. The divisor can't be zero, since this is called just for ends on
      // different sides of the edge.
      return std::pair<double, double>{edge, a.second + (b.second - a.second) * (edge - a.first) / (b.first - a.first)};
    };
  };
  auto at_y = [](double edge) {
    return [edge](const std::pair<double, double>& a, const std::pair<double, double>& b) {
      return std::pair<double, double>{a.first + (b.first - a.first) * (edge - a.second) / (b.second - a.second), edge};
    };
  };
  cut([](const auto& p) { return p.first >= 0; }, at_x(0));
  cut([w](const auto& p) { return p.first <= w; }, at_x(w));
  cut([](const auto& p) { return p.second >= 0; }, at_y(0));
  cut([h](const auto& p) { return p.second <= h; }, at_y(h));
  // A picture of zero width or height also ends here, because the disc starts at 1 and the cuts
  // leave no corner. That keeps the divisions by w and h below valid.
  if (polygon.size() < 3) return;
  std::vector<rt::TriangleVertex> fan;
  auto vertex = [&](const std::pair<double, double>& p) {
    rt::TriangleVertex v;
    v.x = left + p.first;
    v.y = top + p.second;
    v.u = p.first / w;
    v.v = p.second / h;
    return v;
  };
  // A convex shape stays convex when cut by straight edges, so triangles from corner 0 fill it
  // without overlap. An uncut disc of 96 corners gives 94 triangles.
  for (std::size_t i = 1; i + 1 < polygon.size(); ++i) {
    fan.push_back(vertex(polygon[0]));
    fan.push_back(vertex(polygon[i]));
    fan.push_back(vertex(polygon[i + 1]));
  }
  d.draw_triangle_list_sprite(sprite, 0, fan);
}

// A value that is not a string reads as empty text, so callers need no type check of their own.
std::string entry_text(const rt::MapStore& maps, rt::Handle entry, const char* key) {
  const rt::Value value = maps.find(entry, key);
  return value.is_string() ? value.string() : std::string();
}

}  // namespace

// The order matters: the rows must be on the surface before the view copies it, and the view
// settles the account position before the cards use it. The rows set no font themselves, so they
// are measured and drawn with the one the link panel leaves behind.
void ObjYouTube::draw_content() {
  draw_link_panel();
  draw_chat_rows();
  draw_chat_view();
  draw_cards();
}

// ---- The linking panel ----

void ObjYouTube::draw_link_panel() {
  Context& ui = context();
  rt::Display& d = ui.display();
  const Assets* assets = ui.assets();
  // The button has no text because the banner is drawn over it afterwards.
  if (draw_basic_button(ui, caller(), x + 22, y + 490, 125, 35, "")) {
    ui.launcher().open(services_.addresses.support);
    patreon = 1;
  }
  if (assets) d.draw_sprite(assets->sprite(SpriteId::donation_banner), 0, x + 20, y + 485);
  if (assets) d.set_font(assets->font(FontId::label));
  if (draw_basic_button(ui, caller(), x + 10, y + 567, 130, 20, ui.text("YouTubeConnection", "token"))) {
    // The message appears just while patreon is 0. Either button sets it to 1, so opening the
    // support page first also suppresses the message here.
    if (patreon == 0) ui.dialogs().show_message(ui.text("YouTubeConnection", "supportJordanVale"));
    ui.launcher().open(services_.addresses.help);
    patreon = 1;
  }
  paint::drop_shadow_text(ui, x + 150, y + 569, ui.text("YouTubeConnection", "enterRefreshToken"), palette::kRowText);
  if (assets) d.set_font(assets->font(FontId::normal));
  paint::drop_shadow_text(ui, x + 10, y + 542, ui.text("YouTubeConnection", "refreshToken"), palette::kBrightText);
  paint::drop_shadow_text(ui, x + 12, y + 434, ui.text("YouTubeConnection", "serverRequired"), kLinkNote);
  d.set_colour(palette::kBrightText.runtime());
  // Masked: a refresh token is a password to the channel.
  boxes.allow_click = allow_click;
  constexpr PlacedField kTokenField{.x = kTokenBoxLeft, .y = kTokenBoxTop, .width = kTokenBoxWidth};
  // Line breaks and tabs are passed as forbidden characters, as the token is a single line.
  text_box::scr_text_box(ui, boxes,
                         placed_box(kTokenField, 0, x, y,
                                    {.height = kTokenBoxHeight, .style = 6, .forbidden_chars = "\r\n\t"}));
  if (draw_basic_button(ui, caller(), x + kLinkLeft, y + kLinkTop, kLinkWidth, kLinkHeight,
                        ui.text("YouTubeConnection", "link")))
    link();
}

// ---- The chat rows, on the shared surface ----

void ObjYouTube::draw_chat_rows() {
  Context& ui = context();
  rt::Display& d = ui.display();
  rt::Runtime& runtime = ui.runtime();
  const rt::MapStore& maps = runtime.maps();
  const rt::ListStore& lists = runtime.lists();
  if (!d.surface_set_target(ui.text_surface)) return;
  // Cleared to zero alpha, as the surface is shared and may hold other drawing. Where no row lies,
  // the view's own background shows through.
  d.clear(kBlack.runtime(), 0);
  const rt::Handle chat = services_.live_chat;
  const std::size_t entries = lists.exists(chat) ? lists.size(chat) : 0;
  const Assets* assets = ui.assets();
  // Rows are stacked upwards from the bottom edge, and position2 pushes the stack down. With
  // position2 at 50 and rows 21 high, the first three start at 29 and 8 below the edge and 13
  // above it: two are skipped, the third is drawn cut.
  double yy = kChatViewHeight + position2;
  for (std::size_t count = 0; count < entries; ++count) {
    const rt::Value held = lists.get(chat, static_cast<std::ptrdiff_t>(count));
    const rt::Handle entry = held.is_number() ? held.handle() : rt::kNoHandle;
    if (!maps.exists(entry)) continue;
    // Chat text is only ever drawn as text: no markup, no path, no placeholder.
    const std::string message = entry_text(maps, entry, "message");
    const double hh = d.string_height_ext(message, kRowSeparation, kRowWrap);
    yy -= hh;
    // Rows are handled from the newest up until one ends above the view.
    if (yy + hh < 0) break;
    // A row still below the view is skipped after its height was taken off, so that the later rows
    // keep their places.
    if (yy >= kChatViewHeight) continue;

    // The index counts skipped entries too, so a row's background does not depend on the scroll
    // position.
    const RowBackground background = row_background(maps.find(entry, "tier").real(), count);
    d.set_colour(background.colour.runtime());
    d.set_alpha(background.alpha);
    d.draw_rectangle(0, yy + 1, 800, yy + hh - 2, false);
    d.set_alpha(1);
    const std::string id = entry_text(maps, entry, "id");
    // A picture is loaded the first time its row is in view and drawn from the next pass on. The
    // result is stored under the id whatever it is, so loading is not repeated on each draw.
    if (const auto picture = user_picture_.find(id); picture != user_picture_.end())
      d.draw_sprite(picture->second, 0, 2, yy);
    else
      user_picture_[id] = load_picture(small_picture_url(entry_text(maps, entry, "pic_url")));
    const bool mod = maps.find(entry, "mod").truthy();
    if (assets && mod) d.draw_sprite(assets->sprite(SpriteId::icon), kModeratorBadge, 23, yy);
    // The badge moves right by 21 when the moderator badge already takes the first place: 23
    // alone, 44 beside it.
    if (assets && maps.find(entry, "sponsor").truthy())
      d.draw_sprite(assets->sprite(SpriteId::icon), kMemberBadge, 23 + (mod ? 21 : 0), yy);
    const std::string name = entry_text(maps, entry, "name");
    if (maps.find(entry, "owner").truthy()) {
      d.set_colour(kOwnerBox.runtime());
      // Drawn before the texts, so that the name stands on the box.
      d.draw_rectangle(24, yy + 1, 27 + d.string_width(name), yy + 21, false);
    }
    paint::drop_shadow_text_ext(ui, 25, yy, message, kRowSeparation, kRowWrap, palette::kRowText);
    paint::drop_shadow_text_ext(ui, 25, yy, name, kRowSeparation, kRowWrap, name_colour(maps.find(entry, "col").real()));
    // The whole row reacts, also where the view cuts it; the bar's strip does not.
    const HitBox row = HitBox::open(x + kChatViewLeft, y + kChatViewTop + yy, x + 771, y + kChatViewTop + yy + hh);
    if (pointer_over(ui, row)) {
      d.set_alpha(0.3);
      d.set_colour(kWhite.runtime());
      d.draw_rectangle(0, yy + 1, 800, yy + hh - 2, false);
      d.set_alpha(1);
      if (hovers(ui, caller(), row) && left_pressed(ui)) open_user_menu(entry);
    }
  }
  // Reached after the early break as well; without it the drawing that follows would land on the
  // surface.
  d.surface_reset_target();
}

// ---- The chat view and the two bars ----

void ObjYouTube::draw_chat_view() {
  Context& ui = context();
  rt::Display& d = ui.display();
  d.set_colour(palette::kBody.runtime());
  d.draw_rectangle(x + kChatViewLeft, y + kChatViewTop, x + 793, y + 427, false);
  d.set_colour(kBlack.runtime());
  if (d.surface_exists(ui.text_surface))
    d.draw_surface_part(ui.text_surface, 0, 0, kChatViewWidth, kChatViewHeight, x + kChatViewLeft, y + kChatViewTop);
  d.set_alpha(1);
  d.draw_rectangle(x + kChatViewLeft, y + kChatViewTop, x + 793, y + 427, true);
  d.set_colour(palette::kRowText.runtime());
  d.draw_rectangle(x + 14, y + 154, x + 792, y + 426, true);
  // The chat bar runs upside down: its handle at the bottom shows the newest rows.
  const double f = scr_scroll_bar(ui, caller(), widget_ids::kYouTubeChatScrollBar, x + 776, y + 156, 16, 270,
                                  kChatScrollRange, kChatViewHeight, kChatScrollRange - position2, true);
  // The rows were already drawn with the old value, so a move of the bar shows in them on the next
  // draw.
  position2 = chat_position_from_bar(f);
  const rt::MapStore& maps = ui.runtime().maps();
  const rt::Handle accounts = services_.youtube.youtube_connection;
  const std::size_t n = maps.exists(accounts) ? maps.size(accounts) : 0;
  // The test also keeps the unsigned n - 1 from wrapping round on an empty map. With five accounts
  // the bar gets a range of 4.
  if (n > 1) {
    const double g = scr_scroll_bar(ui, caller(), widget_ids::kYouTubeAccountsScrollBar, x + 14, y + 126, 775, 16,
                                    static_cast<double>(n - 1), 2, position, false);
    position = account_position_from_bar(g, n);
  } else {
    // One card or none: the next account linked shows from the first again.
    position = 0;
  }
}

// ---- The account cards ----

void ObjYouTube::draw_cards() {
  const rt::MapStore& maps = context().runtime().maps();
  const rt::Handle accounts = services_.youtube.youtube_connection;
  if (!maps.exists(accounts)) return;
  std::vector<std::pair<std::string, rt::Handle>> shown;
  double count = 0;
  for (const auto& item : maps.items(accounts)) {
    // Items before the position are passed over: at position 2 the cards show items 2 and 3, and
    // at 1.5 also start with item 2. An item that is not a map is counted but leaves its place to
    // the next one.
    if (count++ < position || item.mark != rt::Mark::Map) continue;
    shown.emplace_back(item.key.to_text(), item.value.handle());
    if (shown.size() == 2) break;
  }
  // Copied first: a Forget changes the map.
  double xx = 0;
  for (const auto& [key, account] : shown) {
    // After a Forget the remaining handles may be out of date, so the pass ends and the other card
    // waits for the next draw.
    if (draw_card(key, account, xx)) return;
    xx += kCardStep;
  }
}

// Returns true when the account was forgotten; its handle must not be used after that, so the rest
// of the card is left out.
bool ObjYouTube::draw_card(const std::string& key, rt::Handle account, double xx) {
  Context& ui = context();
  rt::Display& d = ui.display();
  const double left = x + xx;
  // The picture cut to a disc, laid over black.
  d.set_blend_mode(rt::BlendMode::Normal);
  d.set_alpha(1);
  d.set_colour(kBlack.runtime());
  d.draw_circle(left + kDiscCentre, y + kDiscCentre, kDiscRadius, false);
  if (const auto picture = image_list_.find(key); picture != image_list_.end())
    draw_picture_disc(d, picture->second, left + kPictureLeft, y + kPictureLeft);
  const rt::MapStore& maps = ui.runtime().maps();
  // The dot blinks by one bit of the clock, changing every 1024 units: at 1000 it is off, at 1500
  // on, at 2100 off again.
  if (maps.find(account, "online").truthy() && (ui.runtime().instances().current_time() & 1024) != 0) {
    d.set_colour(kLiveDot.runtime());
    d.draw_circle(left + 100, y + 30, 10, false);
  }
  d.set_colour(kWhite.runtime());
  if (draw_basic_button(ui, caller(), left + 326, y + 95, 74, 25, ui.text("YouTubeConnection", "forget"))) {
    forget(key);
    return true;
  }
  // The shade lies over the picture, the dot and the button too.
  d.set_alpha(0.2);
  d.set_colour(palette::kText.runtime());
  for (const Box& b : kStatBoxes) d.draw_rectangle(left + b.left, y + b.top, left + b.right, y + b.bottom, false);
  d.set_colour(kBlack.runtime());
  d.draw_rectangle(left + 16, y + 16, left + 401, y + 121, false);
  d.set_alpha(1);
  d.draw_rectangle(left + 16, y + 16, left + 401, y + 121, true);
  for (const Box& b : kStatBoxes) d.draw_rectangle(left + b.left, y + b.top, left + b.right, y + b.bottom, true);
  d.set_colour(palette::kRowText.runtime());
  d.draw_rectangle(left + 15, y + 15, left + 400, y + 120, true);
  for (const Box& b : kStatBoxes)
    d.draw_rectangle(left + b.left - 1, y + b.top - 1, left + b.right - 1, y + b.bottom - 1, true);
  d.set_colour(kBlack.runtime());
  draw_card_texts(account, xx);
  return false;
}

void ObjYouTube::draw_card_texts(rt::Handle account, double xx) {
  Context& ui = context();
  rt::Display& d = ui.display();
  const rt::MapStore& maps = ui.runtime().maps();
  const Assets* assets = ui.assets();
  const double left = x + xx;
  auto field = [&](const char* key) { return maps.find(account, key).to_text(); };
  // Drawn as it is, braces and all: a name is no text of the table.
  const std::string name = field("display_name");
  // The colour is still the black that draw_card set last. The name is drawn again at the end, one
  // pixel up and left, so this copy lies beneath it as a shadow.
  d.draw_text(left + 121, y + 21, name);
  if (assets) d.set_font(assets->font(FontId::label));
  if (maps.find(account, "online").truthy()) {
    d.set_halign(rt::HAlign::Center);
    paint::drop_shadow_text(ui, left + 330, y + 21,
                            ui.text("YouTubeConnection", "liveStats", field("live_viewers"), field("live_totalviews"),
                                    field("live_likes"), field("live_dislikes")),
                            palette::kRowText);
    // Set back because the texts below are placed by their left edge.
    d.set_halign(rt::HAlign::Left);
  }
  paint::drop_shadow_text(ui, left + 130, y + 45, ui.text("YouTubeConnection", "subscribers", field("subscriber_count")),
                          kSubscribers);
  paint::drop_shadow_text(ui, left + 130, y + 65, ui.text("YouTubeConnection", "views", field("view_count")), kViews);
  paint::drop_shadow_text(ui, left + 130, y + 85, ui.text("YouTubeConnection", "videos", field("video_count")), kVideos);
  d.set_colour(palette::kRowText.runtime());
  if (assets) d.set_font(assets->font(FontId::normal));
  paint::drop_shadow_text(ui, left + 120, y + 20, name, palette::kRowText);
}

}  // namespace ui::youtube

// The YouTube window: link a channel by its refresh token (the token
// service's first exchange), up to two account cards with the channel
// picture cut to a disc, the live dot, Forget, the counts and the live
// statistics, the recent chat of every linked account (30 rows, newest at
// the bottom) with a menu per row that copies the author's details or bans
// or times the author out. Escape and the close icon close it.
//
// The window reaches YouTube only through the integration's face
// (youtube_services.h, youtube_tokens.h, youtube_requests.h); what it
// keeps of its own (the pictures, the scroll places, the clicked row) ends
// with it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "integrations/youtube/youtube_services.h"
#include "runtime/value.h"
#include "ui/frame/tool_window.h"
#include "ui/paint/colour.h"
#include "ui/text_box/text_box.h"
#include "ui/widgets/drop_down.h"

namespace ui::youtube {

// The pages the window opens; settings of the build.
struct YouTubeWindowAddresses {
  std::string help = "https://docs.druvo.app/docs/integrations/youtube/auth";
  std::string support = "https://www.patreon.com/jordanvale";
};

// What the window reads and changes outside itself.
struct YouTubeWindowServices {
  // The accounts, the token service, the requests, the saving.
  integrations::youtube::YouTubeServices youtube;
  // The recent chat of every account, newest first (at most 30 maps).
  const rt::Handle& live_chat;
  // `global_variable`: a permanent ban's id lands under latest_youtube_ban.
  const rt::Handle& global_variable;
  YouTubeWindowAddresses addresses;
};

// ---- The rules the window draws by, each one place ----

// Where the parts stand in the body, from its top-left corner: the
// refresh-token box and Link beside it, and the chat view (the surface's
// band of that size, shown there).
inline constexpr double kTokenBoxLeft = 150, kTokenBoxTop = 540, kTokenBoxWidth = 400, kTokenBoxHeight = 25;
inline constexpr double kLinkLeft = 560, kLinkTop = 540, kLinkWidth = 100, kLinkHeight = 27;
inline constexpr double kChatViewLeft = 15, kChatViewTop = 155, kChatViewWidth = 778, kChatViewHeight = 272;

// The tier colours of chat rows 1..7 (0xBBGGRR).
inline constexpr std::array<Colour, 8> kTierColours{
    Colour::bgr(0), Colour::bgr(0x9E4A13), Colour::bgr(0xFDE528), Colour::bgr(0xB7E832),
    Colour::bgr(0x48D7FC), Colour::bgr(0x227CF3), Colour::bgr(0x6525E6), Colour::bgr(0x2425E3)};
// The background of a row: a tier above 0.5 in its colour (tiers past 7
// as 7), opaque; an ordinary message black, striped by its place.
struct RowBackground {
  Colour colour;
  double alpha;
};
RowBackground row_background(double tier, std::size_t place);
// The small picture of an author: "=s500-" asks the image host for 500
// pixels; the first one becomes "=s20-".
std::string small_picture_url(const std::string& pic_url);
// The colour of an author's name: hue `col`, saturation 160, value 252.
Colour name_colour(double col);
// The place of the chat bar (0 at the newest row) and of the account bar,
// from what the bars answer.
inline constexpr double kChatScrollRange = 728;
double chat_position_from_bar(double fraction);
double account_position_from_bar(double fraction, std::size_t accounts);
// A refresh token is sent only when longer than this.
inline constexpr std::size_t kShortestRefreshToken = 51;
bool long_enough_to_link(const std::string& token);

// The user menu's codes: copies 0..3, the permanent ban 4, time-outs 5..9.
inline constexpr int kCopyMessage = 0, kCopyUserId = 1, kCopyProfileUrl = 2, kCopyPictureUrl = 3, kPermaBan = 4;
// The seconds of a time-out code, or 0 for any other code.
double time_out_seconds(double code);
// The menu of a chat row; `name` heads it.
menus::MenuList user_menu(const std::string& name);

class ObjYouTube final : public frame::ToolWindow {
 public:
  ObjYouTube(Context& context, YouTubeWindowServices services);
  std::string object_name() const override { return "obj_youtube"; }

  // 0 until the support or token button was pressed in this opening.
  int patreon = 0;
  // The chat's scroll back (0..728) and the first account card shown.
  double position2 = 0;
  double position = 0;
  // message, id, url, pic_url and youtube_id of the row whose menu opened.
  std::array<std::string, 5> user_info;
  // The refresh-token box is box 0.
  text_box::BoxOwner boxes;

  // Account key -> channel picture; author id -> small picture.
  const std::map<std::string, rt::Handle>& image_list() const { return image_list_; }
  const std::map<std::string, rt::Handle>& user_picture() const { return user_picture_; }

  // User event 0: starts loading the pictures of the accounts that have none.
  static constexpr int kLoadPicturesEvent = 0;

 protected:
  void on_create() override;
  void on_destroy() override;
  void on_user_event(int index) override;
  void on_async_http(rt::Handle event_map) override;
  void draw_content() override;

 private:
  void load_account_pictures();
  rt::Handle load_picture(const std::string& url);
  // The sections of the draw pass.
  void draw_link_panel();
  void draw_chat_rows();
  void draw_chat_view();
  void draw_cards();
  // True when its Forget was pressed (the account is gone).
  bool draw_card(const std::string& key, rt::Handle account, double xx);
  void draw_card_texts(rt::Handle account, double xx);
  // The actions.
  void link();
  void forget(const std::string& key);
  void open_user_menu(rt::Handle entry);
  void menu_pick(double code);
  void ban(const std::string& type, double seconds);

  YouTubeWindowServices services_;
  std::map<std::string, rt::Handle> image_list_;
  std::map<std::string, rt::Handle> user_picture_;
  // Picture downloads under way: request id -> sprite.
  std::map<std::int64_t, rt::Handle> downloads_;
  MenuAsks asks_;
};

// Opens the window in front of the main window (depth -100).
ObjYouTube* open(const frame::Opener& opener, Context& context, YouTubeWindowServices services);

}  // namespace ui::youtube

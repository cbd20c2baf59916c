#include "ui/windows/youtube/youtube_window.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "integrations/youtube/youtube_accounts.h"
#include "integrations/youtube/youtube_requests.h"
#include "integrations/youtube/youtube_tokens.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/http/http.h"
#include "runtime/runtime.h"
#include "runtime/system/clipboard.h"
#include "ui/context.h"
#include "ui/menus/menu_list.h"

namespace ui::youtube {

namespace {

// A channel or author picture is small; a larger body is no picture of ours.
constexpr std::size_t kLargestPicture = 4 * 1024 * 1024;
constexpr int kLargestPictureSide = 2048;

struct TimeOut {
  const char* text;
  double code;
  double seconds;
};
constexpr TimeOut kTimeOuts[] = {
    {"1 Second", 5, 1}, {"1 minute", 6, 60}, {"10 minutes", 7, 600}, {"1 hour", 8, 3600}, {"1 day", 9, 86400},
};

std::string text_of(const rt::MapStore& maps, rt::Handle map, const char* key) {
  const rt::Value value = maps.find(map, key);
  return value.is_string() ? value.string() : std::string();
}

}  // namespace

RowBackground row_background(double tier, std::size_t place) {
  if (tier > 0.5) {
    const double index = std::trunc(std::clamp(tier, 1.0, 7.0));
    return {kTierColours[static_cast<std::size_t>(index)], 1};
  }
  return {kBlack, 0.25 + 0.15 * static_cast<double>(place % 2)};
}

std::string small_picture_url(const std::string& pic_url) {
  std::string url = pic_url;
  const std::size_t at = url.find("=s500-");
  if (at != std::string::npos) url.replace(at, 6, "=s20-");
  return url;
}

Colour name_colour(double col) { return Colour::bgr(rt::make_colour_hsv(col, 160, 252)); }

double chat_position_from_bar(double fraction) {
  return std::clamp(kChatScrollRange - round_half_even(fraction * kChatScrollRange), 0.0, kChatScrollRange);
}

double account_position_from_bar(double fraction, std::size_t accounts) {
  if (accounts < 2) return 0;
  return round_half_even(clamp_unit(fraction) * static_cast<double>(accounts - 1));
}

bool long_enough_to_link(const std::string& token) { return token.size() >= kShortestRefreshToken; }

double time_out_seconds(double code) {
  for (const TimeOut& t : kTimeOuts)
    if (code == t.code) return t.seconds;
  return 0;
}

menus::MenuList user_menu(const std::string& name) {
  menus::MenuList time_outs;
  for (const TimeOut& t : kTimeOuts) time_outs.add(t.text, t.code);
  menus::MenuList list;
  // The heading is no choice; an empty name draws a line.
  if (name.empty())
    list.separator();
  else
    list.label(name);
  list.add("Whole Message", double(kCopyMessage))
      .add("User ID", double(kCopyUserId))
      .add("Profile URL", double(kCopyProfileUrl))
      .add("Profile Picture", double(kCopyPictureUrl))
      .add("Perma Ban", double(kPermaBan))
      .sub_menu("Time out", std::move(time_outs));
  return list;
}

ObjYouTube::ObjYouTube(Context& context, YouTubeWindowServices services)
    : ToolWindow(context), services_(std::move(services)) {
  w_width = 800;
  w_height = 600;
  window_name = context.text("YouTubeConnection", "name");
}

ObjYouTube* open(const frame::Opener& opener, Context& context, YouTubeWindowServices services) {
  return frame::open_window<ObjYouTube>(opener, -100, context, std::move(services));
}

void ObjYouTube::on_create() {
  ToolWindow::on_create();
  boxes.text_box.assign(1, "");
  boxes.window_id = box_window_id();
  position2 = 0;
  position = 0;
  load_account_pictures();
}

void ObjYouTube::on_destroy() {
  ToolWindow::on_destroy();
  rt::Display& display = context().display();
  for (auto& [key, sprite] : image_list_) display.sprite_delete(sprite);
  for (auto& [key, sprite] : user_picture_) display.sprite_delete(sprite);
  image_list_.clear();
  user_picture_.clear();
  // A download that ends later finds no sprite to fill.
  downloads_.clear();
}

void ObjYouTube::on_user_event(int index) {
  ToolWindow::on_user_event(index);
  if (index == kLoadPicturesEvent) load_account_pictures();
  if (index == menus::kMenuAnswerEvent) {  // the chat user menu's pick
    if (auto answer = asks_.take(context()))
      if (const double* code = std::get_if<double>(&answer->code)) menu_pick(*code);
  }
}

void ObjYouTube::load_account_pictures() {
  const rt::MapStore& maps = context().runtime().maps();
  const rt::Handle accounts = services_.youtube.youtube_connection;
  if (!maps.exists(accounts)) return;
  for (const auto& item : maps.items(accounts)) {
    const std::string key = item.key.to_text();
    if (image_list_.count(key) || item.mark != rt::Mark::Map) continue;
    // An account without a picture address gets an empty picture: its disc
    // stays black, and a later channel reply does not load it again.
    image_list_[key] = load_picture(text_of(maps, item.value.handle(), "picture_url"));
  }
}

rt::Handle ObjYouTube::load_picture(const std::string& url) {
  rt::Runtime& runtime = context().runtime();
  const rt::Handle sprite = runtime.display().sprite_create_empty(0, 0);
  // The address came from the network: it is only ever fetched over HTTP(S),
  // never read as a file, whatever it says.
  const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  if (!web) return sprite;
  rt::HttpRequest request;
  request.method = "GET";
  request.url = url;
  request.max_body_bytes = kLargestPicture;
  request.timeout_ms = 30000;
  downloads_[runtime.http().request(std::move(request))] = sprite;
  return sprite;
}

void ObjYouTube::on_async_http(rt::Handle event_map) {
  rt::Runtime& runtime = context().runtime();
  const rt::MapStore& maps = runtime.maps();
  const auto found = downloads_.find(static_cast<std::int64_t>(maps.find(event_map, rt::http_key::kId).real()));
  if (found == downloads_.end()) return;
  const double status = maps.find(event_map, rt::http_key::kStatus).real();
  if (status > 0.5) return;  // a progress report
  const rt::Handle sprite = found->second;
  downloads_.erase(found);
  if (status < -0.5 || maps.find(event_map, rt::http_key::kHttpStatus).real() != 200) return;
  const rt::Value body = maps.find(event_map, rt::http_key::kResult);
  if (!body.is_string() || !runtime.display().sprite_exists(sprite)) return;
  const std::string& bytes = body.string();
  // A channel or author picture is a thumbnail: nothing larger takes pixel memory.
  rt::DecodeLimits limits;
  limits.max_side = kLargestPictureSide;
  limits.max_pixels = std::int64_t{kLargestPictureSide} * kLargestPictureSide;
  rt::Image image;
  if (rt::load_image_memory(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image, nullptr, limits))
    runtime.display().sprite_replace(sprite, image, 1);
}

// ---- Actions ----

void ObjYouTube::link() {
  const std::string& token = boxes.text_box[0];
  if (!long_enough_to_link(token)) return;
  // The token service's reply links the channel; the window keeps no record.
  // Without the service's address nothing can link: the user is told why.
  if (integrations::youtube::start_first_token_exchange(services_.youtube, token) < 0)
    context().alert(context().text("Youtube", "noTokenService"));
}

void ObjYouTube::forget(const std::string& key) {
  rt::MapStore& maps = context().runtime().maps();
  maps.remove(services_.youtube.youtube_connection, key);
  // Gone from memory whether or not the file could be written (the user is told then).
  (void)integrations::youtube::scr_save_youtube(services_.youtube);
}

void ObjYouTube::open_user_menu(rt::Handle entry) {
  const rt::MapStore& maps = context().runtime().maps();
  asks_.open(context(), *this, 0, user_menu(text_of(maps, entry, "name")));
  user_info = {text_of(maps, entry, "message"), text_of(maps, entry, "id"), text_of(maps, entry, "url"),
               text_of(maps, entry, "pic_url"), text_of(maps, entry, "youtube_id")};
}

void ObjYouTube::menu_pick(double code) {
  if (code == kCopyMessage || code == kCopyUserId || code == kCopyProfileUrl || code == kCopyPictureUrl) {
    context().clipboard().set_text(user_info[static_cast<std::size_t>(code)]);
  } else if (code == kPermaBan) {
    ban("permanent", 0);
  } else if (const double seconds = time_out_seconds(code); seconds > 0) {
    ban("temporary", seconds);
  }
}

void ObjYouTube::ban(const std::string& type, double seconds) {
  namespace yt = integrations::youtube;
  rt::MapStore& maps = context().runtime().maps();
  // The account that delivered the message may have been forgotten since:
  // then there is no token to ban with, and the user is told so.
  if (yt::find_youtube_account(services_.youtube, rt::Value(user_info[4])) == rt::kNoHandle) {
    context().alert(context().text("Youtube", "banAccountGone"));
    return;
  }
  const std::int64_t request =
      yt::youtubeapi_ban(services_.youtube, rt::Value(user_info[4]), rt::Value(type), seconds, rt::Value(user_info[1]));
  if (request < 0) return;
  const rt::Value held = maps.find(services_.youtube.http_demands, static_cast<double>(request));
  const rt::Handle demand = held.is_undefined() ? rt::kNoHandle : held.handle();
  if (type == "permanent") {
    if (maps.exists(demand)) {
      maps.set(demand, "object", static_cast<double>(services_.global_variable));
      maps.set(demand, "key", "latest_youtube_ban");
      maps.set(demand, "array", -1.0);
    }
    context().alert(context().text("YouTubeConnection", "banIdSaved"));
  } else if (maps.exists(demand)) {
    // A time-out's outcome is neither told nor kept.
    maps.set(demand, "type", "");
  }
}

}  // namespace ui::youtube

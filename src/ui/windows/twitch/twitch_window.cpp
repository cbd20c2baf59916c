#include "ui/windows/twitch/twitch_window.h"

#include <algorithm>
#include <utility>

#include "core/core_state.h"
#include "integrations/twitch/twitch_linking.h"
#include "model/connections/twitch_account_keys.h"
#include "runtime/containers/maps.h"
#include "runtime/files/ini.h"
#include "runtime/graphics/display.h"
#include "runtime/runtime.h"
#include "ui/context.h"
#include "ui/windows/twitch/twitch_scopes.h"

namespace ui::twitch {

namespace {

namespace keys = model::twitch_account_keys;

constexpr int kAvatarSize = 84;
constexpr double kTwitchDepth = -100;
// About a second at the program's frame rate.
constexpr int kPictureDelayFrames = 60;
constexpr int kPageRetryFrames = 60;

}  // namespace

ObjTwitch::ObjTwitch(Context& context, TwitchWindowServices services)
    : ToolWindow(context), s_(std::move(services)) {
  w_width = kWidth;
  w_height = kHeight;
  window_name = text("TwitchConnections", "name");
}

std::vector<std::string> ObjTwitch::account_keys() const {
  std::vector<std::string> found;
  rt::MapStore& maps = runtime().maps();
  const rt::Handle accounts = s_.accounts.twitch_connection;
  if (!maps.exists(accounts)) return found;
  for (const rt::MapStore::Item item : maps.items(accounts))
    if (maps.is_map(accounts, item.key)) found.push_back(item.key.to_text());
  return found;
}

void ObjTwitch::on_create() {
  ToolWindow::on_create();
  boxes.window_id = box_window_id();
  boxes.text_box.assign(1, "");

  // The page listens exactly while the window is open.
  (void)open_page();
  s_.linking.set_token_listener([this] { token_received(); });
  // A browser that retries, or two tabs, bring the stale link more than
  // once: one toast says what to do.
  s_.linking.set_stale_link_listener([this] {
    if (stale_link_told_) return;
    stale_link_told_ = true;
    context().alert(text("TwitchConnections", "staleLink"));
  });

  for (const std::string& key : account_keys()) {
    const rt::Handle account = runtime().maps().find(s_.accounts.twitch_connection, key).handle();
    spr[key] = s_.load_picture ? s_.load_picture(runtime().maps().find(account, keys::profile_image_url).to_text())
                               : -1;
  }
  surf = runtime().display().surface_create(kAvatarSize, kAvatarSize);

  rt::IniStore& ini = runtime().ini();
  const rt::Handle settings = ini.open("settings.ini");
  const std::string stored = ini.read_string(settings, "settings", "scopes", std::string(kDefaultScopeFlags));
  ini.close(settings);
  scope_on = read_scope_flags(stored);
  for (const ScopeRow& row : kScopeTable) scope_name.push_back(text("Scopes", row.name_key));
  new_link();
}

bool ObjTwitch::open_page() {
  if (!url.empty() && s_.linking.page_open()) return true;
  const core::Result<std::string> opened = s_.linking.open_page(s_.page_port);
  if (!opened) {
    // No token could come back: the window says so where the address would
    // be, and tries again.
    url.clear();
    page_problem = context().text("TwitchConnections", "pageNotOpen", opened.reason());
    set_alarm(kPageAlarm, kPageRetryFrames);
    return false;
  }
  url = opened.value();
  page_problem.clear();
  return true;
}

void ObjTwitch::rebuild_address() {
  boxes.text_box[0] = url.empty() ? std::string() : authorization_address(url + "&state=" + link_state, scope_on);
}

void ObjTwitch::new_link() {
  link_state = url.empty() ? std::string() : s_.linking.begin_link();
  rebuild_address();
}

void ObjTwitch::clear_chat_account() {
  rt::MapStore& maps = runtime().maps();
  for (const std::string& key : account_keys())
    maps.set(maps.find(s_.accounts.twitch_connection, key).handle(), keys::default_chat, rt::Value::boolean(false));
}

void ObjTwitch::token_received() {
  set_alarm(kPictureAlarm, kPictureDelayFrames);
  // That link is used up: the next account gets an address of its own.
  new_link();
}

void ObjTwitch::load_missing_pictures() {
  rt::MapStore& maps = runtime().maps();
  for (const std::string& key : account_keys()) {
    if (spr.count(key)) continue;
    const rt::Handle account = maps.find(s_.accounts.twitch_connection, key).handle();
    spr[key] = s_.load_picture ? s_.load_picture(maps.find(account, keys::profile_image_url).to_text()) : -1;
  }
}

void ObjTwitch::keep_surface() {
  rt::Display& display = runtime().display();
  if (!display.surface_exists(surf)) surf = display.surface_create(kAvatarSize, kAvatarSize);
}

void ObjTwitch::on_alarm(int index) {
  ToolWindow::on_alarm(index);
  if (index == kPictureAlarm) load_missing_pictures();
  if (index == kPageAlarm && open_page()) new_link();
}

void ObjTwitch::on_user_event(int index) {
  ToolWindow::on_user_event(index);
  if (index == kClearChatEvent) clear_chat_account();
  if (index == kAddressEvent) new_link();
}

void ObjTwitch::on_mouse_wheel_up() { position_y = wheel_rows(account_rows(), caller(), position_y, -1); }

void ObjTwitch::on_mouse_wheel_down() { position_y = wheel_rows(account_rows(), caller(), position_y, 1); }

void ObjTwitch::on_destroy() {
  // The main window hears again from the next frame.
  ToolWindow::on_destroy();
  // PubSub serves the options as they are now: whether anyone listens is
  // taken from them, not from start-up.
  s_.accounts.any_pubsub_listen = integrations::twitch::any_listen_flag(s_.accounts);
  if (s_.restart_pubsub) (void)s_.restart_pubsub();

  rt::Display& display = runtime().display();
  if (display.surface_exists(surf)) display.surface_free(surf);
  surf = rt::kNoHandle;
  for (const auto& [key, picture] : spr)
    if (s_.free_picture) s_.free_picture(picture);
  spr.clear();

  // Said saved only once both files are: a failed write has told its own
  // reason already (the accounts) or is told here (the scopes).
  const bool accounts_saved = integrations::twitch::scr_save_twitch(s_.accounts);
  rt::IniStore& ini = runtime().ini();
  const rt::Handle settings = ini.open("settings.ini");
  ini.write_string(settings, "settings", "scopes", scope_flags_text(scope_on));
  std::string error;
  const bool scopes_saved = ini.close(settings, &error);
  if (!scopes_saved) context().alert(context().text("DRUVOSettings", "saveFailed", error));
  if (accounts_saved && scopes_saved) context().alert(text("TwitchConnections", "settingsSaved"));

  s_.linking.set_token_listener({});
  s_.linking.set_stale_link_listener({});
  s_.linking.close_page();
}

ObjTwitch* open_twitch_window(const frame::Opener& opener, Context& context, TwitchWindowServices services) {
  return frame::open_window<ObjTwitch>(opener, kTwitchDepth, context, std::move(services));
}

}  // namespace ui::twitch

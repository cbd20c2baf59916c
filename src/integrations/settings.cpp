/*
 * Defines one constant row per settings key and gathers the rows in a list that can be walked in
 * order or searched by key. Two small helpers build the rows at compile time, so a row is ready
 * before any code runs and can safely start the member defaults of Settings. The limits are only
 * stored here; applying them is left to whoever reads a value. A new key needs three edits that
 * must agree: the extern declaration in the header, its row, and its entry in the list.
 */
#include "integrations/settings.h"

#include <limits>
#include <stdexcept>
#include <string>

#include "integrations/integrations.h"
#include "integrations/twitch/helix.h"
#include "integrations/twitch/pubsub_connection.h"
#include "integrations/youtube/youtube_services.h"
#include "runtime/frame/instances.h"

namespace integrations {

namespace {

// The highest number a 16-bit TCP port can take; the upper limit of the two port rows that carry a
// range.
constexpr double kHighestPort = 65535;

// Without limits a row spans minus to plus infinity, so holding a number to its range then changes
// nothing.
constexpr SettingDefault number(std::string_view key, double fallback,
                                double lowest = -std::numeric_limits<double>::infinity(),
                                double highest = std::numeric_limits<double>::infinity()) {
  // The values go in by position and must follow the member order of SettingDefault; {} leaves the
  // text member empty, as is_text is false.
  return {key, false, fallback, {}, lowest, highest};
}
// The limits are left to the struct's own infinite defaults. The row keeps only a view of the
// fallback, so that text must live as long as the program, as a literal does.
constexpr SettingDefault text(std::string_view key, std::string_view fallback) { return {key, true, 0, fallback}; }

}  // namespace

namespace settings_table {
// The rows can be constexpr and still be used from other sources, because the header declares each
// one extern const first. A row without that declaration would have internal linkage and be
// visible here alone.
constexpr SettingDefault open_tuvimpanel = number("open_tuvimpanel", 0);
constexpr SettingDefault open_server = number("open_server", 0);
// With the limits applied, a stored 70000 becomes 65535 and -1 becomes 0.
constexpr SettingDefault tuvimpanel_port = number("tuvimpanel_port", 9425, 0, kHighestPort);
constexpr SettingDefault server_port = number("server_port", 80, 0, kHighestPort);
constexpr SettingDefault tuvimpanel_password = text("tuvimpanel_password", "");
constexpr SettingDefault interface_zoom = number("interface_zoom", 1);
constexpr SettingDefault minimize_totray = number("minimize_totray", 0);
constexpr SettingDefault auto_connect_twitch_chat = number("auto_connect_twitch_chat", 0);
constexpr SettingDefault autoRestart = number("autoRestart", 1);
constexpr SettingDefault autoWrap = number("autoWrap", 1);
constexpr SettingDefault autoCheckUpdates = number("autoCheckUpdates", 1);
constexpr SettingDefault autoCheckUpdatesLast = number("autoCheckUpdatesLast", 0);
constexpr SettingDefault dev_mode = number("dev_mode", 0);
constexpr SettingDefault enhancedProtection = number("enhancedProtection", 1);
constexpr SettingDefault bridge_path = text("bridge_path", "");
constexpr SettingDefault already_running = number("already_running", 0);
constexpr SettingDefault sprite_resize_length = number("sprite_resize_length", 256);
constexpr SettingDefault shadows = number("shadows", 1);
constexpr SettingDefault record_twitchchat = number("record_twitchchat", 0);
constexpr SettingDefault record_http = number("record_http", 0);
constexpr SettingDefault record_pubsub = number("record_pubsub", 0);
constexpr SettingDefault record_zentrovaxil = number("record_zentrovaxil", 0);
constexpr SettingDefault record_bridge = number("record_bridge", 0);
constexpr SettingDefault record_obs = number("record_obs", 0);
// A default taken from another module must be a constant expression, or this constexpr row does
// not compile.
constexpr SettingDefault twitch_client_id = text("twitch_client_id", kDefaultTwitchClientId);
constexpr SettingDefault twitch_chat_host = text("twitch_chat_host", "irc-ws.chat.twitch.tv");
constexpr SettingDefault twitch_chat_port = number("twitch_chat_port", 443);
constexpr SettingDefault twitch_chat_secure = number("twitch_chat_secure", 1);
constexpr SettingDefault twitch_pubsub_host = text("twitch_pubsub_host", twitch::kPubSubDefaultHost);
constexpr SettingDefault twitch_pubsub_port = number("twitch_pubsub_port", twitch::kPubSubDefaultPort);
constexpr SettingDefault twitch_helix_host = text("twitch_helix_host", twitch::kHelixDefaultBase);
constexpr SettingDefault twitch_oauth_host = text("twitch_oauth_host", twitch::kOauthDefaultBase);
constexpr SettingDefault update_address = text("update_address", "");
constexpr SettingDefault update_file_limit_mb = number("update_file_limit_mb", updates::kDefaultFileLimitMb);
constexpr SettingDefault token_service_address = text("token_service_address", "");
constexpr SettingDefault token_service_api_key = text("token_service_api_key", youtube::kTokenServiceDefaultApiKey);
constexpr SettingDefault youtube_api_address = text("youtube_api_address", youtube::kDataApiDefaultBase);
constexpr SettingDefault youtube_signing_key = text("youtube_signing_key", youtube::kSigningDefaultKey);
constexpr SettingDefault youtube_signing_cut_at = number("youtube_signing_cut_at", youtube::kSigningDefaultCutAt);
constexpr SettingDefault youtube_signing_cut_length = number("youtube_signing_cut_length", youtube::kSigningDefaultCutLength);
constexpr SettingDefault youtube_signing_swaps = text("youtube_signing_swaps", youtube::kSigningDefaultSwaps);
constexpr SettingDefault crash_report_endpoint = text("crash_report_endpoint", "");
constexpr SettingDefault tuvimpanel_salt = text("tuvimpanel_salt", "");
// The range is the instance system's own, so a change to its frame rate limits moves this
// setting's limits along.
constexpr SettingDefault fps_speed = number("fps_speed", 60, rt::InstanceSystem::kMinFrameRate, rt::InstanceSystem::kMaxFrameRate);
}  // namespace settings_table

// The list is built on the first call and shared by all later ones. It is const and lives until
// the program ends, so references to its rows stay valid while the program runs.
const std::vector<SettingDefault>& setting_defaults() {
  using namespace settings_table;
  // Kept in step with the rows above by hand: a row left out here still compiles and can be read
  // by its name, but setting_default throws for its key.
  static const std::vector<SettingDefault> all = {
      open_tuvimpanel,
      open_server,
      tuvimpanel_port,
      server_port,
      tuvimpanel_password,
      interface_zoom,
      minimize_totray,
      auto_connect_twitch_chat,
      autoRestart,
      autoWrap,
      autoCheckUpdates,
      autoCheckUpdatesLast,
      dev_mode,
      enhancedProtection,
      bridge_path,
      already_running,
      sprite_resize_length,
      shadows,
      record_twitchchat,
      record_http,
      record_pubsub,
      record_zentrovaxil,
      record_bridge,
      record_obs,
      twitch_client_id,
      twitch_chat_host,
      twitch_chat_port,
      twitch_chat_secure,
      twitch_pubsub_host,
      twitch_pubsub_port,
      twitch_helix_host,
      twitch_oauth_host,
      update_address,
      update_file_limit_mb,
      token_service_address,
      token_service_api_key,
      youtube_api_address,
      youtube_signing_key,
      youtube_signing_cut_at,
      youtube_signing_cut_length,
      youtube_signing_swaps,
      crash_report_endpoint,
      tuvimpanel_salt,
      fps_speed,
  };
  return all;
}

// Walks the list and returns the first exact match. Case counts: "autoWrap" is found, "autowrap"
// throws.
const SettingDefault& setting_default(std::string_view key) {
  for (const SettingDefault& setting : setting_defaults())
    if (setting.key == key) return setting;
  throw std::out_of_range("no setting \"" + std::string(key) + "\" in the table of defaults");
}

}  // namespace integrations

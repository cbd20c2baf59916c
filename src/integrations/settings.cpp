#include "integrations/settings.h"

#include <stdexcept>
#include <string>

#include "integrations/integrations.h"
#include "integrations/twitch/helix.h"
#include "integrations/twitch/pubsub_connection.h"
#include "integrations/youtube/youtube_services.h"

namespace integrations {

namespace {

SettingDefault number(std::string_view key, double fallback) { return {key, false, fallback, {}}; }
SettingDefault text(std::string_view key, std::string_view fallback) { return {key, true, 0, fallback}; }

}  // namespace

const std::vector<SettingDefault>& setting_defaults() {
  static const std::vector<SettingDefault> all = {
      number("open_tuvimpanel", 0),
      number("open_server", 0),
      number("tuvimpanel_port", 9425),
      number("server_port", 80),
      text("tuvimpanel_password", ""),
      number("interface_zoom", 1),
      number("minimize_totray", 0),
      number("auto_connect_twitch_chat", 0),
      number("autoRestart", 1),
      number("autoWrap", 1),
      number("autoCheckUpdates", 1),
      number("autoCheckUpdatesLast", 0),
      number("dev_mode", 0),
      number("enhancedProtection", 1),
      text("bridge_path", ""),
      number("already_running", 0),
      number("sprite_resize_length", 256),
      number("shadows", 1),
      number("record_twitchchat", 0),
      number("record_http", 0),
      number("record_pubsub", 0),
      number("record_zentrovaxil", 0),
      number("record_bridge", 0),
      number("record_obs", 0),
      text("twitch_client_id", kDefaultTwitchClientId),
      text("twitch_chat_host", "irc-ws.chat.twitch.tv"),
      number("twitch_chat_port", 443),
      number("twitch_chat_secure", 1),
      text("twitch_pubsub_host", twitch::kPubSubDefaultHost),
      number("twitch_pubsub_port", twitch::kPubSubDefaultPort),
      text("twitch_helix_host", twitch::kHelixDefaultBase),
      text("twitch_oauth_host", twitch::kOauthDefaultBase),
      text("update_address", ""),
      number("update_file_limit_mb", updates::kDefaultFileLimitMb),
      text("token_service_address", ""),
      text("token_service_api_key", youtube::kTokenServiceDefaultApiKey),
      text("youtube_api_address", youtube::kDataApiDefaultBase),
      text("youtube_signing_key", youtube::kSigningDefaultKey),
      number("youtube_signing_cut_at", youtube::kSigningDefaultCutAt),
      number("youtube_signing_cut_length", youtube::kSigningDefaultCutLength),
      text("youtube_signing_swaps", youtube::kSigningDefaultSwaps),
      text("crash_report_endpoint", ""),
      text("tuvimpanel_salt", ""),
      number("fps_speed", 60),
  };
  return all;
}

const SettingDefault& setting_default(std::string_view key) {
  for (const SettingDefault& setting : setting_defaults())
    if (setting.key == key) return setting;
  throw std::out_of_range("no setting \"" + std::string(key) + "\" in the table of defaults");
}

}  // namespace integrations

// settings.ini, section "settings": the values start-up reads, which the
// settings window edits, and the keys with their defaults.
#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "integrations/updates/update_state.h"

namespace integrations {

// A key of the section: its kind, its default (a number or a text) and, for
// a number, the range a value is held to where it is applied.
struct SettingDefault {
  std::string_view key;
  bool is_text;
  double number;
  std::string_view text;
  double lowest = -std::numeric_limits<double>::infinity();
  double highest = std::numeric_limits<double>::infinity();
};

// One row per key, each named as its key is; start-up, the settings window
// and the Settings below read the key, the default and the limits from here.
namespace settings_table {
extern const SettingDefault open_tuvimpanel, open_server, tuvimpanel_port, server_port, tuvimpanel_password,
    interface_zoom, minimize_totray, auto_connect_twitch_chat, autoRestart, autoWrap, autoCheckUpdates,
    autoCheckUpdatesLast, dev_mode, enhancedProtection, bridge_path, already_running, sprite_resize_length, shadows,
    record_twitchchat, record_http, record_pubsub, record_zentrovaxil, record_bridge, record_obs, twitch_client_id,
    twitch_chat_host, twitch_chat_port, twitch_chat_secure, twitch_pubsub_host, twitch_pubsub_port, twitch_helix_host,
    twitch_oauth_host, update_address, update_file_limit_mb, token_service_address, token_service_api_key,
    youtube_api_address, youtube_signing_key, youtube_signing_cut_at, youtube_signing_cut_length,
    youtube_signing_swaps, crash_report_endpoint, tuvimpanel_salt, fps_speed;
}  // namespace settings_table

// settings.ini, section "settings", as read at start-up.
struct Settings {
  double tuvimpanel_port = settings_table::tuvimpanel_port.number;
  double server_port = settings_table::server_port.number;
  std::string tuvimpanel_password;  // clear after start-up; never logged
  std::string tuvimpanel_salt;
  double auto_connect_twitch_chat = settings_table::auto_connect_twitch_chat.number;
  double autoWrap = settings_table::autoWrap.number;
  double enhancedProtection = settings_table::enhancedProtection.number;
  std::string zentrovaxil_path;
  std::string bridge_path;
  double sprite_resize_length = settings_table::sprite_resize_length.number;
  bool record_twitchchat = false;
  bool record_http = false;
  bool record_pubsub = false;
  bool record_bridge = false;
  bool record_obs = false;
  // Outside services, settings so that tests can point them at fakes. An
  // empty address means the service is not asked.
  // (YouTube's are in integrations.youtube_settings.)
  std::string update_address;  // release base of the update host
  // The largest release file an update downloads, in MB.
  double update_file_limit_mb = settings_table::update_file_limit_mb.number;
  // The crash-report webhook; empty: no report is offered.
  std::string crash_report_endpoint;

  // obj_main's settings.
  double minimize_totray = settings_table::minimize_totray.number;
  double autoRestart = settings_table::autoRestart.number;
  double autoCheckUpdates = settings_table::autoCheckUpdates.number;
  double autoCheckUpdatesLast = settings_table::autoCheckUpdatesLast.number;
  double dev_mode = settings_table::dev_mode.number;
};

// Every row of the section, in the order start-up reads them.
const std::vector<SettingDefault>& setting_defaults();
// The row of one key; a key the table lacks is a program error
// (std::out_of_range).
const SettingDefault& setting_default(std::string_view key);

}  // namespace integrations

// settings.ini, section "settings": the values start-up reads, which the
// settings window edits, and the keys with their defaults.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "integrations/updates/update_state.h"

namespace integrations {

// settings.ini, section "settings", as read at start-up.
struct Settings {
  double tuvimpanel_port = 9425;
  double server_port = 80;
  std::string tuvimpanel_password;  // clear after start-up; never logged
  std::string tuvimpanel_salt;
  double auto_connect_twitch_chat = 0;
  double autoWrap = 1;
  double enhancedProtection = 1;
  std::string zentrovaxil_path;
  std::string bridge_path;
  double sprite_resize_length = 256;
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
  double update_file_limit_mb = integrations::updates::kDefaultFileLimitMb;
  // The crash-report webhook; empty: no report is offered.
  std::string crash_report_endpoint;

  // obj_main's settings.
  double minimize_totray = 0;
  double autoRestart = 1;
  double autoCheckUpdates = 1;
  double autoCheckUpdatesLast = 0;
  double dev_mode = 0;
};

// A key read at start-up and its default, for the settings window and for
// tests: a number default or a text default.
struct SettingDefault {
  std::string_view key;
  bool is_text;
  double number;
  std::string_view text;
};
// Every key of the section with its default, in the order start-up reads
// them.
const std::vector<SettingDefault>& setting_defaults();
// The default of one key of that table; a key it lacks is a program error
// (std::out_of_range).
const SettingDefault& setting_default(std::string_view key);

}  // namespace integrations

#include "app/settings.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/subsystems.h"
#include "integrations/settings.h"
#include "app/single_instance.h"
#include "app/startup_messages.h"
#include "core/hashing/scramble.h"
#include "extensions/bridge_page.h"
#include "runtime/files/files.h"
#include "runtime/files/ini.h"
#include "runtime/frame/instances.h"
#include "runtime/runtime.h"

namespace app {

namespace {

namespace settings_table = integrations::settings_table;

using Store = void (*)(Subsystems&, StartupSettings&, const rt::Value&);

// A row of the settings table and where its value goes.
struct Read {
  const integrations::SettingDefault& row;
  Store store;
};

// Reads 1 to 14, in the order the file is read.
const std::vector<Read>& reads_before_paths() {
  static const std::vector<Read> table = {
      {settings_table::open_tuvimpanel, [](Subsystems&, StartupSettings& l, const rt::Value& v) { l.open_tuvimpanel = v.truthy(); }},
      {settings_table::open_server, [](Subsystems&, StartupSettings& l, const rt::Value& v) { l.open_server = v.truthy(); }},
      {settings_table::tuvimpanel_port, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.settings.tuvimpanel_port = v.real(); }},
      {settings_table::server_port, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.settings.server_port = v.real(); }},
      {settings_table::tuvimpanel_password, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.settings.tuvimpanel_password = v.string(); }},
      {settings_table::interface_zoom, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.context.interface_zoom = v.real(); }},
      {settings_table::minimize_totray, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.settings.minimize_totray = v.real(); }},
      {settings_table::auto_connect_twitch_chat, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.settings.auto_connect_twitch_chat = v.real(); }},
      {settings_table::autoRestart, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.settings.autoRestart = v.real(); }},
      {settings_table::autoWrap, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.settings.autoWrap = v.real(); }},
      {settings_table::autoCheckUpdates, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.settings.autoCheckUpdates = v.real(); }},
      {settings_table::autoCheckUpdatesLast, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.settings.autoCheckUpdatesLast = v.real(); }},
      {settings_table::dev_mode, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.settings.dev_mode = v.real(); }},
      {settings_table::enhancedProtection, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.settings.enhancedProtection = v.real(); }},
  };
  return table;
}

// Reads 17 to 24 (record_bridge is handled apart), then the addresses of
// the outside services.
const std::vector<Read>& reads_after_paths() {
  static const std::vector<Read> table = {
      {settings_table::already_running, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.obj_main.already_running = v.real(); }},
      {settings_table::sprite_resize_length, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.settings.sprite_resize_length = v.real(); }},
      {settings_table::shadows, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.context.shadows = v.real(); }},
      {settings_table::record_twitchchat, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.settings.record_twitchchat = v.truthy(); }},
      {settings_table::record_http, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.settings.record_http = v.truthy(); }},
      {settings_table::record_pubsub, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.settings.record_pubsub = v.truthy(); }},
  };
  return table;
}

const std::vector<Read>& reads_of_services() {
  static const std::vector<Read> table = {
      {settings_table::record_obs, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.settings.record_obs = v.truthy(); }},
      {settings_table::twitch_client_id, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.integrations.twitch_client_id = v.string(); }},
      {settings_table::twitch_chat_host, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.integrations.chat_settings.host = v.string(); }},
      {settings_table::twitch_chat_port, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.integrations.chat_settings.port = v.real(); }},
      {settings_table::twitch_chat_secure, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.integrations.chat_settings.secure = v.truthy(); }},
      {settings_table::twitch_pubsub_host, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.integrations.pubsub_settings.host = v.string(); }},
      {settings_table::twitch_pubsub_port, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.integrations.pubsub_settings.port = v.real(); }},
      {settings_table::twitch_helix_host, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.integrations.helix_settings.helix_base = v.string(); }},
      {settings_table::twitch_oauth_host, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.integrations.helix_settings.oauth_base = v.string(); }},
      {settings_table::update_address, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.settings.update_address = v.string(); }},
      {settings_table::update_file_limit_mb, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.settings.update_file_limit_mb = v.real(); }},
      {settings_table::token_service_address, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.integrations.youtube_settings.token_service_base = v.string(); }},
      {settings_table::token_service_api_key, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.integrations.youtube_settings.token_service_api_key = v.string(); }},
      {settings_table::youtube_api_address, [](Subsystems& g, StartupSettings&, const rt::Value& v) {
         std::string base = v.string();
         if (!base.empty() && base.back() != '/') base += '/';
         g.integrations.youtube_settings.data_api_base = base;
       }},
      {settings_table::youtube_signing_key, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.integrations.youtube_settings.signing_key = v.string(); }},
      {settings_table::youtube_signing_cut_at, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.integrations.youtube_settings.signing_cut_at = static_cast<int>(v.real()); }},
      {settings_table::youtube_signing_cut_length, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.integrations.youtube_settings.signing_cut_length = static_cast<int>(v.real()); }},
      {settings_table::youtube_signing_swaps, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.integrations.youtube_settings.signing_swaps = v.string(); }},
      {settings_table::crash_report_endpoint, [](Subsystems& g, StartupSettings&, const rt::Value& v) { g.settings.crash_report_endpoint = v.string(); }},
  };
  return table;
}

// The key's value in the open file, or its default.
rt::Value read_value(rt::IniStore& ini, const integrations::SettingDefault& s) {
  return s.is_text ? rt::Value(ini.ini_read_string(kSettingsSection, s.key, s.text))
                   : rt::Value(ini.ini_read_real(kSettingsSection, s.key, s.number));
}

void apply(const std::vector<Read>& table, rt::IniStore& ini, Subsystems& g, StartupSettings& local) {
  for (const Read& read : table) read.store(g, local, read_value(ini, read.row));
}

// Lines the INI reader would drop, so that saving the file would lose them:
// anything but blank lines, section lines and key lines (comments too).
bool would_lose_lines(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return true;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    line.remove_prefix(first);
    if (line.front() == '[' && line.find(']') != std::string_view::npos) continue;
    if (line.front() != '[' && line.find('=') != std::string_view::npos) continue;
    return true;
  }
  return false;
}

// Keeps a damaged settings file beside it under a name not yet taken.
void keep_damaged_copy(rt::Files& files, core::Alerts& alerts) {
  std::string error;
  // Owner-only, as the file it copies: it holds the same secrets.
  if (const std::optional<std::string> name = files.keep_damaged(kSettingsFile, true, &error)) {
    report_startup_problem(alerts, "settings.ini has lines that cannot be read; the settings that could be read are used, "
                           "and the file as it was is kept as " + *name + ".");
  } else {
    report_startup_problem(alerts, "settings.ini has lines that cannot be read, and no copy of it could be kept (" + error +
                           "); it is left as it is.");
  }
}

}  // namespace

std::string page_path(rt::Files& files, std::string_view setting, std::string_view default_page) {
  if (!setting.empty() && files.file_exists(setting)) return std::string(setting);
  const std::string page = files.program_directory() + std::string(default_page);
  if (files.file_exists(page)) return page;
  return std::string(setting);
}

void protect_settings_file(rt::Files& files, core::Alerts& alerts) {
  if (!files.file_exists(kSettingsFile)) return;
  std::string error;
  bool damaged = false;
  {
    const auto bytes = files.read_file(kSettingsFile, &error);
    if (!bytes) {
      report_startup_problem(alerts, "settings.ini cannot be read (" + error +
                             "); the default settings are used and the file is left as it is.");
      return;
    }
    damaged = would_lose_lines(*bytes);
  }  // a damaged file may be large: it is let go before it is copied
  if (damaged) keep_damaged_copy(files, alerts);
}

SettingsOutcome read_settings(rt::Runtime& runtime, core::CoreState& core, Subsystems& g, StartupSettings& local) {
  rt::IniStore& ini = runtime.ini();
  rt::Files& files = runtime.files();

  const bool unreadable = files.file_exists(kSettingsFile) && !files.read_file(kSettingsFile);
  ini.ini_open(kSettingsFile);
  apply(reads_before_paths(), ini, g, local);
  g.settings.zentrovaxil_path = page_path(files, read_value(ini, settings_table::bridge_path).string(), "zentrovaxil/zentrovaxil.html");
  g.settings.bridge_path = page_path(files, read_value(ini, settings_table::bridge_path).string(), extensions::kProgramFolderPage);
  apply(reads_after_paths(), ini, g, local);
  double record_bridge = read_value(ini, settings_table::record_zentrovaxil).real();
  if (record_bridge == 0) record_bridge = read_value(ini, settings_table::record_bridge).real();
  g.settings.record_bridge = record_bridge != 0;
  apply(reads_of_services(), ini, g, local);

  if (run_marker_step(runtime, core, g) == MarkerOutcome::EndProgram) {
    // Nothing is written: the running copy's marker stays as it is.
    ini.ini_close();
    return SettingsOutcome::EndProgram;
  }

  if (!g.settings.tuvimpanel_password.empty()) g.settings.tuvimpanel_password = core::scr_hide_password(runtime.buffers(), g.settings.tuvimpanel_password, false);
  g.settings.tuvimpanel_salt = read_value(ini, settings_table::tuvimpanel_salt).string();
  const double fps = read_value(ini, settings_table::fps_speed).real();
  runtime.instances().set_frame_rate(std::clamp(fps, settings_table::fps_speed.lowest, settings_table::fps_speed.highest));

  std::string error;
  ini.ini_close(&error);
  if (!error.empty() && !unreadable)
    report_startup_problem(g.interface.alerts, g.context.text("DRUVOSettings", "saveFailed", error));
  return SettingsOutcome::Continue;
}

}  // namespace app

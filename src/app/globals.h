// The program-wide state that start-up makes and every subsystem shares:
// the program's global variables and the instance variables of obj_main.
// One Globals belongs to the running program (Program owns it and hands it
// to obj_main); tests build a fresh one. Container fields hold handles,
// rt::kNoHandle until start-up makes them.
//
// The data folder, the JSON reader's cursor, dig_hex, chrsz, mathbuffer,
// turn_real_buffer, reinit and fast_encrypt live in core::CoreState, where
// the core procedures read them; toasts and window_visible in
// ui::AlertState.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "runtime/value.h"
#include "ui/widgets/alert.h"

namespace platform {
class InstanceLock;
}
namespace engine {
class Triggers;
}
namespace net {
class Connections;
class HttpRequests;
}
namespace integrations::twitch {
class TwitchChat;
}
namespace integrations::obs {
class ObsConnector;
}
namespace integrations::youtube {
class YouTubePolling;
}

namespace app {

// The program's registered Twitch application; a setting may name another.
inline constexpr const char* kDefaultTwitchClientId = "qm4kd7rtz2pw9hnvc61jyfaub3es0g";

// Instance variables of obj_main.
struct ObjMainVars {
  std::string paste_deck_string;
  std::string real_keyboard_lastchar;
  double drag_x = -1, drag_y = -1, drop_at = -1;
  std::array<std::string, 9> but_array{};
  std::array<std::string, 7> bottom_option{};
  std::array<int, 7> bottom_icon{};
  std::string deck_profile = "decks_data";
  double allow_click = 1;
  double window_width = 1166;
  double window_height = 924;
  double selected_deck = -1;
  double previously_selected_deck = -1;
  double kv_start_time = 0;  // whole seconds since 2020 at start-up
  double check_admin = 0;
  double check_lanip = 0;
  double last_cursor = 0;
  rt::Handle local_variable = rt::kNoHandle;

  // From settings.ini.
  double interface_zoom = 1;
  double minimize_totray = 0;
  double autoRestart = 1;
  double autoCheckUpdates = 1;
  double autoCheckUpdatesLast = 0;
  double dev_mode = 0;
  // The single-instance marker: the value read, then 2 once this copy owns
  // it (only then does the end of the program clear it).
  double already_running = 0;
  // 1 from the marker step to the end of start-up after a crashed run.
  double failed_start_up = 0;

  // Main window.
  rt::Handle deck_picture = rt::kNoHandle;  // list of thumbnails in deck order
  double bigger = 0;
  double position_y = 0;
  double total_height = 0;
};

class Scheduler;

// Opening a local server at start-up: its handle, or below 0 with the
// reason in error.
enum class LocalServer { AppServer, RawTcp };
struct LocalServerResult {
  double handle = -1;
  std::string error;
};
using LocalServerOpener = std::function<LocalServerResult(LocalServer, double port, int max_clients)>;

struct Globals {
  Globals();
  ~Globals();
  Globals(const Globals&) = delete;
  Globals& operator=(const Globals&) = delete;

  // ---- Services that own part of this state, made by start-up at the
  // step where their containers are made; null before ----
  std::unique_ptr<net::Connections> connections;  // connection_list, the Twitch sockets
  std::unique_ptr<integrations::twitch::TwitchChat> twitch_chat;  // host_check_list
  std::unique_ptr<Scheduler> scheduler;  // timer_action_list, repeat_on_a_timer_id
  std::unique_ptr<engine::Triggers> triggers;  // ongoing_button, button_queue_list ...
  std::unique_ptr<integrations::obs::ObsConnector> obs;
  std::unique_ptr<integrations::youtube::YouTubePolling> youtube;
  std::unique_ptr<net::HttpRequests> http;
  // How the local servers are opened; the socket layer fills it in. While
  // it is empty a server that the settings ask for cannot be opened, and
  // the user is told.
  LocalServerOpener open_local_server;

  // ---- Containers made by start-up, in the order made (those of the
  // services above are the same handles) ----
  rt::Handle connection_list = rt::kNoHandle;
  rt::Handle websocket_header_buffer = rt::kNoHandle;
  rt::Handle obs_connection_list = rt::kNoHandle;
  rt::Handle small_math_buffer = rt::kNoHandle;
  rt::Handle loaded_sprites = rt::kNoHandle;
  rt::Handle error_data = rt::kNoHandle;
  rt::Handle live_chat = rt::kNoHandle;
  rt::Handle dialog_requests = rt::kNoHandle;
  rt::Handle youtube_users = rt::kNoHandle;
  rt::Handle youtube_message_sent = rt::kNoHandle;
  rt::Handle CSV_grid_list = rt::kNoHandle;
  rt::Handle already_followed = rt::kNoHandle;
  rt::Handle blocked_button = rt::kNoHandle;
  rt::Handle host_check_list = rt::kNoHandle;
  rt::Handle communitygift_sub_list = rt::kNoHandle;
  rt::Handle waiting_connection = rt::kNoHandle;
  rt::Handle http_demands = rt::kNoHandle;
  rt::Handle copy_commands = rt::kNoHandle;
  rt::Handle obs_trigger_list = rt::kNoHandle;
  rt::Handle timer_action_list = rt::kNoHandle;  // priority queue
  rt::Handle buffer_list = rt::kNoHandle;
  rt::Handle button_queue_list = rt::kNoHandle;
  rt::Handle modified_button_list = rt::kNoHandle;
  rt::Handle tuvimpanel_connection = rt::kNoHandle;
  rt::Handle stayinformed_list = rt::kNoHandle;
  rt::Handle fetch_obs_data = rt::kNoHandle;
  rt::Handle disabled_deck_list = rt::kNoHandle;
  rt::Handle global_variable = rt::kNoHandle;
  rt::Handle sound_list = rt::kNoHandle;
  rt::Handle ongoing_button = rt::kNoHandle;
  rt::Handle button_id_list = rt::kNoHandle;
  rt::Handle persistent_local = rt::kNoHandle;

  // ---- Made by the later stages ----
  rt::Handle command_list = rt::kNoHandle;        // the command catalogue
  rt::Handle twitch_connection = rt::kNoHandle;   // account key -> twitch_account
  rt::Handle youtube_connection = rt::kNoHandle;  // account key -> youtube_account
  rt::Handle obs_connection_data = rt::kNoHandle; // list of obs_connection
  rt::Handle main_json = rt::kNoHandle;           // list of deck_record
  rt::Handle crc_list = rt::kNoHandle;
  rt::Handle truckers = rt::kNoHandle;            // list of 30 lists, by trigger type
  rt::Handle trigger_hotkey_list = rt::kNoHandle;
  rt::Handle copy_button = rt::kNoHandle;
  rt::Handle keyboard_buttons = rt::kNoHandle;
  rt::Handle keypress_list = rt::kNoHandle;
  // The older generation of the deck store that start-up loaded because the
  // newest one was unusable ("_old" or "_veryold"), empty when it loaded
  // the newest. While set, the next save must not rotate the good
  // generations away.
  std::string deck_store_fallback;

  // ---- Values ----
  double current_cursor = 0;
  double slider_id = -1;
  bool any_pubsub_listen = false;
  double checkVersionStartup = 0;
  bool LMBDoubleTap = false;
  std::string twitch_client_id = kDefaultTwitchClientId;
  double error_type = -1;
  std::string osType;
  double update_visual = 1;
  double udp_send_socket = -1;
  double twitch_allow_whisper = 0;
  double total_youtube_quota_used = 0;
  double text_box_tab = -1;
  double text_box_tab_min = 0;
  double text_box_tab_max = 0;
  double text_box_id = -1;
  double text_left_click = 0;
  double text_right_click = 0;
  std::string text_add_char;
  double text_action = 0;
  double obs_fetch_count = 0;
  rt::Value lan_restart;  // undefined: no restart is asked for

  // ---- Settings (settings.ini, section "settings") ----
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
  double shadows = 1;
  bool record_twitchchat = false;
  bool record_http = false;
  bool record_pubsub = false;
  bool record_bridge = false;
  bool record_obs = false;
  // Outside services, settings so that tests can point them at fakes. An
  // empty address means the service is not asked.
  std::string update_address;        // release base of the update host
  std::string token_service_address; // base of the YouTube token service
  std::string token_service_api_key = "Rk7PqW2mZt9LbVx4NcJ8hYs3GfD6uE1aTo5iKw0Q";

  // ---- Local servers (handles, or below 0 when not open) ----
  double tuvimpanel_socket = -1;
  double server_socket = -1;

  // Held while this copy runs, so that a further copy knows of it.
  std::shared_ptr<platform::InstanceLock> instance_lock;

  // ---- obj_main ----
  ObjMainVars obj_main;

  // Toasts and whether the window is shown (window_visible of obj_main).
  ui::AlertState alerts;
};

}  // namespace app

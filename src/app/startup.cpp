#include "app/startup.h"

#include <cmath>
#include <string>

#include "app/crash/crash_handler.h"
#include "app/deck_loading.h"
#include "app/exit_codes.h"
#include "app/global_variables.h"
#include "app/globals.h"
#include "app/probes.h"
#include "app/scheduler.h"
#include "app/settings.h"
#include "app/startup_messages.h"
#include "core/core_state.h"
#include "core/dates/unix_time.h"
#include "core/hashing/scramble.h"
#include "core/hashing/sha256_text.h"
#include "core/texts/languages.h"
#include "core/texts/texts.h"
#include "core/utils/dev_log.h"
#include "engine/triggers/trigger_runs.h"
#include "integrations/obs/obs_connect.h"
#include "integrations/twitch/chat_connect.h"
#include "integrations/youtube/youtube_polling.h"
#include "model/catalogue/command_list.h"
#include "model/decks/deck_store.h"
#include "net/http/http_requests.h"
#include "net/sockets/connections.h"
#include "platform/desktop.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/files/files.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"

namespace app {

namespace {

constexpr int kServerClients = 128;

struct BottomEntry {
  int icon;
  const char* key;  // in section "mainMenu"; null for the fixed label
};
constexpr BottomEntry kBottomBar[7] = {{29, "settings"},          {33, nullptr},
                                       {15, "obsConnections"},    {28, "twitchConnections"},
                                       {39, "youtubeConnection"}, {34, "variableViewer"},
                                       {27, "activeButtons"}};

// The opening steps: containers, flags, the data folder, texts, catalogue,
// global variables and the probes.
void opening_steps(Globals& g, rt::Instance& obj_main) {
  rt::Runtime& runtime = rt::current();
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  rt::BufferStore& buffers = runtime.buffers();
  core::CoreState& core = core::state();
  ObjMainVars& main = g.obj_main;

  g.connections = std::make_unique<net::Connections>(runtime);
  g.connection_list = g.connections->connection_list();
  g.websocket_header_buffer = buffers.create(16, rt::BufferKind::Fixed, 1);
  g.obs_connection_list = maps.create();
  g.small_math_buffer = buffers.create(2048, rt::BufferKind::Fixed, 1);
  g.loaded_sprites = maps.create();

  core.running_from_ide = core::detect_running_from_ide();
  core.json_count = -1;
  runtime.random().randomise();
  g.error_type = -1;
  g.error_data = maps.create();
  g.osType = "os_linux";
  scr_error_message(g);
  g.update_visual = 1;

  g.live_chat = lists.create();
  g.udp_send_socket = -1;
  g.dialog_requests = maps.create();
  g.youtube_users = maps.create();
  g.youtube_message_sent = maps.create();
  core.turn_real_buffer = buffers.create(32, rt::BufferKind::Grow, 1);
  g.CSV_grid_list = maps.create();
  core.fast_encrypt = false;

  g.already_followed = maps.create();
  g.blocked_button = maps.create();
  g.twitch_chat = std::make_unique<integrations::twitch::TwitchChat>(runtime);
  g.host_check_list = g.twitch_chat->host_check_list();
  core.chrsz = 8;
  core::make_mathbuffer();
  core.reinit = false;

  obj_main.set_alarm(1, 550);  // leftovers of a finished self-update
  platform::Desktop& desktop = runtime.desktop();
  desktop.set_HWND(static_cast<std::int64_t>(runtime.display().window_handle()));
  desktop.ShowIcon();

  g.total_youtube_quota_used = 0;
  g.alerts.window_visible = true;

  // The data folder keeps its letter case: Linux file names are exact.
  core.real_directory_cap = runtime.files().program_directory();
  core.real_directory = core.real_directory_cap;
  protect_settings_file();
  core::src_lan_init();

  g.text_box_tab = -1;
  g.text_box_tab_min = 0;
  g.text_box_tab_max = 0;

  g.communitygift_sub_list = maps.create();
  g.waiting_connection = maps.create();
  g.http_demands = maps.create();
  g.copy_commands = lists.create();
  g.obs_fetch_count = 0;
  g.obs_trigger_list = maps.create();
  g.scheduler = std::make_unique<Scheduler>(runtime);
  g.timer_action_list = g.scheduler->timer_action_list();
  g.buffer_list = maps.create();
  g.modified_button_list = maps.create();
  g.tuvimpanel_connection = maps.create();
  g.fetch_obs_data = maps.create();
  g.disabled_deck_list = maps.create();

  main.drag_x = main.drag_y = main.drop_at = -1;
  main.but_array.fill("");
  for (int i = 0; i < 7; ++i) {
    main.bottom_icon[i] = kBottomBar[i].icon;
    main.bottom_option[i] = kBottomBar[i].key ? core::src_lan_message("mainMenu", kBottomBar[i].key) : "Quest Tutorial";
  }
  main.deck_profile = "decks_data";
  main.allow_click = 1;
  main.window_width = 1166;
  main.window_height = 924;
  obj_main.set_alarm(0, 1);
  main.selected_deck = main.previously_selected_deck = -1;
  main.kv_start_time = core::scr_time_since_2020();

  g.command_list = model::scr_command_list(runtime);
  load_global_variables(g);
  reset_fixed_global_keys(g);
  g.lan_restart = rt::Value();
  set_architecture(g);
  start_administrator_probe(g, obj_main);
  maps.set(g.global_variable, "twitch_chat_connected", false);
  main.local_variable = maps.create();
  main.last_cursor = 0;

  g.triggers = std::make_unique<engine::Triggers>(runtime);
  g.sound_list = maps.create();
  g.ongoing_button = g.triggers->ongoing_button;
  g.button_queue_list = g.triggers->button_queue_list;
  g.persistent_local = g.triggers->persistent_local;
  g.stayinformed_list = g.triggers->stayinformed_list;
  g.button_id_list = maps.create();

  g.obs = std::make_unique<integrations::obs::ObsConnector>();
  g.youtube = std::make_unique<integrations::youtube::YouTubePolling>();
  g.http = std::make_unique<net::HttpRequests>();
  g.scheduler->set_links(SchedulerLinks{g.triggers.get(), g.connections.get(), g.twitch_chat.get(), g.obs.get(),
                                        g.youtube.get(), &g.global_variable, &g.record_pubsub});
}

// A JSON account or connection file as a map, or kNoHandle when it is
// missing. A file that is not a JSON object is reported and left as it is.
rt::Handle read_json_object(const std::string& path) {
  rt::Runtime& runtime = rt::current();
  if (!runtime.files().file_exists(path)) return rt::kNoHandle;
  std::string error;
  const auto text = runtime.files().read_file(path, &error);
  rt::Handle map = rt::kNoHandle;
  if (text) {
    const std::size_t first = text->find_first_not_of(" \t\r\n");
    if (first != std::string::npos && (*text)[first] == '{') map = rt::json::decode(runtime, *text);
  }
  if (map == rt::kNoHandle)
    report_startup_problem(path + (text ? " does not hold a JSON object" : " cannot be read (" + error + ")") +
                           "; it is left as it is and nothing of it is loaded.");
  return map;
}

}  // namespace

void fire_program_trigger(Globals& g, const char* type) {
  rt::MapStore& maps = rt::current().maps();
  const rt::Handle event = maps.create();
  const rt::Handle data = maps.create();
  maps.add_map(event, "trigger_data", data);
  maps.set(event, "type", type);
  maps.set(data, "name", "");
  if (g.triggers) g.triggers->scr_trigger_system(kProgramTriggerType, event, rt::Value());
  maps.destroy(event);
}

void open_local_servers(Globals& g, const StartupSettings& local) {
  const auto open = [&](LocalServer kind, bool wanted, double port, const char* name) -> double {
    if (!wanted) return -1;
    LocalServerResult result;
    if (g.open_local_server)
      result = g.open_local_server(kind, port, kServerClients);
    else
      result.error = "this build has no socket layer yet";
    if (result.handle >= 0) return result.handle;
    std::string text = std::string("The ") + name + " could not be opened on port " + rt::number_to_text(port);
    if (!result.error.empty()) text += ": " + result.error;
    if (port < 1024) text += ". Ports below 1024 need administrator rights on Linux; choose a port from 1024 up in the settings";
    report_startup_problem(text + ".");
    return result.handle < 0 ? result.handle : -1;
  };
  g.tuvimpanel_socket = open(LocalServer::AppServer, local.open_tuvimpanel, g.tuvimpanel_port, "app server");
  g.server_socket = open(LocalServer::RawTcp, local.open_server, g.server_port, "TCP server");
}

void start_update_check(Globals& g) {
  if (!(std::fabs(g.obj_main.autoCheckUpdates - 1) <= 0.00001)) return;
  if (!(core::unix_timestamp() > g.obj_main.autoCheckUpdatesLast)) return;
  if (g.update_address.empty() || !g.http) return;  // no update host configured
  g.checkVersionStartup = 1;
  std::string url = g.update_address;
  if (url.back() != '/') url += '/';
  const std::int64_t id = g.http->http_get(url + "latest/update.txt");
  rt::MapStore& maps = rt::current().maps();
  const rt::Handle demand = maps.create();
  maps.set(demand, "type", "Get Version");
  maps.set_map(g.http_demands, static_cast<double>(id), demand);
}

void load_twitch_accounts(Globals& g) {
  rt::Runtime& runtime = rt::current();
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const rt::Handle accounts = read_json_object("json/twitch.json");
  g.twitch_connection = accounts != rt::kNoHandle ? accounts : maps.create();
  const rt::Handle logins = maps.find(g.global_variable, "twitch_accounts").handle();
  static constexpr const char* kListenFlags[] = {"listen_follow",     "listen_subs",        "listen_bits",
                                                 "listen_redeem",     "listen_whispers",    "listen_moderation",
                                                 "listen_predictions", "listen_polls",      "listen_hypetrain"};
  const std::size_t count = maps.size(g.twitch_connection);
  rt::Value key = maps.first(g.twitch_connection);
  for (std::size_t i = 0; i < count && !key.is_undefined(); ++i, key = maps.next(g.twitch_connection, key)) {
    if (!maps.is_map(g.twitch_connection, key)) continue;
    const rt::Handle account = maps.find(g.twitch_connection, key).handle();
    const rt::Value login = maps.find(account, "login");
    if (lists.exists(logins)) {
      if (maps.find(account, "default_chat").truthy())
        lists.insert(logins, 0, login);
      else
        lists.add(logins, login);
    }
    for (const char* flag : kListenFlags)
      if (maps.find(account, flag).truthy()) g.any_pubsub_listen = true;
    maps.set(account, "token", core::scr_hide_password(maps.find(account, "token").string(), false));
  }
}

void load_youtube_accounts(Globals& g) {
  rt::MapStore& maps = rt::current().maps();
  const rt::Handle accounts = read_json_object("json/youtube.json");
  g.youtube_connection = accounts != rt::kNoHandle ? accounts : maps.create();
  const std::size_t count = maps.size(g.youtube_connection);
  rt::Value key = maps.first(g.youtube_connection);
  for (std::size_t i = 0; i < count && !key.is_undefined(); ++i, key = maps.next(g.youtube_connection, key)) {
    if (!maps.is_map(g.youtube_connection, key)) continue;
    const rt::Handle account = maps.find(g.youtube_connection, key).handle();
    const std::string refresh = core::scr_hide_password(maps.find(account, "refresh_token").string(), false);
    maps.set(account, "refresh_token", refresh);
    // The clear token goes only to the configured token service.
    if (!g.token_service_address.empty() && g.http) {
      std::string url = g.token_service_address;
      if (url.back() == '/') url.pop_back();
      const std::int64_t id = g.http->request(
          "GET", url + "/main/accesstoken",
          {{"Authorization", refresh}, {"Token", ""}, {"X-API-Key", g.token_service_api_key}}, "");
      const rt::Handle demand = maps.create();
      maps.set(demand, "Authorization", refresh);
      maps.set(demand, "Token", "");
      maps.set(demand, "X-API-Key", g.token_service_api_key);
      maps.set(demand, "type", "youtube first token");
      maps.set(demand, "refresh_token", refresh);
      maps.set_map(g.http_demands, static_cast<double>(id), demand);
    }
    maps.set(account, "online", false);
    maps.set(account, "live_waiting", 0);
    maps.set(account, "quota", 0);
  }
}

void load_obs_connections(Globals& g) {
  rt::Runtime& runtime = rt::current();
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const auto reset_state_map = [&](const rt::Value& name) {
    if (!name.is_string() && !name.is_number()) return;
    if (!maps.has(g.global_variable, name)) maps.add_map(g.global_variable, name, maps.create());
    if (!maps.is_map(g.global_variable, name)) return;  // a user's variable of that name stays
    const rt::Handle state = maps.find(g.global_variable, name).handle();
    maps.set(state, "connected", false);
    maps.set(state, "current_scene", "");
    maps.set(state, "previous_scene", "");
  };

  g.obs_connection_data = rt::kNoHandle;
  const rt::Handle root = read_json_object("json/obsinfo.json");
  if (root != rt::kNoHandle) {
    // A copy outlives the root; replacing the marked list would free it.
    if (maps.is_list(root, "default")) g.obs_connection_data = lists.deep_copy(maps.find(root, "default").handle());
    maps.destroy(root);
  }
  if (g.obs_connection_data == rt::kNoHandle) g.obs_connection_data = lists.create();
  const std::size_t count = lists.size(g.obs_connection_data);
  for (std::size_t i = 0; i < count; ++i) {
    if (!lists.is_map(g.obs_connection_data, i)) continue;
    const rt::Handle record = lists.get(g.obs_connection_data, i).handle();
    maps.set(record, "password", core::scr_hide_password(maps.find(record, "password").string(), false));
    reset_state_map(maps.find(record, "name"));
  }
  if (lists.size(g.obs_connection_data) == 0) {
    reset_state_map("Main");
    const rt::Handle main = rt::json::decode(
        runtime,
        R"({"password":"","port":4444,"get_source_data":true,"protocol_type":"OBSws4","last_connect":2,)"
        R"("unique_id":"20211019102434779571663","ip":"127.0.0.1","auto_connect":false,"nonblocking":true,)"
        R"("renamed":1,"name":"Main"})");
    lists.insert(g.obs_connection_data, 0, main);
    lists.mark_map(g.obs_connection_data, 0);
  }

  const std::size_t records = lists.size(g.obs_connection_data);
  const double now = static_cast<double>(runtime.instances().current_time());
  for (std::size_t i = 0; i < records; ++i) {
    if (!lists.is_map(g.obs_connection_data, i)) continue;
    const rt::Handle record = lists.get(g.obs_connection_data, i).handle();
    if (!maps.find(record, "auto_connect").truthy()) continue;
    g.scheduler->scr_add_priority_queue(static_cast<int>(TimerAction::ConnectObs),
                                        now + 1000 + 500 * static_cast<double>(i) + 30000 * g.obj_main.failed_start_up,
                                        maps.find(record, "name"));
  }
}

void finish_startup(Globals& g, rt::Instance& obj_main) {
  rt::Runtime& runtime = rt::current();
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const std::size_t decks = lists.size(g.main_json);
  for (std::size_t i = 0; i < decks; ++i) {
    if (!lists.is_map(g.main_json, i)) continue;
    const rt::Handle deck = lists.get(g.main_json, i).handle();
    if (!maps.find(deck, "on").truthy()) {
      const rt::Value id = maps.find(deck, "unique_id");
      if (id.is_string() || id.is_number()) maps.set(g.disabled_deck_list, id, true);
    }
  }
  g.truckers = lists.create();
  for (int i = 0; i < 30; ++i) {
    lists.add(g.truckers, lists.create());
    lists.mark_list(g.truckers, i);
  }
  g.trigger_hotkey_list = lists.create();
  g.scheduler->set_repeat_on_a_timer_id(0);
  model::scr_setbutton_list(g);
  g.copy_button = maps.create();
  obj_main.user_event(0);  // deck thumbnails
  g.obj_main.position_y = 0;
  if (!(g.obj_main.failed_start_up > 0.5)) {
    fire_program_trigger(g, "Kaltozvirex Startup");
  } else {
    // Due at 30 s of the program's clock, not 30 s from now.
    g.scheduler->scr_add_priority_queue(static_cast<int>(TimerAction::DelayedStartup), 30000);
  }
  g.obj_main.failed_start_up = 0;
}

bool run_startup(Globals& g, rt::Instance& obj_main) {
  opening_steps(g, obj_main);
  StartupSettings local;
  if (read_settings(g, local) == SettingsOutcome::EndProgram) return false;
  rt::current().maps().set(g.global_variable, "twitch_client_id", g.twitch_client_id);
  open_local_servers(g, local);
  start_update_check(g);
  load_twitch_accounts(g);
  load_youtube_accounts(g);
  load_obs_connections(g);
  if (g.auto_connect_twitch_chat > 0.5) g.twitch_chat->twitch_connect(1, 1);
  if (load_decks(g) == DeckLoadOutcome::EndProgram) {
    // A start without a usable deck file failed; whoever started us sees it.
    obj_main.instances().end_program(kExitError);
    return false;
  }
  finish_startup(g, obj_main);
  return true;
}

}  // namespace app

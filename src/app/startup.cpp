/*
 * Brings the program from an empty runtime to a working one. run_startup leads: opening_steps
 * makes the containers and builds the services, the settings are read, and then servers, accounts,
 * connections and decks follow, until finish_startup indexes the buttons and fires or schedules
 * the startup trigger. What is built hangs in Subsystems, and many services are made from objects
 * that earlier steps put there, so the order of the calls is part of the contract. The settings
 * pass or the deck loading can end the start early, and run_startup then returns false.
 */
#include "app/startup.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "app/crash/crash_handler.h"
#include "app/deck_loading.h"
#include "app/extension_actions.h"
#include "app/exit_codes.h"
#include "app/global_variables.h"
#include "app/run_services.h"
#include "app/twitch_window_host.h"
#include "model/connections/obs_connection_keys.h"
#include "model/connections/twitch_account_keys.h"
#include "model/decks/deck_keys.h"
#include "model/decks/deck_store.h"
#include "model/decks/restore_journal.h"
#include "net/http/http_command_reply.h"
#include "integrations/updates/release_host.h"
#include "integrations/updates/update_replies.h"
#include "app/obj_main.h"
#include "app/subsystems.h"
#include "app/updates/update_windows.h"
#include "app/probes.h"
#include "app/scheduler.h"
#include "app/settings.h"
#include "app/startup_messages.h"
#include "core/core_state.h"
#include "core/dates/unix_time.h"
#include "core/hashing/scramble.h"
#include "core/texts/languages.h"
#include "core/texts/texts.h"
#include "core/hashing/secret_keys.h"
#include "core/utils/dev_log.h"
#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "engine/input/key_names.h"
#include "engine/triggers/trigger_runs.h"
#include "extensions/bridge_page.h"
#include "extensions/extension_operations.h"
#include "integrations/obs/obs_connect.h"
#include "integrations/obs/obs_connection_records.h"
#include "integrations/obs/obs_connections.h"
#include "integrations/obs/obs_fetch.h"
#include "integrations/twitch/helix_calls.h"
#include "integrations/twitch/helix_replies.h"
#include "integrations/twitch/pubsub_connection.h"
#include "integrations/twitch/twitch_chat.h"
#include "integrations/twitch/pubsub_dispatch.h"
#include "integrations/youtube/youtube_accounts.h"
#include "integrations/youtube/youtube_polling.h"
#include "integrations/youtube/youtube_replies.h"
#include "integrations/youtube/youtube_tokens.h"
#include "ui/windows/youtube/youtube_window.h"
#include "model/catalogue/command_list.h"
#include "model/decks/button_index.h"
#include "model/decks/deck_services.h"
#include "net/app_server/app_server_limits.h"
#include "net/http/http_requests.h"
#include "net/network.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/system/clipboard.h"
#include "runtime/net/sockets.h"
#include "net/sockets/connections.h"
#include "net/sockets/stay_informed.h"
#include "platform/desktop.h"
#include "platform/launcher.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/lists.h"
#include "runtime/containers/maps.h"
#include "runtime/files/atomic_write.h"
#include "runtime/files/files.h"
#include "runtime/files/ini.h"
#include "runtime/frame/instances.h"
#include "runtime/graphics/display.h"
#include "runtime/graphics/image.h"
#include "runtime/json/json.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"
#include "runtime/sound/sound.h"
#include "ui/assets.h"

namespace app {

namespace {

// start_network hands this to the socket layer as its limit for making a connection: one second.
constexpr int kConnectTimeoutMs = 1000;

// The tray icon's picture: the companion app's icon of the icon strip on a
// dark square, which any tray's background shows; empty when the strip does
// not load.
platform::TrayPicture tray_picture() {
  // Frames lie side by side and count from 0, so frame 35 covers x = 35 * 22 = 770 up to 791. The
  // strip must therefore be at least 36 * 22 = 792 pixels wide and 22 high; the check below keeps
  // the pixel index inside the image.
  constexpr int kSide = 22;
  constexpr int kFrame = 35;
  rt::Image strip;
  if (!rt::load_image_file(ui::program_asset_dir() + "icon_sprite.png", strip, nullptr) ||
      strip.width < (kFrame + 1) * kSide || strip.height < kSide)
    return {};
  platform::TrayPicture picture{kSide, kSide, {}};
  // Four bytes a pixel: 22 * 22 * 4 = 1936 in all.
  picture.argb.reserve(kSide * kSide * 4);
  const rt::Rgba dark{40, 40, 44, 255};
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // The pixels are one flat array, row after row. The row offset uses the width of the whole
      // strip, not of the frame, and 770 + x then picks the column within it.
      const rt::Rgba top = rt::unpack_rgba(
          strip.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(strip.width) +
                       static_cast<std::size_t>(kFrame * kSide + x)]);
      // Blends one channel by the alpha of the icon's pixel. With front 200, back 40 and alpha 128
      // that is (25600 + 5080) / 255 = 120, rounded down. The sum is worked out in int, so it does
      // not overflow a byte, and the result stays within 0 to 255.
      auto over = [&](std::uint8_t front, std::uint8_t back) {
        return static_cast<std::uint8_t>((front * top.a + back * (255 - top.a)) / 255);
      };
      // The order is alpha, red, green, blue. Alpha is 255 throughout because the blend has
      // already put the icon on an opaque square.
      picture.argb.insert(picture.argb.end(), {255, over(top.r, dark.r), over(top.g, dark.g), over(top.b, dark.b)});
    }
  return picture;
}

// What every window reaches through the Context besides its own targets.
void hand_common_services(core::CoreState& core, Subsystems& g) {
  // The functions given here hold references to core and its log, and `texts_changes` points into
  // core, so core must outlive the context. Texts are looked up at each call rather than copied
  // now: at this point src_lan_init has not run yet.
  ui::Context& context = g.context;
  context.texts = [&core](std::string_view section, std::string_view key) {
    return core::src_lan_message(core, section, key);
  };
  context.texts_changes = &core.texts_changes;
  context.set_alerts(g.interface.alerts);
  context.dev_log = [&log = core.dev_log](std::string_view line) { log.log(line); };
}

// The opening steps: each owner makes its containers, then the flags, the
// data folder, texts, catalogue, global variables, the probes and the
// services, in this order.
void opening_steps(rt::Runtime& runtime, core::CoreState& core, Subsystems& g, rt::Instance& obj_main) {
  // The containers must exist before anything below: the steps that follow write into them, and
  // the services are given their handles. Alerts belong to the interface, so it is opened before
  // the failure reports that raise them are installed.
  g.network.open(runtime);
  g.integrations.open(runtime);
  g.runs.open(runtime);
  g.decks.open(runtime);
  g.obj_main.open(runtime, core.date_time);
  g.interface.open(runtime);
  core.open(runtime);
  hand_common_services(core, g);

  // Set before the first line that may be logged, which log_unusable_keys can write right after
  // it.
  core.dev_log.set_enabled(core::detect_running_from_ide());
  core::log_unusable_keys(core.dev_log);
  // The INI commands' file reaches the disk at the end of a frame, away from
  // the command that changed it: a save that fails is told here, to the
  // user as every other failed save is.
  runtime.ini().set_save_failure_report([&log = core.dev_log, &alerts = g.interface.alerts](const std::string& error) {
    log.log("an INI file could not be saved", error);
    // The reason names the file.
    alerts.scr_alert(error);
  });
  // A paste that found nothing it could take says why, whatever pasted.
  runtime.clipboard().set_failure_report([&core, &alerts = g.interface.alerts](rt::Clipboard::Failure failure) {
    // Two texts cover the failures: TooLarge has its own, and whatever else is reported is told as
    // a clipboard that gave no answer.
    const bool large = failure == rt::Clipboard::Failure::TooLarge;
    alerts.scr_alert(core::src_lan_message(core, "programAlerts", large ? "clipboardTooLarge" : "clipboardNoAnswer"));
  });
  // Told once when no sound output opens and once when one does again: the
  // stderr line alone is lost to a start from the desktop's menu.
  runtime.sound().set_output_report([&core, &alerts = g.interface.alerts](rt::Sound::OutputNews news,
                                                                          const std::string& reason) {
    if (news == rt::Sound::OutputNews::Missing) {
      core.dev_log.log("no sound output can be opened", reason);
      alerts.scr_alert(core::src_lan_message(core, "programAlerts", "soundOutputMissing", reason));
    } else {
      core.dev_log.log("a sound output is open again");
      alerts.scr_alert(core::src_lan_message(core, "programAlerts", "soundOutputBack"));
    }
  });
  runtime.random().randomise();
  scr_error_message(runtime, core, g);

  obj_main.set_alarm(ObjMainAlarm::UpdateLeftovers, 550);
  platform::Desktop& desktop = runtime.desktop();
  // The window handle and the picture are in place before the icon is shown. Its menu labels have
  // to wait until src_lan_init has loaded the texts they are made of.
  desktop.set_HWND(static_cast<std::int64_t>(runtime.display().window_handle()));
  desktop.set_tray_picture(tray_picture());
  desktop.ShowIcon();

  // The data folder keeps its letter case: Linux file names are exact.
  core.real_directory_cap = runtime.files().program_directory();
  core.real_directory = core.real_directory_cap;
  // It holds the app password and the keys of the token service and YouTube.
  runtime.ini().set_owner_only(kSettingsFile);
  protect_settings_file(runtime.files(), g.interface.alerts);
  // Before anything reads the program's files: an update killed half-way
  // gets its old files back.
  if (const std::string told = integrations::updates::recover_interrupted_install(runtime); !told.empty())
    report_startup_problem(g.interface.alerts, told);
  // A backup restore killed half-way is finished, or undone; the user is
  // told in the language the texts are then loaded in.
  const std::string restore_told = model::finish_interrupted_restore(runtime);
  // `restore_told` is the key of a text, not a sentence, which is why it is held until the texts
  // are loaded. The message about an interrupted install is a finished sentence and could be
  // reported before that.
  core::src_lan_init(runtime, core);
  if (!restore_told.empty())
    report_startup_problem(g.interface.alerts, core::src_lan_message(core, "programAlerts", restore_told));
  const auto tray_text = [&](const char* key) { return core::src_lan_message(core, "generalAlerts", key); };
  desktop.set_tray_labels({tray_text("trayShow"), tray_text("trayInformation"), tray_text("trayCheckForUpdates"),
                           tray_text("trayDocumentation"), tray_text("trayQuit")});
  g.interface.main_window.open(g.context);

  // The start functions below dereference this queue to build their services, so it has to be made
  // before the first of them runs.
  g.timers = std::make_unique<core::TimerQueue>(runtime, core.dev_log);
  obj_main.set_alarm(ObjMainAlarm::WindowSize, 1);

  g.decks.command_list = model::scr_command_list(runtime, core);
  // Loading comes first, and the program's own keys are set over the result. In the other order a
  // loaded value could replace them, for instance a `twitch_chat_connected` of true although no
  // connection has been made yet.
  load_global_variables(runtime, g.runs, g.interface.alerts);
  reset_fixed_global_keys(runtime, g);
  set_architecture(runtime, g.runs.global_variable);
  start_administrator_probe(runtime, g, obj_main);
  runtime.maps().set(g.runs.global_variable, "twitch_chat_connected", false);

  // Tests put a recording form of the triggers in place: it records what
  // the program starts, which no runtime test backend would show.
  if (!g.runs.triggers) g.runs.triggers = std::make_unique<engine::TriggerRuns>(run_services(runtime, core, g));
  // These four build on one another. start_network makes the router, the websocket client and the
  // app server; the chat, OBS and PubSub then register with the router. PubSub also needs the
  // message parser kept in the app server's services and the chat object, to which it gives a way
  // to connect it.
  start_network(runtime, core, g);
  make_twitch_chat(runtime, core, g);
  start_obs(runtime, core, g);
  start_pubsub(runtime, core, g);

  // Made before start_helix, start_youtube and start_updates, since each of them dereferences the
  // router to register its reply handlers.
  g.network.http_router = std::make_unique<net::HttpReplyRouter>(
      net::HttpRouterServices{runtime, g.interface.alerts, core, g.network.http_demands, g.settings.record_http,
                              g.runs.global_variable, g.obj_main.error_type});
  net::route_command_replies(*g.network.http_router, {runtime, g.interface.alerts, core, g.decks.persistent_local});
  start_helix(runtime, core, g);
  start_youtube(runtime, core, g);
  // start_updates passes the pointer to this host on to the updater, so the host has to be made
  // first.
  make_update_window_host(runtime, g);
  start_updates(runtime, core, g);
  // Comes last because it takes the timers, triggers, connections, chat, OBS, YouTube and PubSub
  // by dereferencing their owners, and a step not yet run would leave a null pointer here. The app
  // server alone is passed as a plain pointer.
  g.scheduler = std::make_unique<Scheduler>(
      runtime, SchedulerServices{*g.timers, *g.runs.triggers, *g.network.connections, *g.integrations.twitch_chat,
                                 *g.integrations.obs, *g.integrations.youtube, g.interface.alerts, core,
                                 g.runs.global_variable, *g.integrations.pubsub, g.network.app_server.get()});
}

// The folders, below the program folder, in which the program saves files
// of its own.
constexpr std::array<std::string_view, 8> kFoldersOfSaves = {
    "", "json/", "image/", "thumbnail/", "languages/", "bridge/", extensions::kInstalledCopies, "update/"};

// What saves killed midway left behind: the temporary files of every file
// the program saves, and the deck store's file of a save in progress. Only
// while no other copy runs in the folder: its saves in progress look alike.
void remove_interrupted_saves(rt::Runtime& runtime, Subsystems& g) {
  // Without the lock another copy may be in the middle of a save, and deleting its temporary file
  // would spoil that save. A lock that could not be tried counts the same as one held elsewhere:
  // nothing is removed.
  if (!g.instance_lock) return;
  rt::Files& files = runtime.files();
  for (const std::string_view folder : kFoldersOfSaves) rt::remove_interrupted_saves(files.resolve(folder));
  // The Bridge page may lie in a folder of the user's: only its own go there.
  if (!g.settings.bridge_path.empty()) {
    // The page and its backup are cleared by name instead of by folder. A page `x/page.html` leads
    // to the leftovers of `x/page.html` and of `x/page.html.backup`, and to no other file in `x`.
    const std::string page = files.resolve(g.settings.bridge_path);
    rt::remove_interrupted_saves_of(page);
    rt::remove_interrupted_saves_of(page + ".backup");
  }
  // A save writes it afresh and nothing reads it, so it only takes room.
  const std::string deck_save = model::deck_store_path(g.decks.deck_profile, "save");
  if (files.file_exists(deck_save)) files.file_delete(deck_save);
}

// A folder of the program's that other users may write in: they could put
// a deck there that runs as this user. The folder is the user's (made by
// hand, or by an older version under a loose umask), so it is left as it
// is, and said once on stderr.
void tell_folders_open_to_others(rt::Runtime& runtime) {
  for (const std::string_view folder : kFoldersOfSaves) {
    // An empty result means there is nothing to tell about the folder; otherwise it holds the
    // folder's mode bits.
    const std::optional<unsigned> mode = runtime.files().folder_open_to_others(folder);
    if (!mode) continue;
    // A mode of 511 prints as 0777, four digits and the closing zero byte. The size given to
    // snprintf cuts off anything longer than the buffer.
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", *mode);
    std::fprintf(stderr, "druvo: other users may write in the folder %s (mode %s): it is left as it is; "
                         "chmod go-w it to keep them from changing the decks.\n",
                 runtime.files().resolve(folder).c_str(), octal);
  }
}

// A program folder made by hand (--home) has no Bridge page: it gets the one
// the program ships with, which holds no extension yet.
void put_shipped_bridge_page(rt::Runtime& runtime, Subsystems& g) {
  // Does nothing when the configured page exists. An empty path and a path whose file is gone are
  // treated alike: the shipped page is copied to its place in the program folder and the setting
  // is pointed there. Failures are reported and the start goes on without a page.
  rt::Files& files = runtime.files();
  if (!g.settings.bridge_path.empty() && files.file_exists(g.settings.bridge_path)) return;
  const std::string shipped = ui::program_bridge_page();
  if (!files.file_exists(shipped)) {
    // A copy of the executable alone: without a window no message box
    // about its missing sprites tells the user either.
    std::string looked;
    // The comma goes in front of each folder but the first, so `a/` and `b/` give `a/bridge/,
    // b/bridge/`.
    for (const std::string& dir : ui::program_data_dirs()) looked += (looked.empty() ? "" : ", ") + dir + "bridge/";
    report_startup_problem(g.interface.alerts, "The program folder has no Bridge page, and the program's own is not in " +
                                                   looked + ". Install the program with `make install`, or start it "
                                                   "from its build folder.");
    return;
  }
  const std::string page = files.program_directory() + std::string(extensions::kProgramFolderPage);
  std::string error;
  // If the folder cannot be made the copy is not tried, so `error` still holds the reason of the
  // step that failed.
  if (!files.directory_create(platform::folder_of(page), &error) || !files.file_copy(shipped, page, &error)) {
    report_startup_problem(g.interface.alerts, "The Bridge page could not be put into the program folder (" +
                                                   page + "): " + error);
    return;
  }
  // Set only after the copy has succeeded; on the failure paths above the setting keeps its former
  // value.
  g.settings.bridge_path = page;
}

// A JSON account or connection file as a map, or kNoHandle when it is
// missing. A file that is not a JSON object is reported and left as it is.


}  // namespace

// Builds the network objects in the order in which they need each other: the app server, the
// router over it, then the websocket client over the router. Router and client need one another,
// so the client is given the router when it is built and the router gets its way back through a
// callback. The callbacks hold references to `g` and `network`, which therefore must stay at the
// same address while sockets are served.
void start_network(rt::Runtime& runtime, core::CoreState& core, Subsystems& g) {
  net::Network& network = g.network;
  network.app_server = std::make_unique<net::AppServer>(net::AppServerServices{
      runtime, core, g.interface.alerts, *g.timers, *network.connections, *network.stay_informed, *g.runs.triggers,
      g.runs.global_variable, g.decks, g.integrations.twitch_connection, network.app_settings});
  // The parser is kept in the app server's services, and start_pubsub hands the same one to the
  // PubSub connection. Messages from both sides so work on the same lists of gifts, hosts and
  // follows. It must be in place before start_pubsub runs.
  network.app_server->services().parse_pubsub_message = [&runtime, &core, &g](rt::Handle message) {
    integrations::twitch::scr_parsepubsubmessage(
        {runtime, core, g.interface.alerts, *g.timers, *g.runs.triggers, g.integrations.communitygift_sub_list,
         g.integrations.host_check_list, g.integrations.already_followed,
         g.integrations.twitch_connection, &g.obj_main.error_type, g.obj_main.error_data},
        message);
  };
  // Socket numbers travel through these services as doubles and are turned back into a SocketId
  // where the socket layer is called.
  network.app_server->services().peer_user = [&runtime](double socket) {
    return runtime.sockets().peer_user(static_cast<rt::SocketId>(socket));
  };
  // The socket layer can outlast the app server, so the callback looks for it at each change
  // instead of keeping a pointer.
  runtime.sockets().set_descriptor_watch([&network](const rt::DescriptorRoomChange& change) {
    if (network.app_server) network.app_server->descriptors_changed(change);
  });
  network.router = std::make_unique<net::NetworkRouter>(runtime, core, *network.connections, *network.app_server,
                                                        network.ports);
  network.ws_client = std::make_unique<net::WsClient>(
      net::WsClientServices{runtime, core, g.interface.alerts, *g.timers, *network.connections, *network.router});
  // The text view is passed on as a span over the same bytes, without a copy, so it holds no
  // longer than the view does. The client is looked up at the call because it was made after the
  // router.
  network.router->set_websocket_client([&network](double socket, std::string_view bytes) {
    network.ws_client->scr_websocket_parse(socket, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  });
  // The Twitch window takes the token when it comes; until it exists the
  // pages hand it to no one.
  network.oauth_pages = std::make_unique<net::OauthPages>(
      net::OauthPageServices{runtime, core, g.interface.alerts, *g.timers, *network.connections},
      [&g](const std::string& token) {
        if (g.integrations.twitch_linking) g.integrations.twitch_linking->receive_token(token);
      });
  network.oauth_pages->set_stale_link_receiver([&g] {
    if (g.integrations.twitch_linking) g.integrations.twitch_linking->stale_link();
  });
  // The router finds a handler by the number of the connection's kind. The kinds for chat, OBS and
  // PubSub are registered in their own start functions, so a new kind needs a registration of its
  // own.
  network.router->set_handler(static_cast<int>(net::ConnectionKind::OauthPage),
                              [&network](double socket, std::string_view bytes) {
                                network.oauth_pages->receive(
                                    socket, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
                              });
  network.router->set_page_client_handler([&network](double socket) { network.oauth_pages->accepted(socket); });
  network.connect_results = std::make_unique<net::ConnectResultServices>(net::ConnectResultServices{
      runtime, core, g.interface.alerts, *g.timers, *network.connections, *network.ws_client,
      network.waiting_connection, g.runs.global_variable, g.integrations.obs_connection_list,
      g.integrations.obs_connection_data, *g.runs.triggers});
  // PubSub and the chat are asked in turn whether the socket is theirs; the first to answer true
  // ends the search, and what neither claims goes to the general handling. Both are null until
  // their start functions have run, hence the checks.
  network.router->set_connect_result([&network, &g](double socket, bool succeeded) {
    if (g.integrations.pubsub && g.integrations.pubsub->connect_result(socket, succeeded)) return;
    if (g.integrations.twitch_chat && g.integrations.twitch_chat->connect_result(socket, succeeded)) return;
    net::connect_result(*network.connect_results, socket, succeeded);
  });
  // The app server, the websocket client and the OBS handling are told of each closed socket
  // whatever its kind. The kind decides only which connected flag is cleared, so that the global
  // variables do not go on claiming a connection. `manual` matters to OBS alone; the PubSub alert
  // comes either way.
  network.connections->add_close_listener(
      [&network, &runtime, &core, &g](double socket, net::ConnectionKind kind, bool manual) {
        network.app_server->client_closed(socket);
        network.ws_client->forget(socket);
        net::obs_connection_closed(*network.connect_results, socket, manual);
        if (kind == net::ConnectionKind::TwitchChat) {
          runtime.maps().set(g.runs.global_variable, "twitch_chat_connected", false);
          if (g.integrations.twitch_chat) g.integrations.twitch_chat->closed(socket);
        }
        if (kind == net::ConnectionKind::TwitchPubSub) {
          runtime.maps().set(g.runs.global_variable, "twitch_pubsub_connected", false);
          g.interface.alerts.scr_alert(core::src_lan_message(core, "Twitch", "pubsubDisconnected"));
        }
      });
  runtime.sockets().set_connect_timeout_ms(kConnectTimeoutMs);
  // A function put here beforehand is kept, so a caller can replace the real listening sockets
  // before the start.
  if (!network.open_local_server) {
    network.open_local_server = [&runtime, &network](net::LocalServer kind, double port,
                                                     int max_clients) -> core::Result<double> {
      // The port arrives as a double and its fraction is cut: 8080.0 becomes 8080. The app server
      // listens for websockets, the other kind for plain TCP. A refused port comes back as a
      // failed result with the socket layer's reason, and a success as the socket number, again as
      // a double.
      const int number = static_cast<int>(port);
      const rt::SocketId server = kind == net::LocalServer::AppServer
                                      ? runtime.sockets().listen_websocket(number, max_clients)
                                      : runtime.sockets().listen_tcp(number, max_clients);
      if (server == rt::kNoSocket) return core::fail(runtime.sockets().last_error());
      // Who may not connect is refused before anything is answered.
      if (kind == net::LocalServer::AppServer)
        runtime.sockets().set_admission(
            server, [&network](const rt::Arrival& arrival) {
              // None is answered once the app server is gone.
              return network.app_server && network.app_server->admits(arrival);
            });
      return static_cast<double>(server);
    };
  }
}

// Can also run without a websocket client or a router: the chat is then built all the same, and
// the matching registration below is left out.
void make_twitch_chat(rt::Runtime& runtime, core::CoreState& core, Subsystems& g) {
  integrations::Integrations& in = g.integrations;
  net::Network& network = g.network;
  in.twitch_chat = std::make_unique<integrations::twitch::TwitchChat>(integrations::twitch::TwitchChatServices{
      runtime, core, g.interface.alerts, *g.timers, *network.connections, network.ws_client.get(), *g.runs.triggers,
      in.twitch_connection, g.runs.global_variable, in.any_pubsub_listen, in.host_check_list,
      in.communitygift_sub_list, in.already_followed, &g.obj_main.error_type, g.obj_main.error_data,
      in.chat_settings, g.settings.record_twitchchat});
  // The callbacks keep a reference to the chat object itself rather than looking it up. Whoever
  // puts another object into `twitch_chat` must register again, or the callbacks refer to one that
  // is gone.
  integrations::twitch::TwitchChat& chat = *in.twitch_chat;
  if (network.ws_client) network.ws_client->set_chat_opened([&chat](double socket) { chat.opened(socket); });
  if (network.router)
    network.router->set_handler(static_cast<int>(net::ConnectionKind::TwitchChat),
                                [&chat](double socket, std::string_view message) { chat.receive(socket, message); });
}

void start_obs(rt::Runtime& runtime, core::CoreState& core, Subsystems& g) {
  integrations::Integrations& in = g.integrations;
  net::Network& network = g.network;
  // Made first because the services below take its plain pointer; Integrations owns it and must
  // keep it as long as the services are used.
  in.obs_deck_save = std::make_unique<integrations::obs::ObsDeckSave>(runtime, core, g.decks, *network.stay_informed);
  in.obs_services = std::make_unique<integrations::obs::ObsServices>(integrations::obs::ObsServices{
      runtime, core, g.interface.alerts, *g.timers, *network.connections, *network.ws_client, *g.runs.triggers,
      g.decks, g.runs.global_variable, network.waiting_connection, in, in.obs_settings, in.obs_deck_save.get()});
  // Refers to the object on the heap that Integrations owns, not to a local, so the handlers may
  // hold it after this function has returned.
  const integrations::obs::ObsServices& obs = *in.obs_services;
  // The two OBS protocols have connection kinds of their own, so a message reaches the right
  // parser without a look at its content.
  network.router->set_handler(static_cast<int>(net::ConnectionKind::Obs4),
                              [&obs](double socket, std::string_view message) {
                                integrations::obs::obs_v4_receive(obs, socket, message);
                              });
  network.router->set_handler(static_cast<int>(net::ConnectionKind::Obs5),
                              [&obs](double socket, std::string_view message) {
                                integrations::obs::obs_v5_receive(obs, socket, message);
                              });
  integrations::obs::obs_expire_fetches_on_close(obs);
  in.obs = std::make_unique<integrations::obs::ObsConnections>(obs);
}

void start_pubsub(rt::Runtime& runtime, core::CoreState& core, Subsystems& g) {
  integrations::Integrations& in = g.integrations;
  // Needs start_network before it, since the router and the parser in the app server's services
  // come from there.
  in.pubsub = std::make_unique<integrations::twitch::PubSubConnection>(integrations::twitch::PubSubServices{
      runtime, core, g.interface.alerts, *g.timers, *g.network.connections, in.twitch_connection,
      g.runs.global_variable, in.any_pubsub_listen, g.settings.record_pubsub, in.pubsub_settings,
      g.network.app_server->services().parse_pubsub_message});
  integrations::twitch::PubSubConnection& pubsub = *in.pubsub;
  g.network.router->set_handler(static_cast<int>(net::ConnectionKind::TwitchPubSub),
                                [&pubsub](double socket, std::string_view message) { pubsub.receive(socket, message); });
  // The chat was built before PubSub and could not be given it then; this closes the circle. It
  // dereferences the chat, so make_twitch_chat has to come first.
  in.twitch_chat->connect_pubsub = [&pubsub] { pubsub.connect(); };
}

// The network objects were built in opening_steps, before the settings were read, so the values
// are carried over here. run_startup does this before the servers are opened: a client that
// connects at once then already meets the password and salt of the settings.
void use_network_settings(Subsystems& g) {
  net::Network& network = g.network;
  network.app_settings.password = g.settings.tuvimpanel_password;
  network.app_settings.salt = g.settings.tuvimpanel_salt;
  network.app_settings.record_bridge = g.settings.record_bridge;
  g.integrations.obs_settings.record_obs = g.settings.record_obs;
  network.app_settings.twitch_client_id = g.integrations.twitch_client_id;
  network.ports.app_server = g.settings.tuvimpanel_port;
  network.ports.raw_tcp = g.settings.server_port;
}

void open_local_servers(net::Network& network, const integrations::Settings& settings, core::Alerts& alerts,
                        const StartupSettings& local) {
  // Returns the socket number, or -1 both for a server that is not wanted and for one that could
  // not be opened; only the second is reported. Neither stops the start.
  const auto open = [&](net::LocalServer kind, bool wanted, double port, const char* name) -> double {
    if (!wanted) return -1;
    const core::Result<double> opened = network.open_local_server
                                            ? network.open_local_server(kind, port, net::kAppServerLimits.server_clients)
                                            : core::fail("this build has no socket layer yet");
    if (opened) return opened.value();
    // For port 80 and a reason R the text reads "The app server could not be opened on port 80: R.
    // Ports below 1024 need ...". The added sentence has no full stop of its own because the
    // report appends one.
    std::string text = std::string("The ") + name + " could not be opened on port " + rt::number_to_text(port);
    if (!opened.reason().empty()) text += ": " + opened.reason();
    if (port < 1024) text += ". Ports below 1024 need administrator rights on Linux; choose a port from 1024 up in the settings";
    report_startup_problem(alerts, text + ".");
    return -1;
  };
  // The two servers are independent: when the first fails, the second is still tried.
  network.tuvimpanel_socket = open(net::LocalServer::AppServer, local.open_tuvimpanel, settings.tuvimpanel_port, "app server");
  network.server_socket = open(net::LocalServer::RawTcp, local.open_server, settings.server_port, "TCP server");
}

void start_update_check(rt::Runtime& runtime, const rt::DateTime& clock, Subsystems& g) {
  // The setting must equal 1 within a small tolerance; any other value leaves the check off.
  if (!(std::fabs(g.settings.autoCheckUpdates - 1) <= 0.00001)) return;
  // The stored value is compared as a plain moment with the clock. With 1000 stored, a clock of
  // 1000 does not check and 1001 does.
  if (!(core::unix_timestamp(clock) > g.settings.autoCheckUpdatesLast)) return;
  // send_update_check would answer an empty address with a message box. Returning before the call
  // keeps an automatic check silent.
  if (g.settings.update_address.empty()) return;  // no update host configured
  // Set before the request goes out; start_updates has given this variable to the updater.
  g.obj_main.checkVersionStartup = 1;
  send_update_check(runtime, g);
}

void send_update_check(rt::Runtime& runtime, Subsystems& g) {
  // Asked for by the user: a check that cannot start says why, as a check
  // that fails does.
  if (g.settings.update_address.empty()) {
    runtime.dialogs().show_message_async(g.context.text("generalAlerts", "noUpdateAddress"), rt::Side::Program);
    return;
  }
  // An id of 0 means that no request was started, so no demand may be filed for it and the user is
  // told at once.
  const std::int64_t id = integrations::updates::update_get(
      runtime, integrations::updates::update_base(g.settings.update_address) + "latest/update.txt", "",
      integrations::updates::kMaxManifestBytes);
  if (id == 0) {
    g.interface.alerts.scr_alert(g.context.text("programAlerts", "updatesOverHttpsOnly"));
    return;
  }
  rt::MapStore& maps = runtime.maps();
  // The demand is filed under the request's id, and its type names what the reply is for. It can
  // only be filed now because the id is not known before the request has been started.
  // `http_demands` is also what the reply router was built with.
  const rt::Handle demand = maps.create();
  maps.set(demand, "type", "Get Version");
  maps.set_map(g.network.http_demands, static_cast<double>(id), demand);
}

void start_updates(rt::Runtime& runtime, core::CoreState& core, Subsystems& g) {
  integrations::Integrations& in = g.integrations;
  // The values go in by position and must keep the order of the struct's members. The extensions
  // and the function that ends the program are set by name below, before the services are moved
  // into the updater.
  integrations::updates::UpdateServices services{runtime, core, g.interface.alerts, g.network.http_demands,
                                                 g.settings.update_address, g.settings.update_file_limit_mb,
                                                 g.runs.global_variable, g.settings.bridge_path,
                                                 g.obj_main.checkVersionStartup, g.context.launcher(), {}, nullptr, {}};
  // Integrations owns the extensions and the services get a plain pointer, so they must live as
  // long as the updater does.
  in.bridge_extensions = make_bridge_extensions(runtime, core, g);
  services.bridge_extensions = in.bridge_extensions.get();
  // The same executable with the same command line, by the end of the
  // program, which first lets go of the single-instance lock.
  services.end_program = [&g, &runtime] {
    // run_marker_step left 2 here, the value with which a copy clears the marker when it ends. A
    // restart puts 1 in its place and asks for the new run, both before the end of the program is
    // requested.
    g.obj_main.already_running = 1;
    g.obj_main.restart_at_end = true;
    runtime.instances().end_program();
  };
  // `services` is moved from here and must not be used afterwards.
  in.updater = std::make_unique<integrations::updates::Updater>(std::move(services), in.update_window_host.get());
  integrations::updates::route_update_replies(*g.network.http_router, *in.updater);
}

// Builds the same set of references for start_helix and load_twitch_accounts, so that linking and
// loading work on the same connection list.
static integrations::twitch::TwitchAccountServices twitch_account_services(rt::Runtime& runtime, core::CoreState& core,
                                                                   Subsystems& g) {
  return {runtime, core, g.interface.alerts, g.integrations.twitch_connection, g.runs.global_variable,
          g.integrations.any_pubsub_listen};
}

void start_helix(rt::Runtime& runtime, core::CoreState& core, Subsystems& g) {
  integrations::Integrations& in = g.integrations;
  in.helix = std::make_unique<integrations::twitch::Helix>(integrations::twitch::HelixServices{
      runtime, core, g.interface.alerts, *g.network.http, g.network.http_demands, in.twitch_connection,
      in.twitch_client_id, in.helix_settings});
  in.twitch_linking = std::make_unique<integrations::twitch::TwitchLinking>(integrations::twitch::TwitchLinkServices{
      twitch_account_services(runtime, core, g), *g.network.http, g.network.http_demands, in.twitch_client_id,
      in.helix_settings, *g.network.oauth_pages, g.network.ports.oauth_pages});
  // Both register with the reply router, which opening_steps makes before it calls this function.
  in.helix->route_replies(*g.network.http_router);
  in.twitch_linking->route(*g.network.http_router);
  route_profile_pictures(*g.network.http_router, runtime);
  // The replies ask again for what they refresh or finish.
  namespace twitch = integrations::twitch;
  // Shared between the two callbacks below, each of which holds a copy of the pointer. The object
  // so survives the return of this function and goes when the last callback does.
  const auto calls =
      std::make_shared<twitch::HelixCalls>(in.helix, runtime, core, g.interface.alerts, in.twitch_connection);
  twitch::route_helix_replies(
      *g.network.http_router, *in.helix,
      {runtime, g.interface.alerts, core, in.twitch_connection, in.reward_windows,
       [calls](const std::string& user_id) { calls->get_rewards(rt::Value(user_id), true); },
       [calls](const std::string& user_id, const std::string& title, const std::string& game_id,
               const std::string& language) { (void)calls->change_status(rt::Value(user_id), title, game_id, language); }});
}

void load_twitch_accounts(rt::Runtime& runtime, core::CoreState& core, Subsystems& g) {
  integrations::twitch::load_twitch_accounts(twitch_account_services(runtime, core, g),
                                             [&g](const std::string& problem) {
                                               report_startup_problem(g.interface.alerts, problem);
                                             });
}

// Made anew at each call from the pieces in Subsystems, so start_youtube and load_youtube_accounts
// see the same accounts and the same quota count.
static integrations::youtube::YouTubeServices youtube_services(rt::Runtime& runtime, core::CoreState& core, Subsystems& g) {
  integrations::Integrations& in = g.integrations;
  return {runtime,       core,           g.interface.alerts,          *g.timers,          *g.network.http,
          g.network.http_demands, in.youtube_connection, in.total_youtube_quota_used, g.runs.global_variable,
          in.youtube_settings};
}

void start_youtube(rt::Runtime& runtime, core::CoreState& core, Subsystems& g) {
  namespace youtube = integrations::youtube;
  g.integrations.youtube = std::make_unique<youtube::YouTubePolling>(youtube_services(runtime, core, g));
  g.integrations.youtube->route_replies(*g.network.http_router);
  youtube::route_token_replies(*g.network.http_router, *g.integrations.youtube);
  // The Data API replies, each after the polling's rules for a removed
  // account, the quota and server errors.
  youtube::YouTubePolling& polling = *g.integrations.youtube;
  // The callbacks below outlive this function, so they refer to the services kept inside the
  // polling object. A reference to a local set, such as the one load_youtube_accounts makes, would
  // dangle once the function returned.
  const youtube::YouTubeServices& s = polling.services();
  integrations::Integrations& in = g.integrations;
  // Each handler is registered through the polling object, not directly with the router, which is
  // how the shared rules come to run before it.
  youtube::route_youtube_replies(
      [&polling, &router = *g.network.http_router](std::string_view type, net::HttpReplyHandler handler) {
        polling.route(router, type, std::move(handler));
      },
      {runtime, g.interface.alerts, core, *g.runs.triggers, in.youtube_connection, in.live_chat, in.youtube_users,
       in.youtube_message_sent, g.runs.global_variable,
       [&s](rt::Handle item, const std::string& refresh, const std::string& access, double lifetime) {
         return youtube::refresh_youtube_account(s, item, refresh, access, lifetime);
       },
       [&s] { (void)youtube::scr_save_youtube(s); },
       [&s](const rt::Value& key) { (void)youtube::request_youtube_categories(s, key); },
       [&polling](const rt::Value& key) { polling.start_chain(key.to_text(), youtube::YouTubePolling::kStartDelayMs); },
       nullptr,
       // Every open YouTube window loads the pictures it lacks.
       [&runtime] {
         // The windows are looked up when the reply arrives, so one opened later is reached too,
         // and with none open nothing happens.
         runtime.instances().each<ui::youtube::ObjYouTube>([&runtime](ui::youtube::ObjYouTube& window) {
           runtime.instances().user_event(window, ui::youtube::ObjYouTube::kLoadPicturesEvent);
         });
       }});
}

void load_youtube_accounts(rt::Runtime& runtime, core::CoreState& core, Subsystems& g) {
  namespace youtube = integrations::youtube;
  // A local set is enough here because it is used only during the calls below. The accounts must
  // be loaded before the sign-in, which works on what has been stored.
  const youtube::YouTubeServices services = youtube_services(runtime, core, g);
  youtube::load_youtube_accounts(services, [&g](const std::string& problem) {
    report_startup_problem(g.interface.alerts, problem);
  });
  // Each stored account asks for a fresh access token; its channel reply
  // starts its polling.
  youtube::sign_in_stored_youtube_accounts(services);
}

void load_obs_connections(rt::Runtime& runtime, Subsystems& g) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  integrations::obs::load_obs_connection_data(*g.integrations.obs_services);
  // The first pass gives the connections a status in the global variables, with nothing connected
  // and no scene. This happens before the second pass schedules any connection, so the status is
  // there when an attempt begins.
  for (std::size_t i = 0; i < lists.size(g.integrations.obs_connection_data); ++i) {
    const rt::Handle record = lists.get(g.integrations.obs_connection_data, i).handle();
    const rt::Handle state = net::make_obs_connection_status(runtime, g.runs.global_variable,
                                                             maps.find(record, model::obs_connection_keys::name));
    // No status map was made for this record, so there is nothing to fill in.
    if (state == rt::kNoHandle) continue;
    maps.set(state, "connected", false);
    maps.set(state, "current_scene", "");
    maps.set(state, "previous_scene", "");
  }

  const std::size_t records = lists.size(g.integrations.obs_connection_data);
  const double now = static_cast<double>(runtime.instances().current_time());
  for (std::size_t i = 0; i < records; ++i) {
    if (!lists.is_map(g.integrations.obs_connection_data, i)) continue;
    const rt::Handle record = lists.get(g.integrations.obs_connection_data, i).handle();
    if (!maps.find(record, model::obs_connection_keys::auto_connect).truthy()) continue;
    // Connections are spread 500 ms apart by their place in the list, so records without
    // auto-connect leave gaps. At a clock of 2000, record 0 is due at 3000 and record 2 at 4000;
    // after a failed start the latter moves to 34000. The timer carries the connection's name, not
    // its handle.
    g.timers->scr_add_priority_queue(core::TimerAction::ConnectObs,
                                        now + 1000 + 500 * static_cast<double>(i) + 30000 * g.obj_main.failed_start_up,
                                        maps.find(record, model::obs_connection_keys::name));
  }
}

void finish_startup(rt::Runtime& runtime, const core::DevLog& log, Subsystems& g, rt::Instance& obj_main) {
  rt::MapStore& maps = runtime.maps();
  rt::ListStore& lists = runtime.lists();
  const std::size_t decks = lists.size(g.decks.main_json);
  for (std::size_t i = 0; i < decks; ++i) {
    if (!lists.is_map(g.decks.main_json, i)) continue;
    const rt::Handle deck = lists.get(g.decks.main_json, i).handle();
    // Decks that are switched off are collected by id before the index is built, because
    // scr_setbutton_list is given `g.decks` with this list in it. The list is used as a set: the
    // key matters and the value is just true.
    if (!maps.find(deck, model::deck_keys::on).truthy()) {
      // Only a string or a number serves as a key; a deck with any other id is passed over.
      const rt::Value id = maps.find(deck, model::deck_keys::unique_id);
      if (id.is_string() || id.is_number()) maps.set(g.decks.disabled_deck_list, id, true);
    }
  }
  // Reset before scr_setbutton_list, which is handed the same timer queue.
  g.timers->set_repeat_on_a_timer_id(0);
  model::IndexBuild build;
  build.global_variable = g.runs.global_variable;
  // After a crashed run the timers start later, with the Startup trigger.
  build.timer_delay = g.obj_main.failed_start_up > 0.5 ? 30000 : 0;
  model::scr_setbutton_list(runtime, g.decks, *g.timers, log, build);
  engine::scr_keyboard_list(runtime, g.runs.key_names);
  load_button_pictures(runtime, g.decks, g.interface.alerts);
  obj_main.user_event(ObjMainEvent::LoadThumbnails);
  // Fired only after the index, the key names and the pictures are ready, so buttons that react to
  // the start can be found. After a failed start the trigger is put off instead.
  if (!(g.obj_main.failed_start_up > 0.5)) {
    model::fire_system_trigger(runtime, *g.runs.triggers, "Kaltozvirex Startup");
  } else {
    // Due at 30 s of the program's clock, not 30 s from now.
    g.timers->scr_add_priority_queue(core::TimerAction::DelayedStartup, 30000);
  }
  // Cleared last: load_obs_connections, the timer delay and the choice of trigger above all read
  // it. Clearing it sooner would bring the delays of a failed start down to nothing.
  g.obj_main.failed_start_up = 0;
}

bool run_startup(rt::Runtime& runtime, core::CoreState& core, Subsystems& g, rt::Instance& obj_main) {
  opening_steps(runtime, core, g, obj_main);
  StartupSettings local;
  // Needs the INI store and the alerts that opening_steps has set up. When it ends the program, no
  // leftover has been deleted and no port opened yet.
  if (read_settings(runtime, core, g, local) == SettingsOutcome::EndProgram) return false;
  // Has to follow the settings pass, which yields the lock, and the Bridge path and deck profile
  // that name the files to clear.
  remove_interrupted_saves(runtime, g);
  tell_folders_open_to_others(runtime);
  put_shipped_bridge_page(runtime, g);
  runtime.maps().set(g.runs.global_variable, "twitch_client_id", g.integrations.twitch_client_id);
  use_network_settings(g);
  open_local_servers(g.network, g.settings, g.interface.alerts, local);
  start_update_check(runtime, core.date_time, g);
  report_extensions_without_copies(runtime, core, g);
  load_twitch_accounts(runtime, core, g);
  load_youtube_accounts(runtime, core, g);
  load_obs_connections(runtime, g);
  // Placed after the accounts are loaded, since the chat works on the same `twitch_connection`
  // list that they fill.
  if (g.settings.auto_connect_twitch_chat > 0.5) g.integrations.twitch_chat->twitch_connect(1, 1);
  // The decks come after accounts and connections. On failure the exit code is set here, while the
  // false alone tells the caller not to go on.
  if (load_decks(runtime, core, g.decks, g.interface) == DeckLoadOutcome::EndProgram) {
    // A start without a usable deck file failed; whoever started us sees it.
    obj_main.instances().end_program(kExitError);
    return false;
  }
  finish_startup(runtime, core.dev_log, g, obj_main);
  // Left until the start is complete, so that the offer does not hold up the decks or the startup
  // trigger.
  offer_signal_crash_report(runtime, core, g);
  return true;
}

}  // namespace app

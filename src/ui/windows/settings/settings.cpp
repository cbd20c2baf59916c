/*
 * Loads the settings window's working copy, takes the language choice, and carries a save through
 * to the running program. on_create fills the members and the text boxes; the drawing code then
 * edits them, and write_back reads them back. write_back copies the options into the settings in
 * force, writes settings.ini, and then has apply_servers bring the two local servers in line with
 * the switches and ports. The ports in force are the one thing write_back leaves alone, because
 * apply_servers compares them with the window's ports to decide what each server needs. A server
 * id below 0 means that server is not open.
 */
#include "ui/windows/settings/settings.h"

#include <string>

#include "core/core_state.h"
#include "core/hashing/scramble.h"
#include "core/texts/languages.h"
#include "integrations/settings.h"
#include "net/app_server/app_server_limits.h"
#include "net/network.h"
#include "runtime/containers/lists.h"
#include "runtime/dialogs/dialogs.h"
#include "runtime/files/ini.h"
#include "runtime/frame/instances.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"
#include "runtime/system/random.h"
#include "ui/context.h"
#include "ui/text_box/text_box_state.h"

namespace ui::settings {

namespace {

namespace settings_table = integrations::settings_table;

constexpr std::string_view kIniFile = "settings.ini";
constexpr std::string_view kIniSection = "settings";
constexpr const char* kRestartQuestion =
    "DRUVO Core restart is needed to change the language. Would you like to restart it now?";

// Turns the flat list from src_lan_dropDown, which alternates name and code, into Language
// entries. The list is a handle in the runtime's store, so it is destroyed here once its texts are
// copied out.
std::vector<Language> language_list(rt::Runtime& runtime, const core::CoreState& core, const std::string& code) {
  const rt::Value made = core::src_lan_dropDown(runtime, core, code);
  rt::ListStore& lists = runtime.lists();
  const rt::Handle list = static_cast<rt::Handle>(made.real());
  std::vector<Language> languages;
  // Testing i + 1 keeps a lone last item from being read as a pair and also copes with an empty
  // list: with 5 items the pairs start at 0 and 2, and item 4 is left out.
  for (std::size_t i = 0; i + 1 < lists.size(list); i += 2) {
    const rt::Value name = lists.get(list, static_cast<std::ptrdiff_t>(i));
    languages.push_back({name.is_string() ? name.string() : std::string(),
                         lists.get(list, static_cast<std::ptrdiff_t>(i + 1)).to_text()});
  }
  lists.destroy(list);
  return languages;
}

}  // namespace

ObjSettings::ObjSettings(Context& context, Services services) : ToolWindow(context), services_(std::move(services)) {
  text_section = "DRUVOSettings";
  w_width = 440;
  w_height = 550;
}

void ObjSettings::on_create() {
  ToolWindow::on_create();
  window_name = text("name");
  rt::IniStore& ini = runtime().ini();
  const rt::Handle file = ini.open(kIniFile);
  const auto number = [&](const integrations::SettingDefault& row) {
    return ini.read_real(file, kIniSection, row.key, row.number);
  };
  open_tuvimpanel = number(settings_table::open_tuvimpanel);
  open_server = number(settings_table::open_server);
  tu_port = number(settings_table::tuvimpanel_port);
  s_port = number(settings_table::server_port);
  fps_speed = number(settings_table::fps_speed);
  minimize_totray = number(settings_table::minimize_totray);
  autoRestart = number(settings_table::autoRestart);
  kv_language = ini.read_string(file, kIniSection, core::kLanguageSetting, core::kBuiltInLanguage);
  autoCheckUpdates = number(settings_table::autoCheckUpdates);
  autoWrap = number(settings_table::autoWrap);
  enhancedProtection = number(settings_table::enhancedProtection);
  ini.close(file);
  // ask_protection compares the tick with this value, so a window opened with protection already
  // off asks nothing.
  currentEnhancedProtection = enhancedProtection;

  lan_dropDown = language_list(runtime(), services_.core, kv_language);
  // The first entry is taken as the language in use, so the selector shows its name.
  if (!lan_dropDown.empty()) shown_language = lan_dropDown.front().name;
  old_zoom = context().interface_zoom;
  zoom = zoom_of(old_zoom);

  // The order must match kPortBox, kRawPortBox, kFrameRateBox and kPasswordBox, since write_back
  // picks the texts out by those indexes.
  boxes.text_box = {text_box::number_text(tu_port), text_box::number_text(s_port), text_box::number_text(fps_speed),
                    services_.settings.tuvimpanel_password};
  boxes.text_box_number.assign(boxes.text_box.size(), 0);
}

// Takes a code only if lan_dropDown offers it; an unknown one changes nothing. Picking the
// language already shown does not set language_changed, so that alone brings no restart question
// on save.
void ObjSettings::choose_language(const std::string& code) {
  for (const Language& language : lan_dropDown) {
    if (language.code != code) continue;
    kv_language = code;
    if (language.name != shown_language) {
      shown_language = language.name;
      language_changed = true;
    }
    return;
  }
}

void ObjSettings::on_user_event(int index) {
  ToolWindow::on_user_event(index);
  if (index != menus::kMenuAnswerEvent) return;
  // An answer counts only when asks_ yields one for the language field and its code is text;
  // anything else is dropped without touching the selection.
  if (const auto answer = asks_.take(context()); answer && answer->field == kLanguageField) {
    if (const auto* code = std::get_if<std::string>(&answer->code)) choose_language(*code);
  }
}

void ObjSettings::on_destroy() {
  // Without save the interface size goes back; with it write_back keeps it.
  if (save != 1) context().interface_zoom = old_zoom;
  ToolWindow::on_destroy();
}

void ObjSettings::write_back() {
  Context& ui = context();
  integrations::Settings& in_force = services_.settings;
  rt::Runtime& rt = runtime();
  // No box on screen edits the raw server's port, but its text was filled in on_create, so the
  // stored number comes back unchanged.
  tu_port = number_from_digits(boxes.text_box[kPortBox]);
  s_port = number_from_digits(boxes.text_box[kRawPortBox]);
  const double frame_rate = frame_rate_from_text(boxes.text_box[kFrameRateBox]);
  rt.instances().set_frame_rate(frame_rate);

  const std::string& password = boxes.text_box[kPasswordBox];
  // Must be worked out before the password in force is overwritten below; afterwards the two would
  // always be equal, and neither a new salt nor the dropping of clients would follow.
  const bool password_changed = password != in_force.tuvimpanel_password;
  if (password_changed)
    in_force.tuvimpanel_salt = new_salt([&rt](double bound) { return rt.random().random_range(0, bound); });
  in_force.minimize_totray = minimize_totray;
  in_force.autoRestart = autoRestart;
  in_force.autoWrap = autoWrap;
  in_force.enhancedProtection = enhancedProtection;
  in_force.autoCheckUpdates = autoCheckUpdates;
  in_force.tuvimpanel_password = password;

  rt::IniStore& ini = rt.ini();
  const rt::Handle file = ini.open(kIniFile);
  const auto put = [&](const integrations::SettingDefault& row, double value) {
    ini.write_real(file, kIniSection, row.key, value);
  };
  put(settings_table::open_tuvimpanel, open_tuvimpanel);
  put(settings_table::open_server, open_server);
  put(settings_table::tuvimpanel_port, tu_port);
  put(settings_table::server_port, s_port);
  put(settings_table::minimize_totray, minimize_totray);
  // The scale itself is stored, not the window's zoom, which counts in tenths: a scale of 1.5 is
  // written as 1.5, while zoom holds 15.
  put(settings_table::interface_zoom, ui.interface_zoom);
  put(settings_table::dev_mode, in_force.dev_mode);
  put(settings_table::autoRestart, autoRestart);
  ini.write_string(file, kIniSection, core::kLanguageSetting, kv_language);
  put(settings_table::autoCheckUpdates, autoCheckUpdates);
  put(settings_table::autoWrap, autoWrap);
  put(settings_table::enhancedProtection, enhancedProtection);
  ini.write_string(file, kIniSection, settings_table::tuvimpanel_password.key,
                   password.empty() ? std::string() : core::scr_hide_password(rt.buffers(), password, rt::Value(true)));
  ini.write_string(file, kIniSection, settings_table::tuvimpanel_salt.key, in_force.tuvimpanel_salt);
  // Writes the clamped rate that was applied above, not the raw text: an entry of 5 is stored as
  // 10.
  put(settings_table::fps_speed, frame_rate);
  // The store saves through a temporary file; a failed save leaves the old
  // file whole, and the user is told.
  std::string error;
  if (!ini.close(file, &error)) ui.alert(context().text("DRUVOSettings", "saveFailed", error));

  // Runs even when the file could not be saved, so the new settings still hold for the running
  // program.
  apply_servers(password_changed);
  text_box::shared_state(ui).auto_wrap = autoWrap > 0.5;
  if (services_.applied) services_.applied();

  // Asked without waiting; the question's id goes to lan_restart, through which the answer can be
  // matched later.
  if (language_changed)
    services_.lan_restart =
        rt::Value(static_cast<double>(ui.dialogs().show_question_async(kRestartQuestion, rt::Side::Program)));
}

// Brings both local servers to the state the window asks for. The password and salt are handed to
// the network first, so they are in place before a server opens.
void ObjSettings::apply_servers(bool password_changed) {
  net::Network& network = services_.network;
  integrations::Settings& in_force = services_.settings;
  rt::Runtime& rt = runtime();
  network.app_settings.password = in_force.tuvimpanel_password;
  network.app_settings.salt = in_force.tuvimpanel_salt;

  // Clients that proved the old password lose their right to it at once.
  const auto drop_app_clients = [this] {
    if (services_.close_app_clients) services_.close_app_clients();
  };
  // Gives the new server's id, or -1 after telling the user which port failed. A missing
  // open_local_server callback counts as a failure too. As -1 reads as not open, the next save
  // with the switch on tries again.
  const auto open = [&](net::LocalServer kind, double port) -> double {
    const core::Result<double> opened = network.open_local_server
                                            ? network.open_local_server(kind, port, net::kAppServerLimits.server_clients)
                                            : core::fail("");
    if (opened) return opened.value();
    context().alert(context().text("DRUVOSettings", "serverNotOpened", port));
    return -1;
  };
  const auto close = [&rt](double server) { rt.sockets().destroy(static_cast<rt::SocketId>(server)); };

  // One row per server. The references write straight through to the settings in force and the
  // network, so the loop needs no copying back.
  struct Server {
    net::LocalServer kind;
    bool on;
    double window_port;
    double& port_in_force;
    double& id;
    double& shared_port;
  };
  Server servers[] = {
      {net::LocalServer::AppServer, open_tuvimpanel > 0.5, tu_port, in_force.tuvimpanel_port, network.tuvimpanel_socket,
       network.ports.app_server},
      {net::LocalServer::RawTcp, open_server > 0.5, s_port, in_force.server_port, network.server_socket,
       network.ports.raw_tcp},
  };
  bool app_clients_dropped = false;
  for (Server& server : servers) {
    const bool app = server.kind == net::LocalServer::AppServer;
    switch (server_action(server.on, server.id, server.window_port, server.port_in_force)) {
      case ServerAction::Open:
        server.port_in_force = server.window_port;
        server.id = open(server.kind, server.window_port);
        break;
      case ServerAction::Keep:
        break;
      case ServerAction::Reopen:
        // Only the app server has clients to drop, and they go before its socket is destroyed.
        if (app) {
          drop_app_clients();
          app_clients_dropped = true;
        }
        server.port_in_force = server.window_port;
        // The old socket goes before the new one opens. If that opening fails, the id becomes -1
        // and the server stays closed rather than falling back to the former port.
        close(server.id);
        server.id = open(server.kind, server.window_port);
        break;
      case ServerAction::Close:
        if (app) {
          drop_app_clients();
          app_clients_dropped = true;
        }
        server.port_in_force = server.window_port;
        close(server.id);
        server.id = -1;
        break;
      case ServerAction::Nothing:
        break;
    }
    server.shared_port = server.port_in_force;
  }
  // Covers a new password where the loop neither closed nor reopened the app server, as with Keep;
  // the flag stops the clients from being closed twice in one save.
  if (password_changed && !app_clients_dropped) drop_app_clients();
}

}  // namespace ui::settings

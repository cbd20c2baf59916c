#include "integrations/twitch/twitch_chat.h"

#include <cmath>

#include "core/core_state.h"
#include "core/texts/texts.h"
#include "core/timers/timer_queue.h"
#include "core/utils/alerts.h"
#include "core/utils/dev_log.h"
#include "integrations/twitch/chat_parser.h"
#include "model/connections/twitch_account_keys.h"
#include "net/router/traffic_log.h"
#include "net/sockets/connections.h"
#include "net/websocket/ws_client.h"
#include "platform/desktop.h"
#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"

namespace integrations::twitch {

namespace {

constexpr std::int64_t kWatchdogFirst = 5000;
constexpr std::int64_t kWatchdogInterval = 20000;
constexpr std::int64_t kPongInterval = 120000;
// The toast of a failed connect promises the next try in 5 seconds.
constexpr std::int64_t kRetryMs = 5000;
constexpr std::string_view kTrafficLog = "record_twitchchat.txt";
// The secure client's data do not go through the program's own WebSocket
// client (transport 1).
constexpr double kSecureTransport = 2;

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

int port_number(double port) { return std::isfinite(port) && port >= 1 && port <= 65535 ? static_cast<int>(port) : -1; }

}  // namespace

std::string one_line(std::string_view text) {
  std::string line(text);
  for (char& c : line)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return line;
}

std::string shown_chat_line(std::string_view line) {
  std::string shown(line);
  constexpr std::string_view kPass = "PASS ";
  for (std::size_t at = shown.find(kPass); at != std::string::npos; at = shown.find(kPass, at + kPass.size())) {
    if (at != 0 && shown[at - 1] != '\n') continue;
    std::size_t end = shown.find_first_of("\r\n", at);
    if (end == std::string::npos) end = shown.size();
    shown.replace(at, end - at, "PASS oauth:***");
  }
  return shown;
}

TwitchChat::TwitchChat(TwitchChatServices services) : s_(std::move(services)) {}

TwitchEventServices TwitchChat::events() const {
  TwitchEventServices events{s_.runtime, s_.core, s_.alerts, s_.timers, s_.triggers};
  events.communitygift_sub_list = s_.communitygift_sub_list;
  events.host_check_list = s_.host_check_list;
  events.already_followed = s_.already_followed;
  events.twitch_connection = s_.twitch_connection;
  return events;
}

rt::Handle TwitchChat::default_chat_account() const {
  const rt::MapStore& maps = s_.runtime.maps();
  const rt::Handle accounts = s_.twitch_connection;
  if (!maps.exists(accounts)) return rt::kNoHandle;
  for (rt::Value key = maps.first(accounts); !key.is_undefined(); key = maps.next(accounts, key)) {
    if (!maps.is_map(accounts, key)) continue;
    const rt::Handle account = maps.find(accounts, key).handle();
    if (maps.find(account, model::twitch_account_keys::default_chat).truthy()) return account;
  }
  return rt::kNoHandle;
}

void TwitchChat::twitch_connect(const rt::Value& pubsub_wanted, const rt::Value& chat_wanted) {
  const rt::MapStore& maps = s_.runtime.maps();
  const rt::Handle account = default_chat_account();
  if (account == rt::kNoHandle) {
    s_.alerts.scr_alert(core::src_lan_message(s_.core, "Twitch", "noDefaultAccount"));
    return;
  }
  const rt::Value expire = maps.find(account, model::twitch_account_keys::expire);
  if (!expire.is_number() || s_.core.date_time.now() > expire.real()) {
    s_.alerts.scr_alert(core::src_lan_message(s_.core, "Twitch", "accountExpired"));
    return;
  }
  net::Connections& connections = s_.connections;
  if (chat_wanted.truthy() && connections.twitch_chat_socket == -1) {
    rt::Sockets& sockets = s_.runtime.sockets();
    const bool was_nonblocking = sockets.nonblocking();
    // Never waits: the result comes as a connect-result event.
    sockets.set_nonblocking(true);
    const int port = port_number(s_.settings.port);
    const rt::SocketId socket = s_.settings.secure ? sockets.connect_secure_websocket(s_.settings.host, port, "/")
                                                   : sockets.connect_tcp(s_.settings.host, port);
    sockets.set_nonblocking(was_nonblocking);
    if (socket == rt::kNoSocket) {
      s_.core.dev_log.log("Twitch chat: cannot connect to port " + rt::number_to_text(s_.settings.port));
      s_.alerts.scr_alert(core::src_lan_message(s_.core, "Twitch", "chatConnectFailed"));
      schedule_reconnect();
    } else {
      pending_socket_ = static_cast<double>(socket);
      connections.twitch_chat_socket = -2;
    }
  }
  if (pubsub_wanted.truthy() && connections.twitch_pubsub_socket == -1 && s_.any_pubsub_listen && connect_pubsub)
    connect_pubsub();
}

bool TwitchChat::connect_result(double socket, bool succeeded) {
  if (pending_socket_ < 0 || socket != pending_socket_) return false;
  pending_socket_ = -1;
  net::Connections& connections = s_.connections;
  rt::MapStore& maps = s_.runtime.maps();
  if (!succeeded) {
    s_.runtime.sockets().destroy(static_cast<rt::SocketId>(socket));
    if (connections.twitch_chat_socket == -2) connections.twitch_chat_socket = -1;
    s_.alerts.scr_alert(core::src_lan_message(s_.core, "Twitch", "chatConnectFailed"));
    schedule_reconnect();
    return true;
  }
  if (maps.exists(s_.global_variable)) maps.set(s_.global_variable, "twitch_chat_connected", true);
  if (!s_.settings.secure && s_.ws_client) {
    // The handshake reply runs the login step (opened).
    s_.ws_client->scr_ws_connect(s_.settings.host, s_.settings.port, false,
                                 static_cast<int>(net::ConnectionKind::TwitchChat), socket);
    return true;
  }
  // The secure client has done the TLS and WebSocket handshakes already.
  connections.add_record(socket, net::ConnectionKind::TwitchChat);
  connections.set_field(socket, net::slot::kTransport, kSecureTransport);
  connections.set_field(socket, net::slot::kPort, s_.settings.port);
  opened(socket);
  return true;
}

void TwitchChat::opened(double socket) {
  net::Connections& connections = s_.connections;
  connections.twitch_chat_socket = socket;
  splitter_.reset();
  const double id = connections.serial(socket);
  const std::int64_t now = s_.timers.current_time();
  s_.timers.scr_add_priority_queue(core::TimerAction::ChatWatchdog, static_cast<double>(now + kWatchdogFirst), id);
  s_.timers.scr_add_priority_queue(core::TimerAction::ChatKeepAlive, static_cast<double>(now + kPongInterval), id);
  // The server's answer to the capability request sets it again.
  connections.set_alive(socket, false);

  const rt::Handle account = default_chat_account();
  if (account == rt::kNoHandle) {
    close_quietly(socket);
    return;
  }
  const rt::MapStore& maps = s_.runtime.maps();
  send_on(socket, "PASS oauth:" + one_line(maps.find(account, model::twitch_account_keys::token).to_text()) + "\r\n");
  send_on(socket, "NICK " + one_line(maps.find(account, model::twitch_account_keys::login).to_text()) + "\r\n");
  send_on(socket, chat_capability_request(names));
  const rt::Handle accounts = s_.twitch_connection;
  for (rt::Value key = maps.first(accounts); !key.is_undefined(); key = maps.next(accounts, key)) {
    if (!maps.is_map(accounts, key)) continue;
    const rt::Handle joined = maps.find(accounts, key).handle();
    if (maps.find(joined, model::twitch_account_keys::join_channel).truthy())
      send_on(socket, "JOIN #" + one_line(maps.find(joined, model::twitch_account_keys::login).to_text()) + "\r\n");
  }
}

void TwitchChat::receive(double socket, std::string_view payload) {
  net::Connections& connections = s_.connections;
  if (socket != connections.twitch_chat_socket) return;
  const std::string_view text = payload.substr(0, payload.find('\0'));
  if (s_.record_twitchchat) log_traffic(shown_chat_line(text));
  const std::vector<std::string> lines = splitter_.feed(text, s_.core.dev_log);
  if (lines.empty()) return;
  rt::MapStore& maps = s_.runtime.maps();
  if (s_.error_type) *s_.error_type = 3;
  const TwitchEventServices services = events();
  for (const std::string& line : lines) {
    if (maps.exists(s_.error_data)) maps.set(s_.error_data, "data", line);
    const ChatLineOutcome outcome = scr_parse_twitchchat(services, line, names.server_name);
    for (const std::string& answer : outcome.send) send(answer);
    if (outcome.alive) connections.set_alive(socket, true);
    if (outcome.login_failed) close_quietly(socket);
    // A refused login ends the connection, and the rest of the frame with it.
    if (connections.twitch_chat_socket != socket) break;
  }
  if (s_.error_type) *s_.error_type = -1;
}

void TwitchChat::closed(double socket) {
  (void)socket;
  splitter_.reset();
  if (closing_) return;
  // Lost: the peer went away or the connection broke.
  schedule_reconnect();
}

void TwitchChat::close_quietly(double socket) {
  closing_ = true;
  s_.connections.scr_close_socket(socket, false);
  closing_ = false;
}

std::string TwitchChat::default_chat_login() const {
  const rt::Handle account = default_chat_account();
  return account == rt::kNoHandle ? std::string() : s_.runtime.maps().find(account, model::twitch_account_keys::login).to_text();
}

rt::Value TwitchChat::twitch_info(std::string_view login, const rt::Value& type) const {
  if (login.empty() || !type.is_number()) return {};
  const double kind = type.real();
  if (kind != 0 && kind != 1 && kind != 2 && kind != 3) return {};
  const rt::MapStore& maps = s_.runtime.maps();
  const rt::Handle accounts = s_.twitch_connection;
  if (!maps.exists(accounts)) return {};
  const std::string wanted = ascii_lower(login);
  for (rt::Value key = maps.first(accounts); !key.is_undefined(); key = maps.next(accounts, key)) {
    if (!maps.is_map(accounts, key)) continue;
    const rt::Handle account = maps.find(accounts, key).handle();
    const rt::Value account_login = maps.find(account, model::twitch_account_keys::login);
    if (!account_login.is_string() || ascii_lower(account_login.string()) != wanted) continue;
    if (kind == 0) return key;
    if (kind == 1) return maps.find(account, model::twitch_account_keys::token);
    if (kind == 2) return account_login;
    return maps.find(account, "display_name");
  }
  return {};
}

bool TwitchChat::open() const { return s_.connections.twitch_chat_socket >= 0; }

bool TwitchChat::send(std::string_view line) {
  if (!open()) return false;
  send_on(s_.connections.twitch_chat_socket, one_line(line));
  return true;
}

void TwitchChat::send_on(double socket, std::string_view text) {
  net::Connections& connections = s_.connections;
  rt::BufferStore& buffers = s_.runtime.buffers();
  const rt::Handle buffer = connections.field(socket, net::slot::kSendBuffer).handle();
  if (!buffers.exists(buffer)) return;
  buffers.seek(buffer, rt::BufferSeek::Start, 0);
  buffers.write(buffer, rt::BufferType::Text, std::string(text));
  if (connections.field(socket, net::slot::kTransport).real() == 1) {
    connections.scr_send_websocket(socket, buffer);
    return;
  }
  connections.send_raw(socket, buffer, buffers.tell(buffer), true);
  buffers.seek(buffer, rt::BufferSeek::Start, 0);
}

void TwitchChat::log_traffic(std::string_view body) const {
  net::append_traffic_log(s_.runtime, s_.global_variable, s_.timers.current_time(), kTrafficLog, body);
}

void TwitchChat::watchdog(const rt::Value& connection_id) {
  net::Connections& connections = s_.connections;
  const double socket = connections.twitch_chat_socket;
  if (socket < 0 || !connection_id.is_number() || connections.serial(socket) != connection_id.real()) return;
  if (!connections.alive(socket)) {
    close_quietly(socket);
    s_.runtime.desktop().ShowBubbleInfo(kTwitchBalloonTitle, core::src_lan_message(s_.core, "Twitch", "chatDisconnected"));
    schedule_reconnect();
    return;
  }
  connections.set_alive(socket, false);
  send_on(socket, chat_capability_request(names));
  s_.timers.scr_add_priority_queue(core::TimerAction::ChatWatchdog,
                                   static_cast<double>(s_.timers.current_time() + kWatchdogInterval), connection_id);
}

void TwitchChat::send_pong(const rt::Value& connection_id) {
  net::Connections& connections = s_.connections;
  const double socket = connections.twitch_chat_socket;
  if (socket < 0 || !connection_id.is_number() || connections.serial(socket) != connection_id.real()) return;
  send_on(socket, chat_pong(names));
  s_.timers.scr_add_priority_queue(core::TimerAction::ChatKeepAlive,
                                   static_cast<double>(s_.timers.current_time() + kPongInterval), connection_id);
}

void TwitchChat::reconnect() {
  reconnect_pending_ = false;
  twitch_connect(false, true);
}

void TwitchChat::schedule_reconnect() {
  // One reconnect at a time: a failed connect and a close of the same
  // connection ask for the same one.
  if (reconnect_pending_) return;
  reconnect_pending_ = true;
  s_.timers.scr_add_priority_queue(core::TimerAction::ReconnectChat,
                                   static_cast<double>(s_.timers.current_time() + kRetryMs));
}

}  // namespace integrations::twitch

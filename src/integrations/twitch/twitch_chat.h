// The Twitch chat connection: connects the default chat account (over TLS
// by default), logs it in once the WebSocket is open, keeps the connection
// alive and reconnects it, hands every received line to the chat parser,
// and sends the lines of the chat commands.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "integrations/twitch/chat_lines.h"
#include "integrations/twitch/twitch_events.h"
#include "integrations/twitch/twitch_keep_alive.h"
#include "runtime/value.h"

namespace net {
class Connections;
class WsClient;
}  // namespace net

namespace integrations::twitch {

// Where the chat service is; settings, so tests can point them at a fake.
struct ChatSettings {
  std::string host = "irc-ws.chat.twitch.tv";
  double port = 443;
  // wss through the runtime's secure client; off, plain ws through the
  // program's own WebSocket client.
  bool secure = true;
};

struct TwitchChatServices {
  rt::Runtime& runtime;
  core::CoreState& core;
  core::Alerts& alerts;
  core::TimerQueue& timers;
  net::Connections& connections;
  // The plain (ws) form connects through it; may be null when only TLS is used.
  net::WsClient* ws_client;
  model::Triggering& triggers;
  // Read at each use: start-up loads the accounts after this exists.
  const rt::Handle& twitch_connection;
  const rt::Handle& global_variable;
  const bool& any_pubsub_listen;
  rt::Handle host_check_list = rt::kNoHandle;
  rt::Handle communitygift_sub_list = rt::kNoHandle;
  rt::Handle already_followed = rt::kNoHandle;
  double* error_type = nullptr;
  rt::Handle error_data = rt::kNoHandle;
  const ChatSettings& settings;
  // `record_twitchchat`: the traffic log record_twitchchat.txt.
  const bool& record_twitchchat;
};

class TwitchChat {
 public:
  explicit TwitchChat(TwitchChatServices services);
  TwitchChat(const TwitchChat&) = delete;
  TwitchChat& operator=(const TwitchChat&) = delete;

  ChatServiceNames names;
  // The PubSub step of `twitch_connect`; unset while there is no PubSub
  // connection to make.
  std::function<void()> connect_pubsub;

  // `host_check_list`: display name to its host (1) or raid (0) mark; the
  // same map the chat parser and the scheduler's host notice read.
  rt::Handle host_check_list() const { return s_.host_check_list; }

  // `twitch_connect`: a left-out or undefined wish counts as false.
  void twitch_connect(const rt::Value& pubsub_wanted, const rt::Value& chat_wanted = {});
  // The result of a non-blocking connect: true when the socket was the
  // chat's pending connect (and is handled), false for anybody else's.
  bool connect_result(double socket, bool succeeded);
  // The chat login step, once the WebSocket handshake is done.
  void opened(double socket);
  // One message received on the chat connection.
  void receive(double socket, std::string_view payload);
  // The chat connection ended, whatever ended it.
  void closed(double socket);

  // Timer actions 7 (watchdog), 8 (PONG) and 9 (reconnect). 7 and 8 carry
  // the connection id they were started for and end once it is gone.
  void watchdog(const rt::Value& connection_id);
  void send_pong(const rt::Value& connection_id);
  void reconnect();

  // The login of the default chat account; empty when there is none.
  std::string default_chat_login() const;
  // One field of the linked account with this login (in any case): by type
  // 0 its key (the user id), 1 its token, 2 its login, 3 its display name.
  // Undefined for an unknown login or type.
  rt::Value twitch_info(std::string_view login, const rt::Value& type) const;
  // Whether lines can be sent: the chat socket is open.
  bool open() const;
  // One line (without line end) on the chat connection, as one frame. CR,
  // LF and NUL inside it never reach the socket as a line break. False when
  // chat is not open.
  bool send(std::string_view line);

 private:
  TwitchEventServices events() const;
  rt::Handle default_chat_account() const;
  void send_on(double socket, std::string_view text);
  void close_quietly(double socket);
  void schedule_reconnect();
  void log_traffic(std::string_view body) const;

  TwitchChatServices s_;
  double pending_socket_ = -1;
  ChatLineSplitter splitter_;
  bool reconnect_pending_ = false;
  // Set while this unit closes the connection itself and decides what follows.
  bool closing_ = false;
};

// The text of a line part with CR, LF and NUL made spaces: a viewer's text
// echoed by a button cannot start an IRC command of its own.
std::string one_line(std::string_view text);

// The line as the logs show it: a PASS line never shows its token.
std::string shown_chat_line(std::string_view line);

}  // namespace integrations::twitch

// The program's own WebSocket client over a raw TCP socket, as OBS Studio
// and Twitch chat are reached: connect and send the opening handshake,
// check the server's reply, run the connection's opening messages, and
// unframe what follows into whole messages for the receive dispatcher.
// The wire form itself is in ws_client_frames.h.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "net/websocket/ws_client_frames.h"
#include "runtime/value.h"

namespace rt {
class Runtime;
}
namespace core {
class Alerts;
struct CoreState;
class TimerQueue;
}  // namespace core

namespace net {

class Connections;

// Where each complete message of a connection goes.
class ReceiveDispatch {
 public:
  virtual ~ReceiveDispatch() = default;
  // `scr_data_behavior`: one whole message received on the socket. The
  // payload is only valid during the call; the connection may be closed in
  // it.
  virtual void scr_data_behavior(double socket, std::string_view payload) = 0;
};

struct WsClientServices {
  rt::Runtime& runtime;
  core::CoreState& core;
  core::Alerts& alerts;
  core::TimerQueue& timers;
  Connections& connections;
  ReceiveDispatch& dispatch;
};

// `scr_send_websocket`: the buffer's bytes up to its position as one masked
// text frame, written on the socket at once; the buffer is rewound. The
// mask comes from the program's random generator.
void scr_send_websocket(rt::Runtime& runtime, double socket, rt::Handle buffer);

class WsClient {
 public:
  explicit WsClient(WsClientServices services);
  ~WsClient();
  WsClient(const WsClient&) = delete;
  WsClient& operator=(const WsClient&) = delete;

  // `scr_ws_connect`. With socket -1 a new TCP connection is opened:
  // non-blocking, its socket comes back at once and the caller calls again
  // with it once connected; blocking, a failed connect is told to the user
  // and gives -1. With a connected socket the connection's record is made
  // and the handshake request sent. The behavior is the connection's kind
  // (OBS 5, OBS 4, OBS detecting, Twitch chat).
  double scr_ws_connect(std::string_view host, double port, bool nonblocking, double behavior, double socket);

  // `scr_websocket_parse`: one chunk received on a connection of this
  // client. The first is the handshake reply; every whole message after it,
  // its fragments joined, goes to the dispatcher, and so does a close
  // frame's payload; a ping is answered with a pong of its payload; an
  // incomplete frame waits for the next chunk. A frame the protocol forbids
  // fails the connection.
  void scr_websocket_parse(double socket, std::span<const std::uint8_t> chunk);

  // Drops what the client keeps for the socket; the close of a connection
  // calls it.
  void forget(double socket);
  // The program ends: each connection whose handshake is done is sent a
  // close frame (1001, going away) and its socket closes once the server
  // has answered and ended it; the others just close. The connections'
  // records and their listeners are left alone: nothing runs after this.
  void close_at_end();
  // Bytes of the socket received and not yet handed over.
  std::size_t pending_bytes(double socket) const;
  // True while the client closes the socket because OBS refused its
  // password (close code 4009): the close listeners ask for it instead of
  // reconnecting.
  bool closing_for_wrong_password(double socket) const { return refused_password_socket_ == socket; }
  // The opening step of a Twitch chat connection (its login), once the
  // server accepted the handshake.
  void set_chat_opened(std::function<void(double socket)> opened) { chat_opened_ = std::move(opened); }

 private:
  struct Link {
    double serial = -1;  // the connection record's, so a newer record starts afresh
    WsReceiver receiver;
    // An OBS connection of the detecting kind waits for OBS's first message
    // until then (on `current_time`); -1 when it waits for nothing.
    std::int64_t detect_until = -1;
    // The server's reply head as far as it has come: TCP may split it.
    std::string head;
  };

  // The socket's link, made afresh when its record is new.
  Link& link(double socket);
  bool same_connection(double socket, double serial) const;
  bool detecting(double socket) const;
  void handshake_reply(double socket, std::span<const std::uint8_t> chunk);
  void opening_action(double socket);
  // Settles a detecting OBS connection on protocol 5 when OBS spoke first
  // with a protocol 5 message, else on protocol 4, which waits to be asked.
  void detect_protocol(double socket, bool obs5_spoke);
  void detect_timeouts();
  void send_text(double socket, std::string_view text);
  void unframe(double socket);
  // Fails the connection for a fault of the server's frames: a close frame
  // with the fault's code, then the socket closes.
  void fail(double socket, WsFault fault);
  void close(double socket);
  // The close frame that ended the socket: OBS's refused password ends the
  // connection for good, any other close lets it reconnect.
  void closed_by_peer(double socket, std::string_view payload);

  WsClientServices s_;
  std::unordered_map<double, Link> links_;
  std::uint64_t detect_hook_ = 0;
  double refused_password_socket_ = -1;
  std::function<void(double socket)> chat_opened_;
};

}  // namespace net

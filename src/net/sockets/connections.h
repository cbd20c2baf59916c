// Connection records by socket, and the sends and closes the rest of the
// program asks for. This is the least the scheduler and reset need until the
// socket layer itself lands: records are made by whoever opens a connection
// (tests do it directly), sends are kept as a log of what went out, and a
// close forgets the record.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "runtime/value.h"

namespace rt {
class Runtime;
}

namespace net {

// Positions in a `connection_record` list.
namespace slot {
constexpr int kSocket = 0;
constexpr int kKind = 1;
constexpr int kSendBuffer = 2;
constexpr int kAlive = 11;
constexpr int kSerial = 15;
constexpr int kCount = 16;
}  // namespace slot

// `connection_kind`.
enum class ConnectionKind : int {
  Obs5 = 0,
  Obs4 = 1,
  ObsDetecting = 2,
  OauthPage = 3,
  AppClientUnauthenticated = 4,
  AppClient = 5,
  RawTcp = 6,
  TwitchChat = 7,
  TwitchPubSub = 8,
};

// One message that left on a socket.
struct SentMessage {
  enum class Way { WebSocketText, Raw, RawText };
  double socket = -1;
  std::string bytes;
  Way way = Way::Raw;
};

struct ClosedSocket {
  double socket = -1;
  bool no_reconnect = false;
};

class Connections {
 public:
  explicit Connections(rt::Runtime& runtime);
  ~Connections();
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;

  // `connection_list`: socket to its record.
  rt::Handle connection_list() const { return connection_list_; }
  double twitch_chat_socket = -1;
  double twitch_pubsub_socket = -1;

  // Makes the record of a new connection: its kind, a growing send buffer,
  // the alive flag set, and a serial below two thousand million that no
  // other record of this run has had. Replaces a record left on the socket.
  rt::Handle add_record(double socket, ConnectionKind kind);
  // The record list of the socket, or kNoHandle.
  rt::Handle record(double socket) const;
  rt::Value field(double socket, int position) const;
  void set_field(double socket, int position, rt::Value value);
  bool alive(double socket) const { return field(socket, slot::kAlive).truthy(); }
  void set_alive(double socket, bool alive) { set_field(socket, slot::kAlive, alive ? 1 : 0); }
  // The record's serial, or -1 without a record.
  double serial(double socket) const;

  // `scr_close_socket`: frees the record and its buffer and forgets the
  // socket; the Twitch sockets read -1 afterwards.
  void scr_close_socket(double socket, bool no_reconnect);
  // `scr_send_websocket`: one text frame of the buffer's bytes up to its
  // write position; the position goes back to the start.
  void scr_send_websocket(double socket, rt::Handle buffer);
  // The first `length` bytes of the buffer as one message to a client, or
  // as a text message of the secure WebSocket client.
  void send_raw(double socket, rt::Handle buffer, std::size_t length, bool as_text = false);

  const std::vector<SentMessage>& sent() const { return sent_; }
  const std::vector<ClosedSocket>& closed() const { return closed_; }
  void clear_logs();

 private:
  rt::Runtime& runtime_;
  rt::Handle connection_list_;
  std::unordered_set<std::int64_t> serials_used_;
  std::vector<SentMessage> sent_;
  std::vector<ClosedSocket> closed_;
};

}  // namespace net

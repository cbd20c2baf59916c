// Connection records by socket, and the sends and closes the rest of the
// program asks for. The production form is the least the scheduler and
// reset need until the socket layer itself lands: records are made by
// whoever opens a connection (tests do it directly), a send goes out on the
// runtime's socket, and a close forgets the record.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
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
constexpr int kReceiveBuffer = 3;
constexpr int kTransport = 4;
constexpr int kExpectedAccept = 5;
constexpr int kStage = 7;
constexpr int kSceneCache = 9;
constexpr int kSourceCache = 10;
constexpr int kAlive = 11;
constexpr int kPort = 12;
constexpr int kChallenge = 13;
constexpr int kExpectedAnswer = 14;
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

class Connections {
 public:
  virtual ~Connections() = default;

  // `connection_list`: socket to its record.
  virtual rt::Handle connection_list() const = 0;
  // The sockets of the program's own Twitch chat and PubSub connections, or
  // -1; a close of either sets it back to -1.
  double twitch_chat_socket = -1;
  double twitch_pubsub_socket = -1;

  // Makes the record of a new connection: its kind, a growing send buffer,
  // the alive flag set, and a serial below two thousand million that no
  // other record of this run has had. Replaces a record left on the socket.
  virtual rt::Handle add_record(double socket, ConnectionKind kind) = 0;
  // The record list of the socket, or kNoHandle.
  virtual rt::Handle record(double socket) const = 0;
  virtual rt::Value field(double socket, int position) const = 0;
  virtual void set_field(double socket, int position, rt::Value value) = 0;
  bool alive(double socket) const { return field(socket, slot::kAlive).truthy(); }
  void set_alive(double socket, bool alive) { set_field(socket, slot::kAlive, alive ? 1 : 0); }
  // The record's serial, or -1 without a record.
  virtual double serial(double socket) const = 0;

  // `scr_close_socket`: frees the record and its buffer, closes the socket
  // and tells the listeners, which forget what they keep of it.
  virtual void scr_close_socket(double socket, bool no_reconnect) = 0;
  // Told of every connection that ended, after its record went: the socket,
  // the kind it had, and whether the program ended it on purpose.
  using CloseListener = std::function<void(double socket, ConnectionKind kind, bool manual)>;
  void add_close_listener(CloseListener listener) { close_listeners_.push_back(std::move(listener)); }
  // `scr_send_websocket`: one text frame of the buffer's bytes up to its
  // write position; the position goes back to the start.
  virtual void scr_send_websocket(double socket, rt::Handle buffer) = 0;
  // The first `length` bytes of the buffer as one message to a client, or
  // as a text message of the secure WebSocket client.
  virtual void send_raw(double socket, rt::Handle buffer, std::size_t length, bool as_text = false) = 0;
  // send_raw of the same bytes to each socket.
  virtual void send_raw_to_each(std::span<const double> sockets, rt::Handle buffer, std::size_t length) {
    for (const double socket : sockets) send_raw(socket, buffer, length);
  }

 protected:
  void tell_closed(double socket, ConnectionKind kind, bool manual) {
    for (const CloseListener& listener : close_listeners_) listener(socket, kind, manual);
  }

 private:
  std::vector<CloseListener> close_listeners_;
};

class ConnectionRecords : public Connections {
 public:
  explicit ConnectionRecords(rt::Runtime& runtime);
  ~ConnectionRecords() override;
  ConnectionRecords(const ConnectionRecords&) = delete;
  ConnectionRecords& operator=(const ConnectionRecords&) = delete;

  rt::Handle connection_list() const override { return connection_list_; }
  rt::Handle add_record(double socket, ConnectionKind kind) override;
  rt::Handle record(double socket) const override;
  rt::Value field(double socket, int position) const override;
  void set_field(double socket, int position, rt::Value value) override;
  double serial(double socket) const override;
  void scr_close_socket(double socket, bool no_reconnect) override;
  void scr_send_websocket(double socket, rt::Handle buffer) override;
  void send_raw(double socket, rt::Handle buffer, std::size_t length, bool as_text = false) override;
  // One copy of the bytes serves every socket.
  void send_raw_to_each(std::span<const double> sockets, rt::Handle buffer, std::size_t length) override;

 protected:
  rt::Runtime& runtime() const { return runtime_; }

 private:
  rt::Runtime& runtime_;
  rt::Handle connection_list_;
  std::unordered_set<std::int64_t> serials_used_;
};

}  // namespace net

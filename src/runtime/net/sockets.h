// Sockets: raw TCP clients and servers, the WebSocket server, the secure
// WebSocket client and UDP sends, all driven on the frame thread.
//
// Every socket has an id, from 1, never reused in one run. What happens on a
// socket reaches the program as an AsyncEvent::Network event whose map holds
// the keys below (net_key); the service runs its network work once a frame
// at the socket-poll point, so what arrived is delivered at that frame's
// asynchronous events. On the real clock the frame's wait for the next frame
// is also a wait on the sockets: what arrives then is delivered at once,
// between frames, and what its handlers send leaves at once too.
//
//   type 1  accept: "id" the server, "socket" the new client, "port" the
//           server's port, "ip" the client's address; a WebSocket server's
//           client comes after its handshake, with "origin" the handshake's
//           Origin header when it sent one
//   type 2  disconnect: "id" and "socket" the socket that went away;
//           "reason" why, when the service itself ended it (a WebSocket
//           server's client with too much waiting, or one that took nothing)
//   type 3  data: "id" the socket, "buffer" a byte buffer holding the data
//           from offset 0, "size" its length. The buffer belongs to the
//           runtime and is destroyed once the event has been delivered.
//           A WebSocket message (text or binary) comes as one event.
//   type 4  connect result of a non-blocking connect: "id" and "socket" the
//           socket, "succeeded" true when it connected
//   type 5  full: "id" a WebSocket server, "port" its port; connections
//           wait in its queue while every one of its places is taken. Told
//           again only once a place has come free and been taken since.
//
// A socket the program destroys itself gets no further event. A socket whose
// peer went away, or whose connect failed, is gone from the service: its id
// is unknown from then on.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/value.h"

namespace rt {
class Runtime;
namespace net_detail {
class Hub;
}

using SocketId = std::int64_t;
constexpr SocketId kNoSocket = -1;

// The "type" of a network event.
enum class NetworkEvent : int { Accept = 1, Disconnect = 2, Data = 3, ConnectResult = 4, Full = 5 };

// Keys of a network event's map.
namespace net_key {
constexpr std::string_view kType = "type";
constexpr std::string_view kId = "id";
constexpr std::string_view kSocket = "socket";
constexpr std::string_view kPort = "port";
constexpr std::string_view kIp = "ip";
constexpr std::string_view kOrigin = "origin";
constexpr std::string_view kBuffer = "buffer";
constexpr std::string_view kSize = "size";
constexpr std::string_view kSucceeded = "succeeded";
constexpr std::string_view kReason = "reason";
}  // namespace net_key

// The IPv6 /64 network of an address as the accept event writes it (its
// first four groups, "2001:db8:0:1::/64"); empty for an IPv4 address, one
// mapped into IPv6, or text that is no address.
std::string ipv6_network(std::string_view address);

// The user whose program holds a connection's other end, on this machine:
// this program's own user, another, nobody any more (the peer had closed
// its end), or nobody the system named (a peer elsewhere, or no answer).
enum class PeerUser { Unknown, Own, Other, Gone };

// Who may reach a server. BothLoopbacks holds 127.0.0.1 and ::1 on one port,
// both or neither, so that a name like "localhost", which a browser may
// resolve to either, reaches this server and no other program's. On a
// machine with no IPv6 loopback at all nobody can hold ::1, and the server
// has 127.0.0.1 alone.
enum class ListenOn : unsigned char { AnyAddress, Loopback, BothLoopbacks };

// What a full server does with a client beyond its limit: close it at once,
// or leave it waiting in the system's queue until a place comes free.
enum class WhenFull : unsigned char { Refuse, Wait };

// A WebSocket server's client before anything is answered: its handshake
// request has come, or the server has just taken it (see Admission).
struct Arrival {
  SocketId server = kNoSocket;
  std::string address;  // as the accept event's "ip" writes it
  std::optional<std::string> origin;
  // Who held the client's end when the server took the connection, and the
  // system's error number when the lookup failed (0 when it gave none).
  PeerUser user = PeerUser::Unknown;
  int user_error = 0;
  // A place is free for it. Without one it is refused whatever the
  // admission answers, which is told so that it may say why.
  bool place = true;
};
// Whether the client is answered: false ends its connection at once, with
// no answer and no close handshake, and no event is reported for it. It is
// asked as well, with no origin, when the server takes a connection whose
// request has not come whole: one refused then is ended at once instead of
// holding a handshake's place, so it must refuse there only what no request
// could make welcome.
using Admission = std::function<bool(const Arrival&)>;

// The program's descriptor table as the servers last counted it, told when
// they stop taking connections for want of room (no more than `reserve`
// free: what is left is the program's own work's) and when they take them
// again.
struct DescriptorRoomChange {
  bool servers_wait = false;
  std::size_t open = 0;
  // The soft limit, and the hard one it may be raised to.
  std::size_t limit = 0;
  std::size_t hard_limit = 0;
  std::size_t reserve = 0;
};
using DescriptorWatch = std::function<void(const DescriptorRoomChange&)>;

class Sockets {
 public:
  // Largest WebSocket message a client of the WebSocket server, or the peer
  // of the secure client, may send; a larger one closes the connection.
  static constexpr std::size_t kMaxMessageSize = std::size_t{16} << 20;
  // Bytes waiting to go out on one socket at most; a send beyond is refused
  // (and closes a WebSocket server's client, see below).
  static constexpr std::size_t kMaxPendingSend = std::size_t{64} << 20;
  // Bytes waiting to go out to all the clients of one WebSocket server
  // together. A send beyond closes the clients holding more than their
  // share of it (this much over the number of clients), the one sent to
  // among them.
  static constexpr std::size_t kMaxServerPendingSend = std::size_t{256} << 20;
  // How long a WebSocket server's client may take nothing of what waits for
  // it before it is closed.
  static constexpr int kDefaultSendStallMs = 20000;
  static constexpr int kDefaultConnectTimeoutMs = 1000;
  // How long the TLS and WebSocket handshakes of the secure client may take
  // after the TCP connect.
  static constexpr int kHandshakeTimeoutMs = 10000;

  explicit Sockets(Runtime& runtime);
  ~Sockets();
  Sockets(const Sockets&) = delete;
  Sockets& operator=(const Sockets&) = delete;

  // ---- Connecting out ----

  // Process-wide: connects made while it is on return at once and report
  // their result as a type 4 event; while it is off they wait for it.
  void set_nonblocking(bool nonblocking) { nonblocking_ = nonblocking; }
  bool nonblocking() const { return nonblocking_; }
  // A connect that has not succeeded after this long has failed. At least 1.
  void set_connect_timeout_ms(int ms);
  int connect_timeout_ms() const { return connect_timeout_ms_; }
  void set_send_stall_ms(int ms);

  // A raw TCP connection to host:port. Blocking: the socket, or kNoSocket
  // when it failed (last_error() says why). Non-blocking: the socket at
  // once (kNoSocket only for a port out of range).
  SocketId connect_tcp(const std::string& host, int port);
  // A secure WebSocket (wss://host:port/path) with the peer's certificate
  // verified for the host name. Connected means the TLS and WebSocket
  // handshakes are done too. Messages it receives come as data events; a
  // send goes out as one text message.
  SocketId connect_secure_websocket(const std::string& host, int port, const std::string& path);
  // The certificates (a PEM file) that the secure client trusts instead of
  // the system's; empty for the system's again.
  void set_trusted_certificates(const std::string& pem_path);

  // ---- Servers ----

  // A server accepting raw TCP clients, or WebSocket clients (the handshake
  // and framing are the service's; permessage-deflate is never agreed), at
  // most max_clients at a time: a client beyond that is closed at once, or,
  // for a raw TCP server made with WhenFull::Wait, taken once a client has
  // gone. A WebSocket server's clients still sending their handshake
  // request hold no place: they have 2 s from their connect for its first
  // byte and 10 s for all of it; one address may have 8 going and all
  // together 32, the last 8 of them, and the last 8 places (an eighth at
  // most), for this machine's clients alone. Beyond those, and while the
  // clients' places and the handshakes going leave none free, the server
  // takes no more connections from the system's queue until one is over;
  // one that waited there past its time is ended when taken. A request
  // already whole when the server comes to it is answered at once and
  // waits among none of them. One still coming past its first 2 s gives its
  // place up to a newcomer its address (or all from outside) is over, or,
  // when all are taken, to a connection waiting in the queue. Connections
  // waiting while all the clients' places are taken are told (event type
  // 5), and one from outside this machine that finds only its last places
  // free is refused through the admission, which may say why. A client
  // whose close has begun (its close frame came) holds no place: it is
  // reported gone at once and its close is answered within a second.
  // No server takes a connection while the program's descriptor table has
  // no more than a reserve free (kDescriptorReserve): they wait in the
  // queue. Port 0 takes a free port (local_port tells which). kNoSocket when
  // the port cannot be opened (last_error() says why).
  SocketId listen_tcp(int port, int max_clients, ListenOn on = ListenOn::AnyAddress,
                      WhenFull when_full = WhenFull::Refuse);
  SocketId listen_websocket(int port, int max_clients, ListenOn on = ListenOn::AnyAddress);
  // Who of a WebSocket server's clients may be answered (see Arrival); it
  // runs inside the socket poll, before any event of the client. False for
  // a socket that is no WebSocket server.
  bool set_admission(SocketId server, Admission admission);
  // Told at the socket poll, once each time, when the servers stop taking
  // connections for want of descriptors and when they take them again; a
  // change before the watch was set is told once it is.
  void set_descriptor_watch(DescriptorWatch watch) { descriptor_watch_ = std::move(watch); }
  // The port a server listens on or a connection uses locally; -1 when
  // the socket is unknown.
  int local_port(SocketId socket) const;

  // ---- UDP ----

  SocketId create_udp();
  // The first `size` bytes of the buffer (cut at its size) as one datagram;
  // the bytes sent, or -1 (unknown socket, bad address, refused send).
  std::int64_t send_udp(SocketId socket, const std::string& host, int port, Handle buffer, std::int64_t size);

  // ---- Any connection ----

  // Sends the first `size` bytes of the buffer (cut at its size): raw on a
  // TCP connection, as one binary message to a WebSocket server's client,
  // as one text message on the secure client. Bytes sent before a
  // non-blocking connect completes go out once it has. The bytes queued, or
  // -1 when the socket cannot send (unknown, a server, UDP, or too much
  // already waiting). A WebSocket server's client with too much waiting
  // (kMaxPendingSend, or over its share of kMaxServerPendingSend), or one
  // that has taken nothing for the send stall time, is not sent to any
  // more: what has not started to go is let go, it gets a close frame
  // (1013, try again later) where one can still reach it, and it is
  // reported as a disconnect.
  std::int64_t send(SocketId socket, Handle buffer, std::int64_t size);
  // The same for bytes the caller hands over: they go out as they are,
  // with no copy made of them.
  std::int64_t send_bytes(SocketId socket, std::vector<std::uint8_t> bytes);
  // The same bytes to each socket, as send() would send them, copied once
  // for all. How many sockets took them (unknown ones and refusals do not
  // stop the others).
  std::int64_t send_to_each(std::span<const SocketId> sockets, Handle buffer, std::int64_t size);
  // Closes the socket; what was queued is still sent first (for a second at
  // most when the peer reads nothing, and cut short once more than
  // kClosingPerAddress of its address or kMostClosing in all are still
  // closing). A server's clients are closed with it, each reported as a
  // disconnect. False for an unknown socket.
  bool destroy(SocketId socket);
  // Closes a TCP connection once its peer has ended it: what is queued is
  // sent, then what comes in is dropped until the peer closes (a WebSocket
  // server does once it has answered a close frame sent last), for a second
  // at most. Other sockets close as destroy() closes them.
  bool destroy_after_peer(SocketId socket);
  // The program ends: every socket still open is closed as destroy()
  // closes it, a WebSocket with the close code 1001 (going away), and the
  // service waits until every connection closed so far has ended on the
  // wire (a WebSocket peer has answered the close) or `most` has passed,
  // all together. Nothing is reported from then on.
  void close_all(std::chrono::milliseconds most);
  bool exists(SocketId socket) const;
  std::size_t count() const;
  // Who holds the other end of a loopback connection, as the kernel's
  // table of sockets names its owner: for a server's client as it named it
  // when the connection was accepted, before anything was read or answered
  // (a peer that leaves at once cannot escape the answer); for a connection
  // made here, as it names it now. Unknown for a peer elsewhere. A client
  // that has gone is still answered for until its disconnect is delivered,
  // so the handler of its accept, which comes first, gets the answer.
  PeerUser peer_user(SocketId socket) const;

  // Why the last connect or listen failed.
  const std::string& last_error() const { return last_error_; }

  // The network work of one frame: reads, writes, accepts, connects and the
  // events they make, until nothing more is ready (or a few milliseconds
  // have gone). Runs by itself at the socket-poll point; what the frame
  // sent on a raw connection after it leaves at the end of the frame's work.
  void poll();

 private:
  SocketId start_connect(const std::string& host, int port, bool secure, const std::string& path);
  SocketId open_server(int port, int max_clients, ListenOn on, bool websocket, WhenFull when_full);
  void hook_into_frame();

  Runtime& runtime_;
  std::unique_ptr<net_detail::Hub> hub_;
  bool hooked_ = false;
  bool nonblocking_ = false;
  int connect_timeout_ms_ = kDefaultConnectTimeoutMs;
  std::string last_error_;
  DescriptorWatch descriptor_watch_;
  bool told_servers_wait_ = false;
};

}  // namespace rt

// Inside the socket service: the I/O context, the table of sockets by id and
// the events they report. Only the files of src/runtime/net include this.
#pragma once

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "runtime/net/descriptor_room.h"
#include "runtime/net/sockets.h"

namespace rt::net_detail {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Bytes = std::vector<std::uint8_t>;
// The bytes of a message, never changed once made: one copy serves every
// socket it goes out on.
using SharedBytes = std::shared_ptr<const Bytes>;

// How long a connection closed by the program waits for the peer: a
// WebSocket for its closing answer, a TCP connection for its queue to drain.
// The same bounds a close its peer began.
constexpr auto kCloseGrace = std::chrono::milliseconds(1000);
// Connections still closing (closed, or their peer's close begun, and their
// socket not yet ended) one peer address may have, and all together: as
// many as a WebSocket server may have clients, a quarter of them of one
// address. A newcomer beyond ends the oldest at once, its grace cut short,
// so that peers that never answer a close cannot fill the descriptor table.
constexpr std::size_t kClosingPerAddress = 32;
constexpr std::size_t kMostClosing = 128;

class Hub;

// One socket of the table.
class Endpoint : public std::enable_shared_from_this<Endpoint> {
 public:
  explicit Endpoint(Hub& hub) : hub_(hub) {}
  virtual ~Endpoint() = default;
  Endpoint(const Endpoint&) = delete;
  Endpoint& operator=(const Endpoint&) = delete;

  SocketId id = kNoSocket;
  // The server that accepted this client, if any.
  SocketId server = kNoSocket;
  // Closed by the program or gone: nothing more is reported for it.
  bool finished = false;
  // Closed because the program ends: a WebSocket's close says so.
  bool going_away = false;
  // Who held the peer's end when a server accepted this client, and the
  // error of the lookup that could not tell.
  std::optional<PeerUser> accepted_peer_user;
  int peer_user_error = 0;

  virtual int local_port() const = 0;
  // Queues bytes to go out; false when this socket cannot send them.
  virtual bool send(SharedBytes /*bytes*/) { return false; }
  // The same, for bytes that go to many sockets at once: `wire` holds them
  // as they go on the wire, made by the first socket of a kind that frames
  // them and taken as they are by the others.
  virtual bool send_shared(SharedBytes bytes, SharedBytes& /*wire*/) { return send(std::move(bytes)); }
  // Starts writing what was queued since the last write began.
  virtual void flush() {}
  // The program closes it: no event follows.
  virtual void close() = 0;
  // A connection still closing ends at once, its socket closed, what it
  // waited for or still had to send let go.
  virtual void cut() { close(); }
  // The connection is over on the wire: its socket is closed.
  virtual bool ended() const { return true; }
  // The TCP socket under a connection; null for servers and UDP.
  virtual const tcp::socket* tcp_socket() const { return nullptr; }
  // Where its peer is, as address_text writes it; empty without a peer.
  virtual std::string peer_address() const;

 protected:
  Hub& hub_;
};

// A connect in progress: resolving and connecting within the time-out. The
// outcome is told once.
struct ConnectAttempt {
  bool settled = false;
  bool succeeded = false;
  std::string error;
  bool blocking = false;  // the caller waits; no connect event
};

class Listener;

// What waits to go out to the clients of one server, all together.
struct SendBudget {
  std::size_t pending = 0;
};

class Hub {
 public:
  using Clock = std::chrono::steady_clock;

  Hub(Runtime& runtime);
  ~Hub();
  Hub(const Hub&) = delete;
  Hub& operator=(const Hub&) = delete;

  asio::io_context io;
  Runtime& runtime;

  // Enters the endpoint under a new id.
  SocketId add(std::shared_ptr<Endpoint> endpoint);
  Endpoint* find(SocketId id) const;
  template <class T>
  T* find_as(SocketId id) const {
    return dynamic_cast<T*>(find(id));
  }
  // Takes it out of the table (and out of its server's clients).
  void forget(SocketId id);
  // The program has closed it, or its peer began to: end() waits for it.
  // One beyond the bounds of those still closing cuts the oldest short.
  void closing(std::shared_ptr<Endpoint> endpoint);
  // The program ends: every socket is closed, and the peers' answers are
  // waited for until every closed connection has ended or `most` has
  // passed. Nothing is reported from then on.
  void end(std::chrono::milliseconds most);
  std::size_t count() const { return table_.size(); }

  // Events; nothing is reported while the service shuts down.
  void report_accept(SocketId server, SocketId client, int port, const std::string& ip,
                     const std::optional<std::string>& origin);
  void report_data(SocketId id, std::span<const std::uint8_t> bytes);
  // Reports the socket gone and forgets it; `reason` when the service
  // ended it itself.
  void report_disconnect(SocketId id, std::string_view reason = {});
  void report_connect(SocketId id, bool succeeded);
  // Connections wait in the server's queue while all its places are taken.
  void report_full(SocketId server, int port);
  // Who held the peer's end of an accepted client gone from the table whose
  // disconnect is yet to be delivered: its accept, delivered first, may
  // still be asked about.
  std::optional<PeerUser> departed_peer_user(SocketId id) const;

  // Runs the I/O context until done() holds or the deadline has passed.
  void run_until(const std::function<bool()>& done, std::chrono::steady_clock::time_point deadline);
  void poll();
  // Blocks until one socket handler has run (true) or `most` has passed
  // (false), in one sleep of the thread.
  bool wait(std::chrono::microseconds most);
  // The endpoint's queued messages go out together at the next flush: the
  // socket poll, or the end of the frame's work.
  void flush_later(std::shared_ptr<Endpoint> endpoint);
  void flush();
  // The frame's flush at the end of its work, which sleeps while nothing
  // waits to go out.
  void set_frame_flush(std::uint64_t hook) { frame_flush_ = hook; }

  // The TLS settings of the secure client; a new context once the trusted
  // certificates change, kept alive by the connections made with the old.
  std::shared_ptr<asio::ssl::context> client_tls();
  void set_trusted_certificates(std::string pem_path);

  bool shutting_down() const { return shutting_down_; }

  // A connection let go of this much memory (a large message's buffer):
  // once enough has gone, the allocator hands its free pages back to the
  // system, so that clients that came and went leave the program no larger.
  void freed_large(std::size_t bytes) { freed_since_trim_ += bytes; }

  // A server's client that takes nothing of what waits for it for this
  // long is closed.
  std::chrono::milliseconds send_stall{Sockets::kDefaultSendStallMs};

  // The servers take a newcomer only while the descriptor table keeps its
  // reserve.
  DescriptorRoom descriptors;

 private:
  bool silent() const { return shutting_down_ || ending_; }
  void give_memory_back();

  std::map<SocketId, std::shared_ptr<Endpoint>> table_;
  std::map<SocketId, PeerUser> departed_peer_users_;
  // Closed by the program (or by their peer) and perhaps still waiting for
  // their peers, oldest first, with their peers' addresses.
  struct Closing {
    std::weak_ptr<Endpoint> endpoint;
    std::string address;
  };
  // Forgets those over; the rest are still closing.
  void forget_ended();
  std::vector<Closing> closing_;
  std::vector<std::shared_ptr<Endpoint>> flush_due_;
  std::vector<std::shared_ptr<Endpoint>> flushing_;
  std::uint64_t frame_flush_ = 0;  // the hook's id, 0 before the frame has one
  bool frame_flush_asleep_ = false;
  // The last wait ended on its deadline with no handler run, and nothing has
  // been opened, closed or queued to send since: the poll right after it
  // would only ask the reactor again what it has just answered.
  bool quiet_since_wait_ = false;
  SocketId next_id_ = 1;
  bool shutting_down_ = false;
  bool ending_ = false;
  std::size_t freed_since_trim_ = 0;
  // Set at the poll that found enough freed: the pages go back at the next
  // one, after the frame between has let go of the copies it delivered.
  bool trim_due_ = false;
  Clock::time_point next_trim_{};
  std::string trusted_pem_;
  std::shared_ptr<asio::ssl::context> client_tls_;
};

// The address text of a peer, an IPv4 address mapped into IPv6 written as
// the IPv4 address it is.
std::string address_text(const asio::ip::address& address);
// Whether the socket's peer is on a loopback address of this machine.
bool is_loopback_peer(const tcp::socket& socket);
// Who holds the peer's end of a loopback connection now, as the kernel
// names the owner of the socket with its two ends; Unknown for a peer
// elsewhere, or when the lookup failed (`error`: the system's error
// number, when it gave one).
PeerUser peer_user_of(const tcp::socket& socket, int* error = nullptr);

// Of a WebSocket server's places, those only this machine's clients may
// take (an eighth of them at most).
constexpr std::size_t kLoopbackPlaces = 8;

// Resolves host and connects socket to it within timeout_ms, then calls
// done(error text, empty on success) once. `keep` lives until then.
void connect_within(std::shared_ptr<void> keep, tcp::socket& socket, const std::string& host, int port,
                    int timeout_ms, std::function<void(std::string)> done);

// Makers of the kinds of sockets that live in their own files.
std::shared_ptr<Endpoint> make_secure_websocket(Hub& hub, std::shared_ptr<ConnectAttempt> attempt,
                                                const std::string& host, int port, const std::string& path,
                                                int timeout_ms);
// Takes an accepted socket through the WebSocket handshake; on success it
// enters the table and reports the accept.
void start_websocket_session(Hub& hub, Listener& server, tcp::socket socket);

// A WebSocket server's client still sending its request.
struct HandshakeGoing {
  std::string address;
  bool loopback = false;
  // Past its first-byte time and its request still not whole: slow, one
  // that may give its place to others that wait.
  bool slow = false;
};
// Whether a WebSocket server with these handshakes going takes the next
// connection from the system's queue: fewer than 32 in all, no address over
// its 8, those from outside this machine not over their 24, and a place for
// each of them among the server's `places_free` (its clients' places not
// taken). Those beyond stay queued until a place comes free.
bool handshakes_take_more(std::span<const HandshakeGoing> going, std::size_t places_free = SIZE_MAX);
// Which of the handshakes going (oldest first, a newcomer last) gives its
// place up: the oldest slow one of an address over its fill, else of those
// from outside over their share, else, when all places are taken and
// connections wait in the queue, the oldest slow one (outside first).
// Nothing else is ended before its own time is over.
std::optional<std::size_t> handshake_to_end(std::span<const HandshakeGoing> going, bool newcomers_wait);

// A server: accepts clients up to its limit, on one address or two.
class Listener : public Endpoint {
 public:
  Listener(Hub& hub, int max_clients, bool websocket, WhenFull when_full);
  bool open(int port, ListenOn on, std::string& error);
  // Starts accepting on every address that is not accepting already (while
  // a waiting server has room).
  void accept_next();
  int local_port() const override { return port_; }
  void close() override;
  // A client is gone: a waiting server takes the next.
  void client_left(SocketId client);

  bool websocket() const { return websocket_; }
  // Clients, and WebSocket clients whose request has come and whose
  // answer goes out, count alike; those still sending their request do not.
  // A client whose close has begun holds none.
  bool full() const { return clients.size() + accepting >= static_cast<std::size_t>(max_clients_); }
  // Whether a client from such an address may take a place: a WebSocket
  // server keeps its last few for this machine's clients.
  bool has_place(bool loopback) const;
  // Who may be answered, asked before the answer; anyone with a place when
  // unset.
  Admission admission;
  std::set<SocketId> clients;
  std::shared_ptr<SendBudget> send_budget = std::make_shared<SendBudget>();
  std::size_t accepting = 0;
  // WebSocket clients still sending their request, oldest first (some may
  // be over): a pool of their own, apart from the clients' places.
  std::deque<std::weak_ptr<Endpoint>> handshakes;
  // Whether the handshakes going leave room to take the next connection.
  bool takes_handshakes();
  // Ends the handshake that gives its place up, if one does.
  void weigh_handshakes();
  // A handshake is over: the next connection may be taken.
  void handshake_left();
  // Tells the program once that connections wait while every place is
  // taken; told again once a place has come free and been taken.
  void tell_if_full();

 private:
  struct Address {
    explicit Address(asio::io_context& io) : acceptor(io) {}
    tcp::acceptor acceptor;
    bool accepting = false;
    // Waiting for a connection to come into the queue, while taking none.
    bool watched = false;
  };
  bool bind(Address& address, const tcp::endpoint& where, bool dual_stack, boost::system::error_code& ec);
  // Connections wait in the system's queue of one of its addresses.
  bool newcomers_wait();
  // Weighs the handshakes again once a connection comes into the queue.
  void watch_for_newcomers();
  bool bind_both_loopbacks(int port, boost::system::error_code& ec, std::string& where);
  void accept_on(std::size_t index);
  void take(tcp::socket socket);
  // The descriptor table has no room to spare (or the system said so):
  // newcomers wait in the queue, and the table is looked at again a moment
  // later.
  void wait_for_descriptors();

  std::deque<Address> addresses_;
  // Accepted while a waiting server was full (one per address at most):
  // taken, in order, as places come free.
  std::deque<tcp::socket> waiting_;
  int port_ = 0;
  int max_clients_;
  bool websocket_;
  WhenFull when_full_;
  asio::steady_timer descriptors_again_{hub_.io};
  bool awaiting_descriptors_ = false;
  bool full_told_ = false;
};

// Messages waiting to go out: one at a time (front, pop), or all that wait
// in one gathered write (take_batch, finish_batch).
class Outbox {
 public:
  // Both or neither; false beyond kMaxPendingSend unless `unlimited`.
  bool push(SharedBytes bytes, SharedBytes more = nullptr, bool unlimited = false);
  // Nothing waits that is not being written already.
  bool empty() const { return queue_.empty(); }
  const Bytes& front() const { return *queue_.front(); }
  void pop();
  // Lets go of what waits and is not being written; the bytes let go.
  std::size_t drop_waiting();
  // Every waiting message, in order; the buffers stay valid until
  // finish_batch, which tells how many bytes the batch held.
  std::span<const asio::const_buffer> take_batch();
  std::size_t finish_batch();
  // The bytes waiting and being written.
  std::size_t pending() const { return pending_; }
  bool writing = false;

 private:
  std::deque<SharedBytes> queue_;
  std::vector<SharedBytes> batch_;
  std::vector<asio::const_buffer> gather_;
  std::size_t pending_ = 0;  // waiting and being written
};

}  // namespace rt::net_detail

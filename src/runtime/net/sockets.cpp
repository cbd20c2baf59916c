#include "runtime/net/sockets.h"

#include <poll.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>

#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/instances.h"
#include "runtime/net/net_hub.h"
#include "runtime/net/socket_table.h"
#include "runtime/runtime.h"

// [[gnu::hot]]: run by every frame, idle or not, and laid out with the
// rest of that code (CMakeLists.txt), so a frame touches few pages of it.

namespace rt {

namespace net_detail {

namespace {

using Clock = std::chrono::steady_clock;

// A poll runs what is ready until nothing is, but gives the frame back
// after this long, so a peer that never stops sending cannot hold it. A
// handler is short (one read of a chunk, one write), so the poll ends soon
// after; a quarter of a frame at 60 frames a second.
constexpr auto kPollBudget = std::chrono::milliseconds(4);
constexpr std::size_t kReadChunk = 64 * 1024;
// What may wait on a TCP socket for the frame's flush: more is written at
// once. A frame that sends little still writes once, at its end.
constexpr std::size_t kWriteEarly = 32 * 1024;
// Memory let go by connections before the allocator is asked to give its
// free pages back, and how often at most (it walks the whole heap).
constexpr std::size_t kGiveBackAfter = 1024 * 1024;
constexpr auto kGiveBackEvery = std::chrono::seconds(1);

bool valid_port(int port) { return port >= 0 && port <= 65535; }

// A raw TCP connection, made by a connect or accepted by a server.
class TcpStream : public Endpoint {
 public:
  TcpStream(Hub& hub, tcp::socket socket) : Endpoint(hub), socket_(std::move(socket)) {}

  tcp::socket& socket() { return socket_; }
  bool connected = false;

  int local_port() const override {
    boost::system::error_code ec;
    const auto local = socket_.local_endpoint(ec);
    return ec ? -1 : local.port();
  }

  void on_connected() {
    connected = true;
    socket_.set_option(tcp::no_delay(true), ignored_);
    // A write takes what the socket takes at once and never waits for room.
    socket_.non_blocking(true, ignored_);
    read_next();
    write_next();
  }

  // What the frame sends leaves in one write at its end, not one write a
  // message; but once kWriteEarly bytes wait, they are written at once, so
  // the peer works on the first requests of a long frame while the frame
  // makes the rest instead of idling until it ends.
  bool send(SharedBytes bytes) override {
    if (finished || !outbox_.push(std::move(bytes))) return false;
    if (!connected || outbox_.writing) return true;
    if (outbox_.pending() >= kWriteEarly) {
      write_next();
    } else if (!flush_due_) {
      flush_due_ = true;
      hub_.flush_later(shared_from_this());
    }
    return true;
  }

  void flush() override {
    flush_due_ = false;
    if (connected) write_next();
  }

  bool ended() const override { return !socket_.is_open(); }
  const tcp::socket* tcp_socket() const override { return &socket_; }
  void cut() override { shut(); }

  void close() override {
    if (hub_.shutting_down()) return shut();
    finished = true;
    closing_ = true;
    if (!connected) return shut();
    // What is queued still goes out and the last write shuts the socket, but
    // a peer that reads nothing more is not waited for long.
    write_next();
    if (outbox_.writing) shut_later();
  }

  // What is queued goes out; then the socket stays open, its input read and
  // dropped, until the peer ends the connection (a WebSocket server does
  // once it has answered a close frame), for a short while at most.
  void close_after_peer() {
    await_peer_ = true;
    finished = true;
    closing_ = true;
    if (!connected) return shut();
    write_next();
    shut_later();
  }

  void read_next() {
    auto self = std::static_pointer_cast<TcpStream>(shared_from_this());
    socket_.async_read_some(asio::buffer(inbox_), [self](boost::system::error_code ec, std::size_t n) {
      if (self->finished && !self->await_peer_) return;
      if (ec) {
        self->shut();
        if (!self->finished) self->hub_.report_disconnect(self->id);
        return;
      }
      if (!self->finished) self->hub_.report_data(self->id, std::span(self->inbox_.data(), n));
      self->read_next();
    });
  }

 private:
  void write_next() {
    while (!outbox_.writing) {
      if (outbox_.empty()) {
        if (closing_ && !await_peer_) shut();
        return;
      }
      outbox_.writing = true;
      // Everything queued by now, in one gathered write; what comes while it
      // is on its way follows as the next. What the socket takes at once is
      // written now, with no operation set up and completed later for it;
      // the rest goes the asynchronous way, once the socket has room.
      const std::span<const asio::const_buffer> batch = outbox_.take_batch();
      rest_.assign(batch.begin(), batch.end());
      std::span<asio::const_buffer> rest(rest_);
      boost::system::error_code ec;
      while (!rest.empty()) {
        std::size_t sent = socket_.write_some(rest, ec);
        if (ec) break;
        while (!rest.empty() && sent >= rest.front().size()) {
          sent -= rest.front().size();
          rest = rest.subspan(1);
        }
        if (!rest.empty()) rest.front() += sent;
      }
      if (rest.empty()) {
        outbox_.writing = false;
        outbox_.finish_batch();
        continue;
      }
      if (ec != asio::error::would_block && ec != asio::error::try_again) return written(ec);
      auto self = std::static_pointer_cast<TcpStream>(shared_from_this());
      asio::async_write(socket_, rest, [self](boost::system::error_code ec, std::size_t) {
        self->written(ec);
        if (!ec) self->write_next();
      });
      return;
    }
  }

  // The batch under way is over, written or failed.
  void written(const boost::system::error_code& ec) {
    outbox_.writing = false;
    outbox_.finish_batch();
    if (!ec) return;
    // The read side reports the loss.
    socket_.cancel(ignored_);
    if (closing_) shut();
  }

  void shut_later() {
    close_timer_.expires_after(kCloseGrace);
    close_timer_.async_wait([self = std::static_pointer_cast<TcpStream>(shared_from_this())](
                                boost::system::error_code ec) {
      if (!ec) self->shut();
    });
  }

  void shut() {
    close_timer_.cancel();
    socket_.shutdown(tcp::socket::shutdown_both, ignored_);
    socket_.close(ignored_);
  }

  tcp::socket socket_;
  std::array<std::uint8_t, kReadChunk> inbox_{};
  Outbox outbox_;
  // The batch's buffers as far as they are not written yet.
  std::vector<asio::const_buffer> rest_;
  bool flush_due_ = false;
  asio::steady_timer close_timer_{hub_.io};
  bool closing_ = false;
  bool await_peer_ = false;
  boost::system::error_code ignored_;
};

class UdpSocket : public Endpoint {
 public:
  explicit UdpSocket(Hub& hub) : Endpoint(hub), socket_(hub.io) {}

  int local_port() const override {
    boost::system::error_code ec;
    const auto local = socket_.local_endpoint(ec);
    return ec ? -1 : local.port();
  }

  std::int64_t send_to(const std::string& host, int port, std::span<const std::uint8_t> bytes) {
    boost::system::error_code ec;
    asio::ip::udp::resolver resolver(hub_.io);
    const auto found = resolver.resolve(host, std::to_string(port), ec);
    if (ec || found.empty()) return -1;
    const asio::ip::udp::endpoint to = *found.begin();
    if (!socket_.is_open() || socket_.local_endpoint(ec).protocol() != to.protocol()) {
      socket_.close(ec);
      socket_.open(to.protocol(), ec);
      if (ec) return -1;
    }
    const std::size_t sent = socket_.send_to(asio::buffer(bytes.data(), bytes.size()), to, 0, ec);
    return ec ? -1 : static_cast<std::int64_t>(sent);
  }

  void close() override {
    finished = true;
    boost::system::error_code ignored;
    socket_.close(ignored);
  }

 private:
  asio::ip::udp::socket socket_;
};

}  // namespace

// ---- Pieces shared by the kinds of sockets ----

std::string address_text(const asio::ip::address& address) {
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string();
  return address.to_string();
}

std::string Endpoint::peer_address() const {
  const tcp::socket* socket = tcp_socket();
  if (!socket) return {};
  boost::system::error_code ec;
  const tcp::endpoint peer = socket->remote_endpoint(ec);
  return ec ? std::string() : address_text(peer.address());
}

bool is_loopback_peer(const tcp::socket& socket) {
  boost::system::error_code ec;
  asio::ip::address address = socket.remote_endpoint(ec).address();
  if (ec) return false;
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  return address.is_loopback();
}

namespace {

TableEndpoint table_endpoint(const tcp::endpoint& endpoint) {
  TableEndpoint out;
  const asio::ip::address address = endpoint.address();
  out.address = address.is_v4() ? asio::ip::make_address_v6(asio::ip::v4_mapped, address.to_v4()).to_bytes()
                                : address.to_v6().to_bytes();
  out.port = endpoint.port();
  return out;
}

}  // namespace

PeerUser peer_user_of(const tcp::socket& socket, int* error) {
  if (!is_loopback_peer(socket)) return PeerUser::Unknown;
  boost::system::error_code ec;
  const auto here = socket.local_endpoint(ec);
  if (ec) return PeerUser::Unknown;
  const auto there = socket.remote_endpoint(ec);
  if (ec) return PeerUser::Unknown;
  // The peer's socket is the one whose ends are this one's, turned round.
  const SocketOwner owner = system_socket_owner(table_endpoint(there), table_endpoint(here));
  switch (owner.found) {
    case SocketOwner::Found::Held:
      return owner.user == static_cast<std::uint32_t>(::geteuid()) ? PeerUser::Own : PeerUser::Other;
    case SocketOwner::Found::Unheld:
    case SocketOwner::Found::None:
      return PeerUser::Gone;
    case SocketOwner::Found::Failed:
      if (error) *error = owner.error;
      break;
  }
  return PeerUser::Unknown;
}

bool Outbox::push(SharedBytes bytes, SharedBytes more, bool unlimited) {
  const std::size_t size = bytes->size() + (more ? more->size() : 0);
  if (!unlimited && pending_ + size > Sockets::kMaxPendingSend) return false;
  pending_ += size;
  queue_.push_back(std::move(bytes));
  if (more) queue_.push_back(std::move(more));
  return true;
}

void Outbox::pop() {
  pending_ -= queue_.front()->size();
  queue_.pop_front();
}

std::size_t Outbox::drop_waiting() {
  std::size_t size = 0;
  for (const SharedBytes& bytes : queue_) size += bytes->size();
  queue_.clear();
  pending_ -= size;
  return size;
}

std::span<const asio::const_buffer> Outbox::take_batch() {
  for (SharedBytes& bytes : queue_) {
    gather_.push_back(asio::buffer(*bytes));
    batch_.push_back(std::move(bytes));
  }
  queue_.clear();
  return gather_;
}

std::size_t Outbox::finish_batch() {
  std::size_t size = 0;
  for (const SharedBytes& bytes : batch_) size += bytes->size();
  pending_ -= size;
  batch_.clear();
  gather_.clear();
  return size;
}

namespace {

// Whether a connect under way on the socket has got through by now. The
// sockets are polled only at the frame's socket point: a frame loop held up
// past the deadline may find a connect that was over long ago, and its
// answer not yet read.
bool connected_by_now(tcp::socket& socket) {
  pollfd watched{socket.native_handle(), POLLOUT, 0};
  if (::poll(&watched, 1, 0) != 1 || (watched.revents & (POLLERR | POLLHUP)) || !(watched.revents & POLLOUT))
    return false;
  int error = 0;
  socklen_t length = sizeof error;
  return ::getsockopt(socket.native_handle(), SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

}  // namespace

void connect_within(std::shared_ptr<void> keep, tcp::socket& socket, const std::string& host, int port,
                    int timeout_ms, std::function<void(std::string)> done) {
  struct Attempt {
    explicit Attempt(asio::io_context& io) : resolver(io), timer(io) {}
    tcp::resolver resolver;
    asio::steady_timer timer;
    bool over = false;
    bool connecting = false;
    bool timed_out = false;
  };
  auto& io = static_cast<asio::io_context&>(socket.get_executor().context());
  auto attempt = std::make_shared<Attempt>(io);
  auto finish = [attempt, keep, done = std::move(done)](std::string error) {
    if (attempt->over) return;
    attempt->over = true;
    attempt->timer.cancel();
    attempt->resolver.cancel();
    done(std::move(error));
  };
  attempt->timer.expires_after(std::chrono::milliseconds(timeout_ms));
  attempt->timer.async_wait([attempt, &socket](boost::system::error_code ec) {
    // Cancelled, or expired while a finished connect's handler was already
    // queued: the connect decided, and its socket stays as it is.
    if (ec || attempt->over) return;
    // Its handler comes with the next look at the socket.
    if (attempt->connecting && connected_by_now(socket)) return;
    // Only what is still under way is stopped; a connect that completed in
    // the meantime keeps its result, and its handler tells which.
    attempt->timed_out = true;
    attempt->resolver.cancel();
    boost::system::error_code ignored;
    socket.cancel(ignored);
  });
  attempt->resolver.async_resolve(
      host, std::to_string(port),
      [finish, &socket, attempt](boost::system::error_code ec, tcp::resolver::results_type found) {
        if (attempt->over) return;
        if (attempt->timed_out) return finish("timed out");
        if (ec) return finish("cannot resolve the host: " + ec.message());
        attempt->connecting = true;
        asio::async_connect(
            socket, found,
            // No further address is tried once the time is up.
            [attempt](const boost::system::error_code&, const tcp::endpoint&) { return !attempt->timed_out; },
            [finish, attempt, &socket](boost::system::error_code connect_ec, const tcp::endpoint&) {
              if (!connect_ec) return finish(std::string());
              boost::system::error_code ignored;
              socket.close(ignored);
              finish(attempt->timed_out ? "timed out" : connect_ec.message());
            });
      });
}

// ---- Listener ----

Listener::Listener(Hub& hub, int max_clients, bool websocket, WhenFull when_full)
    : Endpoint(hub), max_clients_(std::max(max_clients, 0)), websocket_(websocket), when_full_(when_full) {}

bool Listener::bind(Address& address, const tcp::endpoint& where, bool dual_stack, boost::system::error_code& ec) {
  tcp::acceptor& acceptor = address.acceptor;
  boost::system::error_code ignored;
  acceptor.close(ignored);
  acceptor.open(where.protocol(), ec);
  if (ec) return false;
  acceptor.set_option(tcp::acceptor::reuse_address(true), ignored);
  if (where.address().is_v6()) {
    acceptor.set_option(asio::ip::v6_only(!dual_stack), ec);
    // An IPv6-only socket must really be one; a dual-stack one may fall back.
    if (ec && !dual_stack) return false;
  }
  acceptor.bind(where, ec);
  // The system's own most (4096 as a rule): a burst far beyond a server's
  // clients waits there while the server takes none.
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  return !ec;
}

bool Listener::bind_both_loopbacks(int port, boost::system::error_code& ec, std::string& where) {
  // A free port of 127.0.0.1 may be taken on ::1: another free one is tried.
  const int attempts = port == 0 ? 16 : 1;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    addresses_.clear();
    Address& v4 = addresses_.emplace_back(hub_.io);
    if (!bind(v4, {asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)}, false, ec)) {
      where = "127.0.0.1";
      return false;
    }
    const unsigned short taken = v4.acceptor.local_endpoint(ec).port();
    if (ec) return false;
    Address& v6 = addresses_.emplace_back(hub_.io);
    if (bind(v6, {asio::ip::address_v6::loopback(), taken}, false, ec)) return true;
    // An address this machine does not have, nobody else can hold either.
    if (ec == boost::system::errc::address_family_not_supported || ec == boost::system::errc::address_not_available) {
      addresses_.pop_back();
      return true;
    }
    where = "[::1]";
    if (ec != boost::system::errc::address_in_use) return false;
  }
  return false;
}

bool Listener::open(int port, ListenOn on, std::string& error) {
  boost::system::error_code ec;
  std::string where;
  const auto p = static_cast<unsigned short>(port);
  bool bound = false;
  addresses_.clear();
  if (on == ListenOn::BothLoopbacks) {
    bound = bind_both_loopbacks(port, ec, where);
  } else {
    Address& only = addresses_.emplace_back(hub_.io);
    bound = on == ListenOn::Loopback
                ? bind(only, {asio::ip::address_v4::loopback(), p}, false, ec)
                : bind(only, {asio::ip::address_v6::any(), p}, true, ec) ||
                      bind(only, {asio::ip::address_v4::any(), p}, false, ec);
  }
  if (!bound) {
    addresses_.clear();
    error = (where.empty() ? "cannot listen on port " + std::to_string(port)
                           : "cannot listen on " + where + ":" + std::to_string(port)) +
            ": " + ec.message();
    return false;
  }
  port_ = addresses_.front().acceptor.local_endpoint(ec).port();
  return true;
}

void Listener::accept_next() {
  for (std::size_t index = 0; index < addresses_.size(); ++index) {
    if (addresses_[index].accepting) continue;
    // Clients beyond the limit of a waiting server stay in the system's
    // queue, first come first taken.
    if (when_full_ == WhenFull::Wait && (full() || !waiting_.empty())) return;
    // So do a WebSocket server's while its handshakes going and its
    // clients have no room.
    if (websocket_ && !takes_handshakes()) return;
    // And everyone's while the program's own work needs what is left of
    // the descriptor table: each address takes one more at most before the
    // next look.
    if (!hub_.descriptors.spare()) return wait_for_descriptors();
    accept_on(index);
  }
}

void Listener::wait_for_descriptors() {
  if (awaiting_descriptors_) return;
  awaiting_descriptors_ = true;
  // No event says that the rest of the program let a descriptor go.
  descriptors_again_.expires_after(std::chrono::milliseconds(50));
  descriptors_again_.async_wait([self = std::static_pointer_cast<Listener>(shared_from_this())](
                                    boost::system::error_code ec) {
    self->awaiting_descriptors_ = false;
    if (!ec && !self->finished) self->accept_next();
  });
}

void Listener::accept_on(std::size_t index) {
  auto self = std::static_pointer_cast<Listener>(shared_from_this());
  addresses_[index].accepting = true;
  addresses_[index].acceptor.async_accept([self, index](boost::system::error_code ec, tcp::socket socket) {
    if (self->finished) return;
    self->addresses_[index].accepting = false;
    // The table was full after all: the connection stays queued.
    if (ec == asio::error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system ||
        ec == asio::error::no_buffer_space || ec == asio::error::no_memory) {
      // Only the program's own table is its count's to judge.
      if (ec == asio::error::no_descriptors) self->hub_.descriptors.table_full();
      return self->wait_for_descriptors();
    }
    if (!ec) {
      self->hub_.descriptors.taken(socket.native_handle());
      // A WebSocket client without a place is refused by its session,
      // which says why.
      if (self->websocket_ || !self->full()) {
        self->take(std::move(socket));
      } else if (self->when_full_ == WhenFull::Wait) {
        // Both addresses may have had one on its way when the last place went.
        self->waiting_.push_back(std::move(socket));
      } else {
        boost::system::error_code ignored;
        socket.close(ignored);
      }
    }
    if (ec != asio::error::operation_aborted) self->accept_next();
  });
}

bool Listener::has_place(bool loopback) const {
  const std::size_t reserved = websocket_ && !loopback ? std::min<std::size_t>(kLoopbackPlaces, max_clients_ / 8) : 0;
  return clients.size() + accepting + reserved < static_cast<std::size_t>(max_clients_);
}

void Listener::take(tcp::socket socket) {
  if (websocket_) return start_websocket_session(hub_, *this, std::move(socket));
  boost::system::error_code endpoint_ec;
  const std::string ip = address_text(socket.remote_endpoint(endpoint_ec).address());
  auto client = std::make_shared<TcpStream>(hub_, std::move(socket));
  client->accepted_peer_user = peer_user_of(client->socket(), &client->peer_user_error);
  client->server = id;
  const SocketId client_id = hub_.add(client);
  clients.insert(client_id);
  hub_.report_accept(id, client_id, port_, ip, std::nullopt);
  client->on_connected();
}

void Listener::client_left(SocketId client) {
  clients.erase(client);
  if (finished) return;
  // A WebSocket server full of clients takes the next from the queue.
  if (websocket_) return accept_next();
  if (when_full_ != WhenFull::Wait) return;
  while (!waiting_.empty() && !full()) {
    tcp::socket next = std::move(waiting_.front());
    waiting_.pop_front();
    take(std::move(next));
  }
  accept_next();
}

void Listener::close() {
  finished = true;
  boost::system::error_code ignored;
  for (Address& address : addresses_) address.acceptor.close(ignored);
  for (tcp::socket& socket : waiting_) socket.close(ignored);
  waiting_.clear();
  descriptors_again_.cancel();
  const std::set<SocketId> dropped = std::move(clients);
  clients.clear();
  for (SocketId client : dropped) {
    if (Endpoint* endpoint = hub_.find(client)) {
      endpoint->close();
      // Out of the table, its closing may still wait for the peer: the
      // service's end cuts it then, as any the program closed.
      hub_.closing(endpoint->shared_from_this());
    }
    hub_.report_disconnect(client);
  }
}

// ---- Hub ----

Hub::Hub(Runtime& runtime_in) : runtime(runtime_in) {}

Hub::~Hub() {
  shutting_down_ = true;
  flush_due_.clear();
  for (auto& [id, endpoint] : table_) {
    // Clients still in their handshake are in no table but their server's.
    if (auto* listener = dynamic_cast<Listener*>(endpoint.get()))
      for (const std::weak_ptr<Endpoint>& entry : listener->handshakes)
        if (const std::shared_ptr<Endpoint> client = entry.lock()) client->close();
    endpoint->close();
  }
  table_.clear();
  // Closed earlier and not yet over: cut now.
  for (const Closing& entry : closing_)
    if (const std::shared_ptr<Endpoint> endpoint = entry.endpoint.lock()) endpoint->close();
  closing_.clear();
  // The operations those closes ended are answered now: one a connection
  // had waiting behind another would otherwise keep it alive past the hub.
  io.restart();
  for (int round = 0; round < 16 && io.poll() > 0; ++round) {
  }
}

SocketId Hub::add(std::shared_ptr<Endpoint> endpoint) {
  quiet_since_wait_ = false;
  const SocketId id = next_id_++;
  endpoint->id = id;
  table_.emplace(id, std::move(endpoint));
  return id;
}

Endpoint* Hub::find(SocketId id) const {
  auto found = table_.find(id);
  return found == table_.end() ? nullptr : found->second.get();
}

void Hub::forget(SocketId id) {
  quiet_since_wait_ = false;
  auto found = table_.find(id);
  if (found == table_.end()) return;
  const SocketId server = found->second->server;
  table_.erase(found);
  if (auto* listener = find_as<Listener>(server)) listener->client_left(id);
}

void Hub::forget_ended() {
  std::erase_if(closing_, [](const Closing& entry) {
    const std::shared_ptr<Endpoint> found = entry.endpoint.lock();
    return !found || found->ended();
  });
}

void Hub::closing(std::shared_ptr<Endpoint> endpoint) {
  quiet_since_wait_ = false;
  forget_ended();
  std::string address = endpoint->peer_address();
  closing_.push_back({endpoint, std::move(address)});
  // The program's end waits for every one of them, within its own time.
  if (ending_) return;
  const auto cut = [this](std::vector<Closing>::iterator entry) {
    if (const std::shared_ptr<Endpoint> oldest = entry->endpoint.lock()) oldest->cut();
    closing_.erase(entry);
  };
  const std::string of = closing_.back().address;
  const auto of_address = [&of](const Closing& entry) { return entry.address == of; };
  if (static_cast<std::size_t>(std::count_if(closing_.begin(), closing_.end(), of_address)) > kClosingPerAddress)
    cut(std::find_if(closing_.begin(), closing_.end(), of_address));
  const auto with_peer = [](const Closing& entry) { return !entry.address.empty(); };
  if (static_cast<std::size_t>(std::count_if(closing_.begin(), closing_.end(), with_peer)) > kMostClosing)
    cut(std::find_if(closing_.begin(), closing_.end(), with_peer));
}

void Hub::end(std::chrono::milliseconds most) {
  const auto deadline = Clock::now() + most;
  ending_ = true;
  flush();
  std::vector<std::shared_ptr<Endpoint>> open;
  for (const auto& [id, endpoint] : table_) open.push_back(endpoint);
  // Clients before servers, which would close their clients once more.
  std::stable_partition(open.begin(), open.end(),
                        [](const std::shared_ptr<Endpoint>& endpoint) { return !dynamic_cast<Listener*>(endpoint.get()); });
  for (const std::shared_ptr<Endpoint>& endpoint : open) {
    endpoint->going_away = true;
    endpoint->close();
    forget(endpoint->id);
    closing(endpoint);
  }
  const auto all_ended = [this] {
    return std::all_of(closing_.begin(), closing_.end(), [](const Closing& entry) {
      const std::shared_ptr<Endpoint> endpoint = entry.endpoint.lock();
      return !endpoint || endpoint->ended();
    });
  };
  while (!all_ended()) {
    const auto now = Clock::now();
    if (now >= deadline) return;
    io.restart();
    // Nothing under way that could end them.
    if (io.run_one_for(deadline - now) == 0) return;
  }
}

void Hub::report_accept(SocketId server, SocketId client, int port, const std::string& ip,
                        const std::optional<std::string>& origin) {
  if (silent()) return;
  auto& maps = runtime.maps();
  const Handle event = maps.create();
  maps.set(event, net_key::kType, static_cast<int>(NetworkEvent::Accept));
  maps.set(event, net_key::kId, server);
  maps.set(event, net_key::kSocket, client);
  maps.set(event, net_key::kPort, port);
  maps.set(event, net_key::kIp, ip);
  if (origin) maps.set(event, net_key::kOrigin, *origin);
  runtime.instances().queue_async(AsyncEvent::Network, event);
}

void Hub::report_data(SocketId id, std::span<const std::uint8_t> bytes) {
  if (silent()) return;
  auto& buffers = runtime.buffers();
  // Growing, so a reader may still put a terminator right after the data.
  const Handle buffer = buffers.create(static_cast<std::int64_t>(bytes.size()), BufferKind::Grow);
  buffers.write_bytes(buffer, bytes);
  buffers.seek(buffer, BufferSeek::Start, 0);
  auto& maps = runtime.maps();
  const Handle event = maps.create();
  maps.set(event, net_key::kType, static_cast<int>(NetworkEvent::Data));
  maps.set(event, net_key::kId, id);
  maps.set(event, net_key::kBuffer, buffer);
  maps.set(event, net_key::kSize, static_cast<std::int64_t>(bytes.size()));
  runtime.instances().queue_async(AsyncEvent::Network, event, [&buffers, buffer] {
    if (buffers.exists(buffer)) buffers.destroy(buffer);
  });
}

void Hub::report_disconnect(SocketId id, std::string_view reason) {
  const Endpoint* endpoint = find(id);
  const bool accepted = !silent() && endpoint && endpoint->accepted_peer_user;
  if (accepted) departed_peer_users_[id] = *endpoint->accepted_peer_user;
  forget(id);
  if (silent()) return;
  auto& maps = runtime.maps();
  const Handle event = maps.create();
  maps.set(event, net_key::kType, static_cast<int>(NetworkEvent::Disconnect));
  maps.set(event, net_key::kId, id);
  maps.set(event, net_key::kSocket, id);
  if (!reason.empty()) maps.set(event, net_key::kReason, std::string(reason));
  if (!accepted) return runtime.instances().queue_async(AsyncEvent::Network, event);
  runtime.instances().queue_async(AsyncEvent::Network, event, [this, id] { departed_peer_users_.erase(id); });
}

std::optional<PeerUser> Hub::departed_peer_user(SocketId id) const {
  const auto found = departed_peer_users_.find(id);
  return found == departed_peer_users_.end() ? std::nullopt : std::optional(found->second);
}

void Hub::report_connect(SocketId id, bool succeeded) {
  if (silent()) return;
  auto& maps = runtime.maps();
  const Handle event = maps.create();
  maps.set(event, net_key::kType, static_cast<int>(NetworkEvent::ConnectResult));
  maps.set(event, net_key::kId, id);
  maps.set(event, net_key::kSocket, id);
  maps.set(event, net_key::kSucceeded, succeeded);
  runtime.instances().queue_async(AsyncEvent::Network, event);
}

void Hub::report_full(SocketId server, int port) {
  if (silent()) return;
  auto& maps = runtime.maps();
  const Handle event = maps.create();
  maps.set(event, net_key::kType, static_cast<int>(NetworkEvent::Full));
  maps.set(event, net_key::kId, server);
  maps.set(event, net_key::kPort, port);
  runtime.instances().queue_async(AsyncEvent::Network, event);
}

void Hub::run_until(const std::function<bool()>& done, Clock::time_point deadline) {
  quiet_since_wait_ = false;
  while (!done()) {
    const auto now = Clock::now();
    if (now >= deadline) return;
    io.restart();
    io.run_one_for(deadline - now);
  }
}

void Hub::give_memory_back() {
  if (!trim_due_) {
    trim_due_ = freed_since_trim_ >= kGiveBackAfter;
    return;
  }
  const auto now = Clock::now();
  if (now < next_trim_) return;
#if defined(__GLIBC__)
  // glibc keeps freed memory in its heap, and after a large block's free it
  // serves blocks that size from the heap too: without this the memory of
  // every client's large message stays with the program.
  ::malloc_trim(0);
#endif
  trim_due_ = false;
  freed_since_trim_ = 0;
  next_trim_ = now + kGiveBackEvery;
}

[[gnu::hot]] void Hub::poll() {
  if (freed_since_trim_ != 0) give_memory_back();
  // A socket that became ready since is read by the next wait, which comes
  // before the next frame: to its peer that is the same as sending later.
  const bool quiet = std::exchange(quiet_since_wait_, false);
  flush();
  if (quiet) return;
  io.restart();
  const auto end = Clock::now() + kPollBudget;
  while (io.poll_one() > 0 && Clock::now() < end) {
  }
}

[[gnu::hot]] bool Hub::wait(std::chrono::microseconds most) {
  if (most.count() <= 0) return false;
  flush();
  io.restart();
  // The thread sleeps once per frame, on the sockets, in one system call:
  // the reactor's wait ends on the millisecond after the frame is due, so
  // the frame starts up to a millisecond late and never early. A timer
  // descriptor would end it to the microsecond, but arming it and watching
  // it again are two more system calls a frame, each of which costs an
  // idle frame more than all its work.
  // Sockets with nothing under way leave the reactor without work, when it
  // would not wait at all.
  auto waiting = asio::make_work_guard(io);
  const bool ran = io.run_one_until(Clock::now() + most) > 0;
  quiet_since_wait_ = !ran;
  return ran;
}

void Hub::flush_later(std::shared_ptr<Endpoint> endpoint) {
  quiet_since_wait_ = false;
  if (frame_flush_asleep_ && !shutting_down_) {
    runtime.instances().set_hook_asleep(frame_flush_, false);
    frame_flush_asleep_ = false;
  }
  flush_due_.push_back(std::move(endpoint));
}

[[gnu::hot]] void Hub::flush() {
  flushing_.swap(flush_due_);
  for (const std::shared_ptr<Endpoint>& endpoint : flushing_) endpoint->flush();
  flushing_.clear();
  if (flush_due_.empty() && frame_flush_ != 0 && !frame_flush_asleep_ && !shutting_down_) {
    runtime.instances().set_hook_asleep(frame_flush_, true);
    frame_flush_asleep_ = true;
  }
}

std::shared_ptr<asio::ssl::context> Hub::client_tls() {
  if (!client_tls_) {
    auto tls = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
    tls->set_verify_mode(asio::ssl::verify_peer);
    boost::system::error_code ec;
    if (trusted_pem_.empty())
      tls->set_default_verify_paths(ec);
    else
      tls->load_verify_file(trusted_pem_, ec);
    // A context that trusts nothing refuses every peer, which is the safe
    // outcome of a missing file.
    client_tls_ = std::move(tls);
  }
  return client_tls_;
}

void Hub::set_trusted_certificates(std::string pem_path) {
  trusted_pem_ = std::move(pem_path);
  client_tls_.reset();
}

}  // namespace net_detail

// ---- Sockets ----

using net_detail::Hub;

Sockets::Sockets(Runtime& runtime) : runtime_(runtime), hub_(std::make_unique<Hub>(runtime)) {}

Sockets::~Sockets() = default;

void Sockets::hook_into_frame() {
  if (hooked_) return;
  // The frame's hooks go before the runtime's other services, this one too.
  runtime_.instances().add_hook(FramePoint::SocketPoll, [this] { poll(); });
  // What the frame's work sent goes out before the frame ends, not at the
  // next one's poll.
  hub_->set_frame_flush(runtime_.instances().add_hook(FramePoint::WorkDone, [this] { hub_->flush(); }));
  // Between frames the program waits on its sockets, so an answer is taken
  // in, and what it sets off goes out, as soon as it comes.
  runtime_.instances().set_idle_wait([this](std::chrono::microseconds most) { return hub_->wait(most); });
  hooked_ = true;
}

[[gnu::hot]] void Sockets::poll() {
  hub_->poll();
  if (hub_->descriptors.state().servers_wait != told_servers_wait_ && descriptor_watch_) {
    const DescriptorRoomChange change = hub_->descriptors.state();
    told_servers_wait_ = change.servers_wait;
    descriptor_watch_(change);
  }
}

void Sockets::set_connect_timeout_ms(int ms) { connect_timeout_ms_ = std::max(ms, 1); }

void Sockets::set_send_stall_ms(int ms) { hub_->send_stall = std::chrono::milliseconds(std::max(ms, 1)); }

void Sockets::set_trusted_certificates(const std::string& pem_path) { hub_->set_trusted_certificates(pem_path); }

SocketId Sockets::connect_tcp(const std::string& host, int port) { return start_connect(host, port, false, {}); }

SocketId Sockets::connect_secure_websocket(const std::string& host, int port, const std::string& path) {
  return start_connect(host, port, true, path.empty() ? "/" : path);
}

SocketId Sockets::start_connect(const std::string& host, int port, bool secure, const std::string& path) {
  using namespace net_detail;
  if (!valid_port(port) || port == 0) {
    last_error_ = "no such port: " + std::to_string(port);
    return kNoSocket;
  }
  hook_into_frame();
  auto attempt = std::make_shared<ConnectAttempt>();
  attempt->blocking = !nonblocking_;
  std::shared_ptr<Endpoint> endpoint;
  if (secure) {
    endpoint = make_secure_websocket(*hub_, attempt, host, port, path, connect_timeout_ms_);
  } else {
    auto stream = std::make_shared<TcpStream>(*hub_, tcp::socket(hub_->io));
    endpoint = stream;
    connect_within(stream, stream->socket(), host, port, connect_timeout_ms_,
                   [stream, attempt, hub = hub_.get()](std::string error) {
                     attempt->settled = true;
                     attempt->succeeded = error.empty() && !stream->finished;
                     attempt->error = std::move(error);
                     if (attempt->succeeded) stream->on_connected();
                     if (attempt->blocking || stream->finished) return;
                     hub->report_connect(stream->id, attempt->succeeded);
                     if (!attempt->succeeded) hub->forget(stream->id);
                   });
  }
  const SocketId id = hub_->add(endpoint);
  if (!attempt->blocking) return id;

  const int wait_ms = connect_timeout_ms_ + (secure ? kHandshakeTimeoutMs : 0) + 1000;
  hub_->run_until([&attempt] { return attempt->settled; },
                  std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms));
  if (attempt->settled && attempt->succeeded) return id;
  last_error_ = attempt->settled ? attempt->error : "timed out";
  endpoint->close();
  hub_->forget(id);
  return kNoSocket;
}

SocketId Sockets::listen_tcp(int port, int max_clients, ListenOn on, WhenFull when_full) {
  return open_server(port, max_clients, on, false, when_full);
}

SocketId Sockets::listen_websocket(int port, int max_clients, ListenOn on) {
  return open_server(port, max_clients, on, true, WhenFull::Refuse);
}

SocketId Sockets::open_server(int port, int max_clients, ListenOn on, bool websocket, WhenFull when_full) {
  using namespace net_detail;
  if (!valid_port(port)) {
    last_error_ = "no such port: " + std::to_string(port);
    return kNoSocket;
  }
  auto server = std::make_shared<Listener>(*hub_, max_clients, websocket, when_full);
  if (!server->open(port, on, last_error_)) return kNoSocket;
  hook_into_frame();
  const SocketId id = hub_->add(server);
  server->accept_next();
  return id;
}

bool Sockets::set_admission(SocketId server, Admission admission) {
  auto* listener = hub_->find_as<net_detail::Listener>(server);
  if (!listener || !listener->websocket()) return false;
  listener->admission = std::move(admission);
  return true;
}

int Sockets::local_port(SocketId socket) const {
  const net_detail::Endpoint* endpoint = hub_->find(socket);
  return endpoint ? endpoint->local_port() : -1;
}

SocketId Sockets::create_udp() {
  hook_into_frame();
  return hub_->add(std::make_shared<net_detail::UdpSocket>(*hub_));
}

namespace {

std::span<const std::uint8_t> first_bytes(const BufferStore& buffers, Handle buffer, std::int64_t size) {
  if (!buffers.exists(buffer)) throw RuntimeError("no buffer " + std::to_string(buffer) + " to send");
  const auto bytes = buffers.bytes(buffer);
  return bytes.first(static_cast<std::size_t>(std::clamp<std::int64_t>(size, 0, std::ssize(bytes))));
}

}  // namespace

std::int64_t Sockets::send_udp(SocketId socket, const std::string& host, int port, Handle buffer, std::int64_t size) {
  auto* udp = hub_->find_as<net_detail::UdpSocket>(socket);
  if (!udp || !net_detail::valid_port(port)) return -1;
  return udp->send_to(host, port, first_bytes(runtime_.buffers(), buffer, size));
}

std::int64_t Sockets::send(SocketId socket, Handle buffer, std::int64_t size) {
  net_detail::Endpoint* endpoint = hub_->find(socket);
  if (!endpoint) return -1;
  const auto bytes = first_bytes(runtime_.buffers(), buffer, size);
  if (!endpoint->send(std::make_shared<const net_detail::Bytes>(bytes.begin(), bytes.end()))) return -1;
  return std::ssize(bytes);
}

std::int64_t Sockets::send_bytes(SocketId socket, std::vector<std::uint8_t> bytes) {
  net_detail::Endpoint* endpoint = hub_->find(socket);
  if (!endpoint) return -1;
  const auto size = std::ssize(bytes);
  if (!endpoint->send(std::make_shared<const net_detail::Bytes>(std::move(bytes)))) return -1;
  return size;
}

std::int64_t Sockets::send_to_each(std::span<const SocketId> sockets, Handle buffer, std::int64_t size) {
  const auto bytes = first_bytes(runtime_.buffers(), buffer, size);
  net_detail::SharedBytes shared;
  net_detail::SharedBytes wire;
  std::int64_t took = 0;
  for (const SocketId socket : sockets) {
    net_detail::Endpoint* endpoint = hub_->find(socket);
    if (!endpoint) continue;
    if (!shared) shared = std::make_shared<const net_detail::Bytes>(bytes.begin(), bytes.end());
    took += endpoint->send_shared(shared, wire) ? 1 : 0;
  }
  return took;
}

bool Sockets::destroy(SocketId socket) {
  net_detail::Endpoint* endpoint = hub_->find(socket);
  if (!endpoint) return false;
  endpoint->close();
  hub_->closing(endpoint->shared_from_this());
  hub_->forget(socket);
  return true;
}

bool Sockets::destroy_after_peer(SocketId socket) {
  auto* stream = hub_->find_as<net_detail::TcpStream>(socket);
  if (!stream) return destroy(socket);
  stream->close_after_peer();
  hub_->closing(stream->shared_from_this());
  hub_->forget(socket);
  return true;
}

void Sockets::close_all(std::chrono::milliseconds most) { hub_->end(most); }

bool Sockets::exists(SocketId socket) const { return hub_->find(socket) != nullptr; }

std::size_t Sockets::count() const { return hub_->count(); }

std::string ipv6_network(std::string_view address) {
  boost::system::error_code ec;
  const auto v6 = boost::asio::ip::make_address_v6(std::string(address.substr(0, address.find('%'))), ec);
  if (ec || v6.is_v4_mapped()) return {};
  auto bytes = v6.to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return boost::asio::ip::make_address_v6(bytes).to_string() + "/64";
}

PeerUser Sockets::peer_user(SocketId socket) const {
  const net_detail::Endpoint* endpoint = hub_->find(socket);
  if (!endpoint) return hub_->departed_peer_user(socket).value_or(PeerUser::Unknown);
  if (endpoint->accepted_peer_user) return *endpoint->accepted_peer_user;
  const net_detail::tcp::socket* tcp = endpoint->tcp_socket();
  return tcp ? net_detail::peer_user_of(*tcp) : PeerUser::Unknown;
}

}  // namespace rt

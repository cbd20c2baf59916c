// Clients of the WebSocket server: the opening handshake, then one data
// event per received message and one binary message per send.
//
// The sends are framed here, not by the WebSocket stream: a server's frames
// are unmasked, so a broadcast's payload is one buffer shared by every
// client, and what a frame sent to a client leaves in one gathered write.
// The stream's own writes (the handshake reply, answers to pings, close
// frames) join the same queue, behind what was sent before them, so one
// writer owns the socket and frames never interleave.
#include <boost/beast/http.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>

#include <utility>

#include "runtime/net/handshake_request.h"
#include "runtime/net/websocket_connection.h"

namespace rt::net_detail {

namespace {

namespace http = beast::http;
using Clock = std::chrono::steady_clock;

// A client has this long from its connect to send the first byte of its
// handshake request, and this long for the whole of it.
constexpr auto kFirstByteTimeout = std::chrono::seconds(2);
constexpr auto kRequestTimeout = std::chrono::seconds(10);
// Handshakes one address may have going at once, and all addresses
// together, of which the last few only this machine may use. Beyond them
// connections wait in the system's queue, as a client library waits for a
// busy server: a client that has not written yet a moment after its connect
// is no suspect. Sockets that never finish their handshake hold a place
// until their own time is over, and one that is slow gives its place up to
// those waiting for one.
constexpr std::size_t kHandshakesPerAddress = 8;
constexpr std::size_t kMaxHandshakes = 32;
constexpr std::size_t kLoopbackHandshakes = 8;

// How long ago the connection was made: it may have waited in the system's
// queue before the server took it. Nothing has been sent on it, so the
// kernel's time since its last send is the time since its handshake.
Clock::duration connection_age(tcp::socket& socket) {
  ::tcp_info info{};
  socklen_t size = sizeof info;
  if (::getsockopt(socket.native_handle(), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return {};
  return std::chrono::milliseconds(info.tcpi_last_data_sent);
}

// Told once the bytes handed to the session's queue are written, or failed.
using Written = std::function<void(beast::error_code)>;

// The TCP stream under a session's WebSocket stream. What the WebSocket
// stream writes goes to the session's queue; the write completes once the
// session has written it, so the stream waits for its bytes as it would on
// the socket (a peer that sends pings but never reads is not answered
// without bound). What came behind the handshake request in the reads of
// it is read before the socket again.
class QueuedTcpStream : public beast::tcp_stream {
 public:
  using Base = beast::tcp_stream;
  using Base::Base;

  std::function<void(SharedBytes, Written)> queue;
  // Taken from the socket already, not yet read.
  beast::flat_buffer came_early;

  template <class MutableBuffers, class Handler>
  void async_read_some(const MutableBuffers& buffers, Handler&& handler) {
    if (came_early.size() == 0) return Base::async_read_some(buffers, std::forward<Handler>(handler));
    const std::size_t size = asio::buffer_copy(buffers, came_early.data());
    came_early.consume(size);
    if (came_early.size() == 0) came_early.shrink_to_fit();
    asio::post(get_executor(), beast::bind_front_handler(std::forward<Handler>(handler), beast::error_code{}, size));
  }

  template <class ConstBuffers, class Handler>
  void async_write_some(const ConstBuffers& buffers, Handler&& handler) {
    auto bytes = std::make_shared<Bytes>(asio::buffer_size(buffers));
    asio::buffer_copy(asio::buffer(*bytes), buffers);
    const std::size_t size = bytes->size();
    auto held = std::make_shared<std::decay_t<Handler>>(std::forward<Handler>(handler));
    queue(std::move(bytes), [held, size](beast::error_code ec) {
      asio::dispatch(beast::bind_front_handler(std::move(*held), ec, ec ? 0 : size));
    });
  }
};

// The end of the connection goes to the socket's own: the stream's close
// frame was written before its write completed.
template <class Handler>
void async_teardown(beast::role_type role, QueuedTcpStream& stream, Handler&& handler) {
  websocket::async_teardown(role, stream.socket(), std::forward<Handler>(handler));
}

// The header of an unmasked, final binary frame, at the end of `header`.
void append_binary_frame_header(Bytes& header, std::size_t length) {
  header.push_back(0x82);
  if (length < 126) {
    header.push_back(static_cast<std::uint8_t>(length));
  } else if (length <= 0xFFFF) {
    header.push_back(126);
    for (int shift = 8; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(length >> shift));
  } else {
    header.push_back(127);
    for (int shift = 56; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(length >> shift));
  }
}

std::size_t frame_header_size(std::size_t length) { return length < 126 ? 2 : length <= 0xFFFF ? 4 : 10; }

SharedBytes binary_frame_header(std::size_t length) {
  auto header = std::make_shared<Bytes>();
  append_binary_frame_header(*header, length);
  return header;
}

// A whole frame in one piece: a broadcast's frame, made once for every
// client of the server.
SharedBytes binary_frame(const Bytes& payload) {
  auto frame = std::make_shared<Bytes>();
  frame->reserve(10 + payload.size());
  append_binary_frame_header(*frame, payload.size());
  frame->insert(frame->end(), payload.begin(), payload.end());
  return frame;
}

class WebSocketSession : public WebSocketConnection<websocket::stream<QueuedTcpStream>> {
 public:
  WebSocketSession(Hub& hub, Listener& server, tcp::socket socket)
      : WebSocketConnection(hub, false, std::move(socket)),
        budget_(server.send_budget),
        server_port_(server.local_port()) {
    this->server = server.id;
    // The session outlives the stream's operations: each holds the session.
    ws_.next_layer().queue = [this](SharedBytes bytes, Written written) {
      queue_from_stream(std::move(bytes), std::move(written));
    };
    boost::system::error_code ec;
    ip_ = address_text(ws_.next_layer().socket().remote_endpoint(ec).address());
    loopback_ = is_loopback_peer(ws_.next_layer().socket());
    connected_ = Clock::now() - connection_age(ws_.next_layer().socket());
    accepted_peer_user = peer_user_of(ws_.next_layer().socket(), &peer_user_error);
    // Answers go out at once, not after the client's last acknowledgement.
    ws_.next_layer().socket().set_option(tcp::no_delay(true), ec);
    // A write of the program's own frames takes what the socket takes and
    // never waits for room.
    ws_.next_layer().socket().non_blocking(true, ec);
  }

  ~WebSocketSession() override { budget_->pending -= counted_; }

  const std::string& address() const { return ip_; }
  std::string peer_address() const override { return ip_; }
  bool loopback() const { return loopback_; }
  // Still sending its request: answered ones are out of the handshakes' pool.
  bool in_handshake() const { return !finished && !request_done_; }
  // Its request is not whole past its first-byte time: a real client sends
  // its request at once, in one piece.
  bool slow(Clock::time_point now) const { return now - connected_ >= kFirstByteTimeout; }
  std::size_t pending() const { return wire_.pending(); }

  bool send(SharedBytes payload) override {
    if (finished) return false;
    SharedBytes header = binary_frame_header(payload->size());
    const std::size_t size = header->size() + payload->size();
    if (!room_for(size)) return false;
    wire_.push(std::move(header), std::move(payload), true);
    queued(size);
    return true;
  }

  bool send_shared(SharedBytes payload, SharedBytes& frame) override {
    if (finished) return false;
    if (!room_for(frame ? frame->size() : frame_header_size(payload->size()) + payload->size())) return false;
    if (!frame) frame = binary_frame(*payload);
    wire_.push(frame, nullptr, true);
    queued(frame->size());
    return true;
  }

  // Too much waits for this client, or it takes nothing: it is sent nothing
  // more, and what has not started to go is let go (unless the stream's own
  // writes wait among it), so that the close follows the frame under way.
  void overflow() {
    if (finished) return;
    const auto keep = shared_from_this();
    if (waiting_.empty()) {
      pushed_bytes_ -= wire_.drop_waiting();
      account();
    }
    close_code_ = websocket::close_code::try_again_later;
    close();
    hub_.closing(keep);
    hub_.report_disconnect(id, "more waited to be sent to it than it may have waiting");
  }

  void flush() override {
    flush_due_ = false;
    write_wire();
  }

  // What was sent still goes out first; the closing handshake follows.
  void close() override {
    if (hub_.shutting_down()) return release();
    if (!wire_.writing && wire_.empty()) return WebSocketConnection::close();
    finished = true;
    close_when_written_ = true;
  }

  void cut() override {
    end_stall_watch();
    WebSocketConnection::cut();
  }

  // Ends a client that never became one of the server's sockets.
  void drop() {
    finished = true;
    end_stall_watch();
    slow_timer_.cancel();
    beast::get_lowest_layer(ws_).close();
    left_pool();
  }

  // The stream's writes waiting in the queue hold the session through their
  // handlers: when the service ends, nothing will write them, so they are let
  // go, or the session and its stream would keep each other alive.
  void release() {
    const auto keep = shared_from_this();
    drop();
    waiting_.clear();
  }

  // What the client has sent by now, taken without waiting: the server
  // accepts every waiting connection before it reads any, and a request
  // that is there already is judged as the whole request it is.
  // Late: its time for the first byte, or for the whole request, went by
  // while it waited in the system's queue.
  enum class Came { Nothing, Partial, Request, Wrong, Late };
  Came take_what_came() {
    parser_.emplace();
    ready_request_parser(*parser_);
    boost::system::error_code ec;
    const std::size_t size = ws_.next_layer().socket().read_some(request_buffer_.prepare(kRequestHeaderLimit), ec);
    const auto age = Clock::now() - connected_;
    if (ec == asio::error::would_block || ec == asio::error::try_again)
      return age >= kFirstByteTimeout ? Came::Late : Came::Nothing;
    if (ec) return Came::Wrong;
    request_buffer_.commit(size);
    heard_ = true;
    const auto data = request_buffer_.cdata();
    std::size_t used = 0;
    const RequestSoFar so_far =
        request_so_far(*parser_, std::span(static_cast<const std::uint8_t*>(data.data()), data.size()), used);
    // What the parser took is not read again by the rest of the reading.
    request_buffer_.consume(used);
    if (so_far == RequestSoFar::Partial) return age >= kRequestTimeout ? Came::Late : Came::Partial;
    return so_far == RequestSoFar::Whole ? Came::Request : Came::Wrong;
  }

  // It waits among the server's handshakes going.
  void enter_pool() { pooled_ = true; }

  // Asked as the server takes it, before its request is whole, on who it
  // is alone: one the program would refuse whatever it asked (another
  // user's program, a device, while no password is set) holds no place in
  // the handshakes' pool for its first-byte time, and one that finds no
  // place free is told why it goes.
  bool admitted_before_request() {
    Listener* owner = listener();
    if (!owner) return false;
    const Arrival arrival{owner->id, ip_, std::nullopt, accepted_peer_user.value_or(PeerUser::Unknown),
                          peer_user_error, owner->has_place(loopback_)};
    return (owner->admission ? owner->admission(arrival) : true) && arrival.place;
  }

  // The rest of the request, within its time.
  void read_request() {
    auto self = std::static_pointer_cast<WebSocketSession>(shared_from_this());
    if (heard_) {
      beast::get_lowest_layer(ws_).expires_at(connected_ + kRequestTimeout);
      http::async_read(ws_.next_layer(), request_buffer_, *parser_,
                       [self](beast::error_code read_ec, std::size_t) { self->on_request(read_ec); });
      watch_for_slowness();
      return;
    }
    beast::get_lowest_layer(ws_).expires_at(connected_ + kFirstByteTimeout);
    ws_.next_layer().async_read_some(
        request_buffer_.prepare(kRequestHeaderLimit), [self](beast::error_code ec, std::size_t size) {
          self->request_buffer_.commit(size);
          if (ec || self->finished) return self->on_request(ec ? ec : asio::error::operation_aborted);
          self->heard_ = true;
          self->read_request();
        });
  }

  // The request came whole.
  void answer_request() { on_request({}); }

 private:
  Listener* listener() const { return hub_.find_as<Listener>(server); }

  // Once it turns slow, others waiting may take its place.
  void watch_for_slowness() {
    if (slow_watched_) return;
    slow_watched_ = true;
    slow_timer_.expires_at(connected_ + kFirstByteTimeout);
    auto self = std::static_pointer_cast<WebSocketSession>(shared_from_this());
    slow_timer_.async_wait([self](boost::system::error_code ec) {
      if (ec || !self->in_handshake()) return;
      if (Listener* owner = self->listener()) owner->weigh_handshakes();
    });
  }

  // Out of the handshakes going: the server may take the next connection.
  void left_pool() {
    if (!pooled_) return;
    pooled_ = false;
    Listener* owner = listener();
    if (owner && !hub_.shutting_down()) owner->handshake_left();
  }

  // The server's share of what waits, kept in step with this client's.
  void account() {
    const std::size_t now = wire_.pending();
    budget_->pending = budget_->pending - counted_ + now;
    counted_ = now;
  }

  // Whether `size` more bytes may wait for this client. Over its own limit
  // it is closed; over the server's, every client holding more than its
  // share is, this one among them.
  bool room_for(std::size_t size) {
    if (wire_.pending() + size > Sockets::kMaxPendingSend) {
      overflow();
      return false;
    }
    if (budget_->pending + size <= Sockets::kMaxServerPendingSend) return true;
    Listener* owner = listener();
    const std::size_t clients = owner ? std::max<std::size_t>(owner->clients.size(), 1) : 1;
    const std::size_t share = Sockets::kMaxServerPendingSend / clients;
    if (owner) {
      const std::vector<SocketId> others(owner->clients.begin(), owner->clients.end());
      for (const SocketId other : others) {
        auto* session = hub_.find_as<WebSocketSession>(other);
        if (session && session != this && session->pending() > share) session->overflow();
      }
    }
    if (wire_.pending() + size > share) {
      overflow();
      return false;
    }
    return true;
  }

  // The stream's own writes are small and each waits for the last, so
  // they go in beyond the limit of what may wait.
  void queue_from_stream(SharedBytes bytes, Written written) {
    pushed_bytes_ += bytes->size();
    wire_.push(std::move(bytes), nullptr, true);
    account();
    waiting_.emplace_back(pushed_bytes_, std::move(written));
    write_wire();
  }

  void queued(std::size_t size) {
    pushed_bytes_ += size;
    account();
    if (!wire_.writing && !flush_due_) {
      flush_due_ = true;
      hub_.flush_later(shared_from_this());
    }
  }

  void write_wire() {
    if (wire_.writing || wire_.empty()) return;
    wire_.writing = true;
    std::span<const asio::const_buffer> batch = wire_.take_batch();
    tcp::socket& socket = ws_.next_layer().socket();
    // Only the program's own frames: what the socket takes at once is
    // written now, with no operation set up, queued and completed later
    // for it. The stream's writes, and what the socket does not take, go
    // the asynchronous way, which also tells of a failure.
    std::size_t sent = 0;
    if (waiting_.empty()) {
      boost::system::error_code ec;
      // One piece (a broadcast's frame) goes as a plain send, which the
      // kernel takes for less than a gathered one.
      sent = batch.size() == 1 ? socket.write_some(batch.front(), ec) : socket.write_some(batch, ec);
      if (!ec && sent == asio::buffer_size(batch)) return on_written(ec);
      if (ec) sent = 0;
      if (sent > 0) moved_ = true;
    }
    rest_.assign(batch.begin(), batch.end());
    rest_at_ = 0;
    skip_written(sent);
    write_rest();
  }

  // The rest of the batch goes as the socket takes it; each piece taken
  // shows that the client reads.
  void write_rest() {
    watch_for_stall();
    auto self = std::static_pointer_cast<WebSocketSession>(shared_from_this());
    ws_.next_layer().socket().async_write_some(
        std::span<const asio::const_buffer>(rest_).subspan(rest_at_),
        [self](boost::system::error_code ec, std::size_t sent) {
          if (ec) return self->on_written(ec);
          if (sent > 0) self->moved_ = true;
          self->skip_written(sent);
          if (self->rest_at_ == self->rest_.size()) return self->on_written(ec);
          self->write_rest();
        });
  }

  // Moves the rest of the batch past `sent` more bytes.
  void skip_written(std::size_t sent) {
    while (rest_at_ < rest_.size() && sent >= rest_[rest_at_].size()) sent -= rest_[rest_at_++].size();
    if (rest_at_ < rest_.size()) rest_[rest_at_] += sent;
  }

  // While a write waits for the client, a client that takes nothing of it
  // for the stall time is cut off: a close frame could not reach it.
  void watch_for_stall() {
    if (stall_watched_) return;
    stall_watched_ = true;
    moved_ = false;
    stall_timer_.expires_after(hub_.send_stall);
    auto self = std::static_pointer_cast<WebSocketSession>(shared_from_this());
    stall_timer_.async_wait([self, watch = ++stall_watch_](boost::system::error_code ec) {
      // A watch ended since, whose wait had already run out.
      if (watch != self->stall_watch_) return;
      self->stall_watched_ = false;
      if (ec || !self->wire_.writing || self->ended()) return;
      if (self->moved_) return self->watch_for_stall();
      const bool report = !self->finished && self->accepted_;
      self->finished = true;
      beast::get_lowest_layer(self->ws_).close();
      if (!report) return;
      self->hub_.closing(self);
      const auto ms = self->hub_.send_stall.count();
      self->hub_.report_disconnect(self->id, "it took nothing of what was sent to it for " +
                                                 (ms % 1000 == 0 ? std::to_string(ms / 1000) + " s"
                                                                 : std::to_string(ms) + " ms"));
    });
  }

  // The write is over: its wait holds the session no longer.
  void end_stall_watch() {
    if (!stall_watched_) return;
    stall_watched_ = false;
    ++stall_watch_;
    stall_timer_.cancel();
  }

  void on_written(boost::system::error_code ec) {
    end_stall_watch();
    wire_.writing = false;
    written_bytes_ += wire_.finish_batch();
    account();
    // The stream's writes that were in the batch are done (or failed).
    while (!waiting_.empty() && (ec || waiting_.front().first <= written_bytes_)) {
      Written done = std::move(waiting_.front().second);
      waiting_.pop_front();
      done(ec);
    }
    if (ec) {
      // The read side reports the loss; a session the program closed has
      // no read side left to.
      if (close_when_written_) beast::get_lowest_layer(ws_).close();
      return;
    }
    if (close_when_written_ && wire_.empty()) {
      close_when_written_ = false;
      return WebSocketConnection::close();
    }
    write_wire();
  }

  void on_request(beast::error_code ec) {
    if (ec || finished || !websocket::is_upgrade(parser_->get())) return drop();
    request_done_ = true;
    slow_timer_.cancel();
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(Sockets::kMaxMessageSize);
    const auto& request = parser_->get();
    if (auto origin = request.find(http::field::origin); origin != request.end())
      origin_ = std::string(origin->value());
    // A client should wait for the answer before it sends, but frames that
    // came with the request are its own all the same.
    std::swap(ws_.next_layer().came_early, request_buffer_);
    if (ws_.next_layer().came_early.size() == 0) ws_.next_layer().came_early.shrink_to_fit();
    Listener* owner = listener();
    if (!owner) return drop();
    // Refused before anything is answered: no close handshake is owed.
    const Arrival arrival{owner->id, ip_, origin_, accepted_peer_user.value_or(PeerUser::Unknown), peer_user_error,
                          owner->has_place(loopback_)};
    if (!(owner->admission ? owner->admission(arrival) : true) || !arrival.place) return drop();
    // Its place is taken before it leaves the handshakes' pool, so the
    // next connection taken finds it gone.
    ++owner->accepting;
    left_pool();
    auto self = std::static_pointer_cast<WebSocketSession>(shared_from_this());
    ws_.async_accept(request, [self](beast::error_code accept_ec) { self->on_accepted(accept_ec); });
  }

  void on_accepted(beast::error_code ec) {
    Listener* owner = listener();
    if (owner) --owner->accepting;
    if (ec || finished || !owner) {
      drop();
      if (owner && !hub_.shutting_down()) owner->accept_next();
      return;
    }
    parser_.reset();
    accepted_ = true;
    const SocketId client = hub_.add(shared_from_this());
    owner->clients.insert(client);
    hub_.report_accept(owner->id, client, server_port_, ip_, origin_);
    // The stream answers the client's close frame by itself; the place and
    // the program's record go as soon as the frame has come.
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind == websocket::frame_type::close) close_begun();
    });
    start_open();
  }

  // The client began to close: it holds no place from now on, and the
  // program learns at once that it is gone, while the stream answers it.
  void close_begun() {
    if (finished) return;
    finished = true;
    const auto keep = shared_from_this();
    peer_closing();
    hub_.closing(keep);
    hub_.report_disconnect(id);
  }

  Outbox wire_;
  std::shared_ptr<SendBudget> budget_;
  // Of wire_'s bytes, those counted in the server's budget.
  std::size_t counted_ = 0;
  // What a write left of its batch, from rest_at_, for the asynchronous
  // writes that follow.
  std::vector<asio::const_buffer> rest_;
  std::size_t rest_at_ = 0;
  asio::steady_timer stall_timer_{hub_.io};
  bool stall_watched_ = false;
  std::uint64_t stall_watch_ = 0;
  // Some of what waited went since the stall watch began.
  bool moved_ = false;
  // The stream's own writes not yet written, by where they end among all
  // the bytes the queue has taken.
  std::deque<std::pair<std::uint64_t, Written>> waiting_;
  std::uint64_t pushed_bytes_ = 0;
  std::uint64_t written_bytes_ = 0;
  bool flush_due_ = false;
  bool close_when_written_ = false;
  beast::flat_buffer request_buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  int server_port_;
  std::string ip_;
  bool loopback_ = false;
  std::optional<std::string> origin_;
  bool accepted_ = false;
  Clock::time_point connected_ = Clock::now();
  // Some of the request has come.
  bool heard_ = false;
  bool request_done_ = false;
  bool pooled_ = false;
  asio::steady_timer slow_timer_{hub_.io};
  bool slow_watched_ = false;
};

}  // namespace

void ready_request_parser(RequestParser& parser) {
  parser.header_limit(kRequestHeaderLimit);
  parser.body_limit(0);
}

RequestSoFar request_so_far(RequestParser& parser, std::span<const std::uint8_t> bytes, std::size_t& used) {
  beast::error_code ec;
  used = parser.put(asio::buffer(bytes.data(), bytes.size()), ec);
  if (ec == http::error::need_more) return RequestSoFar::Partial;
  if (ec) return RequestSoFar::Wrong;
  // A head whose body would follow (chunked) is no request of ours, but
  // its reading says so.
  return parser.is_done() ? RequestSoFar::Whole : RequestSoFar::Partial;
}

namespace {

struct PoolCounts {
  std::size_t from_outside = 0;
  std::size_t fullest_address = 0;
  std::map<std::string_view, std::size_t> of_address;
};

PoolCounts count_pool(std::span<const HandshakeGoing> going) {
  PoolCounts counts;
  for (const HandshakeGoing& handshake : going) {
    counts.from_outside += !handshake.loopback;
    counts.fullest_address = std::max(counts.fullest_address, ++counts.of_address[handshake.address]);
  }
  return counts;
}

}  // namespace

bool handshakes_take_more(std::span<const HandshakeGoing> going, std::size_t places_free) {
  const PoolCounts counts = count_pool(going);
  return going.size() < kMaxHandshakes && going.size() < places_free &&
         counts.fullest_address <= kHandshakesPerAddress && counts.from_outside <= kMaxHandshakes - kLoopbackHandshakes;
}

std::optional<std::size_t> handshake_to_end(std::span<const HandshakeGoing> going, bool newcomers_wait) {
  const PoolCounts counts = count_pool(going);
  const auto& of_address = counts.of_address;
  const bool outside_over = counts.from_outside > kMaxHandshakes - kLoopbackHandshakes;
  const bool all_taken = going.size() >= kMaxHandshakes && newcomers_wait;
  std::optional<std::size_t> of_full_address, from_outside, any;
  for (std::size_t i = 0; i < going.size(); ++i) {
    if (!going[i].slow) continue;
    if (!of_full_address && of_address.at(going[i].address) > kHandshakesPerAddress) of_full_address = i;
    if (!from_outside && !going[i].loopback) from_outside = i;
    if (!any) any = i;
  }
  if (of_full_address) return of_full_address;
  if (outside_over && from_outside) return from_outside;
  if (all_taken) return from_outside ? from_outside : any;
  return std::nullopt;
}

namespace {

// The server's handshakes still going, oldest first; those over are
// forgotten.
std::vector<std::shared_ptr<WebSocketSession>> handshakes_going(std::deque<std::weak_ptr<Endpoint>>& handshakes) {
  std::vector<std::shared_ptr<WebSocketSession>> going;
  std::erase_if(handshakes, [&](const std::weak_ptr<Endpoint>& entry) {
    auto session = std::static_pointer_cast<WebSocketSession>(entry.lock());
    if (!session || !session->in_handshake()) return true;
    going.push_back(std::move(session));
    return false;
  });
  return going;
}

std::vector<HandshakeGoing> pool_of(const std::vector<std::shared_ptr<WebSocketSession>>& sessions) {
  const auto now = Clock::now();
  std::vector<HandshakeGoing> going;
  going.reserve(sessions.size());
  for (const auto& session : sessions) going.push_back({session->address(), session->loopback(), session->slow(now)});
  return going;
}

}  // namespace

bool Listener::takes_handshakes() {
  const std::size_t taken = clients.size() + accepting;
  const std::size_t places = static_cast<std::size_t>(max_clients_);
  if (taken < places)
    full_told_ = false;
  else if (!full_told_)
    // Connections that come now wait for a place: the program is told.
    watch_for_newcomers();
  return handshakes_take_more(pool_of(handshakes_going(handshakes)), taken < places ? places - taken : 0);
}

void Listener::tell_if_full() {
  if (full_told_ || finished || clients.size() + accepting < static_cast<std::size_t>(max_clients_) ||
      !newcomers_wait())
    return;
  full_told_ = true;
  hub_.report_full(id, port_);
}

void Listener::weigh_handshakes() {
  const auto sessions = handshakes_going(handshakes);
  const std::vector<HandshakeGoing> going = pool_of(sessions);
  if (const auto end = handshake_to_end(going, newcomers_wait())) return sessions[*end]->drop();
  // A slow one would make room if anyone waited: the first to come does.
  if (handshake_to_end(going, true)) watch_for_newcomers();
}

void Listener::watch_for_newcomers() {
  auto self = std::static_pointer_cast<Listener>(shared_from_this());
  for (std::size_t index = 0; index < addresses_.size(); ++index) {
    Address& address = addresses_[index];
    if (address.watched || !address.acceptor.is_open()) continue;
    address.watched = true;
    address.acceptor.async_wait(tcp::acceptor::wait_read, [self, index](boost::system::error_code ec) {
      if (ec == asio::error::operation_aborted || self->finished) return;
      self->addresses_[index].watched = false;
      if (ec) return;
      self->weigh_handshakes();
      self->tell_if_full();
    });
  }
}

void Listener::handshake_left() {
  if (!finished) accept_next();
}

bool Listener::newcomers_wait() {
  std::vector<pollfd> queues;
  for (Address& address : addresses_)
    if (address.acceptor.is_open()) queues.push_back({address.acceptor.native_handle(), POLLIN, 0});
  return !queues.empty() && ::poll(queues.data(), queues.size(), 0) > 0;
}

void start_websocket_session(Hub& hub, Listener& server, tcp::socket socket) {
  auto session = std::make_shared<WebSocketSession>(hub, server, std::move(socket));
  switch (session->take_what_came()) {
    case WebSocketSession::Came::Wrong:
    case WebSocketSession::Came::Late:
      return session->drop();
    case WebSocketSession::Came::Request:
      // Whole: it waits for nothing, and holds no handshake's place.
      return session->answer_request();
    case WebSocketSession::Came::Nothing:
    case WebSocketSession::Came::Partial:
      if (!session->admitted_before_request()) return session->drop();
      break;
  }
  server.handshakes.push_back(session);
  session->enter_pool();
  session->read_request();
  // A newcomer over a bound: a slow one of those it is over makes room, or
  // the server takes no more until a place is free.
  server.weigh_handshakes();
}

}  // namespace rt::net_detail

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

#include <utility>

#include "runtime/net/handshake_request.h"
#include "runtime/net/websocket_connection.h"

namespace rt::net_detail {

namespace {

namespace http = beast::http;
using Clock = std::chrono::steady_clock;

// A client has this long to send the first byte of its handshake request,
// and this long for the whole of it.
constexpr auto kFirstByteTimeout = std::chrono::seconds(2);
constexpr auto kRequestTimeout = std::chrono::seconds(10);
// Handshakes one address may have going at once, and all addresses
// together, of which the last few only this machine may use. A newer one
// ends the oldest it would be over that is silent or slow, so sockets that
// never finish theirs hold no place from a real client for long; one whose
// request is coming in time is never ended for it.
constexpr std::size_t kHandshakesPerAddress = 8;
constexpr std::size_t kMaxHandshakes = 32;
constexpr std::size_t kLoopbackHandshakes = 8;

// Told once the bytes handed to the session's queue are written, or failed.
using Written = std::function<void(beast::error_code)>;

// The TCP stream under a session's WebSocket stream. What the WebSocket
// stream writes goes to the session's queue; the write completes once the
// session has written it, so the stream waits for its bytes as it would on
// the socket (a peer that sends pings but never reads is not answered
// without bound).
class QueuedTcpStream : public beast::tcp_stream {
 public:
  using Base = beast::tcp_stream;
  using Base::Base;

  std::function<void(SharedBytes, Written)> queue;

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
    accepted_peer_user = peer_user_of(ws_.next_layer().socket());
    // Answers go out at once, not after the client's last acknowledgement.
    ws_.next_layer().socket().set_option(tcp::no_delay(true), ec);
    // A write of the program's own frames takes what the socket takes and
    // never waits for room.
    ws_.next_layer().socket().non_blocking(true, ec);
  }

  ~WebSocketSession() override { budget_->pending -= counted_; }

  const std::string& address() const { return ip_; }
  bool loopback() const { return loopback_; }
  // Still sending its request: answered ones are out of the handshakes' pool.
  bool in_handshake() const { return !finished && !request_done_; }
  // Whether a newcomer may end it to make room: it has sent nothing (and
  // nothing waits in its socket), or its whole request is overdue; a real
  // client sends its request at once.
  bool may_end(Clock::time_point now) const {
    if (now - began_ >= kFirstByteTimeout) return true;
    boost::system::error_code ec;
    return request_buffer_.size() == 0 && !heard_ && ws_.next_layer().socket().available(ec) == 0;
  }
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

  // Ends a client that never became one of the server's sockets.
  void drop() {
    finished = true;
    end_stall_watch();
    beast::get_lowest_layer(ws_).close();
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
  enum class Came { Nothing, Partial, Request, Wrong };
  Came take_what_came() {
    parser_.emplace();
    ready_request_parser(*parser_);
    boost::system::error_code ec;
    const std::size_t size = ws_.next_layer().socket().read_some(request_buffer_.prepare(kRequestHeaderLimit), ec);
    if (ec == asio::error::would_block || ec == asio::error::try_again) return Came::Nothing;
    if (ec) return Came::Wrong;
    request_buffer_.commit(size);
    heard_ = true;
    const auto data = request_buffer_.cdata();
    std::size_t used = 0;
    const RequestSoFar so_far =
        request_so_far(*parser_, std::span(static_cast<const std::uint8_t*>(data.data()), data.size()), used);
    // What the parser took is not read again by the rest of the reading.
    request_buffer_.consume(used);
    return so_far == RequestSoFar::Whole ? Came::Request : so_far == RequestSoFar::Partial ? Came::Partial : Came::Wrong;
  }

  // The rest of the request, within its time.
  void read_request() {
    auto self = std::static_pointer_cast<WebSocketSession>(shared_from_this());
    if (heard_) {
      beast::get_lowest_layer(ws_).expires_at(began_ + kRequestTimeout);
      http::async_read(ws_.next_layer(), request_buffer_, *parser_,
                       [self](beast::error_code read_ec, std::size_t) { self->on_request(read_ec); });
      return;
    }
    beast::get_lowest_layer(ws_).expires_at(began_ + kFirstByteTimeout);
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
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(Sockets::kMaxMessageSize);
    const auto& request = parser_->get();
    if (auto origin = request.find(http::field::origin); origin != request.end())
      origin_ = std::string(origin->value());
    Listener* owner = listener();
    if (!owner || !owner->has_place(loopback_)) return drop();
    ++owner->accepting;
    auto self = std::static_pointer_cast<WebSocketSession>(shared_from_this());
    ws_.async_accept(request, [self](beast::error_code accept_ec) { self->on_accepted(accept_ec); });
  }

  void on_accepted(beast::error_code ec) {
    Listener* owner = listener();
    if (owner) --owner->accepting;
    if (ec || finished || !owner) return drop();
    parser_.reset();
    accepted_ = true;
    const SocketId client = hub_.add(shared_from_this());
    owner->clients.insert(client);
    hub_.report_accept(owner->id, client, server_port_, ip_, origin_);
    start_open();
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
  Clock::time_point began_ = Clock::now();
  // Some of the request has come.
  bool heard_ = false;
  bool request_done_ = false;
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

std::optional<std::size_t> handshake_to_end(std::span<const HandshakeGoing> going, const std::string& address,
                                            bool loopback) {
  std::size_t of_address = 0;
  std::size_t from_outside = 0;
  std::optional<std::size_t> oldest_of_address, oldest_from_outside, oldest;
  for (std::size_t i = 0; i < going.size(); ++i) {
    const bool same = going[i].address == address;
    of_address += same;
    from_outside += !going[i].loopback;
    if (!going[i].may_end) continue;
    if (same && !oldest_of_address) oldest_of_address = i;
    if (!going[i].loopback && !oldest_from_outside) oldest_from_outside = i;
    if (!oldest) oldest = i;
  }
  const std::size_t newcomer = going.size();
  if (of_address >= kHandshakesPerAddress) return oldest_of_address.value_or(newcomer);
  if (!loopback && from_outside >= kMaxHandshakes - kLoopbackHandshakes) return oldest_from_outside.value_or(newcomer);
  if (going.size() >= kMaxHandshakes) return oldest_from_outside ? oldest_from_outside : oldest.value_or(newcomer);
  return std::nullopt;
}

void start_websocket_session(Hub& hub, Listener& server, tcp::socket socket) {
  auto session = std::make_shared<WebSocketSession>(hub, server, std::move(socket));
  switch (session->take_what_came()) {
    case WebSocketSession::Came::Wrong:
      return session->drop();
    case WebSocketSession::Came::Request:
      // Whole: it waits for nothing, and holds no handshake's place.
      return session->answer_request();
    case WebSocketSession::Came::Nothing:
    case WebSocketSession::Came::Partial:
      break;
  }
  // The handshakes that are over are forgotten; of those going, the one
  // the newcomer would be over ends, or the newcomer when none of them may.
  std::erase_if(server.handshakes, [](const std::weak_ptr<Endpoint>& entry) {
    const auto other = std::static_pointer_cast<WebSocketSession>(entry.lock());
    return !other || !other->in_handshake();
  });
  const auto now = Clock::now();
  std::vector<HandshakeGoing> going;
  for (const std::weak_ptr<Endpoint>& entry : server.handshakes) {
    const auto other = std::static_pointer_cast<WebSocketSession>(entry.lock());
    going.push_back({other->address(), other->loopback(), other->may_end(now)});
  }
  if (const auto end = handshake_to_end(going, session->address(), session->loopback())) {
    if (*end == going.size()) return session->drop();
    std::static_pointer_cast<WebSocketSession>(server.handshakes[*end].lock())->drop();
    server.handshakes.erase(server.handshakes.begin() + static_cast<std::ptrdiff_t>(*end));
  }
  server.handshakes.push_back(session);
  session->read_request();
}

}  // namespace rt::net_detail

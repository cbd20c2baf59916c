// Clients of the WebSocket server: the opening handshake, then one data
// event per received message and one binary message per send.
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "runtime/net/net_hub.h"

namespace rt::net_detail {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

// A client has this long to send its whole handshake request.
constexpr auto kRequestTimeout = std::chrono::seconds(10);
constexpr std::uint32_t kRequestHeaderLimit = 16 * 1024;

class WebSocketSession : public Endpoint {
 public:
  WebSocketSession(Hub& hub, Listener& server, tcp::socket socket)
      : Endpoint(hub), ws_(std::move(socket)), server_port_(server.local_port()) {
    this->server = server.id;
    boost::system::error_code ec;
    ip_ = address_text(ws_.next_layer().socket().remote_endpoint(ec).address());
  }

  int local_port() const override {
    boost::system::error_code ec;
    const auto local = ws_.next_layer().socket().local_endpoint(ec);
    return ec ? -1 : local.port();
  }

  void read_request() {
    parser_.emplace();
    parser_->header_limit(kRequestHeaderLimit);
    parser_->body_limit(0);
    beast::get_lowest_layer(ws_).expires_after(kRequestTimeout);
    auto self = std::static_pointer_cast<WebSocketSession>(shared_from_this());
    http::async_read(ws_.next_layer(), buffer_, *parser_, [self](beast::error_code ec, std::size_t) {
      self->on_request(ec);
    });
  }

  bool send(Bytes bytes) override {
    if (finished || !open_ || !outbox_.push(std::move(bytes))) return false;
    write_next();
    return true;
  }

  void close() override {
    finished = true;
    closing_ = true;
    if (!open_) {
      beast::get_lowest_layer(ws_).close();
    } else if (!outbox_.writing) {
      close_handshake();
    }
  }

 private:
  Listener* listener() const { return hub_.find_as<Listener>(server); }

  void on_request(beast::error_code ec) {
    if (Listener* owner = listener()) --owner->handshaking;
    if (ec || finished || !websocket::is_upgrade(parser_->get())) return drop();
    beast::get_lowest_layer(ws_).expires_never();
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(Sockets::kMaxMessageSize);
    const auto& request = parser_->get();
    if (auto origin = request.find(http::field::origin); origin != request.end())
      origin_ = std::string(origin->value());
    Listener* owner = listener();
    if (!owner || owner->full()) return drop();
    ++owner->handshaking;
    auto self = std::static_pointer_cast<WebSocketSession>(shared_from_this());
    ws_.async_accept(request, [self](beast::error_code accept_ec) { self->on_accepted(accept_ec); });
  }

  void on_accepted(beast::error_code ec) {
    Listener* owner = listener();
    if (owner) --owner->handshaking;
    if (ec || finished || !owner) return drop();
    parser_.reset();
    open_ = true;
    const SocketId client = hub_.add(shared_from_this());
    owner->clients.insert(client);
    hub_.report_accept(owner->id, client, server_port_, ip_, origin_);
    read_next();
  }

  void read_next() {
    auto self = std::static_pointer_cast<WebSocketSession>(shared_from_this());
    ws_.async_read(buffer_, [self](beast::error_code ec, std::size_t) {
      if (self->finished) return;
      if (ec) {
        self->finished = true;
        self->open_ = false;
        beast::get_lowest_layer(self->ws_).close();
        self->hub_.report_disconnect(self->id);
        return;
      }
      const auto data = self->buffer_.cdata();
      self->hub_.report_data(self->id, std::span(static_cast<const std::uint8_t*>(data.data()), data.size()));
      self->buffer_.consume(self->buffer_.size());
      self->read_next();
    });
  }

  void write_next() {
    if (outbox_.writing) return;
    if (outbox_.empty()) {
      if (closing_) close_handshake();
      return;
    }
    outbox_.writing = true;
    ws_.binary(true);
    ws_.auto_fragment(false);
    auto self = std::static_pointer_cast<WebSocketSession>(shared_from_this());
    ws_.async_write(asio::buffer(outbox_.front()), [self](beast::error_code ec, std::size_t) {
      self->outbox_.writing = false;
      self->outbox_.pop();
      if (ec) return;  // the read side reports the loss
      self->write_next();
    });
  }

  void close_handshake() {
    if (!open_) return;
    open_ = false;
    auto self = std::static_pointer_cast<WebSocketSession>(shared_from_this());
    ws_.async_close(websocket::close_code::normal, [self](beast::error_code) {
      beast::get_lowest_layer(self->ws_).close();
    });
    // A peer that never answers the close is not waited for long.
    close_timer_.expires_after(kCloseGrace);
    close_timer_.async_wait([self](beast::error_code ec) {
      if (!ec) beast::get_lowest_layer(self->ws_).close();
    });
  }

  // Ends a client that never became one of the server's sockets.
  void drop() {
    finished = true;
    beast::get_lowest_layer(ws_).close();
  }

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  int server_port_;
  std::string ip_;
  std::optional<std::string> origin_;
  Outbox outbox_;
  asio::steady_timer close_timer_{hub_.io};
  bool open_ = false;
  bool closing_ = false;
};

}  // namespace

void start_websocket_session(Hub& hub, Listener& server, tcp::socket socket) {
  auto session = std::make_shared<WebSocketSession>(hub, server, std::move(socket));
  ++server.handshaking;
  session->read_request();
}

}  // namespace rt::net_detail

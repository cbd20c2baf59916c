// The secure WebSocket client: TCP, TLS with the peer's certificate checked
// against the trusted certificates and the host name, then the WebSocket
// handshake. Messages in are data events; sends go out as text messages.
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "runtime/net/net_hub.h"

namespace rt::net_detail {

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

class SecureWebSocket : public Endpoint {
 public:
  SecureWebSocket(Hub& hub, std::shared_ptr<ConnectAttempt> attempt, std::string host, int port,
                  std::string path)
      : Endpoint(hub),
        tls_(hub.client_tls()),
        ws_(hub.io, *tls_),
        attempt_(std::move(attempt)),
        host_(std::move(host)),
        port_(port),
        path_(std::move(path)) {}

  int local_port() const override {
    boost::system::error_code ec;
    const auto local = beast::get_lowest_layer(ws_).socket().local_endpoint(ec);
    return ec ? -1 : local.port();
  }

  void start(int timeout_ms) {
    auto self = std::static_pointer_cast<SecureWebSocket>(shared_from_this());
    connect_within(self, beast::get_lowest_layer(ws_).socket(), host_, port_, timeout_ms,
                   [self](std::string error) {
                     if (!error.empty()) return self->settle(std::move(error));
                     self->tls_handshake();
                   });
  }

  bool send(Bytes bytes) override {
    if (finished || !outbox_.push(std::move(bytes))) return false;
    if (open_) write_next();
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
  void tls_handshake() {
    auto& tls_stream = ws_.next_layer();
    boost::system::error_code ec;
    asio::ip::make_address(host_, ec);
    const bool is_address = !ec;
    // Servers that host several names pick the certificate by this name.
    if (!is_address) SSL_set_tlsext_host_name(tls_stream.native_handle(), host_.c_str());
    tls_stream.set_verify_callback(asio::ssl::host_name_verification(host_));
    beast::get_lowest_layer(ws_).expires_after(std::chrono::milliseconds(Sockets::kHandshakeTimeoutMs));
    auto self = std::static_pointer_cast<SecureWebSocket>(shared_from_this());
    tls_stream.async_handshake(asio::ssl::stream_base::client, [self](beast::error_code handshake_ec) {
      if (handshake_ec) return self->settle("TLS handshake failed: " + handshake_ec.message());
      self->websocket_handshake();
    });
  }

  void websocket_handshake() {
    beast::get_lowest_layer(ws_).expires_never();
    auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
    timeouts.handshake_timeout = std::chrono::milliseconds(Sockets::kHandshakeTimeoutMs);
    ws_.set_option(timeouts);
    ws_.read_message_max(Sockets::kMaxMessageSize);
    const std::string host_header = port_ == 443 ? host_ : host_ + ":" + std::to_string(port_);
    auto self = std::static_pointer_cast<SecureWebSocket>(shared_from_this());
    ws_.async_handshake(host_header, path_, [self](beast::error_code ec) {
      if (ec) return self->settle("WebSocket handshake failed: " + ec.message());
      self->open_ = true;
      self->settle({});
      if (self->open_) {
        self->read_next();
        self->write_next();
      }
    });
  }

  void settle(std::string error) {
    if (error.empty() && finished) error = "closed";
    attempt_->settled = true;
    attempt_->succeeded = error.empty();
    attempt_->error = std::move(error);
    if (!attempt_->succeeded) {
      open_ = false;
      beast::get_lowest_layer(ws_).close();
    }
    if (attempt_->blocking || finished) return;
    hub_.report_connect(id, attempt_->succeeded);
    if (!attempt_->succeeded) hub_.forget(id);
  }

  void read_next() {
    auto self = std::static_pointer_cast<SecureWebSocket>(shared_from_this());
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
    ws_.text(true);
    ws_.auto_fragment(false);
    auto self = std::static_pointer_cast<SecureWebSocket>(shared_from_this());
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
    auto self = std::static_pointer_cast<SecureWebSocket>(shared_from_this());
    ws_.async_close(websocket::close_code::normal, [self](beast::error_code) {
      beast::get_lowest_layer(self->ws_).close();
    });
    // A peer that never answers the close is not waited for long.
    close_timer_.expires_after(kCloseGrace);
    close_timer_.async_wait([self](beast::error_code ec) {
      if (!ec) beast::get_lowest_layer(self->ws_).close();
    });
  }

  std::shared_ptr<asio::ssl::context> tls_;
  websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws_;
  std::shared_ptr<ConnectAttempt> attempt_;
  std::string host_;
  int port_;
  std::string path_;
  beast::flat_buffer buffer_;
  Outbox outbox_;
  asio::steady_timer close_timer_{hub_.io};
  bool open_ = false;
  bool closing_ = false;
};

}  // namespace

std::shared_ptr<Endpoint> make_secure_websocket(Hub& hub, std::shared_ptr<ConnectAttempt> attempt,
                                                const std::string& host, int port, const std::string& path,
                                                int timeout_ms) {
  auto socket = std::make_shared<SecureWebSocket>(hub, std::move(attempt), host, port, path);
  socket->start(timeout_ms);
  return socket;
}

}  // namespace rt::net_detail

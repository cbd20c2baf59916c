// The secure WebSocket client: TCP, TLS with the peer's certificate checked
// against the trusted certificates and the host name, then the WebSocket
// handshake. Messages in are data events; sends go out as text messages.
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "runtime/net/websocket_connection.h"

namespace rt::net_detail {

namespace {

using SecureStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

// Runs one outgoing connection as a chain of callbacks: start() connects, tls_handshake() and
// websocket_handshake() follow in that order, and every outcome passes through settle(), which
// records it in the attempt shared with the caller. Each callback holds a shared pointer to the
// socket, so it outlives the table's own reference while a step is pending.
class SecureWebSocket : public WebSocketConnection<SecureStream> {
 public:
  // The base is built first and reads *tls, so moving the pointer into tls_ afterwards is in
  // order.
  SecureWebSocket(Hub& hub, std::shared_ptr<asio::ssl::context> tls, std::shared_ptr<ConnectAttempt> attempt,
                  std::string host, int port, std::string path)
      : WebSocketConnection(hub, true, hub.io, *tls),
        tls_(std::move(tls)),
        attempt_(std::move(attempt)),
        host_(std::move(host)),
        port_(port),
        path_(std::move(path)) {}

  void start(int timeout_ms) {
    auto self = std::static_pointer_cast<SecureWebSocket>(shared_from_this());
    connect_within(self, beast::get_lowest_layer(ws_).socket(), host_, port_, timeout_ms,
                   [self](std::string error) {
                     if (!error.empty()) return self->settle(std::move(error));
                     // A message goes out at once, not after the peer's last acknowledgement.
                     boost::system::error_code ignored;
                     beast::get_lowest_layer(self->ws_).socket().set_option(tcp::no_delay(true), ignored);
                     self->tls_handshake();
                   });
  }

 private:
  void tls_handshake() {
    auto& tls_stream = ws_.next_layer();
    boost::system::error_code ec;
    // Parsed only to learn whether the host is an address literal: the server name extension
    // carries names, not addresses.
    asio::ip::make_address(host_, ec);
    const bool is_address = !ec;
    // Servers that host several names pick the certificate by this name.
    if (!is_address) SSL_set_tlsext_host_name(tls_stream.native_handle(), host_.c_str());
    tls_stream.set_verify_callback(asio::ssl::host_name_verification(host_));
    // Bounds the TLS handshake on the TCP layer; its expiry arrives as the handshake's error.
    beast::get_lowest_layer(ws_).expires_after(std::chrono::milliseconds(Sockets::kHandshakeTimeoutMs));
    auto self = std::static_pointer_cast<SecureWebSocket>(shared_from_this());
    tls_stream.async_handshake(asio::ssl::stream_base::client, [self](beast::error_code handshake_ec) {
      if (handshake_ec) return self->settle("TLS handshake failed: " + handshake_ec.message());
      self->websocket_handshake();
    });
  }

  void websocket_handshake() {
    // The WebSocket stream keeps its own timers from here; the TCP layer's deadline, left set,
    // would still run out under it.
    beast::get_lowest_layer(ws_).expires_never();
    auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
    timeouts.handshake_timeout = std::chrono::milliseconds(Sockets::kHandshakeTimeoutMs);
    ws_.set_option(timeouts);
    ws_.read_message_max(Sockets::kMaxMessageSize);
    // The default port is left out: port 443 gives the bare host, port 8443 gives "host:8443".
    const std::string host_header = port_ == 443 ? host_ : host_ + ":" + std::to_string(port_);
    auto self = std::static_pointer_cast<SecureWebSocket>(shared_from_this());
    ws_.async_handshake(host_header, path_, [self](beast::error_code ec) {
      self->settle(ec ? "WebSocket handshake failed: " + ec.message() : std::string());
      // Asks the attempt, not ec: a handshake that succeeded after the socket was finished has
      // been settled as "closed", and must not start reading.
      if (self->attempt_->succeeded) self->start_open();
    });
  }

  // An empty error means success, unless the socket was finished meanwhile. A blocking caller
  // reads the outcome from the attempt, so no event is sent; otherwise the event goes out before a
  // failed socket is forgotten.
  void settle(std::string error) {
    if (error.empty() && finished) error = "closed";
    attempt_->settled = true;
    attempt_->succeeded = error.empty();
    attempt_->error = std::move(error);
    if (!attempt_->succeeded) beast::get_lowest_layer(ws_).close();
    if (attempt_->blocking || finished) return;
    hub_.report_connect(id, attempt_->succeeded);
    if (!attempt_->succeeded) hub_.forget(id);
  }

  // The connection's TLS settings live as long as it does.
  std::shared_ptr<asio::ssl::context> tls_;
  std::shared_ptr<ConnectAttempt> attempt_;
  std::string host_;
  int port_;
  std::string path_;
};

}  // namespace

// Returns with the connection only begun and without entering it in the hub's table; settle()
// reports by id, so a non-blocking attempt needs its id set before it settles.
std::shared_ptr<Endpoint> make_secure_websocket(Hub& hub, std::shared_ptr<ConnectAttempt> attempt,
                                                const std::string& host, int port, const std::string& path,
                                                int timeout_ms) {
  auto socket = std::make_shared<SecureWebSocket>(hub, hub.client_tls(), std::move(attempt), host, port, path);
  socket->start(timeout_ms);
  return socket;
}

}  // namespace rt::net_detail

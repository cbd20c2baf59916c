// Clients of the WebSocket server: the opening handshake, then one data
// event per received message and one binary message per send.
#include <boost/beast/http.hpp>

#include "runtime/net/websocket_connection.h"

namespace rt::net_detail {

namespace {

namespace http = beast::http;

// A client has this long to send its whole handshake request.
constexpr auto kRequestTimeout = std::chrono::seconds(10);
constexpr std::uint32_t kRequestHeaderLimit = 16 * 1024;
// Handshakes one address may have going at once. A newer one ends the
// oldest, so sockets that never finish theirs hold no slot from a client of
// the same address (loopback is everyone on this machine).
constexpr std::size_t kHandshakesPerAddress = 8;

class WebSocketSession : public WebSocketConnection<websocket::stream<beast::tcp_stream>> {
 public:
  WebSocketSession(Hub& hub, Listener& server, tcp::socket socket)
      : WebSocketConnection(hub, false, std::move(socket)), server_port_(server.local_port()) {
    this->server = server.id;
    boost::system::error_code ec;
    ip_ = address_text(ws_.next_layer().socket().remote_endpoint(ec).address());
    // Answers go out at once, not after the client's last acknowledgement.
    ws_.next_layer().socket().set_option(tcp::no_delay(true), ec);
  }

  const std::string& address() const { return ip_; }
  bool in_handshake() const { return !finished && !accepted_; }

  // Ends a client that never became one of the server's sockets.
  void drop() {
    finished = true;
    beast::get_lowest_layer(ws_).close();
  }

  void read_request() {
    parser_.emplace();
    parser_->header_limit(kRequestHeaderLimit);
    parser_->body_limit(0);
    beast::get_lowest_layer(ws_).expires_after(kRequestTimeout);
    auto self = std::static_pointer_cast<WebSocketSession>(shared_from_this());
    http::async_read(ws_.next_layer(), request_buffer_, *parser_, [self](beast::error_code ec, std::size_t) {
      self->on_request(ec);
    });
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
    accepted_ = true;
    const SocketId client = hub_.add(shared_from_this());
    owner->clients.insert(client);
    hub_.report_accept(owner->id, client, server_port_, ip_, origin_);
    start_open();
  }

  beast::flat_buffer request_buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  int server_port_;
  std::string ip_;
  std::optional<std::string> origin_;
  bool accepted_ = false;
};

// Forgets the handshakes that are over, and ends the oldest of the
// address's when it has its fill.
void make_room_for(Listener& server, const std::string& address) {
  std::erase_if(server.handshakes, [](const std::weak_ptr<Endpoint>& entry) {
    const auto session = std::static_pointer_cast<WebSocketSession>(entry.lock());
    return !session || !session->in_handshake();
  });
  std::size_t going = 0;
  std::shared_ptr<WebSocketSession> oldest;
  for (const std::weak_ptr<Endpoint>& entry : server.handshakes) {
    auto session = std::static_pointer_cast<WebSocketSession>(entry.lock());
    if (!session || session->address() != address) continue;
    if (!oldest) oldest = std::move(session);
    ++going;
  }
  if (going >= kHandshakesPerAddress) oldest->drop();
}

}  // namespace

void start_websocket_session(Hub& hub, Listener& server, tcp::socket socket) {
  auto session = std::make_shared<WebSocketSession>(hub, server, std::move(socket));
  make_room_for(server, session->address());
  server.handshakes.push_back(session);
  ++server.handshaking;
  session->read_request();
}

}  // namespace rt::net_detail

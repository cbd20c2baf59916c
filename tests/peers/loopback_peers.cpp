/*
 * Runs HTTP, HTTPS and secure WebSocket servers on loopback, each with an io_context served by one
 * thread. An accept function starts a session for each connection and then queues the next accept;
 * a session stays alive through the shared pointer its pending handlers capture. Sessions log what
 * arrives in the peer's State under its mutex, and the test's thread reads copies of those logs. A
 * constructor sets up TLS and queues the first accept before the thread starts. A destructor stops
 * and joins the loop before State goes, so sessions can hold plain references to it.
 */
#include "peers/loopback_peers.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <zlib.h>

namespace test_peers {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 0x7f can be.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Listens on a free loopback port and runs the context on a thread.
struct PeerLoop {
  asio::io_context io;
  // Port 0 lets the system pick a free port. The acceptor listens from construction on, so a
  // client may connect before start() and wait in the backlog.
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
  std::thread thread;

  int port() const { return acceptor.local_endpoint().port(); }
  // Needs an accept queued beforehand: io.run() returns as soon as no work is left, and the thread
  // would end with it.
  void start() {
    thread = std::thread([this] { io.run(); });
  }
  // Handlers still queued are not run. After the join no handler is running, so the owner may
  // destroy what they refer to.
  void stop() {
    io.stop();
    if (thread.joinable()) thread.join();
  }
};

// Both files are read here, so the peer no longer needs them once it is built. A file that cannot
// be loaded throws.
std::unique_ptr<asio::ssl::context> server_tls(const TestCertificate& certificate) {
  auto tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
  tls->use_certificate_chain_file(certificate.certificate_pem());
  tls->use_private_key_file(certificate.key_pem(), asio::ssl::context::pem);
  return tls;
}

}  // namespace

// ---- Certificate ----

TestCertificate::TestCertificate() {
  // A writable array, since mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/druvo-test-cert-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder for the test certificate");
  folder_ = pattern;
  cert_ = folder_ + "/cert.pem";
  key_ = folder_ + "/key.pem";
  // -nodes leaves the key without a passphrase, so server_tls can load it unattended. The
  // subjectAltName is there because clients check the host name against it.
  const std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                              " -subj /CN=localhost -addext subjectAltName=DNS:localhost -keyout '" +
                              key_ + "' -out '" + cert_ + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl could not make the test certificate");
}

TestCertificate::~TestCertificate() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// ---- HTTP ----

// The loop goes first when a peer ends: its sessions use the rest.
struct HttpPeer::State {
  // Null for plain HTTP; accept_http and url() both choose by it.
  std::unique_ptr<asio::ssl::context> tls;
  Handler handler;
  mutable std::mutex mutex;
  std::vector<PeerRequest> requests;
  // On the loop's thread: what lets each held answer go.
  std::vector<std::function<void()>> held;
  // Touched only on the loop's thread, like held, so neither needs the mutex. Once true it stays
  // true.
  bool released = false;
  PeerLoop loop;
};

namespace {

// One connection: read() and answer() take turns for as long as the client keeps it alive. When no
// handler is pending, the last reference goes and the socket closes with the session.
template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>> {
 public:
  template <class... Args>
  HttpSession(HttpPeer::State& state, Args&&... args)
      : state_(state), stream_(std::forward<Args>(args)...), timer_(state.loop.io) {}

  void start() {
    auto self = this->shared_from_this();
    // Decided at compile time, because a plain tcp_stream has no async_handshake to compile
    // against.
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
      read();
    } else {
      stream_.async_handshake(asio::ssl::stream_base::server, [self](beast::error_code ec) {
        if (!ec) self->read();
      });
    }
  }

 private:
  void read() {
    // The request starts afresh for each read, but buffer_ is kept: it may already hold the start
    // of the next request.
    request_ = {};
    auto self = this->shared_from_this();
    http::async_read(stream_, buffer_, request_, [self](beast::error_code ec, std::size_t) {
      if (!ec) self->answer();
    });
  }

  void answer() {
    PeerRequest seen;
    seen.method = std::string(request_.method_string());
    seen.target = std::string(request_.target());
    // A header sent twice keeps its last value, as the map has one entry per lower-case name.
    for (const auto& field : request_) seen.headers[lower(std::string(field.name_string()))] = std::string(field.value());
    seen.body = request_.body();
    {
      // The lock ends before the handler runs, so a handler may call requests() without deadlock.
      std::lock_guard lock(state_.mutex);
      state_.requests.push_back(seen);
    }
    const PeerReply reply = state_.handler(seen);
    response_ = {};
    response_.version(11);
    response_.result(static_cast<unsigned>(reply.status));
    // insert adds rather than replaces, so a reply can carry the same header twice, such as two
    // Set-Cookie lines.
    for (const auto& [name, value] : reply.headers) response_.insert(name, value);
    response_.body() = reply.body;
    response_.keep_alive(request_.keep_alive());
    // Sets Content-Length from the body, so it has to follow the body's assignment.
    response_.prepare_payload();
    // Every answer goes out through the timer; a delay of 0 expires at once.
    timer_.expires_after(std::chrono::milliseconds(reply.delay_ms));
    auto self = this->shared_from_this();
    // A held answer drops its delay_ms, as the far expiry below replaces it. After release_held()
    // the flag has no effect and delay_ms counts again.
    if (reply.held && !state_.released) {
      // A cancelled wait answers as an expired one does.
      timer_.expires_at(asio::steady_timer::time_point::max());
      // Weak, because State destroys the loop before this list: a strong reference would let a
      // session's timer and stream outlive their io_context. The release runs on this same thread,
      // so it cannot slip in between this line and the async_wait below.
      state_.held.push_back([weak = std::weak_ptr<HttpSession>(self)] {
        if (const auto session = weak.lock()) session->timer_.cancel();
      });
    }
    // These replies are written by hand and leave response_ unused. With cut_off a body of 100
    // bytes is announced as 164, so the client is still waiting for 64 when the connection closes.
    // no_length wins over cut_off, as no length is written at all.
    if (reply.cut_off || reply.no_length || reply.pace_ms > 0) {
      std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Raw\r\n";
      for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
      if (!reply.no_length)
        head += "Content-Length: " + std::to_string(reply.body.size() + (reply.cut_off ? 64 : 0)) + "\r\n";
      head += "Connection: close\r\n\r\n";
      raw_ = head + reply.body;
      // The head and the first piece of the body go first.
      piece_ = reply.pace_ms > 0 ? std::max<std::size_t>(reply.pace_bytes, 1) : raw_.size();
      pace_ms_ = reply.pace_ms;
      sent_ = 0;
      timer_.async_wait([self, first = head.size()](beast::error_code) { self->write_raw(first); });
      return;
    }
    timer_.async_wait([self](beast::error_code) {
      http::async_write(self->stream_, self->response_, [self](beast::error_code ec, std::size_t) {
        if (!ec && self->response_.keep_alive()) self->read();
      });
    });
  }

  // Writes the raw answer from sent_ on, `extra` bytes more than a piece
  // this time, then the rest a piece at a time; closes at the end.
  void write_raw(std::size_t extra) {
    auto self = this->shared_from_this();
    // With a head of 80 bytes, a body of 25 and pieces of 10, the writes are 90, 10 and 5 bytes.
    // Without pacing piece_ is the whole answer, so the first write takes everything.
    const std::size_t size = std::min(raw_.size() - sent_, piece_ + extra);
    asio::async_write(stream_, asio::buffer(raw_.data() + sent_, size), [self, size](beast::error_code ec, std::size_t) {
      self->sent_ += size;
      if (ec || self->sent_ >= self->raw_.size()) {
        beast::error_code ignored;
        // Closes the TCP socket directly, even under TLS, so no TLS closing message is sent first.
        beast::get_lowest_layer(self->stream_).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(self->stream_).close();
        return;
      }
      self->timer_.expires_after(std::chrono::milliseconds(self->pace_ms_));
      self->timer_.async_wait([self](beast::error_code) { self->write_raw(0); });
    });
  }

  HttpPeer::State& state_;
  Stream stream_;
  asio::steady_timer timer_;
  std::size_t piece_ = 0;
  std::size_t sent_ = 0;
  int pace_ms_ = 0;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  http::response<http::string_body> response_;
  std::string raw_;
};

// Keeps one accept pending at a time, which also keeps io.run() from returning. An accept error
// ends the chain.
void accept_http(HttpPeer::State& state) {
  state.loop.acceptor.async_accept([&state](beast::error_code ec, tcp::socket socket) {
    if (ec) return;
    if (state.tls)
      std::make_shared<HttpSession<beast::ssl_stream<beast::tcp_stream>>>(state, std::move(socket), *state.tls)
          ->start();
    else
      std::make_shared<HttpSession<beast::tcp_stream>>(state, std::move(socket))->start();
    accept_http(state);
  });
}

}  // namespace

// Handler and TLS must be in place before the loop starts, since a waiting client can be served
// right away.
HttpPeer::HttpPeer(Handler handler, const TestCertificate* certificate) : state_(std::make_unique<State>()) {
  state_->handler = std::move(handler);
  if (certificate) state_->tls = server_tls(*certificate);
  accept_http(*state_);
  state_->loop.start();
}

HttpPeer::~HttpPeer() { state_->loop.stop(); }

int HttpPeer::port() const { return state_->loop.port(); }

std::string HttpPeer::url(const std::string& path) const {
  return (state_->tls ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(port()) + path;
}

std::vector<PeerRequest> HttpPeer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

// Posted to the loop, so it returns before the answers go out. The list is emptied as it is taken,
// so each answer is released once.
void HttpPeer::release_held() {
  asio::post(state_->loop.io, [state = state_.get()] {
    state->released = true;
    for (const auto& release : std::exchange(state->held, {})) release();
  });
}

// ---- Secure WebSocket ----

struct SecureWebSocketPeer::State {
  std::unique_ptr<asio::ssl::context> tls;
  mutable std::mutex mutex;
  std::vector<std::pair<std::string, bool>> received;
  std::vector<std::string> paths;
  PeerLoop loop;
};

namespace {

// One WebSocket connection: TLS handshake, HTTP upgrade request, then one message read and echoed
// at a time.
class EchoSession : public std::enable_shared_from_this<EchoSession> {
 public:
  EchoSession(SecureWebSocketPeer::State& state, tcp::socket socket)
      : state_(state), ws_(std::move(socket), *state.tls) {}

  void start() {
    auto self = shared_from_this();
    ws_.next_layer().async_handshake(asio::ssl::stream_base::server, [self](beast::error_code ec) {
      if (ec) return;
      // The upgrade request is read here rather than by async_accept, so that its target can be
      // logged. The path is logged even if the upgrade is then refused.
      http::async_read(self->ws_.next_layer(), self->buffer_, self->request_,
                       [self](beast::error_code read_ec, std::size_t) {
                         if (read_ec) return;
                         {
                           std::lock_guard lock(self->state_.mutex);
                           self->state_.paths.emplace_back(self->request_.target());
                         }
                         self->ws_.async_accept(self->request_, [self](beast::error_code accept_ec) {
                           if (!accept_ec) self->read();
                         });
                       });
    });
  }

 private:
  void read() {
    auto self = shared_from_this();
    ws_.async_read(buffer_, [self](beast::error_code ec, std::size_t) {
      if (ec) return;
      std::string message = beast::buffers_to_string(self->buffer_.data());
      // Without this the next message would be appended to this one.
      self->buffer_.consume(self->buffer_.size());
      {
        std::lock_guard lock(self->state_.mutex);
        self->state_.received.emplace_back(message, self->ws_.got_text());
      }
      // Kept in a member because the bytes must stay in place until async_write completes.
      self->reply_ = "echo:" + message;
      // The echo is text even when the message came as binary; the log keeps the original kind.
      self->ws_.text(true);
      self->ws_.async_write(asio::buffer(self->reply_), [self](beast::error_code write_ec, std::size_t) {
        if (!write_ec) self->read();
      });
    });
  }

  SecureWebSocketPeer::State& state_;
  websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws_;
  beast::flat_buffer buffer_;
  http::request<http::empty_body> request_;
  std::string reply_;
};

void accept_echo(SecureWebSocketPeer::State& state) {
  state.loop.acceptor.async_accept([&state](beast::error_code ec, tcp::socket socket) {
    if (ec) return;
    std::make_shared<EchoSession>(state, std::move(socket))->start();
    accept_echo(state);
  });
}

}  // namespace

SecureWebSocketPeer::SecureWebSocketPeer(const TestCertificate& certificate) : state_(std::make_unique<State>()) {
  state_->tls = server_tls(certificate);
  accept_echo(*state_);
  state_->loop.start();
}

SecureWebSocketPeer::~SecureWebSocketPeer() { state_->loop.stop(); }

int SecureWebSocketPeer::port() const { return state_->loop.port(); }

std::vector<std::pair<std::string, bool>> SecureWebSocketPeer::received() const {
  std::lock_guard lock(state_->mutex);
  return state_->received;
}

std::vector<std::string> SecureWebSocketPeer::paths() const {
  std::lock_guard lock(state_->mutex);
  return state_->paths;
}

std::string gzipped(const std::string& bytes) {
  z_stream stream{};
  // 15 window bits, plus 16 for the gzip wrapper.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  // The bound is asked for after deflateInit2, so it covers the gzip wrapper too. With that much
  // room, one deflate call with Z_FINISH completes the stream.
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // Cuts the buffer from the bound down to the bytes really written.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace test_peers

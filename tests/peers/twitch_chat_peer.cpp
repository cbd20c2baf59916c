/*
 * Runs a chat server over TLS and WebSocket on one background thread, while a test steers and
 * inspects it from its own. accept_chat takes connections and starts a ChatSession for those it
 * does not refuse; a session shakes hands, then reads and answers in a loop. Counters, flags and
 * logs in State are shared under its mutex. The sessions and the pointer to the newest belong to
 * the io thread, so send and drop_client post their work there instead of locking.
 */
#include "peers/twitch_chat_peer.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <deque>
#include <mutex>
#include <thread>

namespace test_peers {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

class ChatSession;

}  // namespace

struct TwitchChatPeer::State {
  asio::io_context io;
  // Port 0 lets the system pick a free port; port() reads the real one back from the acceptor.
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
  asio::ssl::context tls{asio::ssl::context::tls_server};
  std::thread thread;
  std::string token;
  mutable std::mutex mutex;
  std::vector<std::string> received;
  int clients = 0;
  int to_refuse = 0;
  int refused = 0;
  std::vector<int> close_codes;
  bool silent = false;
  std::shared_ptr<ChatSession> newest;  // on the peer's thread only
};

namespace {

constexpr const char* kServer = ":tmi.twitch.tv";

class ChatSession : public std::enable_shared_from_this<ChatSession> {
 public:
  ChatSession(TwitchChatPeer::State& state, tcp::socket socket) : state_(state), ws_(std::move(socket), state.tls) {}

  // The callbacks hold a shared pointer to the session, which keeps it alive between steps. A
  // client that fails either handshake is never counted and never becomes the newest.
  void start() {
    auto self = shared_from_this();
    ws_.next_layer().async_handshake(asio::ssl::stream_base::server, [self](beast::error_code ec) {
      if (ec) return;
      self->ws_.async_accept([self](beast::error_code accept_ec) {
        if (accept_ec) return;
        {
          std::lock_guard lock(self->state_.mutex);
          ++self->state_.clients;
        }
        // Set after the count has risen, yet a test that sees clients() grow and then calls send()
        // still reaches this session: its posted work runs on this same thread, after this handler
        // returns.
        self->state_.newest = self;
        self->ws_.text(true);
        self->read();
      });
    });
  }

  // A WebSocket stream allows one write at a time. The message being written stays at the front of
  // the queue, so a size of 1 after the push means that nothing was under way.
  void write(std::string message) {
    queue_.push_back(std::move(message));
    if (queue_.size() == 1) write_next();
  }

  // Ends the connection with no close frame and no TLS shutdown, so the pending read fails with an
  // error other than closed and no close code is recorded.
  void drop() {
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  void read() {
    auto self = shared_from_this();
    ws_.async_read(buffer_, [self](beast::error_code ec, std::size_t) {
      if (ec == websocket::error::closed) {
        std::lock_guard lock(self->state_.mutex);
        self->state_.close_codes.push_back(self->ws_.reason().code);
      }
      if (ec) return;
      std::string message = beast::buffers_to_string(self->buffer_.data());
      // Beast appends to the buffer, so without this the next message would begin with the old
      // one.
      self->buffer_.consume(self->buffer_.size());
      self->answer(message);
      self->read();
    });
  }

  // The chat service's answers to the login and the capability requests.
  void answer(const std::string& message) {
    bool silent = false;
    {
      std::lock_guard lock(state_.mutex);
      state_.received.push_back(message);
      silent = state_.silent;
    }
    // The prefix is 11 characters long: "PASS oauth:good-token" followed by CR LF has its line end
    // at 21, which leaves the 10 characters of "good-token". The token is kept until NICK arrives
    // and is judged there, so PASS has to come first.
    if (message.rfind("PASS oauth:", 0) == 0) {
      token_ = message.substr(11, message.find("\r\n") - 11);
    } else if (message.rfind("NICK ", 0) == 0) {
      nick_ = message.substr(5, message.find("\r\n") - 5);
      if (token_ == state_.token)
        write(std::string(kServer) + " 001 " + nick_ + " :Welcome, GLHF!\r\n");
      else
        write(std::string(kServer) + " NOTICE * :Login authentication failed\r\n");
    } else if (message.rfind("CAP REQ :", 0) == 0 && !silent) {
      write(std::string(kServer) + " CAP * ACK :" + message.substr(9, message.find("\r\n") - 9) + "\r\n");
    } else if (message.rfind("JOIN #", 0) == 0) {
      write(":" + nick_ + "!" + nick_ + "@" + nick_ + ".tmi.twitch.tv " + message.substr(0, message.find("\r\n")) +
            "\r\n");
    }
  }

  void write_next() {
    auto self = shared_from_this();
    // The buffer points into the queue without copying, so the message is popped only once
    // written. After a failed write it stays, and later messages are queued but not sent.
    ws_.async_write(asio::buffer(queue_.front()), [self](beast::error_code ec, std::size_t) {
      if (ec) return;
      self->queue_.pop_front();
      if (!self->queue_.empty()) self->write_next();
    });
  }

  TwitchChatPeer::State& state_;
  websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  std::string token_;
  std::string nick_;
};

void accept_chat(TwitchChatPeer::State& state) {
  state.acceptor.async_accept([&state](beast::error_code ec, tcp::socket socket) {
    if (ec) return;
    bool refuse = false;
    {
      std::lock_guard lock(state.mutex);
      refuse = state.to_refuse > 0;
      if (refuse) {
        --state.to_refuse;
        ++state.refused;
      }
    }
    if (refuse) {
      beast::error_code ignored;
      socket.close(ignored);
    } else {
      socket.set_option(tcp::no_delay(true));
      std::make_shared<ChatSession>(state, std::move(socket))->start();
    }
    // Waits for the next connection, after a refused one too; an accept error ends the chain.
    accept_chat(state);
  });
}

}  // namespace

TwitchChatPeer::TwitchChatPeer(const TestCertificate& certificate, std::string token)
    : state_(std::make_unique<State>()) {
  state_->token = std::move(token);
  state_->tls.use_certificate_chain_file(certificate.certificate_pem());
  state_->tls.use_private_key_file(certificate.key_pem(), asio::ssl::context::pem);
  // The first accept is queued before the thread starts, since run() returns at once when it has
  // no work.
  accept_chat(*state_);
  state_->thread = std::thread([this] { state_->io.run(); });
}

TwitchChatPeer::~TwitchChatPeer() {
  state_->io.stop();
  // The join comes before newest is released, because handlers on that thread use it without a
  // lock.
  if (state_->thread.joinable()) state_->thread.join();
  state_->newest.reset();
}

int TwitchChatPeer::port() const { return state_->acceptor.local_endpoint().port(); }

std::vector<std::string> TwitchChatPeer::received() const {
  std::lock_guard lock(state_->mutex);
  return state_->received;
}

std::vector<std::string> TwitchChatPeer::received_starting(const std::string& start) const {
  std::vector<std::string> found;
  // received() takes the lock and returns a copy; locking here as well would deadlock, as the
  // mutex is not recursive.
  for (const std::string& message : received())
    if (message.rfind(start, 0) == 0) found.push_back(message);
  return found;
}

std::vector<int> TwitchChatPeer::close_codes() const {
  std::lock_guard lock(state_->mutex);
  return state_->close_codes;
}

int TwitchChatPeer::clients() const {
  std::lock_guard lock(state_->mutex);
  return state_->clients;
}

void TwitchChatPeer::send(const std::string& message) {
  asio::post(state_->io, [this, message] {
    if (state_->newest) state_->newest->write(message);
  });
}

void TwitchChatPeer::set_silent(bool silent) {
  std::lock_guard lock(state_->mutex);
  state_->silent = silent;
}

void TwitchChatPeer::refuse_connections(int count) {
  std::lock_guard lock(state_->mutex);
  // Replaces what is left of an earlier count and does not add to it.
  state_->to_refuse = count;
}

int TwitchChatPeer::refused() const {
  std::lock_guard lock(state_->mutex);
  return state_->refused;
}

void TwitchChatPeer::drop_client() {
  asio::post(state_->io, [this] {
    if (state_->newest) state_->newest->drop();
  });
}

}  // namespace test_peers

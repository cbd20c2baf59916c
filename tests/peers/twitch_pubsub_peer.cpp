/*
 * Runs a TLS WebSocket server on a loopback port, with one io_context driven by one thread. The
 * accept loop turns each TCP connection into a Session, which passes the TLS and WebSocket
 * handshakes and then reads, records and answers one message after another. What the test reads or
 * sets directly sits in State under its mutex. The sessions belong to the loop's thread, so calls
 * that must reach them are posted there and waited for. The peer's destructor stops the loop and
 * joins the thread before State goes.
 */
#include "peers/twitch_pubsub_peer.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <deque>
#include <future>
#include <mutex>
#include <regex>
#include <thread>

namespace test_peers {

namespace pubsub_peer {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// A member of a flat JSON object that holds a text; empty when absent.
std::string text_member(const std::string& json, const std::string& name) {
  // The search is on text, not structure: a member at any depth counts and the first one wins. The
  // name goes into the pattern as it is, so it must hold no regex characters.
  const std::regex pattern("\"" + name + "\"\\s*:\\s*\"([^\"]*)\"");
  std::smatch match;
  return std::regex_search(json, match, pattern) ? match[1].str() : std::string();
}

// A text quoted for JSON (the fake's messages hold no control characters
// beyond these).
std::string quoted(const std::string& text) {
  // Only quotes and backslashes are escaped: a"b becomes "a\"b".
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Declared ahead because State lists weak pointers to sessions while Session holds a reference to
// State.
class Session;

}  // namespace pubsub_peer

// The loop goes first when the peer ends: its sessions use the rest.
struct TwitchPubSubPeer::State {
  // Set by the peer's constructor before the first accept, because each Session dereferences it to
  // build its stream.
  std::unique_ptr<pubsub_peer::asio::ssl::context> tls;
  // Guards received, refusals, silent, connections and close_codes, which both the loop's thread
  // and the test's thread use.
  mutable std::mutex mutex;
  std::vector<std::string> received;
  std::map<std::string, std::string> refusals;  // nonce -> error
  bool silent = false;
  int connections = 0;
  std::vector<int> close_codes;
  // Only on the loop's thread.
  std::vector<std::weak_ptr<pubsub_peer::Session>> sessions;
  // Members are destroyed in reverse order, so the context goes before the fields above it. Its
  // pending handlers, and the sessions they own, die while those fields still exist.
  pubsub_peer::asio::io_context io;
  // Port 0 lets the system pick a free port. The acceptor is bound and listening once State is
  // built, so port() is valid from then on.
  pubsub_peer::tcp::acceptor acceptor{io, pubsub_peer::tcp::endpoint(pubsub_peer::asio::ip::address_v4::loopback(), 0)};
  std::thread thread;
};

namespace pubsub_peer {

// One client's connection. The shared pointers captured by its pending handlers keep it alive;
// State holds only a weak one, so a session with no operation left disappears. Its methods run on
// the loop's thread, which is why outbox_, buffer_ and open_ need no lock.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(TwitchPubSubPeer::State& state, tcp::socket socket) : state_(state), ws_(std::move(socket), *state.tls) {}

  // The object must already be owned by a shared_ptr, or shared_from_this() throws. A failure in
  // either handshake lets go of the last reference, and the connection ends uncounted.
  void start() {
    auto self = shared_from_this();
    ws_.next_layer().async_handshake(asio::ssl::stream_base::server, [self](beast::error_code ec) {
      if (ec) return;
      self->ws_.async_accept([self](beast::error_code accept_ec) {
        if (accept_ec) return;
        {
          std::lock_guard lock(self->state_.mutex);
          ++self->state_.connections;
        }
        self->open_ = true;
        // Listed only after both handshakes, so a push cannot reach a stream that is not yet a
        // WebSocket.
        self->state_.sessions.push_back(self);
        self->read();
      });
    });
  }

  bool open() const { return open_; }

  // Beast allows one write at a time on a stream. The frame being written stays at the front of
  // the queue, so a size of 1 means that nothing was in flight; a second send makes it 2 and waits
  // for the first write's handler.
  void send(std::string frame) {
    outbox_.push_back(std::move(frame));
    if (outbox_.size() == 1) write_next();
  }

  // Closes the TCP socket without a close frame or TLS shutdown. The pending read then fails with
  // an error other than closed, so no close code is recorded.
  void drop() {
    open_ = false;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

 private:
  void read() {
    auto self = shared_from_this();
    ws_.async_read(buffer_, [self](beast::error_code ec, std::size_t) {
      // This error means the client's close frame arrived, and only then does reason() hold its
      // code. A connection that merely breaks adds nothing to close_codes.
      if (ec == websocket::error::closed) {
        std::lock_guard lock(self->state_.mutex);
        self->state_.close_codes.push_back(self->ws_.reason().code);
      }
      if (ec) {
        self->open_ = false;
        return;
      }
      const std::string message = beast::buffers_to_string(self->buffer_.data());
      // async_read appends to the buffer, so without this the next message would come out glued to
      // this one.
      self->buffer_.consume(self->buffer_.size());
      self->answer(message);
      self->read();
    });
  }

  void answer(const std::string& message) {
    const std::string type = text_member(message, "type");
    std::string error;
    bool silent = false;
    {
      // The message is recorded before any reply is sent, so a client that has seen its answer
      // will find the request in received(). The lock ends before send(), which touches only the
      // session's own state.
      std::lock_guard lock(state_.mutex);
      state_.received.push_back(message);
      const std::string nonce = text_member(message, "nonce");
      if (const auto refusal = state_.refusals.find(nonce); refusal != state_.refusals.end()) error = refusal->second;
      silent = state_.silent;
    }
    // Silence affects PING alone. If nonce "n1" was refused with "bad", the reply is {"type":
    // "RESPONSE", "nonce": "n1", "error": "bad"}; without a refusal the error is "".
    if (type == "LISTEN")
      send(R"({"type": "RESPONSE", "nonce": )" + quoted(text_member(message, "nonce")) + R"(, "error": )" +
           quoted(error) + "}");
    else if (type == "PING" && !silent)
      send(R"({"type": "PONG"})");
  }

  void write_next() {
    auto self = shared_from_this();
    ws_.text(true);
    // The buffer only points at the front string, which must stay put until the handler runs.
    // Appending to a deque leaves references to its elements valid, so send() may add frames
    // meanwhile.
    ws_.async_write(asio::buffer(outbox_.front()), [self](beast::error_code ec, std::size_t) {
      self->outbox_.pop_front();
      if (ec) {
        self->outbox_.clear();
        return;
      }
      if (!self->outbox_.empty()) self->write_next();
    });
  }

  TwitchPubSubPeer::State& state_;
  websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::string> outbox_;
  bool open_ = false;
};

// Each accepted connection arms the next accept; an error ends the chain. The handler holds State
// by reference, so State must outlive the loop's run.
void accept(TwitchPubSubPeer::State& state) {
  state.acceptor.async_accept([&state](beast::error_code ec, tcp::socket socket) {
    if (ec) return;
    std::make_shared<Session>(state, std::move(socket))->start();
    accept(state);
  });
}

// Runs the action on the loop's thread for every open client and waits
// until it has.
template <class Action>
void for_each_open_session(TwitchPubSubPeer::State& state, Action action) {
  // The posted handler uses this function's locals by reference, which holds only because the
  // caller waits for it. Calling this from the loop's own thread, or once the loop has stopped,
  // would wait forever.
  std::promise<void> done;
  asio::post(state.io, [&] {
    for (const std::weak_ptr<Session>& weak : state.sessions)
      if (const std::shared_ptr<Session> session = weak.lock(); session && session->open()) action(*session);
    // Sessions that are gone are pruned here, so the list does not keep growing as clients come
    // and go.
    std::erase_if(state.sessions, [](const std::weak_ptr<Session>& weak) { return weak.expired(); });
    done.set_value();
  });
  done.get_future().wait();
}

}  // namespace pubsub_peer

// The inner JSON is escaped a second time because it travels as a string: {"a": 1} is sent as
// "{\"a\": 1}".
std::string pubsub_message_frame(const std::string& topic, const std::string& message_json) {
  return R"({"type": "MESSAGE", "data": {"topic": )" + pubsub_peer::quoted(topic) +
         R"(, "message": )" + pubsub_peer::quoted(message_json) + "}}";
}

const std::vector<PubSubSample>& pubsub_samples() {
  static const std::vector<PubSubSample> samples = {
      {"following", R"({"user_id": "77", "display_name": "Ann", "username": "ann"})", 6},
      {"whispers", R"({"type": "whisper_received", "data_object": {"body": "hi", "tags": {"login": "ann"}}})", 13},
      {"chat_moderator_actions",
       R"({"type": "moderation_action", "data": {"moderation_action": "ban", "created_by": "mod", "args": ["bob"]}})",
       11},
      {"channel-bits-events-v2",
       R"({"data": {"user_name": "ann", "bits_used": 100, "total_bits_used": 900, "chat_message": "Cheer100"}})", 5},
      {"channel-points-channel-v1",
       R"({"type": "reward-redeemed", "data": {"redemption": {"id": "r1", "channel_id": "44", )"
       R"("user": {"id": "9", "login": "ann", "display_name": "Ann"}, )"
       R"("reward": {"id": "w1", "title": "Hydrate", "cost": 100, "image": null}}}})",
       3},
      {"channel-subscribe-events-v1",
       R"({"context": "sub", "user_name": "ann", "display_name": "Ann", "user_id": "9", "sub_plan": "1000", )"
       R"("cumulative_months": 5, "sub_message": {"message": "hi"}})",
       1},
      {"hype-train-events-v1", R"({"type": "hype-train-approaching", "data": {}})", 17},
      {"predictions-channel-v1",
       R"({"type": "event-created", "data": {"event": {"status": "ACTIVE", "id": "p1", "title": "Win?", )"
       R"("prediction_window_seconds": 120, "winning_outcome_id": null, "outcomes": []}}})",
       15},
      {"polls", R"({"type": "POLL_UPDATE", "data": {"poll": {"choices": []}}})", 16},
  };
  return samples;
}

// The certificate is loaded and the first accept armed before the thread starts, because run()
// returns at once when it has no work. A file that fails to load throws while there is still no
// thread to join.
TwitchPubSubPeer::TwitchPubSubPeer(const TestCertificate& certificate) : state_(std::make_unique<State>()) {
  state_->tls = std::make_unique<pubsub_peer::asio::ssl::context>(pubsub_peer::asio::ssl::context::tls_server);
  state_->tls->use_certificate_chain_file(certificate.certificate_pem());
  state_->tls->use_private_key_file(certificate.key_pem(), pubsub_peer::asio::ssl::context::pem);
  pubsub_peer::accept(*state_);
  state_->thread = std::thread([state = state_.get()] { state->io.run(); });
}

// The join must come first: afterwards no handler can touch the sessions list, and destroying a
// thread that is still joinable would terminate the program.
TwitchPubSubPeer::~TwitchPubSubPeer() {
  state_->io.stop();
  if (state_->thread.joinable()) state_->thread.join();
  state_->sessions.clear();
}

int TwitchPubSubPeer::port() const { return state_->acceptor.local_endpoint().port(); }

// The refusal stays for later LISTENs with the same nonce, and a second call replaces the error.
void TwitchPubSubPeer::refuse_listen(const std::string& nonce, const std::string& error) {
  std::lock_guard lock(state_->mutex);
  state_->refusals[nonce] = error;
}

void TwitchPubSubPeer::set_silent(bool silent) {
  std::lock_guard lock(state_->mutex);
  state_->silent = silent;
}

// Returns once every open session has the frame queued or its write started, not once the client
// has it.
void TwitchPubSubPeer::push(const std::string& frame) {
  pubsub_peer::for_each_open_session(*state_, [&](pubsub_peer::Session& session) { session.send(frame); });
}

void TwitchPubSubPeer::drop_clients() {
  pubsub_peer::for_each_open_session(*state_, [](pubsub_peer::Session& session) { session.drop(); });
}

std::vector<std::string> TwitchPubSubPeer::received() const {
  std::lock_guard lock(state_->mutex);
  return state_->received;
}

// received() hands back a copy, so the regex search runs without holding the mutex.
std::vector<std::string> TwitchPubSubPeer::received_of_type(const std::string& type) const {
  std::vector<std::string> of_type;
  for (const std::string& message : received())
    if (pubsub_peer::text_member(message, "type") == type) of_type.push_back(message);
  return of_type;
}

int TwitchPubSubPeer::connections() const {
  std::lock_guard lock(state_->mutex);
  return state_->connections;
}

std::vector<int> TwitchPubSubPeer::close_codes() const {
  std::lock_guard lock(state_->mutex);
  return state_->close_codes;
}

// A client that left still counts until its session's read has failed on the loop.
int TwitchPubSubPeer::open_clients() const {
  int open = 0;
  pubsub_peer::for_each_open_session(*state_, [&](pubsub_peer::Session&) { ++open; });
  return open;
}

}  // namespace test_peers

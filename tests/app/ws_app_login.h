// A companion app as real ones behave on the wire, for tests of the
// program's app server that run many at once: it connects, writes its
// handshake request a moment later (as a client library does once it is
// told of the connect), sends its log-in as soon as the handshake is
// answered, and answers a password's challenge after a pause of its own
// (the round trip of a phone on Wi-Fi). Never blocks: pump() it between the
// program's frames.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "net/app_server/app_server.h"
#include "net/websocket/ws_client_frames.h"
#include "support/plain_socket.h"

namespace app_test {

class LoggingInApp {
 public:
  using Clock = std::chrono::steady_clock;
  struct Pauses {
    // From its connect to its handshake request, in real time.
    std::chrono::milliseconds request{0};
    // From the challenge to its answer, in the program's frames.
    int answer_frames = 0;
  };

  LoggingInApp(int port, std::string from, std::string name, std::string password = {})
      : port_(port), from_(std::move(from)), name_(std::move(name)), password_(std::move(password)) {}

  // Connects (again, once more after a drop) and waits its pauses anew.
  void connect(Pauses pauses) {
    pauses_ = pauses;
    socket_ = std::make_unique<test_support::PlainSocket>(port_, from_.c_str());
    handshake_ = net::ws_handshake("127.0.0.1", port_, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    connected_at_ = Clock::now();
    receiver_ = net::WsReceiver();
    out_.clear();
    reply_head_.clear();
    state_ = socket_->connected() ? State::Connected : State::Closed;
    heard_.clear();
    closed_ = state_ == State::Closed;
  }
  // Goes away without a word, as an app whose network dropped.
  void drop() {
    socket_.reset();
    state_ = State::Closed;
  }

  // Reads what came, answers it, and writes what is due; one call a frame.
  void pump() {
    if (!socket_ || closed_) return;
    if (state_ == State::Connected && Clock::now() - connected_at_ >= pauses_.request) {
      out_ = handshake_.request;
      state_ = State::Requested;
    }
    read();
    if (state_ == State::Challenged && --answer_in_ <= 0) {
      send_message(R"({"rq":"Authenticate","Name":")" + name_ + R"(","Enigma":")" +
                   net::app_expected_answer(password_, salt_, challenge_) + R"("})");
      state_ = State::Answered;
    }
    write();
  }

  bool established() const { return heard_.find("Connection established!") != std::string::npos; }
  bool closed() const { return closed_; }
  // Everything it was sent, for a failure's message.
  const std::string& heard() const { return heard_; }

 private:
  enum class State { Connected, Requested, Upgraded, Challenged, Answered, Closed };

  void read() {
    char buffer[16384];
    ssize_t n = 0;
    while ((n = ::recv(socket_->fd(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
      const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(n));
      if (state_ == State::Requested) {
        reply_head_.append(buffer, static_cast<std::size_t>(n));
        if (reply_head_.find("\r\n\r\n") == std::string::npos) continue;
        const auto head = std::span(reinterpret_cast<const std::uint8_t*>(reply_head_.data()), reply_head_.size());
        if (receiver_.take_reply(head, handshake_.expected_accept) != net::WsReplyOutcome::Accepted) {
          closed_ = true;
          return;
        }
        state_ = State::Upgraded;
        send_message(R"({"rq":"Authentication","Name":")" + name_ + R"(","id":1})");
      } else {
        receiver_.append(bytes);
      }
      while (auto frame = receiver_.next()) {
        if (frame->is_close()) closed_ = true;
        const std::string text(frame->payload.begin(), frame->payload.end());
        heard_ += text;
        if (state_ == State::Upgraded && text.find("\"Challenge\"") != std::string::npos) {
          challenge_ = field(text, "Challenge");
          salt_ = field(text, "Salt");
          answer_in_ = pauses_.answer_frames;
          state_ = State::Challenged;
        }
      }
    }
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) closed_ = true;
  }

  void send_message(const std::string& text) {
    const auto frame = net::ws_client_frame(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), {9, 8, 7, 6});
    out_.append(frame.begin(), frame.end());
  }

  void write() {
    while (!out_.empty()) {
      const ssize_t n = ::send(socket_->fd(), out_.data(), out_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n <= 0) return;
      out_.erase(0, static_cast<std::size_t>(n));
    }
  }

  // The text of a string field of a reply.
  static std::string field(const std::string& json, std::string_view key) {
    const std::string marker = "\"" + std::string(key) + "\": \"";
    const auto at = json.find(marker);
    if (at == std::string::npos) return {};
    const auto from = at + marker.size();
    return json.substr(from, json.find('"', from) - from);
  }

  int port_;
  std::string from_;
  std::string name_;
  std::string password_;
  Pauses pauses_;
  std::unique_ptr<test_support::PlainSocket> socket_;
  net::WsHandshake handshake_;
  Clock::time_point connected_at_;
  net::WsReceiver receiver_;
  State state_ = State::Closed;
  std::string out_;
  std::string reply_head_;
  std::string heard_;
  std::string challenge_;
  std::string salt_;
  int answer_in_ = 0;
  bool closed_ = true;
};

}  // namespace app_test

// A WebSocket client for tests of the program's app server that never
// blocks: it writes as its socket takes it, so that the program, which runs
// on the test's thread, reads between the writes, and many of them can be
// under way at once.
#pragma once

#include <sys/socket.h>

#include <span>
#include <string>
#include <string_view>

#include "net/websocket/ws_client_frames.h"
#include "support/plain_socket.h"

namespace app_test {

// Its handshake request goes at the first pump; its messages once the
// handshake is answered, as a real app's do.
class PumpedWsClient {
 public:
  PumpedWsClient(int port, const std::string& from, std::span<const std::string> messages) : socket_(port, from.c_str()) {
    const net::WsHandshake handshake =
        net::ws_handshake("127.0.0.1", port, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    out_ = handshake.request;
    for (const std::string& message : messages) {
      const auto frame = net::ws_client_frame(
          std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()), {9, 8, 7, 6});
      message_.append(frame.begin(), frame.end());
    }
  }
  // Reads what came and writes what the socket takes; true once all is
  // written.
  bool pump() {
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::recv(socket_.fd(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
      reply_.append(buffer, static_cast<std::size_t>(n));
      if (!message_.empty() && reply_.find("\r\n\r\n") != std::string::npos) {
        out_ += message_;
        std::string().swap(message_);
      }
    }
    if (n == 0) closed_ = true;
    while (sent_ < out_.size()) {
      n = ::send(socket_.fd(), out_.data() + sent_, out_.size() - sent_, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent_ += static_cast<std::size_t>(n);
    }
    // What was written is the test's memory, not the program's.
    std::string().swap(out_);
    sent_ = 0;
    return message_.empty();
  }
  // A close frame, as an app that ends properly sends.
  void say_goodbye() {
    const auto frame = net::ws_client_frame({}, {1, 2, 3, 4}, net::kWsCloseFrame);
    out_.append(frame.begin(), frame.end());
  }
  bool accepted() const { return reply_.starts_with("HTTP/1.1 101"); }
  bool heard(std::string_view text) const { return reply_.find(text) != std::string::npos; }
  bool closed() const { return closed_; }

 private:
  test_support::PlainSocket socket_;
  std::string out_;
  std::string message_;
  std::size_t sent_ = 0;
  std::string reply_;
  bool closed_ = false;
};

}  // namespace app_test

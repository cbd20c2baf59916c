// A WebSocket client for tests of the program's servers: a plain blocking
// socket speaking the same wire form as the program's own client, read
// without blocking while the program steps its frames.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "net/websocket/ws_client_frames.h"
#include "support/plain_socket.h"

namespace app_test {

// Whether this process may make sockets that belong to `user`: it runs as
// root (or may set its user ids).
inline bool can_own_sockets_as(uid_t user) {
  const int was = ::setfsuid(user);
  const bool took = ::setfsuid(static_cast<uid_t>(-1)) == static_cast<int>(user);
  ::setfsuid(static_cast<uid_t>(was));
  return took;
}

class WsTestClient {
 public:
  // step: runs one frame of the program, which serves the socket. `from`:
  // the loopback address it connects from (127.0.0.1 unless given).
  // `owner`: the user the system's socket tables name for the client's
  // socket (this process's unless given; see can_own_sockets_as).
  // `behind_request`: bytes written in the same write as the handshake
  // request, before its answer came (frames_of makes them).
  WsTestClient(int port, std::function<void()> step, std::string_view origin = {}, const char* from = nullptr,
               std::optional<uid_t> owner = std::nullopt, std::string_view behind_request = {})
      : step_(std::move(step)) {
    // A socket belongs to the file-system user that made it; that user is
    // the thread's own, so nothing else of the process is touched.
    const int was = owner ? ::setfsuid(*owner) : -1;
    fd_ = test_support::tcp_socket_from(from);
    if (owner) ::setfsuid(static_cast<uid_t>(was));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    const net::WsHandshake handshake =
        net::ws_handshake("127.0.0.1", port, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    std::string request = handshake.request;
    if (!origin.empty()) request.insert(request.size() - 2, "Origin: " + std::string(origin) + "\r\n");
    write_all(request + std::string(behind_request));
    std::string reply;
    // A server that refuses it ends the connection with no answer at all.
    for (int i = 0; i < 400 && !closed_ && reply.find("\r\n\r\n") == std::string::npos; ++i) {
      pump();
      reply += read_some();
    }
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size());
    open_ = receiver_.take_reply(bytes, handshake.expected_accept) == net::WsReplyOutcome::Accepted;
  }
  ~WsTestClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  WsTestClient(const WsTestClient&) = delete;
  WsTestClient& operator=(const WsTestClient&) = delete;

  bool open() const { return open_; }

  // The masked frames of the messages, one after another.
  static std::string frames_of(std::initializer_list<std::string_view> texts) {
    std::string frames;
    for (const std::string_view text : texts) {
      const auto payload = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
      const auto frame = net::ws_client_frame(payload, {9, 8, 7, 6});
      frames.append(frame.begin(), frame.end());
    }
    return frames;
  }

  void send(std::string_view text) { write_all(frames_of({text})); }
  // The next message, stepping frames until it comes; nothing when the
  // server closed or nothing came.
  std::optional<std::string> receive(int frames = 400) {
    for (int i = 0; i < frames; ++i) {
      if (auto frame = receiver_.next()) {
        if (frame->is_close()) {
          note_close(*frame);
          return std::nullopt;
        }
        return std::string(frame->payload.begin(), frame->payload.end());
      }
      pump();
      const std::string bytes = read_some();
      if (closed_) return std::nullopt;
      receiver_.append(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    return std::nullopt;
  }
  // Whether the server ended the connection (a close frame, or the socket
  // closed) within the frames.
  bool closed_by_server(int frames = 400) {
    if (saw_close_) return true;
    for (int i = 0; i < frames && !closed_; ++i) {
      while (auto frame = receiver_.next())
        if (frame->is_close()) {
          note_close(*frame);
          return true;
        }
      pump();
      const std::string bytes = read_some();
      receiver_.append(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    }
    return closed_;
  }
  // The code of the server's close frame that closed_by_server() saw; -1
  // before, or when it gave none.
  int close_code() const { return close_code_; }

 private:
  template <class Frame>
  void note_close(const Frame& frame) {
    saw_close_ = true;
    if (frame.payload.size() >= 2) close_code_ = frame.payload[0] << 8 | frame.payload[1];
  }
  void write_all(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }
  // Bytes on loopback still take a moment between the two ends.
  void pump() {
    step_();
    ::usleep(500);
  }
  std::string read_some() {
    char buffer[65536];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0) closed_ = true;
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }

  std::function<void()> step_;
  int fd_ = -1;
  bool open_ = false;
  bool closed_ = false;
  int close_code_ = -1;
  bool saw_close_ = false;
  net::WsReceiver receiver_;
};

}  // namespace app_test

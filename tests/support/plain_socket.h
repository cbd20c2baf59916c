// A plain TCP connection to a loopback server that sends nothing (to a
// WebSocket server not even the handshake) unless told to.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

namespace test_support {

// A TCP socket bound to the IPv4 address `from` (any when null), to
// connect from; -1 when the bind fails.
inline int tcp_socket_from(const char* from) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (!from) return fd;
  sockaddr_in source{};
  source.sin_family = AF_INET;
  ::inet_pton(AF_INET, from, &source.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0) return fd;
  ::close(fd);
  return -1;
}

class PlainSocket {
 public:
  // `from`: the loopback address it connects from (127.0.0.1 unless given).
  explicit PlainSocket(int port, const char* from = nullptr) : fd_(tcp_socket_from(from)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~PlainSocket() { ::close(fd_); }
  PlainSocket(const PlainSocket&) = delete;
  PlainSocket& operator=(const PlainSocket&) = delete;

  bool connected() const { return connected_; }
  int fd() const { return fd_; }
  bool send(std::string_view text) const {
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  // Whether the server has ended the connection by now.
  bool closed_by_server() const {
    char byte;
    const ssize_t n = ::recv(fd_, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }

 private:
  int fd_;
  bool connected_ = false;
};

}  // namespace test_support

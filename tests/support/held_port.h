// A loopback port that a test holds with a listening socket of its own, so
// the program finds it taken; or a port that was free a moment ago.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>

namespace test_support {

class HeldPort {
 public:
  // The port comes from below the kernel's range for outgoing connections:
  // once released, a port from that range may become the local end of any
  // other test's connection before the program listens on it.
  HeldPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    std::random_device seed;
    std::minstd_rand pick(seed());
    const int high = std::min(outgoing_range_start(), kBelowFixedPorts);
    for (int attempt = 0; attempt < 200 && port_ == 0; ++attempt) {
      const int wanted = high > kLowest ? kLowest + static_cast<int>(pick() % static_cast<unsigned>(high - kLowest)) : 0;
      if (try_port(wanted) || wanted == 0) break;
    }
    if (port_ == 0) try_port(0);
  }
  ~HeldPort() { release(); }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  int port() const { return port_; }
  // Lets the port go, for a server of the program to take.
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  // Below the program's own fixed ports (the Twitch page server's 29521).
  static constexpr int kLowest = 15000;
  static constexpr int kBelowFixedPorts = 29000;

  static int outgoing_range_start() {
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 0;
    return range >> low ? low : 32768;
  }

  bool try_port(int wanted) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<std::uint16_t>(wanted));
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 1) != 0) return false;
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) port_ = ntohs(address.sin_port);
    return port_ != 0;
  }

  int fd_ = -1;
  int port_ = 0;
};

}  // namespace test_support

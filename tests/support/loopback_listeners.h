// Another program's listener on this machine's loopback, as a squatter on
// the port the program means to serve would hold it, and plain blocking
// connections to the loopback addresses by family or by the name
// "localhost", as a browser makes them.
#pragma once

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

// A listening socket of the test's own on 127.0.0.1 or [::1] (IPv6 only).
class LoopbackListener {
 public:
  // On `port`; 0 takes a free one.
  LoopbackListener(int family, int port) {
    fd_ = ::socket(family, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    sockaddr_storage address = loopback(family, port);
    if (family == AF_INET6) {
      const int on = 1;
      ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    }
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length_of(family)) != 0 || ::listen(fd_, 64) != 0) {
      release();
      return;
    }
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port_ = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                      : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  }
  ~LoopbackListener() { release(); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool held() const { return fd_ >= 0; }
  int port() const { return port_; }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  static sockaddr_storage loopback(int family, int port) {
    sockaddr_storage address{};
    if (family == AF_INET) {
      auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
      v4->sin_family = AF_INET;
      v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      v4->sin_port = htons(static_cast<std::uint16_t>(port));
    } else {
      auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
      v6->sin6_family = AF_INET6;
      v6->sin6_addr = in6addr_loopback;
      v6->sin6_port = htons(static_cast<std::uint16_t>(port));
    }
    return address;
  }
  static socklen_t length_of(int family) {
    return family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// This machine has ::1 to listen on.
inline bool ipv6_loopback_available() { return LoopbackListener(AF_INET6, 0).held(); }

// A port held on [::1] by someone else while 127.0.0.1 of it is free, as a
// squatter waiting for the program would hold it. Not held() without IPv6.
class Ipv6Squatter {
 public:
  Ipv6Squatter() {
    for (int attempt = 0; attempt < 20 && !listener_; ++attempt) {
      auto candidate = std::make_unique<LoopbackListener>(AF_INET6, 0);
      if (!candidate->held()) return;
      if (LoopbackListener(AF_INET, candidate->port()).held()) listener_ = std::move(candidate);
    }
  }
  bool held() const { return listener_ && listener_->held(); }
  int port() const { return listener_ ? listener_->port() : -1; }
  void release() { listener_.reset(); }

 private:
  std::unique_ptr<LoopbackListener> listener_;
};

// A blocking connection to the loopback address of the family, or -1.
inline int connect_loopback(int family, int port) {
  const int fd = ::socket(family, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  const sockaddr_storage address = LoopbackListener::loopback(family, port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), LoopbackListener::length_of(family)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The addresses the resolver gives for "localhost", as a browser asks for
// them, each as its family.
inline std::vector<int> localhost_families() {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::vector<int> families;
  if (::getaddrinfo("localhost", "80", &hints, &found) != 0) return families;
  for (const addrinfo* entry = found; entry; entry = entry->ai_next) families.push_back(entry->ai_family);
  ::freeaddrinfo(found);
  return families;
}

}  // namespace test_support

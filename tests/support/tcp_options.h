// The program's TCP sockets seen from the outside: the process's open
// descriptors, found by their ports.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

namespace test_support {

inline int socket_port(int fd, bool peer) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto* any = reinterpret_cast<sockaddr*>(&address);
  if ((peer ? ::getpeername(fd, any, &length) : ::getsockname(fd, any, &length)) != 0) return -1;
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return -1;
}

// The descriptor of this process's connected socket with these ports, or
// -1. It stays the socket's: never close it.
inline int tcp_socket_fd(int local_port, int peer_port) {
  DIR* folder = ::opendir("/proc/self/fd");
  if (!folder) return -1;
  int found = -1;
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) continue;
    if (socket_port(fd, false) == local_port && socket_port(fd, true) == peer_port) {
      found = fd;
      break;
    }
  }
  ::closedir(folder);
  return found;
}

// TCP_NODELAY of that socket; nothing when there is no such socket.
inline std::optional<bool> tcp_no_delay(int local_port, int peer_port) {
  const int fd = tcp_socket_fd(local_port, peer_port);
  int on = 0;
  socklen_t length = sizeof on;
  if (fd < 0 || ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &length) != 0) return std::nullopt;
  return on != 0;
}

}  // namespace test_support

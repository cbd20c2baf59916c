// A busy machine's loopback: many open sockets, as a browser, a game
// launcher or a torrent client holds them (connected pairs of the test's
// own, every one of them in the kernel's TCP tables), and many companion
// apps connecting at once.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace test_support {

// Raises this process's limit of open descriptors to at least `wanted`
// where it may (the hard limit too, for a privileged process); the limit
// in force afterwards.
inline rlim_t raise_descriptor_limit(rlim_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur >= wanted) return limit.rlim_cur;
  rlimit raised = limit;
  raised.rlim_cur = std::max(wanted, limit.rlim_cur);
  raised.rlim_max = std::max(wanted, limit.rlim_max);
  if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) return raised.rlim_cur;
  raised.rlim_cur = limit.rlim_max;
  raised.rlim_max = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) return raised.rlim_cur;
  return limit.rlim_cur;
}

class LoopbackCrowd {
 public:
  // `sockets` sockets (an even number: both ends of each connection), or
  // as many as could be opened. The connecting ends are held by a child
  // process, so that this one's descriptors are spent on half of them.
  explicit LoopbackCrowd(int sockets) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int done[2];
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4096) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(done, O_CLOEXEC) != 0)
      return;
    const int wanted = sockets / 2;
    child_ = ::fork();
    if (child_ == 0) {
      ::close(done[0]);
      for (int made = 0; made < wanted; ++made) {
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) break;
      }
      // Done; then held until the parent goes.
      ::close(done[1]);
      ::pause();
      ::_exit(0);
    }
    ::close(done[1]);
    pollfd watched[2] = {{listener_, POLLIN, 0}, {done[0], POLLIN, 0}};
    for (bool connecting = child_ > 0; connecting || watched[0].revents & POLLIN;) {
      if (::poll(watched, 2, connecting ? 10000 : 0) <= 0) break;
      if (watched[1].revents) connecting = false;
      if (!(watched[0].revents & POLLIN)) continue;
      const int accepted = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (accepted < 0) break;
      fds_.push_back(accepted);
    }
    ::close(done[0]);
  }
  ~LoopbackCrowd() {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    for (const int fd : fds_) ::close(fd);
    if (listener_ >= 0) ::close(listener_);
  }
  LoopbackCrowd(const LoopbackCrowd&) = delete;
  LoopbackCrowd& operator=(const LoopbackCrowd&) = delete;

  // Both ends of each connection made.
  int size() const { return 2 * static_cast<int>(fds_.size()); }

 private:
  int listener_ = -1;
  pid_t child_ = -1;
  std::vector<int> fds_;
};

}  // namespace test_support

namespace test_support {

// Companion apps of this user that all connect at once to a WebSocket
// server on 127.0.0.1:port, from `addresses` loopback addresses
// (127.0.0.2 on), each writing its whole handshake request as it connects.
class LocalApps {
 public:
  LocalApps(int port, int count, int addresses) {
    static constexpr char kRequest[] =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<std::uint16_t>(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < count; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return;
      fds_.push_back(fd);
      sockaddr_in from{};
      from.sin_family = AF_INET;
      from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1 + static_cast<std::uint32_t>(i % addresses));
      if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
          ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0 ||
          ::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof kRequest - 1))
        return;
      ++connected_;
    }
  }
  ~LocalApps() {
    for (const int fd : fds_) ::close(fd);
  }
  LocalApps(const LocalApps&) = delete;
  LocalApps& operator=(const LocalApps&) = delete;

  int connected() const { return connected_; }

 private:
  std::vector<int> fds_;
  int connected_ = 0;
};

}  // namespace test_support

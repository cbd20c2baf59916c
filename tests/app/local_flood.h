// A flood of a server's port from this machine, as another user's program,
// or a buggy one of the user's own, makes it: threads that each connect from
// loopback addresses of their own (127.<first + thread>.x.y, some 60,000 of
// them), `per_second` connections in all, each of which sends what its kind
// sends and then reads nothing. Each socket is kept for `hold` and then
// closed, so that the flood's own descriptors stay within this process's
// limit. Another user's sockets are made under that user's file-system id
// (setfsuid, the thread's alone), which needs root (can_own_sockets_as).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/websocket/ws_client_frames.h"
#include "support/plain_socket.h"

namespace app_test {

enum class FloodKind {
  // A whole WebSocket handshake request in one write; what answers it is
  // never read.
  WholeRequest,
  // Nothing at all.
  Silent,
  // The first byte of a request, and nothing more.
  OneByte,
};

struct FloodPlan {
  int port = 0;
  FloodKind kind = FloodKind::WholeRequest;
  // The user whose sockets they are; this process's when not given.
  std::optional<uid_t> owner;
  // The second byte of the flood's addresses, one more for each thread.
  int first = 10;
  int threads = 1;
  int per_second = 500;
  std::chrono::milliseconds hold{2000};
};

class LocalFlood {
 public:
  explicit LocalFlood(FloodPlan plan) : plan_(plan) {
    const auto pause = std::chrono::microseconds(1000000LL * plan.threads / plan.per_second);
    for (int t = 0; t < plan.threads; ++t) threads_.emplace_back([this, t, pause] { run(t, pause); });
  }
  ~LocalFlood() { stop(); }
  LocalFlood(const LocalFlood&) = delete;
  LocalFlood& operator=(const LocalFlood&) = delete;

  void stop() {
    stopping_ = true;
    for (std::thread& thread : threads_)
      if (thread.joinable()) thread.join();
  }
  // Connections made and written to.
  std::size_t made() const { return made_; }

 private:
  void run(int thread, std::chrono::microseconds pause) {
    if (plan_.owner) ::setfsuid(*plan_.owner);
    const std::string request =
        net::ws_handshake("127.0.0.1", plan_.port, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}).request;
    const std::string sent = plan_.kind == FloodKind::WholeRequest ? request
                             : plan_.kind == FloodKind::OneByte    ? request.substr(0, 1)
                                                                   : std::string();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(plan_.port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A connect the server's full queue holds up is given up soon, as the
    // next one is due.
    const timeval connect_time{0, 100000};
    std::deque<std::pair<std::chrono::steady_clock::time_point, int>> held;
    auto next = std::chrono::steady_clock::now();
    for (unsigned n = 0; !stopping_; ++n) {
      const std::string from = "127." + std::to_string(plan_.first + thread) + "." +
                               std::to_string(1 + n / 250 % 250) + "." + std::to_string(1 + n % 250);
      const int fd = test_support::tcp_socket_from(from.c_str());
      if (fd >= 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &connect_time, sizeof connect_time);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
            (sent.empty() || ::send(fd, sent.data(), sent.size(), MSG_NOSIGNAL) > 0))
          ++made_;
        held.emplace_back(std::chrono::steady_clock::now(), fd);
      }
      while (!held.empty() && std::chrono::steady_clock::now() - held.front().first > plan_.hold) {
        ::close(held.front().second);
        held.pop_front();
      }
      next += pause;
      std::this_thread::sleep_until(next);
    }
    for (const auto& [when, fd] : held) ::close(fd);
  }

  FloodPlan plan_;
  std::vector<std::thread> threads_;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> made_{0};
};

}  // namespace app_test

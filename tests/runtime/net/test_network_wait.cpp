// On the real clock the wait between frames is a wait on the sockets: a chain
// of requests, each sent when the answer to the last is in, takes round
// trips, not one frame each.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "runtime/buffers/buffers.h"
#include "runtime/containers/maps.h"
#include "runtime/frame/clock.h"
#include "runtime/frame/instances.h"
#include "runtime/net/sockets.h"
#include "runtime/runtime.h"

namespace {

// A listening socket on a free loopback port, for one client.
int listen_on_loopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(::listen(fd, 1), 0);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

// A loopback server on its own thread that sends back whatever it reads, to
// one client, until that client goes.
class EchoPeer {
 public:
  EchoPeer() : listen_fd_(listen_on_loopback(port_)) { thread_ = std::thread([this] { serve(); }); }
  ~EchoPeer() {
    ::shutdown(listen_fd_, SHUT_RDWR);
    thread_.join();
    ::close(listen_fd_);
  }
  EchoPeer(const EchoPeer&) = delete;
  EchoPeer& operator=(const EchoPeer&) = delete;
  int port() const { return port_; }

 private:
  void serve() {
    const int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) return;
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n <= 0 || ::send(fd, chunk, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
    }
    ::close(fd);
  }

  int port_ = 0;  // before the socket, which sets it
  int listen_fd_;
  std::thread thread_;
};

// Sends the next request of the chain once the answer to the last is whole.
class Chain : public rt::Instance {
 public:
  static constexpr std::int64_t kRequestSize = 8;

  Chain(rt::SocketId socket, int requests) : socket_(socket), left_(requests) {}

  void send_next() {
    auto& buffers = runtime().buffers();
    const rt::Handle buffer = buffers.create(kRequestSize, rt::BufferKind::Fixed);
    EXPECT_EQ(runtime().sockets().send(socket_, buffer, kRequestSize), kRequestSize);
    buffers.destroy(buffer);
    --left_;
    sent_ += kRequestSize;
  }
  int answered() const { return static_cast<int>(received_ / kRequestSize); }

 protected:
  void on_async_network(rt::Handle map) override {
    auto& maps = runtime().maps();
    if (maps.find(map, rt::net_key::kType).real() != static_cast<int>(rt::NetworkEvent::Data)) return;
    received_ += static_cast<std::int64_t>(maps.find(map, rt::net_key::kSize).real());
    if (received_ == sent_ && left_ > 0) send_next();
  }

 private:
  rt::SocketId socket_;
  int left_;
  std::int64_t sent_ = 0;
  std::int64_t received_ = 0;
};

TEST(NetworkWaitTest, ARequestChainOnTheRealClockTakesFarFewerFramesThanRoundTrips) {
  constexpr int kRequests = 20;
  EchoPeer peer;
  rt::Runtime runtime;  // on the real clock
  rt::InstanceSystem& instances = runtime.instances();
  // Long frames, so even a busy machine answers many times within one.
  instances.set_frame_rate(rt::InstanceSystem::kMinFrameRate);
  const rt::SocketId socket = runtime.sockets().connect_tcp("127.0.0.1", peer.port());
  ASSERT_NE(socket, rt::kNoSocket) << runtime.sockets().last_error();
  Chain& chain = instances.create<Chain>(socket, kRequests);
  chain.send_next();

  // Each answer waiting for the next frame would make this one frame a
  // request; the bound only keeps a broken wait from running long.
  int frames = 0;
  while (chain.answered() < kRequests && frames < 2 * kRequests) {
    instances.run_frame();
    ++frames;
  }
  EXPECT_EQ(chain.answered(), kRequests);
  EXPECT_LE(frames, kRequests / 4);
  EXPECT_TRUE(runtime.sockets().destroy(socket));
}

// The real clock, counting the times the frame still had to sleep on it
// after the wait on the sockets had ended.
class SleepCountingClock final : public rt::Clock {
 public:
  explicit SleepCountingClock(int& sleeps) : sleeps_(sleeps) {}
  std::int64_t now_us() const override { return real_.now_us(); }
  void sleep_until(std::int64_t us) override {
    if (us > real_.now_us()) ++sleeps_;
    real_.sleep_until(us);
  }
  bool real_time() const override { return true; }

 private:
  rt::RealClock real_;
  int& sleeps_;
};

TEST(NetworkWaitTest, TheWaitOnTheSocketsLastsUntilTheFrameIsDue) {
  // With a socket waiting for work and with one that has none under way:
  // either way the thread sleeps once between frames, on the sockets, and
  // that one sleep ends no earlier than the frame is due.
  const std::function<rt::SocketId(rt::Sockets&)> sockets[] = {
      [](rt::Sockets& s) { return s.listen_tcp(0, 4, rt::ListenOn::Loopback); },
      [](rt::Sockets& s) { return s.create_udp(); },
  };
  for (const auto& open : sockets) {
    rt::Runtime runtime;
    int sleeps = 0;
    rt::InstanceSystem& instances = runtime.instances();
    instances.set_clock(std::make_unique<SleepCountingClock>(sleeps));
    instances.set_frame_rate(100);
    ASSERT_NE(open(runtime.sockets()), rt::kNoSocket) << runtime.sockets().last_error();
    for (int i = 0; i < 5; ++i) instances.run_frame();
    EXPECT_EQ(sleeps, 0) << "frames that slept after the wait on the sockets";
    EXPECT_EQ(instances.frame_count(), 5);
  }
}

// Counts the network events of each type.
class NetworkWatcher : public rt::Instance {
 public:
  std::function<void()> in_begin_step;  // run once, in the next begin step
  int data = 0;
  int disconnects = 0;

 protected:
  void on_begin_step() override {
    if (in_begin_step) std::exchange(in_begin_step, nullptr)();
  }
  void on_async_network(rt::Handle map) override {
    const double type = runtime().maps().find(map, rt::net_key::kType).real();
    if (type == static_cast<int>(rt::NetworkEvent::Data)) ++data;
    if (type == static_cast<int>(rt::NetworkEvent::Disconnect)) ++disconnects;
  }
};

TEST(NetworkWaitTest, WhatThePeerDoesAfterAQuietWaitReachesTheProgramByTheNextFrame) {
  // Between a wait that ended with nothing to do and the frame's socket poll,
  // the peer sends or goes: the program hears of it in the wait after the
  // frame or, when the frame ran late and there is none, in the next one.
  struct Case {
    const char* what;
    std::function<void(int peer_fd)> peer_does;
    int data, disconnects;
  };
  const Case cases[] = {
      {"sends", [](int fd) { EXPECT_EQ(::send(fd, "ping", 4, MSG_NOSIGNAL), 4); }, 1, 0},
      {"goes", [](int fd) { ::shutdown(fd, SHUT_RDWR); }, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int port = 0;
    const int listen_fd = listen_on_loopback(port);

    rt::Runtime runtime;  // on the real clock
    rt::InstanceSystem& instances = runtime.instances();
    instances.set_frame_rate(100);
    const rt::SocketId socket = runtime.sockets().connect_tcp("127.0.0.1", port);
    ASSERT_NE(socket, rt::kNoSocket) << runtime.sockets().last_error();
    const int peer_fd = ::accept(listen_fd, nullptr, nullptr);
    ASSERT_GE(peer_fd, 0);
    auto& watcher = instances.create<NetworkWatcher>();
    // Frames with nothing to do, each after a wait that ran out.
    for (int i = 0; i < 3; ++i) instances.run_frame();
    watcher.in_begin_step = [&] { c.peer_does(peer_fd); };
    instances.run_frame();
    instances.run_frame();
    EXPECT_EQ(watcher.data, c.data);
    EXPECT_EQ(watcher.disconnects, c.disconnects);
    ::close(peer_fd);
    ::close(listen_fd);
  }
}

}  // namespace

// What a WebSocket server's clients hold once their close has begun, who is
// answered at all, and the descriptors the servers leave to the rest of the
// program: plain sockets of this process on the other end, which read
// nothing and answer no close unless told to.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "runtime/net/descriptor_room.h"
#include "runtime/net/net_hub.h"
#include "support/network_watcher.h"
#include "support/plain_socket.h"

using net_tests::NetworkTest;
using rt::NetworkEvent;

namespace {

std::string request_for(int port, std::string_view origin = {}) {
  return "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
         "Sec-WebSocket-Version: 13\r\n" +
         (origin.empty() ? std::string() : "Origin: " + std::string(origin) + "\r\n") + "\r\n";
}

// A client's close frame (code 1000), masked as a client's must be.
std::string client_close_frame() {
  const char mask[4] = {0x11, 0x22, 0x33, 0x44};
  std::string frame = "\x88\x82";
  frame.append(mask, 4);
  frame += static_cast<char>(0x03 ^ mask[0]);
  frame += static_cast<char>(0xE8 ^ mask[1]);
  return frame;
}

// The listing's own descriptor is not counted.
std::size_t descriptors_of_this_process() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count - 1;
}

// What the plain socket has received by now, and whether its peer ended it.
struct Heard {
  std::string bytes;
  bool ended = false;
};
Heard heard_on(const test_support::PlainSocket& socket, Heard& so_far) {
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::recv(socket.fd(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
    so_far.bytes.append(buffer, static_cast<std::size_t>(n));
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) so_far.ended = true;
  return so_far;
}

class ClosingTest : public NetworkTest {
 protected:
  void serve(int max_clients) {
    server_ = sockets().listen_websocket(0, max_clients, rt::ListenOn::Loopback);
    ASSERT_NE(server_, rt::kNoSocket);
    port_ = sockets().local_port(server_);
  }
  // Clients from the address whose handshakes are answered; their accepted
  // sockets in order.
  std::vector<rt::SocketId> answered_clients(int count, const char* from) {
    const std::size_t before = watcher_->of_type(NetworkEvent::Accept).size();
    for (int i = 0; i < count; ++i) {
      clients_.push_back(std::make_unique<test_support::PlainSocket>(port_, from));
      EXPECT_TRUE(clients_.back()->send(request_for(port_)));
    }
    EXPECT_TRUE(frames_until_events(NetworkEvent::Accept, before + static_cast<std::size_t>(count)));
    std::vector<rt::SocketId> accepted;
    const auto accepts = watcher_->of_type(NetworkEvent::Accept);
    for (std::size_t i = before; i < accepts.size(); ++i) accepted.push_back(accepts[i].socket);
    return accepted;
  }

  rt::SocketId server_ = rt::kNoSocket;
  int port_ = 0;
  std::vector<std::unique_ptr<test_support::PlainSocket>> clients_;
};

}  // namespace

// Clients that never answer the close the program sends wait for it a
// second each, but one address keeps no more than kClosingPerAddress of them
// waiting, and all addresses together no more than kMostClosing: beyond,
// the oldest end at once.
TEST_F(ClosingTest, ConnectionsStillClosingAreBoundedByAddressAndInAll) {
  using rt::net_detail::kClosingPerAddress;
  using rt::net_detail::kMostClosing;
  serve(512);
  const struct Case {
    const char* name;
    int addresses, each;
    std::size_t still_open;
  } cases[] = {
      {"one address", 1, 40, kClosingPerAddress},
      {"many addresses", 10, 16, kMostClosing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<rt::SocketId> accepted;
    for (int a = 0; a < c.addresses; ++a) {
      const std::string from = "127.0.1." + std::to_string(a + 1);
      for (rt::SocketId socket : answered_clients(c.each, from.c_str())) accepted.push_back(socket);
    }
    const std::size_t before = descriptors_of_this_process();
    for (rt::SocketId socket : accepted) ASSERT_TRUE(sockets().destroy(socket));
    EXPECT_EQ(descriptors_of_this_process(), before - accepted.size() + c.still_open);
    // The newest still get their close frame.
    Heard newest;
    ASSERT_TRUE(frames_until([&] { return heard_on(*clients_.back(), newest).bytes.find('\x88') != std::string::npos; }));
    clients_.clear();
    ASSERT_TRUE(frames_until([&] { return descriptors_of_this_process() <= before - accepted.size(); }));
  }
}

// A client whose close frame has come holds no place from then on: it is
// reported gone at once and answered, and a newcomer gets the place though
// the closing client never ends its end (the server ends it within the
// close grace). Newcomers beyond the places wait unanswered in the system's
// queue until one comes free.
TEST_F(ClosingTest, AClientWhoseCloseHasBegunHoldsNoPlace) {
  serve(2);
  const std::vector<rt::SocketId> accepted = answered_clients(2, "127.0.0.1");
  test_support::PlainSocket& leaving = *clients_[0];
  ASSERT_TRUE(leaving.send(client_close_frame()));
  ASSERT_TRUE(frames_until([&] { return watcher_->count(NetworkEvent::Disconnect, accepted[0]) == 1; }));

  test_support::PlainSocket newcomer(port_, "127.0.0.1");
  ASSERT_TRUE(newcomer.send(request_for(port_)));
  Heard answer, closing;
  ASSERT_TRUE(frames_until([&] {
    return heard_on(newcomer, answer).bytes.find("\r\n\r\n") != std::string::npos || answer.ended;
  }));
  EXPECT_EQ(answer.bytes.rfind("HTTP/1.1 101", 0), 0u) << answer.bytes;
  EXPECT_NE(heard_on(leaving, closing).bytes.find('\x88'), std::string::npos) << "the close was answered";
  // The server's end of the closing connection goes in time, though its
  // peer never ends its own.
  const std::size_t with_it = descriptors_of_this_process();
  ASSERT_TRUE(frames_until([&] { return descriptors_of_this_process() < with_it; }));

  // Both places are held again: one more waits.
  test_support::PlainSocket waiting(port_, "127.0.0.1");
  ASSERT_TRUE(waiting.send(request_for(port_)));
  Heard waited;
  for (int i = 0; i < 20; ++i) {
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(heard_on(waiting, waited).bytes, "");
  EXPECT_FALSE(waited.ended);
  ASSERT_TRUE(clients_[1]->send(client_close_frame()));
  ASSERT_TRUE(frames_until([&] { return heard_on(waiting, waited).bytes.find("\r\n\r\n") != std::string::npos; }));
  EXPECT_EQ(waited.bytes.rfind("HTTP/1.1 101", 0), 0u) << waited.bytes;
}

// The admission sees each client whose request has come before anything is
// answered; one it refuses gets no answer, its connection ends at once and
// the program hears nothing of it.
TEST_F(ClosingTest, AClientTheAdmissionRefusesIsEndedUnanswered) {
  serve(8);
  std::vector<rt::Arrival> arrivals;
  ASSERT_TRUE(sockets().set_admission(server_, [&](const rt::Arrival& arrival) {
    arrivals.push_back(arrival);
    return arrival.origin != "https://refused.test";
  }));
  test_support::PlainSocket refused(port_, "127.0.0.3");
  ASSERT_TRUE(refused.send(request_for(port_, "https://refused.test")));
  Heard refusal;
  ASSERT_TRUE(frames_until([&] { return heard_on(refused, refusal).ended; }));
  EXPECT_EQ(refusal.bytes, "");
  answered_clients(1, "127.0.0.4");
  EXPECT_EQ(watcher_->of_type(NetworkEvent::Accept).size(), 1u);
  EXPECT_EQ(watcher_->of_type(NetworkEvent::Disconnect).size(), 0u);
  ASSERT_EQ(arrivals.size(), 2u);
  EXPECT_EQ(arrivals[0].address, "127.0.0.3");
  EXPECT_EQ(arrivals[1].address, "127.0.0.4");
  EXPECT_FALSE(arrivals[1].origin.has_value());
  for (const rt::Arrival& arrival : arrivals) {
    EXPECT_EQ(arrival.server, server_);
    // This process holds the clients' ends.
    EXPECT_EQ(arrival.user, rt::PeerUser::Own);
    EXPECT_TRUE(arrival.place);
  }
  // Only a WebSocket server has one.
  EXPECT_FALSE(sockets().set_admission(sockets().listen_tcp(0, 8, rt::ListenOn::Loopback), {}));
}

// A connection whose request has not come when the server takes it is
// asked about on who it is alone (no origin yet): one refused then is ended
// at once, holding no place for its first-byte time; one let in is asked
// again once its request has come.
TEST_F(ClosingTest, AClientRefusedOnWhoItIsIsEndedBeforeItsRequestComes) {
  serve(8);
  std::vector<rt::Arrival> arrivals;
  ASSERT_TRUE(sockets().set_admission(server_, [&](const rt::Arrival& arrival) {
    arrivals.push_back(arrival);
    return arrival.address != "127.0.0.3";
  }));
  test_support::PlainSocket refused(port_, "127.0.0.3");
  Heard refusal;
  ASSERT_TRUE(frames_until([&] { return heard_on(refused, refusal).ended; }));
  EXPECT_EQ(refusal.bytes, "");
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(arrivals[0].address, "127.0.0.3");
  EXPECT_FALSE(arrivals[0].origin.has_value());

  test_support::PlainSocket let_in(port_, "127.0.0.4");
  ASSERT_TRUE(frames_until([&] { return arrivals.size() == 2; }));
  ASSERT_TRUE(let_in.send(request_for(port_, "https://late.test")));
  Heard answer;
  ASSERT_TRUE(frames_until([&] { return heard_on(let_in, answer).bytes.find("\r\n\r\n") != std::string::npos; }));
  EXPECT_EQ(answer.bytes.rfind("HTTP/1.1 101", 0), 0u) << answer.bytes;
  ASSERT_EQ(arrivals.size(), 3u);
  EXPECT_FALSE(arrivals[1].origin.has_value());
  EXPECT_EQ(arrivals[2].origin, "https://late.test");
}

namespace {

// The process's soft descriptor limit, lowered for a while.
class LoweredDescriptorLimit {
 public:
  explicit LoweredDescriptorLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &before_);
    rlimit lowered = before_;
    lowered.rlim_cur = soft;
    ::setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~LoweredDescriptorLimit() { restore(); }
  LoweredDescriptorLimit(const LoweredDescriptorLimit&) = delete;
  LoweredDescriptorLimit& operator=(const LoweredDescriptorLimit&) = delete;
  void restore() { ::setrlimit(RLIMIT_NOFILE, &before_); }

 private:
  rlimit before_{};
};

}  // namespace

// While the descriptor table has no more than its reserve free, a server
// takes no connection: they wait in the system's queue, and the reserve is
// the program's to open. Once there is room again they are all taken. The
// program is told once when the servers begin to wait, with the count, and
// once when they take connections again.
TEST_F(NetworkTest, ServersLeaveTheDescriptorReserveToTheRestOfTheProgram) {
  using rt::net_detail::kDescriptorReserve;
  std::vector<rt::DescriptorRoomChange> told;
  sockets().set_descriptor_watch([&told](const rt::DescriptorRoomChange& change) { told.push_back(change); });
  const rt::SocketId server = sockets().listen_tcp(0, 64, rt::ListenOn::Loopback);
  ASSERT_NE(server, rt::kNoSocket);
  frame();
  std::vector<std::unique_ptr<test_support::PlainSocket>> queued;
  for (int i = 0; i < 12; ++i) {
    queued.push_back(std::make_unique<test_support::PlainSocket>(sockets().local_port(server)));
    ASSERT_TRUE(queued.back()->connected());
  }
  rlimit before{};
  ::getrlimit(RLIMIT_NOFILE, &before);
  // Room for three beyond the reserve.
  const std::size_t lowered = descriptors_of_this_process() + kDescriptorReserve + 3;
  LoweredDescriptorLimit limit(lowered);
  for (int i = 0; i < 50; ++i) {
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(watcher_->of_type(NetworkEvent::Accept).size(), 3u);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].servers_wait);
  EXPECT_EQ(told[0].limit, lowered);
  EXPECT_EQ(told[0].hard_limit, before.rlim_max);
  EXPECT_EQ(told[0].reserve, kDescriptorReserve);
  EXPECT_EQ(told[0].open, lowered - kDescriptorReserve);
  // What the reserve holds may still be opened.
  std::vector<int> opened;
  for (std::size_t i = 0; i < kDescriptorReserve; ++i) opened.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(std::count(opened.begin(), opened.end(), -1), 0);
  for (const int fd : opened)
    if (fd >= 0) ::close(fd);

  limit.restore();
  EXPECT_TRUE(frames_until_events(NetworkEvent::Accept, queued.size()));
  for (const auto& socket : queued) EXPECT_FALSE(socket->closed_by_server());
  ASSERT_TRUE(frames_until([&] { return told.size() >= 2; }));
  EXPECT_FALSE(told[1].servers_wait);
  EXPECT_EQ(told[1].limit, before.rlim_cur);
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(told.size(), 2u);
}

// The servers count the table now and then, not at every accept. When the
// rest of the program has opened all but a few of the descriptors since the
// last count, the numbers the accepts are given show it, and the servers
// stop at the reserve all the same.
TEST_F(NetworkTest, WhatTheRestOfTheProgramOpensBetweenCountsStillLeavesTheReserve) {
  using rt::net_detail::kDescriptorReserve;
  const rt::SocketId server = sockets().listen_tcp(0, 64, rt::ListenOn::Loopback);
  ASSERT_NE(server, rt::kNoSocket);
  LoweredDescriptorLimit limit(descriptors_of_this_process() + 1000);
  // A first client is taken on a count that shows plenty of room.
  test_support::PlainSocket first(sockets().local_port(server));
  ASSERT_TRUE(first.connected());
  ASSERT_TRUE(frames_until_events(NetworkEvent::Accept, 1));
  rlimit lowered{};
  ::getrlimit(RLIMIT_NOFILE, &lowered);
  // Then the rest of the program opens all but the room for this test's
  // twelve clients' ends, the reserve and three more.
  constexpr std::size_t kClients = 12;
  std::vector<int> opened;
  while (descriptors_of_this_process() + kClients + kDescriptorReserve + 3 < lowered.rlim_cur) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    opened.push_back(fd);
  }
  std::vector<std::unique_ptr<test_support::PlainSocket>> queued;
  for (std::size_t i = 0; i < kClients; ++i) {
    queued.push_back(std::make_unique<test_support::PlainSocket>(sockets().local_port(server)));
    ASSERT_TRUE(queued.back()->connected());
  }
  for (int i = 0; i < 50; ++i) {
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(watcher_->of_type(NetworkEvent::Accept).size(), 1u + 3u);
  std::vector<int> reserve;
  for (std::size_t i = 0; i < kDescriptorReserve; ++i) reserve.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(std::count(reserve.begin(), reserve.end(), -1), 0);
  for (const int fd : reserve)
    if (fd >= 0) ::close(fd);
  for (const int fd : opened) ::close(fd);
  EXPECT_TRUE(frames_until_events(NetworkEvent::Accept, 1 + queued.size()));
}

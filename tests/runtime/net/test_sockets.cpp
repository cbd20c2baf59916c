#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_listeners.h"
#include "support/network_watcher.h"
#include "support/tcp_options.h"

using rt::NetworkEvent;
using net_tests::NetworkTest;

namespace {

// A POSIX socket bound to a free loopback port, closed with this.
class PlainSocket {
 public:
  explicit PlainSocket(int type) : fd_(::socket(AF_INET, type, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  ~PlainSocket() { ::close(fd_); }
  PlainSocket(const PlainSocket&) = delete;
  PlainSocket& operator=(const PlainSocket&) = delete;
  int fd() const { return fd_; }
  int port() const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
  }

 private:
  int fd_;
};

// A port nothing listens on: taken, then given back.
int closed_port() { return PlainSocket(SOCK_STREAM).port(); }

}  // namespace

TEST_F(NetworkTest, RawClientAndServerExchangeBytes) {
  const Pair pair = connected_pair();
  const auto accepts = watcher_->of_type(NetworkEvent::Accept);
  ASSERT_EQ(accepts.size(), 1u);
  EXPECT_EQ(accepts[0].id, pair.server);
  EXPECT_EQ(accepts[0].port, sockets().local_port(pair.server));
  EXPECT_EQ(accepts[0].ip, "127.0.0.1");
  EXPECT_FALSE(accepts[0].origin.has_value());
  EXPECT_NE(pair.accepted, pair.client);

  // Only the first bytes of the buffer go out.
  const rt::Handle buffer = buffer_of("hello, and more");
  EXPECT_EQ(sockets().send(pair.client, buffer, 5), 5);
  runtime_.buffers().destroy(buffer);
  ASSERT_TRUE(frames_until([&] { return watcher_->data_of(pair.accepted) == "hello"; }));

  EXPECT_EQ(send_text(pair.accepted, "back"), 4);
  ASSERT_TRUE(frames_until([&] { return watcher_->data_of(pair.client) == "back"; }));

  // The side that closes hears nothing more; the other side is told.
  EXPECT_TRUE(sockets().destroy(pair.client));
  ASSERT_TRUE(frames_until_events(NetworkEvent::Disconnect, 1));
  EXPECT_EQ(watcher_->of_type(NetworkEvent::Disconnect)[0].socket, pair.accepted);
  EXPECT_FALSE(sockets().exists(pair.accepted));
  EXPECT_FALSE(sockets().exists(pair.client));
  EXPECT_TRUE(sockets().exists(pair.server));
}

// What a frame's work sends is on the wire when the frame ends, whichever
// point of the frame sent it and however long the sockets were quiet.
TEST_F(NetworkTest, WhatAFrameSendsLeavesBeforeItEnds) {
  PlainSocket peer(SOCK_STREAM);
  ASSERT_EQ(::listen(peer.fd(), 1), 0);
  const rt::SocketId client = sockets().connect_tcp("127.0.0.1", peer.port());
  ASSERT_NE(client, rt::kNoSocket) << sockets().last_error();
  const int accepted = ::accept(peer.fd(), nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  ::fcntl(accepted, F_SETFL, O_NONBLOCK);
  const auto received = [&] {
    std::string bytes;
    char chunk[64];
    ssize_t got = 0;
    while ((got = ::recv(accepted, chunk, sizeof chunk, 0)) > 0) bytes.append(chunk, static_cast<std::size_t>(got));
    return bytes;
  };
  const rt::FramePoint points[] = {rt::FramePoint::SocketPoll, rt::FramePoint::Input, rt::FramePoint::BeforeDraw};
  char letter = 'a';
  for (const rt::FramePoint point : points) {
    for (int quiet = 0; quiet < 3; ++quiet) frame();
    EXPECT_EQ(received(), "");
    const std::string text(1, letter++);
    bool once = true;
    const auto hook = runtime_.instances().add_hook(point, [&] {
      if (once) send_text(client, text);
      once = false;
    });
    frame();
    runtime_.instances().remove_hook(hook);
    // Loopback hands it over at once; the wait is for a loaded machine.
    std::string got;
    for (int tries = 0; tries < 200 && got.empty(); ++tries) {
      got = received();
      if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(got, text) << "frame point " << static_cast<int>(point);
  }
  ::close(accepted);
}

namespace {

// A connection to a plain loopback socket of the test's, which reads what
// the program sends with a generous time-out.
struct PlainPeer {
  explicit PlainPeer(rt::Sockets& sockets, int receive_buffer = 0) : listener(SOCK_STREAM) {
    // Set before the listen, so the accepted socket has it from the start.
    if (receive_buffer > 0)
      ::setsockopt(listener.fd(), SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    EXPECT_EQ(::listen(listener.fd(), 1), 0);
    client = sockets.connect_tcp("127.0.0.1", listener.port());
    EXPECT_NE(client, rt::kNoSocket) << sockets.last_error();
    accepted = ::accept(listener.fd(), nullptr, nullptr);
    EXPECT_GE(accepted, 0);
    const timeval patience{10, 0};
    ::setsockopt(accepted, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  }
  ~PlainPeer() { ::close(accepted); }
  PlainPeer(const PlainPeer&) = delete;
  PlainPeer& operator=(const PlainPeer&) = delete;

  // What one read takes: whatever has come, waiting for the first byte.
  std::string read_some() const {
    char chunk[65536];
    const ssize_t got = ::recv(accepted, chunk, sizeof chunk, 0);
    return got > 0 ? std::string(chunk, static_cast<std::size_t>(got)) : std::string();
  }

  PlainSocket listener;
  rt::SocketId client = rt::kNoSocket;
  int accepted = -1;
};

// Numbered messages of uneven sizes, so that a write the socket takes only
// in part ends inside one of them.
std::vector<std::string> numbered_messages(int count) {
  std::vector<std::string> messages;
  for (int i = 0; i < count; ++i)
    messages.push_back("<" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), '.') + ">");
  return messages;
}

}  // namespace

// A frame that sends much (a discovery's follow-up requests, say) does not
// hold it all until it ends: the peer gets the first while the frame still
// works on the rest.
TEST_F(NetworkTest, MuchSentWithinAFrameLeavesBeforeTheFrameEnds) {
  const PlainPeer peer(sockets());
  frame();
  std::string sent;
  std::string while_in_frame;
  const auto hook = runtime_.instances().add_hook(rt::FramePoint::Input, [&] {
    if (!sent.empty()) return;
    for (const std::string& message : numbered_messages(3000)) {
      send_text(peer.client, message);
      sent += message;
    }
    // Still in the frame: its end would only come after this read.
    while_in_frame = peer.read_some();
  });
  frame();
  runtime_.instances().remove_hook(hook);
  ASSERT_FALSE(while_in_frame.empty()) << "nothing had left when the frame was still at work";
  EXPECT_EQ(while_in_frame, sent.substr(0, while_in_frame.size()));
  std::string got = while_in_frame;
  while (got.size() < sent.size()) {
    const std::string more = peer.read_some();
    if (more.empty()) break;
    got += more;
  }
  EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size() << " bytes";
}

// Many messages at once, more than the socket takes while its peer reads
// nothing: what it takes goes at once, the rest once there is room, and
// the peer gets every byte once and in order.
TEST_F(NetworkTest, ABurstTheSocketTakesOnlyInPartArrivesWholeAndInOrder) {
  const PlainPeer peer(sockets(), 4096);
  // Small buffers on both ends, which the system would otherwise grow to
  // take the whole burst.
  const int program_fd = test_support::tcp_socket_fd(sockets().local_port(peer.client), peer.listener.port());
  ASSERT_GE(program_fd, 0);
  const int small = 4096;
  ::setsockopt(program_fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  frame();
  std::string sent;
  for (const std::string& message : numbered_messages(40000)) {
    ASSERT_EQ(send_text(peer.client, message), static_cast<std::int64_t>(message.size()));
    sent += message;
  }
  frame();
  ::fcntl(peer.accepted, F_SETFL, O_NONBLOCK);
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (got.size() < sent.size() && std::chrono::steady_clock::now() < deadline) {
    char chunk[65536];
    ssize_t n = 0;
    while ((n = ::recv(peer.accepted, chunk, sizeof chunk, 0)) > 0) got.append(chunk, static_cast<std::size_t>(n));
    // The frames' waits and polls write the rest as the socket has room.
    frame();
  }
  EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size() << " bytes";
}

TEST_F(NetworkTest, TcpConnectionsSendWithoutDelay) {
  // Small messages that wait for an answer must not sit behind Nagle's rule.
  for (const bool websocket : {false, true}) {
    SCOPED_TRACE(websocket ? "WebSocket server" : "raw server");
    const std::size_t accepts = watcher_->of_type(NetworkEvent::Accept).size();
    const Pair pair = connected_pair(websocket);
    const int server_port = sockets().local_port(pair.server);
    const int client_port = sockets().local_port(pair.client);
    EXPECT_EQ(test_support::tcp_no_delay(client_port, server_port), true) << "the connecting side";
    if (websocket) {
      send_text(pair.client, "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
      ASSERT_TRUE(frames_until_events(NetworkEvent::Accept, accepts + 1));
    }
    EXPECT_EQ(test_support::tcp_no_delay(server_port, client_port), true) << "the accepted side";
  }
}

TEST_F(NetworkTest, DataBuffersAreTheRuntimesAndGoAfterDelivery) {
  const Pair pair = connected_pair();
  const std::size_t buffers_before = runtime_.buffers().count();
  send_text(pair.client, "abc");
  ASSERT_TRUE(frames_until([&] { return watcher_->data_of(pair.accepted) == "abc"; }));
  EXPECT_EQ(runtime_.buffers().count(), buffers_before);
}

TEST_F(NetworkTest, ALargeTransferArrivesWholeAndInOrder) {
  const Pair pair = connected_pair();
  std::string big(3 << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
  EXPECT_EQ(send_text(pair.client, big), static_cast<std::int64_t>(big.size()));
  ASSERT_TRUE(frames_until([&] { return watcher_->data_of(pair.accepted).size() >= big.size(); }));
  EXPECT_TRUE(watcher_->data_of(pair.accepted) == big);
}

TEST_F(NetworkTest, ManyMessagesSentInOneFrameArriveInOrderWithinAFewFrames) {
  // Each message written on its own, one after the other's completion,
  // would take a frame per few hundred.
  const Pair pair = connected_pair();
  constexpr int kMessages = 4000;
  std::string expected;
  for (int i = 0; i < kMessages; ++i) {
    const std::string message = std::to_string(100000 + i) + ",";
    expected += message;
    ASSERT_EQ(send_text(pair.client, message), 7);
  }
  // Frames in which more arrived: a busy machine may add empty frames while
  // the bytes are under way, which say nothing of how they were written.
  int frames_with_data = 0;
  for (int frames = 0; watcher_->data_of(pair.accepted).size() < expected.size() && frames < 100000; ++frames) {
    const std::size_t before = watcher_->data_of(pair.accepted).size();
    frame();
    if (watcher_->data_of(pair.accepted).size() > before) ++frames_with_data;
    else std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_TRUE(watcher_->data_of(pair.accepted) == expected);
  // A write a message took 24 frames here; the poll's time budget may add
  // a few on a slow (sanitized, loaded) machine.
  EXPECT_LE(frames_with_data, 10);
}

TEST_F(NetworkTest, QueuedMessagesStillLeaveWhenTheSocketIsDestroyed) {
  const Pair pair = connected_pair();
  std::string expected;
  for (int i = 0; i < 50; ++i) {
    expected += "message " + std::to_string(i) + ";";
    send_text(pair.client, "message " + std::to_string(i) + ";");
  }
  EXPECT_TRUE(sockets().destroy(pair.client));
  ASSERT_TRUE(frames_until([&] { return watcher_->count(NetworkEvent::Disconnect, pair.accepted) == 1; }));
  EXPECT_EQ(watcher_->data_of(pair.accepted), expected);
}

TEST_F(NetworkTest, NonBlockingConnectsReportTheirResult) {
  const rt::SocketId server = sockets().listen_tcp(0, 8, rt::ListenOn::Loopback);
  const int refused_port = closed_port();
  sockets().set_nonblocking(true);
  const rt::SocketId good = sockets().connect_tcp("127.0.0.1", sockets().local_port(server));
  const rt::SocketId bad = sockets().connect_tcp("127.0.0.1", refused_port);
  ASSERT_NE(good, rt::kNoSocket);
  ASSERT_NE(bad, rt::kNoSocket);
  // Bytes sent while connecting go out once connected.
  EXPECT_EQ(send_text(good, "early"), 5);
  EXPECT_TRUE(watcher_->events.empty());

  ASSERT_TRUE(frames_until([&] {
    return watcher_->count(NetworkEvent::ConnectResult, good) + watcher_->count(NetworkEvent::ConnectResult, bad) == 2;
  }));
  for (const auto& event : watcher_->of_type(NetworkEvent::ConnectResult)) {
    EXPECT_EQ(event.socket, event.id);
    EXPECT_EQ(event.succeeded, event.id == good) << event.id;
  }
  EXPECT_TRUE(sockets().exists(good));
  EXPECT_FALSE(sockets().exists(bad));
  ASSERT_TRUE(frames_until_events(NetworkEvent::Accept, 1));
  const rt::SocketId accepted = watcher_->of_type(NetworkEvent::Accept)[0].socket;
  ASSERT_TRUE(frames_until([&] { return watcher_->data_of(accepted) == "early"; }));
}

TEST_F(NetworkTest, BlockingConnectsWaitForTheirResult) {
  const rt::SocketId server = sockets().listen_tcp(0, 8, rt::ListenOn::Loopback);
  EXPECT_NE(sockets().connect_tcp("localhost", sockets().local_port(server)), rt::kNoSocket);
  EXPECT_EQ(sockets().connect_tcp("127.0.0.1", closed_port()), rt::kNoSocket);
  EXPECT_FALSE(sockets().last_error().empty());
  EXPECT_EQ(sockets().connect_tcp("127.0.0.1", 70000), rt::kNoSocket);
  EXPECT_EQ(sockets().connect_tcp("127.0.0.1", 0), rt::kNoSocket);
  frame();
  EXPECT_TRUE(watcher_->of_type(NetworkEvent::ConnectResult).empty());
}

TEST_F(NetworkTest, AConnectNobodyAnswersTimesOut) {
  // A listener whose queue is full drops further connection attempts
  // unanswered, as a host that is away would.
  PlainSocket listener(SOCK_STREAM);
  ASSERT_EQ(::listen(listener.fd(), 0), 0);
  std::vector<std::unique_ptr<PlainSocket>> fillers;
  for (int i = 0; i < 3; ++i) {
    fillers.push_back(std::make_unique<PlainSocket>(SOCK_STREAM));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<std::uint16_t>(listener.port()));
    ::fcntl(fillers.back()->fd(), F_SETFL, O_NONBLOCK);
    ::connect(fillers.back()->fd(), reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  sockets().set_connect_timeout_ms(150);
  EXPECT_EQ(sockets().connect_tcp("127.0.0.1", listener.port()), rt::kNoSocket);
  EXPECT_EQ(sockets().last_error(), "timed out");

  sockets().set_nonblocking(true);
  const rt::SocketId waiting = sockets().connect_tcp("127.0.0.1", listener.port());
  ASSERT_TRUE(frames_until_events(NetworkEvent::ConnectResult, 1));
  EXPECT_EQ(watcher_->events.back().id, waiting);
  EXPECT_FALSE(watcher_->events.back().succeeded);
}

TEST_F(NetworkTest, AServerTakesNoMoreThanItsClients) {
  const rt::SocketId server = sockets().listen_tcp(0, 2, rt::ListenOn::Loopback);
  const int port = sockets().local_port(server);
  std::vector<rt::SocketId> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(sockets().connect_tcp("127.0.0.1", port));
  // The third is closed at once; its side hears of it.
  ASSERT_TRUE(frames_until([&] { return watcher_->count(NetworkEvent::Disconnect, clients[2]) == 1; }));
  EXPECT_EQ(watcher_->of_type(NetworkEvent::Accept).size(), 2u);

  // A place that comes free takes the next client.
  sockets().destroy(watcher_->of_type(NetworkEvent::Accept)[0].socket);
  sockets().connect_tcp("127.0.0.1", port);
  ASSERT_TRUE(frames_until_events(NetworkEvent::Accept, 3));
}

TEST_F(NetworkTest, AWaitingServerLeavesTheNextClientQueuedUntilAPlaceComesFree) {
  const rt::SocketId server = sockets().listen_tcp(0, 2, rt::ListenOn::Loopback, rt::WhenFull::Wait);
  const int port = sockets().local_port(server);
  std::vector<rt::SocketId> clients;
  for (int i = 0; i < 3; ++i) clients.push_back(sockets().connect_tcp("127.0.0.1", port));
  ASSERT_NE(clients[2], rt::kNoSocket);
  EXPECT_EQ(send_text(clients[2], "early"), 5);
  ASSERT_TRUE(frames_until_events(NetworkEvent::Accept, 2));
  for (int i = 0; i < 20; ++i) frame();
  EXPECT_EQ(watcher_->of_type(NetworkEvent::Accept).size(), 2u);
  EXPECT_EQ(watcher_->count(NetworkEvent::Disconnect, clients[2]), 0u);

  // The place that comes free goes to the one that waited, with what it sent.
  sockets().destroy(watcher_->of_type(NetworkEvent::Accept)[0].socket);
  ASSERT_TRUE(frames_until_events(NetworkEvent::Accept, 3));
  const rt::SocketId third = watcher_->of_type(NetworkEvent::Accept)[2].socket;
  EXPECT_TRUE(frames_until([&] { return watcher_->data_of(third) == "early"; }));
  EXPECT_EQ(watcher_->count(NetworkEvent::Disconnect, clients[2]), 0u);
}

TEST_F(NetworkTest, BothLoopbacksAreHeldOrNeither) {
  if (!test_support::ipv6_loopback_available())
    GTEST_SKIP() << "this machine has no IPv6 loopback (::1) to listen on";
  const rt::SocketId server = sockets().listen_tcp(0, 8, rt::ListenOn::BothLoopbacks);
  ASSERT_NE(server, rt::kNoSocket) << sockets().last_error();
  const int port = sockets().local_port(server);
  EXPECT_NE(sockets().connect_tcp("127.0.0.1", port), rt::kNoSocket);
  EXPECT_NE(sockets().connect_tcp("::1", port), rt::kNoSocket);
  ASSERT_TRUE(frames_until_events(NetworkEvent::Accept, 2));
  std::vector<std::string> ips;
  for (const auto& accept : watcher_->of_type(NetworkEvent::Accept)) ips.push_back(accept.ip);
  std::sort(ips.begin(), ips.end());
  EXPECT_EQ(ips, (std::vector<std::string>{"127.0.0.1", "::1"}));
  // Whatever the resolver makes of "localhost" reaches this server.
  for (const int family : test_support::localhost_families()) {
    const int fd = test_support::connect_loopback(family, port);
    EXPECT_GE(fd, 0) << "family " << family;
    if (fd >= 0) ::close(fd);
  }
  sockets().destroy(server);

  // Another program on one of the two: the port is not opened on the other.
  test_support::Ipv6Squatter squatter;
  ASSERT_TRUE(squatter.held());
  EXPECT_EQ(sockets().listen_tcp(squatter.port(), 8, rt::ListenOn::BothLoopbacks), rt::kNoSocket);
  EXPECT_EQ(sockets().last_error().rfind("cannot listen on [::1]:" + std::to_string(squatter.port()) + ": ", 0), 0u)
      << sockets().last_error();
  EXPECT_TRUE(test_support::LoopbackListener(AF_INET, squatter.port()).held());
  test_support::LoopbackListener v4(AF_INET, 0);
  ASSERT_TRUE(v4.held());
  EXPECT_EQ(sockets().listen_tcp(v4.port(), 8, rt::ListenOn::BothLoopbacks), rt::kNoSocket);
  EXPECT_EQ(sockets().last_error().rfind("cannot listen on 127.0.0.1:", 0), 0u) << sockets().last_error();
  EXPECT_TRUE(test_support::LoopbackListener(AF_INET6, v4.port()).held());
}

TEST_F(NetworkTest, DestroyingAServerDisconnectsItsClients) {
  const Pair pair = connected_pair();
  EXPECT_TRUE(sockets().destroy(pair.server));
  EXPECT_FALSE(sockets().exists(pair.accepted));
  ASSERT_TRUE(frames_until([&] {
    return watcher_->count(NetworkEvent::Disconnect, pair.accepted) == 1 &&
           watcher_->count(NetworkEvent::Disconnect, pair.client) == 1;
  }));
  EXPECT_EQ(sockets().connect_tcp("127.0.0.1", watcher_->of_type(NetworkEvent::Accept)[0].port), rt::kNoSocket);
}

TEST_F(NetworkTest, SocketIdsAreNeverReused) {
  std::vector<rt::SocketId> ids;
  for (int i = 0; i < 4; ++i) {
    ids.push_back(sockets().create_udp());
    if (i % 2 == 0) sockets().destroy(ids.back());
  }
  ids.push_back(sockets().listen_tcp(0, 1, rt::ListenOn::Loopback));
  for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]);
  EXPECT_GE(ids.front(), 1);

  // An unknown socket refuses everything quietly.
  EXPECT_FALSE(sockets().destroy(ids[0]));
  EXPECT_EQ(send_text(ids[0], "x"), -1);
  EXPECT_EQ(sockets().local_port(ids[0]), -1);
  // A server and a UDP socket cannot send on a connection.
  EXPECT_EQ(send_text(ids.back(), "x"), -1);
  EXPECT_EQ(send_text(ids[1], "x"), -1);
  EXPECT_THROW(sockets().send(ids.back(), 9999, 1), rt::RuntimeError);
}

TEST_F(NetworkTest, APortInUseCannotBeOpenedTwice) {
  const rt::SocketId first = sockets().listen_tcp(0, 1, rt::ListenOn::Loopback);
  EXPECT_EQ(sockets().listen_websocket(sockets().local_port(first), 1, rt::ListenOn::Loopback), rt::kNoSocket);
  EXPECT_NE(sockets().last_error().find(std::to_string(sockets().local_port(first))), std::string::npos);
  EXPECT_EQ(sockets().listen_tcp(-1, 1), rt::kNoSocket);
}

TEST_F(NetworkTest, UdpSendsTheBuffersFirstBytesAsOneDatagram) {
  PlainSocket receiver(SOCK_DGRAM);
  timeval wait{2, 0};
  ::setsockopt(receiver.fd(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  const rt::SocketId udp = sockets().create_udp();
  const rt::Handle buffer = buffer_of("abcdef");
  EXPECT_EQ(sockets().send_udp(udp, "127.0.0.1", receiver.port(), buffer, 3), 3);
  EXPECT_EQ(sockets().send_udp(udp, "127.0.0.1", receiver.port(), buffer, 100), 6);
  char got[16];
  ASSERT_EQ(::recv(receiver.fd(), got, sizeof got, 0), 3);
  EXPECT_EQ(std::string(got, 3), "abc");
  ASSERT_EQ(::recv(receiver.fd(), got, sizeof got, 0), 6);
  EXPECT_EQ(std::string(got, 6), "abcdef");

  EXPECT_EQ(sockets().send_udp(udp, "127.0.0.1", 65536, buffer, 3), -1);
  EXPECT_EQ(sockets().send_udp(udp + 100, "127.0.0.1", receiver.port(), buffer, 3), -1);
}

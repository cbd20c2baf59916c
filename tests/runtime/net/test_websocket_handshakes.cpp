// The WebSocket server's clients that have not finished their handshake:
// a pool of their own with a short time for the first byte, and places
// kept for this machine's clients.
#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "runtime/net/handshake_request.h"
#include "runtime/net/net_hub.h"
#include "support/network_watcher.h"
#include "support/plain_socket.h"

using net_tests::NetworkTest;
using rt::net_detail::HandshakeGoing;

namespace {

std::vector<HandshakeGoing> going_from(std::initializer_list<std::pair<const char*, int>> addresses) {
  std::vector<HandshakeGoing> going;
  for (const auto& [address, count] : addresses)
    for (int i = 0; i < count; ++i) going.push_back({address, std::string_view(address).starts_with("127.")});
  return going;
}

// The same, with the handshakes from `first` to `end` past their first-byte
// time with their request not whole yet.
std::vector<HandshakeGoing> slow(std::vector<HandshakeGoing> going, std::size_t first, std::size_t end) {
  for (std::size_t i = first; i < end; ++i) going[i].slow = true;
  return going;
}

TEST(WebSocketHandshakePool, WhenTheServerTakesNoMoreConnectionsFromItsQueue) {
  const struct Case {
    const char* name;
    std::vector<HandshakeGoing> going;
    bool takes_more;
  } cases[] = {
      {"none going", {}, true},
      {"room", going_from({{"10.0.0.1", 7}, {"127.0.0.1", 3}}), true},
      // The next may come from another address.
      {"an address at its fill", going_from({{"127.0.0.1", 8}}), true},
      {"an address over its fill", going_from({{"127.0.0.2", 3}, {"127.0.0.1", 9}}), false},
      {"outside at its share", going_from({{"10.0.0.1", 8}, {"10.0.0.2", 8}, {"10.0.0.3", 8}}), true},
      {"outside over its share", going_from({{"10.0.0.1", 8}, {"10.0.0.2", 8}, {"10.0.0.3", 8}, {"10.0.0.4", 1}}),
       false},
      {"one place left", going_from({{"127.0.0.2", 8}, {"127.0.0.3", 8}, {"127.0.0.4", 8}, {"127.0.0.5", 7}}), true},
      {"all places taken", going_from({{"127.0.0.2", 8}, {"127.0.0.3", 8}, {"127.0.0.4", 8}, {"127.0.0.5", 8}}),
       false},
      {"slow ones hold their places too", slow(going_from({{"127.0.0.1", 9}}), 0, 9), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rt::net_detail::handshakes_take_more(c.going), c.takes_more);
  }
}

TEST(WebSocketHandshakePool, WhichHandshakeGivesItsPlaceUp) {
  const auto full_of_loopback = going_from({{"127.0.0.2", 8}, {"127.0.0.3", 8}, {"127.0.0.4", 8}, {"127.0.0.5", 8}});
  const auto full_mixed = going_from({{"127.0.0.2", 8}, {"10.0.0.1", 8}, {"10.0.0.2", 8}, {"127.0.0.3", 8}});
  const struct Case {
    const char* name;
    std::vector<HandshakeGoing> going;
    bool newcomers_wait;
    std::optional<std::size_t> ends;
  } cases[] = {
      {"room", slow(going_from({{"10.0.0.1", 7}, {"127.0.0.1", 3}}), 0, 10), true, std::nullopt},
      {"an address at its fill", slow(going_from({{"127.0.0.1", 8}}), 0, 8), true, std::nullopt},
      // Nobody is ended before its own time is over to make room: the
      // server takes no more until a place is free.
      {"an address over its fill, none slow", going_from({{"127.0.0.1", 9}}), true, std::nullopt},
      {"an address over its fill: its oldest slow one",
       slow(slow(going_from({{"127.0.0.2", 2}, {"127.0.0.1", 9}}), 0, 1), 4, 6), false, 4},
      {"outside over its share: its oldest slow one",
       slow(going_from({{"127.0.0.1", 2}, {"10.0.0.1", 8}, {"10.0.0.2", 8}, {"10.0.0.3", 8}, {"10.0.0.4", 1}}), 0, 12),
       false, 2},
      {"outside over its share, only this machine's slow",
       slow(going_from({{"127.0.0.1", 2}, {"10.0.0.1", 8}, {"10.0.0.2", 8}, {"10.0.0.3", 8}, {"10.0.0.4", 1}}), 0, 2),
       true, std::nullopt},
      {"all taken, others waiting: outside's slow one first", slow(full_mixed, 0, 32), true, 8},
      {"all taken, others waiting: this machine's slow one", slow(full_of_loopback, 20, 22), true, 20},
      {"all taken, nobody waiting", slow(full_of_loopback, 0, 32), false, std::nullopt},
      {"all taken, others waiting, none slow", full_of_loopback, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rt::net_detail::handshake_to_end(c.going, c.newcomers_wait), c.ends);
  }
}

TEST(WebSocketHandshakePool, WhatTheFirstBytesComeTo) {
  using rt::net_detail::RequestSoFar;
  const std::string head =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  const struct Case {
    const char* name;
    std::string bytes;
    RequestSoFar so_far;
    std::size_t used;  // of a whole request
  } cases[] = {
      {"nothing yet", "", RequestSoFar::Partial, 0},
      {"a whole request", head, RequestSoFar::Whole, head.size()},
      {"a whole request and a frame after it", head + "\x81\x85", RequestSoFar::Whole, head.size()},
      {"cut before its last byte", head.substr(0, head.size() - 1), RequestSoFar::Partial, 0},
      {"a body", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", RequestSoFar::Wrong, 0},
      {"no HTTP", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", RequestSoFar::Wrong, 0},
      {"a head too long", "GET / HTTP/1.1\r\nX: " + std::string(rt::net_detail::kRequestHeaderLimit, 'a') + "\r\n\r\n",
       RequestSoFar::Wrong, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rt::net_detail::RequestParser parser;
    rt::net_detail::ready_request_parser(parser);
    std::size_t used = 0;
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size());
    EXPECT_EQ(rt::net_detail::request_so_far(parser, bytes, used), c.so_far);
    // Of a part, the parser may have taken some already.
    if (c.so_far == RequestSoFar::Whole) {
      EXPECT_EQ(used, c.used);
    }
  }
}

}  // namespace

TEST_F(NetworkTest, AWebSocketServerKeepsItsLastPlacesForThisMachine) {
  rt::net_detail::Hub hub(runtime_);
  struct Case {
    int max_clients;
    bool websocket;
    std::size_t clients;
    bool outside, loopback;
  } cases[] = {
      {128, true, 119, true, true},  {128, true, 120, false, true}, {128, true, 127, false, true},
      {128, true, 128, false, false}, {8, true, 6, true, true},      {8, true, 7, false, true},
      {8, false, 7, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.max_clients << (c.websocket ? " ws " : " tcp ") << c.clients);
    rt::net_detail::Listener server(hub, c.max_clients, c.websocket, rt::WhenFull::Refuse);
    for (std::size_t i = 0; i < c.clients; ++i) server.clients.insert(static_cast<rt::SocketId>(i + 1));
    EXPECT_EQ(server.has_place(false), c.outside);
    EXPECT_EQ(server.has_place(true), c.loopback);
  }
}

TEST_F(NetworkTest, AHandshakeThatNeverStartsEndsSoonerThanOneUnderWay) {
  const rt::SocketId server = sockets().listen_websocket(0, 128, rt::ListenOn::Loopback);
  ASSERT_NE(server, rt::kNoSocket);
  const int port = sockets().local_port(server);
  test_support::PlainSocket silent(port);
  test_support::PlainSocket started(port);
  started.send("GET / HT");
  ASSERT_TRUE(frames_until([&] { return silent.closed_by_server(); }));
  EXPECT_FALSE(started.closed_by_server()) << "it has the whole request's time";
}

namespace {

const std::string kRequest =
    "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

}  // namespace

// Requests already in their sockets when the server first looks are
// answered, however many come at once from one address; handshakes whose
// request is on its way are not ended for them. Once they are slow, a
// newcomer from their address, which has more going than it may, takes the
// place of the oldest.
TEST_F(NetworkTest, HandshakesWhoseRequestIsComingAreNeverEndedToMakeRoom) {
  const rt::SocketId server = sockets().listen_websocket(0, 128, rt::ListenOn::Loopback);
  ASSERT_NE(server, rt::kNoSocket);
  const int port = sockets().local_port(server);
  std::vector<std::unique_ptr<test_support::PlainSocket>> slow;
  for (int i = 0; i < 8; ++i) {
    slow.push_back(std::make_unique<test_support::PlainSocket>(port));
    ASSERT_TRUE(slow.back()->send("GET / HT"));
  }
  frame();
  std::vector<std::unique_ptr<test_support::PlainSocket>> whole;
  for (int i = 0; i < 20; ++i) {
    whole.push_back(std::make_unique<test_support::PlainSocket>(port));
    ASSERT_TRUE(whole.back()->send(kRequest));
  }
  ASSERT_TRUE(frames_until_events(rt::NetworkEvent::Accept, 20));
  for (const auto& socket : slow) EXPECT_FALSE(socket->closed_by_server());
  for (const auto& socket : whole) EXPECT_FALSE(socket->closed_by_server());
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  test_support::PlainSocket later(port);
  ASSERT_TRUE(later.send("GET / HT"));
  ASSERT_TRUE(frames_until([&] { return slow.front()->closed_by_server(); }));
  EXPECT_FALSE(later.closed_by_server());
  EXPECT_FALSE(slow.back()->closed_by_server()) << "it has the whole request's time";
  EXPECT_EQ(watcher_->of_type(rt::NetworkEvent::Accept).size(), 20u);
}

namespace {

// `each` connections from each of `addresses` loopback addresses, from
// 127.0.0.2 on, each of which has sent `bytes`.
std::vector<std::unique_ptr<test_support::PlainSocket>> connections_from(int port, int addresses, int each,
                                                                         std::string_view bytes = {}) {
  std::vector<std::unique_ptr<test_support::PlainSocket>> sockets;
  for (int address = 0; address < addresses; ++address)
    for (int i = 0; i < each; ++i) {
      const std::string from = "127.0.0." + std::to_string(address + 2);
      sockets.push_back(std::make_unique<test_support::PlainSocket>(port, from.c_str()));
      if (!bytes.empty()) sockets.back()->send(bytes);
    }
  return sockets;
}

// Clients that connect, and write their request only a moment later, as a
// client library does once its connect is told: the server may meet each
// of them still silent.
struct LateWriters {
  LateWriters(int port, int addresses, int each, unsigned seed)
      : random(seed), sockets(connections_from(port, addresses, each)) {
    written.assign(sockets.size(), false);
    // Each writes within 150 ms of the first frame after the connects.
    std::uniform_int_distribution<int> pause(0, 150);
    for (std::size_t i = 0; i < sockets.size(); ++i) pauses.push_back(std::chrono::milliseconds(pause(random)));
  }
  void write_when_due(std::chrono::steady_clock::time_point since) {
    const auto now = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < sockets.size(); ++i)
      if (!written[i] && now - since >= pauses[i]) written[i] = sockets[i]->send(kRequest);
  }
  bool all_connected() const {
    return std::all_of(sockets.begin(), sockets.end(), [](const auto& socket) { return socket->connected(); });
  }
  std::size_t closed() const {
    return static_cast<std::size_t>(
        std::count_if(sockets.begin(), sockets.end(), [](const auto& socket) { return socket->closed_by_server(); }));
  }
  std::mt19937 random;
  std::vector<std::unique_ptr<test_support::PlainSocket>> sockets;
  std::vector<std::chrono::milliseconds> pauses;
  std::vector<bool> written;
};

}  // namespace

// A client that has not written yet a moment after its connect is no
// suspect: those beyond the handshakes' places wait in the system's queue
// and are all answered, from one address or from many.
TEST_F(NetworkTest, ClientsThatWriteAMomentAfterTheirConnectAreAllAnswered) {
  const struct Case {
    const char* name;
    int addresses, each;
  } cases[] = {{"20 from one address", 1, 20}, {"80 from 20 addresses", 20, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = watcher_->of_type(rt::NetworkEvent::Accept).size();
    const rt::SocketId server = sockets().listen_websocket(0, 128, rt::ListenOn::Loopback);
    ASSERT_NE(server, rt::kNoSocket);
    LateWriters clients(sockets().local_port(server), c.addresses, c.each, 106);
    ASSERT_TRUE(clients.all_connected());
    frame();
    const auto since = std::chrono::steady_clock::now();
    const std::size_t count = clients.sockets.size();
    EXPECT_TRUE(frames_until([&] {
      clients.write_when_due(since);
      return watcher_->of_type(rt::NetworkEvent::Accept).size() - before == count || clients.closed() > 0;
    }));
    EXPECT_EQ(watcher_->of_type(rt::NetworkEvent::Accept).size() - before, count);
    EXPECT_EQ(clients.closed(), 0u);
    sockets().destroy(server);
  }
}

// Connections that waited in the queue past their first-byte time without
// a byte are ended as soon as they are taken, so a flood of silent sockets
// holds a real client back only until it is as old as they are.
TEST_F(NetworkTest, SilentConnectionsThatWaitedTheirTimeInTheQueueAreEndedWhenTaken) {
  const rt::SocketId server = sockets().listen_websocket(0, 128, rt::ListenOn::Loopback);
  ASSERT_NE(server, rt::kNoSocket);
  const int port = sockets().local_port(server);
  const auto silent = connections_from(port, 5, 8);
  test_support::PlainSocket real(port);
  ASSERT_TRUE(real.send(kRequest));
  // Nothing is taken while no frame runs: they all wait in the queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(2200));
  const auto closed = [&] {
    std::size_t count = 0;
    for (const auto& socket : silent) count += socket->closed_by_server();
    return count;
  };
  // A few frames take them all; none waits for a first-byte time again.
  for (int i = 0; i < 100 && closed() < silent.size(); ++i) {
    frame();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  EXPECT_EQ(closed(), silent.size());
  ASSERT_TRUE(frames_until_events(rt::NetworkEvent::Accept, 1));
  EXPECT_FALSE(real.closed_by_server());
}

// A request still coming past its first-byte time gives its place up to a
// connection waiting in the queue while every place is taken; the others
// keep theirs.
TEST_F(NetworkTest, ASlowHandshakeMakesWayForAConnectionWaitingInTheQueue) {
  const rt::SocketId server = sockets().listen_websocket(0, 128, rt::ListenOn::Loopback);
  ASSERT_NE(server, rt::kNoSocket);
  const int port = sockets().local_port(server);
  const auto slow = connections_from(port, 4, 8, "GET / HT");
  // All places taken: the ones after wait.
  const auto taken = [&] {
    for (int i = 0; i < 20; ++i) frame();
  };
  taken();
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  taken();
  test_support::PlainSocket real(port);
  ASSERT_TRUE(real.send(kRequest));
  ASSERT_TRUE(frames_until_events(rt::NetworkEvent::Accept, 1));
  EXPECT_TRUE(slow.front()->closed_by_server());
  EXPECT_FALSE(slow[1]->closed_by_server()) << "it has the whole request's time";
}

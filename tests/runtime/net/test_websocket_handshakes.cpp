// The WebSocket server's clients that have not finished their handshake:
// a pool of their own with a short time for the first byte, and places
// kept for this machine's clients.
#include <memory>
#include <thread>
#include <string>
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

// The same, with the handshakes from `first` to `end` sending their request
// in time, which may not be ended.
std::vector<HandshakeGoing> sending(std::vector<HandshakeGoing> going, std::size_t first, std::size_t end) {
  for (std::size_t i = first; i < end; ++i) going[i].may_end = false;
  return going;
}

TEST(WebSocketHandshakePool, WhichHandshakeANewcomerEnds) {
  struct Case {
    const char* name;
    std::vector<HandshakeGoing> going;
    const char* address;
    std::optional<std::size_t> ends;
  } cases[] = {
      {"room", going_from({{"10.0.0.1", 7}, {"127.0.0.1", 3}}), "10.0.0.1", std::nullopt},
      {"the address's fill", going_from({{"10.0.0.2", 2}, {"10.0.0.1", 8}}), "10.0.0.1", 2},
      {"outside's share", going_from({{"10.0.0.1", 8}, {"10.0.0.2", 8}, {"127.0.0.1", 2}, {"10.0.0.3", 8}}),
       "10.0.0.4", 0},
      {"this machine still has room", going_from({{"10.0.0.1", 8}, {"10.0.0.2", 8}, {"10.0.0.3", 8}}), "127.0.0.1",
       std::nullopt},
      {"pool full: outside's go first",
       going_from({{"127.0.0.2", 8}, {"10.0.0.1", 8}, {"10.0.0.2", 8}, {"127.0.0.3", 8}}), "127.0.0.1", 8},
      {"pool full of this machine's", going_from({{"127.0.0.2", 8}, {"127.0.0.3", 8}, {"127.0.0.4", 8}, {"127.0.0.5", 8}}),
       "127.0.0.1", 0},
      // Handshakes whose request is coming, and not late, are never ended:
      // the newcomer is, or the oldest that may be.
      {"the address's fill, all sending", sending(going_from({{"10.0.0.1", 8}}), 0, 8), "10.0.0.1", 8},
      {"the address's fill, the oldest sending", sending(going_from({{"10.0.0.1", 8}}), 0, 3), "10.0.0.1", 3},
      {"outside's share, all sending", sending(going_from({{"10.0.0.1", 8}, {"10.0.0.2", 8}, {"10.0.0.3", 8}}), 0, 24),
       "10.0.0.4", 24},
      {"pool full: this machine's silent one goes when outside's all send",
       sending(going_from({{"10.0.0.1", 8}, {"10.0.0.2", 8}, {"10.0.0.3", 8}, {"127.0.0.2", 8}}), 0, 24), "127.0.0.1",
       24},
      {"pool full, all sending", sending(going_from({{"127.0.0.2", 8}, {"127.0.0.3", 8}, {"127.0.0.4", 8}, {"127.0.0.5", 8}}), 0, 32),
       "127.0.0.1", 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rt::net_detail::handshake_to_end(c.going, c.address, std::string_view(c.address).starts_with("127.")),
              c.ends);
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
// request is on its way are not ended for them, nor for a silent newcomer,
// which is ended itself; once past the time a request takes, they are.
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
  test_support::PlainSocket silent(port);
  ASSERT_TRUE(frames_until([&] { return silent.closed_by_server(); }));
  for (const auto& socket : slow) EXPECT_FALSE(socket->closed_by_server());
  for (const auto& socket : whole) EXPECT_FALSE(socket->closed_by_server());
  // A newcomer while the slow ones are past their first seconds: the oldest
  // of them makes room.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  test_support::PlainSocket later(port);
  ASSERT_TRUE(later.send("GET / HT"));
  ASSERT_TRUE(frames_until([&] { return slow.front()->closed_by_server(); }));
  EXPECT_FALSE(later.closed_by_server());
  EXPECT_EQ(watcher_->of_type(rt::NetworkEvent::Accept).size(), 20u);
}

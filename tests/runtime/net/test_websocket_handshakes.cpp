// The WebSocket server's clients that have not finished their handshake:
// a pool of their own with a short time for the first byte, and places
// kept for this machine's clients.
#include <memory>
#include <string>
#include <vector>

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rt::net_detail::handshake_to_end(c.going, c.address, std::string_view(c.address).starts_with("127.")),
              c.ends);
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

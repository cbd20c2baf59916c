// Who holds the other end of a loopback connection, read from the kernel's
// socket tables: the reader over fixed tables, and the real lookup over a
// real connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "runtime/net/socket_table.h"
#include "support/network_watcher.h"

using net_tests::NetworkTest;
using rt::net_detail::TableEndpoint;

namespace {

TableEndpoint v4_end(const char* address, std::uint16_t port) {
  TableEndpoint end;
  end.address[10] = end.address[11] = 0xFF;
  ::inet_pton(AF_INET, address, end.address.data() + 12);
  end.port = port;
  return end;
}

TableEndpoint v6_end(const char* address, std::uint16_t port) {
  TableEndpoint end;
  ::inet_pton(AF_INET6, address, end.address.data());
  end.port = port;
  return end;
}

// As a little-endian kernel writes them: 127.0.0.1:40000 -> 127.0.0.1:9425
// by uid 1000; the server's own end of it by uid 0; the same ends closed
// (TIME_WAIT, no inode) under uid 0; ::1:40001 -> ::1:9425 by uid 1001.
constexpr std::string_view kTcp =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:24D1 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 81 1 0 100 0 0 10 0\n"
    "   1: 0100007F:9C40 0100007F:24D1 01 00000000:00000000 00:00000000 00000000  1000        0 5123 1 0\n"
    "   2: 0100007F:24D1 0100007F:9C40 01 00000000:00000000 00:00000000 00000000     0        0 5124 1 0\n"
    "   3: 0200007F:9C40 0100007F:24D1 06 00000000:00000000 03:00000DA4 00000000     0        0 0 3 0\n"
    "garbage line\n"
    "   4: 0100007F:ZZZZ 0100007F:24D1 01 00000000:00000000 00:00000000 00000000   999        0 1 1 0\n";
constexpr std::string_view kTcp6 =
    "  sl  local_address                         remote_address                        st tx_queue\n"
    "   0: 00000000000000000000000001000000:9C41 00000000000000000000000001000000:24D1 01 00000000:00000000 "
    "00:00000000 00000000  1001        0 777 1 0\n"
    "   1: 0000000000000000FFFF00000300007F:9C42 0000000000000000FFFF00000100007F:24D1 01 00000000:00000000 "
    "00:00000000 00000000  1002        0 778 1 0";

// Lines no kernel writes, each for the ends 127.0.0.1:4005x -> :9425.
const std::string kOdd =
    "   0: 0100007F:9C50 0100007F:24D1 01 00000000:00000000 00:00000000 00000000 4294967296 0 5 1 0\n"
    "   1: 0100007F:9C51 0100007F:24D1 01 00000000:00000000 00:00000000 00000000 -1 0 5 1 0\n"
    "   2: 0100007f:9c52 0100007f:24d1 01 00000000:00000000 00:00000000 00000000 4294967295 0 5 1 0\n"
    "   3: 0100007F:9C53 0100007F:24D1 01\n"
    "   4: 0100007F:9C54 0100007F:24D1 01 00000000:00000000 00:00000000 00000000 7 0 5 " + std::string(2000, 'x') +
    "\n   5: 0100007F:19C55 0100007F:24D1 01 00000000:00000000 00:00000000 00000000 7 0 5 1 0\n"
    "   6: 100007F:9C56 0100007F:24D1 01 00000000:00000000 00:00000000 00000000 7 0 5 1 0\n"
    "   7: 0100007F:9C57 0100007F:24D1 01 00000000:00000000 00:00000000 00000000 1e3 0 5 1 0";

TEST(SocketTable, LinesNoKernelWritesNameNobody) {
  const struct {
    std::uint16_t port;
    std::optional<std::uint32_t> user;
  } cases[] = {{40016, std::nullopt}, {40017, std::nullopt}, {40018, 4294967295u}, {40019, std::nullopt},
               {40020, std::nullopt}, {40021, std::nullopt}, {40022, std::nullopt}, {40023, std::nullopt}};
  for (const auto& c : cases)
    EXPECT_EQ(rt::net_detail::socket_table_user(kOdd, v4_end("127.0.0.1", c.port), v4_end("127.0.0.1", 9425)), c.user)
        << c.port;
}

TEST(SocketTable, TheOwnerOfTheSocketWithThoseEnds) {
  // The fixtures are written as this machine's kernel would write them.
  ASSERT_EQ(htonl(1), 0x01000000u) << "little-endian tables";
  struct Case {
    std::string_view table;
    TableEndpoint local, remote;
    std::optional<std::uint32_t> user;
  } cases[] = {
      {kTcp, v4_end("127.0.0.1", 40000), v4_end("127.0.0.1", 9425), 1000u},
      {kTcp, v4_end("127.0.0.1", 9425), v4_end("127.0.0.1", 40000), 0u},
      // Closed: no process holds it, whoever it was.
      {kTcp, v4_end("127.0.0.2", 40000), v4_end("127.0.0.1", 9425), std::nullopt},
      // The right local end but another remote one.
      {kTcp, v4_end("127.0.0.1", 40000), v4_end("127.0.0.1", 9426), std::nullopt},
      {kTcp, v4_end("127.0.0.1", 40005), v4_end("127.0.0.1", 9425), std::nullopt},
      {kTcp6, v6_end("::1", 40001), v6_end("::1", 9425), 1001u},
      {kTcp6, v4_end("127.0.0.3", 40002), v4_end("127.0.0.1", 9425), 1002u},
      {kTcp6, v6_end("::1", 40001), v4_end("127.0.0.1", 9425), std::nullopt},
      {"", v4_end("127.0.0.1", 40000), v4_end("127.0.0.1", 9425), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.local.port << " " << &c - cases);
    EXPECT_EQ(rt::net_detail::socket_table_user(c.table, c.local, c.remote), c.user);
  }
}

}  // namespace

TEST_F(NetworkTest, APeerOfThisProcessIsOfTheOwnUser) {
  const Pair pair = connected_pair();
  EXPECT_EQ(sockets().peer_user(pair.accepted), rt::PeerUser::Own);
  EXPECT_EQ(sockets().peer_user(pair.client), rt::PeerUser::Own);
  EXPECT_EQ(sockets().peer_user(pair.server), rt::PeerUser::Unknown) << "a server has no peer";
  EXPECT_EQ(sockets().peer_user(pair.accepted + 100), rt::PeerUser::Unknown);
}

// A socket belongs to the file-system user of the thread that made it.
TEST_F(NetworkTest, APeerMadeByAnotherUserIsAnothersOwn) {
  constexpr uid_t kNobody = 65534;
  const int was = ::setfsuid(kNobody);
  const bool took = ::setfsuid(static_cast<uid_t>(-1)) == static_cast<int>(kNobody);
  const int fd = took ? ::socket(AF_INET, SOCK_STREAM, 0) : -1;
  ::setfsuid(static_cast<uid_t>(was));
  if (!took) GTEST_SKIP() << "making a socket of another user needs root here";
  const rt::SocketId server = sockets().listen_tcp(0, 8, rt::ListenOn::BothLoopbacks);
  ASSERT_NE(server, rt::kNoSocket);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(sockets().local_port(server)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_TRUE(frames_until_events(rt::NetworkEvent::Accept, 1));
  EXPECT_EQ(sockets().peer_user(watcher_->of_type(rt::NetworkEvent::Accept)[0].socket), rt::PeerUser::Other);
  ::close(fd);
}

TEST_F(NetworkTest, APeerOfThisProcessOnIpv6IsOfTheOwnUser) {
  const rt::SocketId server = sockets().listen_tcp(0, 8, rt::ListenOn::BothLoopbacks);
  ASSERT_NE(server, rt::kNoSocket);
  const rt::SocketId client = sockets().connect_tcp("::1", sockets().local_port(server));
  if (client == rt::kNoSocket) GTEST_SKIP() << "no IPv6 loopback here";
  ASSERT_TRUE(frames_until_events(rt::NetworkEvent::Accept, 1));
  EXPECT_EQ(sockets().peer_user(watcher_->of_type(rt::NetworkEvent::Accept)[0].socket), rt::PeerUser::Own);
}

TEST(Ipv6Network, TheFirstFourGroups) {
  struct Case {
    const char* address;
    const char* network;
  } cases[] = {
      {"2001:db8:0:1:aaaa:bbbb:cccc:dddd", "2001:db8:0:1::/64"},
      {"2001:db8:0:1::7", "2001:db8:0:1::/64"},
      {"fe80::1%eth0", "fe80::/64"},
      {"::1", "::/64"},
      {"192.168.1.2", ""},
      {"::ffff:192.168.1.2", ""},
      {"not an address", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(rt::ipv6_network(c.address), c.network) << c.address;
}

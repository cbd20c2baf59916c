// Who holds the other end of a loopback connection, asked of the kernel's
// table of sockets: the request and the reader of its replies over fixed
// replies, and the real lookup over real connections.
#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "runtime/net/socket_table.h"
#include "support/loopback_crowd.h"
#include "support/network_watcher.h"
#include "support/plain_socket.h"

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

// The sequence number that ties a reply to its question. The reader is given the same number and
// must pass over messages that carry another, such as kAsked + 1.
constexpr std::uint32_t kAsked = 7;
const TableEndpoint kClient = v4_end("127.0.0.1", 40000);
const TableEndpoint kServer = v4_end("127.0.0.1", 9425);

// Replies as the kernel writes them: messages of a header and a body, each
// padded to four bytes.
class Reply {
 public:
  // The length in the header counts header, body and extra bytes but not the padding. A body of 3
  // bytes gives 16 + 3 = 19, and the buffer is then filled up to 20, where the next message
  // starts. A reader that steps by the bare length would land one byte short of it.
  Reply& message(std::uint16_t type, const void* body, std::size_t size, std::uint32_t sequence = kAsked,
                 std::size_t extra = 0) {
    nlmsghdr header{};
    header.nlmsg_len = static_cast<std::uint32_t>(sizeof header + size + extra);
    header.nlmsg_type = type;
    header.nlmsg_seq = sequence;
    append(&header, sizeof header);
    append(body, size);
    // Filler in the place where attributes follow the body. It is not zero, so a reader that took
    // it for part of the socket or for a new header would go wrong visibly.
    bytes_.resize(bytes_.size() + extra, 0x55);
    bytes_.resize((bytes_.size() + 3) & ~std::size_t{3}, 0);
    return *this;
  }
  // The socket with those ends, made by `user`; inode 0 when no process
  // holds it. A v4 end of an IPv6 socket is told as a mapped address.
  Reply& socket(const TableEndpoint& local, const TableEndpoint& remote, std::uint32_t user, std::uint32_t inode = 4242,
                int family = AF_INET, std::uint32_t sequence = kAsked, std::size_t attributes = 0) {
    inet_diag_msg found{};
    found.idiag_family = static_cast<std::uint8_t>(family);
    found.idiag_state = 1;
    found.idiag_uid = user;
    found.idiag_inode = inode;
    // The message carries ports in network order, while TableEndpoint keeps them in host order.
    found.id.idiag_sport = htons(local.port);
    found.id.idiag_dport = htons(remote.port);
    // An IPv4 socket has its address in the first word alone, so only the last four bytes of the
    // mapped form are copied and the other words stay zero. Any other family gets all 16 bytes,
    // which is how an IPv6 socket comes to show mapped IPv4 ends.
    if (family == AF_INET) {
      std::memcpy(&found.id.idiag_src[0], local.address.data() + 12, 4);
      std::memcpy(&found.id.idiag_dst[0], remote.address.data() + 12, 4);
    } else {
      std::memcpy(found.id.idiag_src, local.address.data(), 16);
      std::memcpy(found.id.idiag_dst, remote.address.data(), 16);
    }
    return message(SOCK_DIAG_BY_FAMILY, &found, sizeof found, sequence, attributes);
  }
  // The kernel reports an error as a negated errno, so callers pass -ENOENT and the like. A code
  // of 0 is netlink's plain acknowledgement.
  Reply& error(int code, std::uint32_t sequence = kAsked) {
    nlmsgerr error{};
    error.error = code;
    return message(NLMSG_ERROR, &error, sizeof error, sequence);
  }
  // The first `size` bytes.
  Reply& cut(std::size_t size) {
    // Never lengthens the reply. A socket reply is 16 bytes of header and 72 of body, so cut(15)
    // leaves less than a header, and cut(60) leaves a whole header whose length of 88 runs past
    // the end.
    bytes_.resize(std::min(size, bytes_.size()));
    return *this;
  }
  // Adds the bytes as they are, with no header and no padding, for messages that message() cannot
  // build because it always writes a matching length.
  Reply& raw(std::initializer_list<std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes);
    return *this;
  }
  // A view into this reply's own storage: it holds only while the reply lives and nothing more is
  // added to it.
  std::span<const std::uint8_t> bytes() const { return bytes_; }

 private:
  void append(const void* data, std::size_t size) {
    const auto* from = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), from, from + size);
  }
  std::vector<std::uint8_t> bytes_;
};

using Found = rt::net_detail::SocketOwner::Found;

// Feeds the reader one hand-built reply per case. Messages of another sequence or an unknown type
// are skipped, and the first one that answers decides. A socket with other ends than those asked
// for counts as None, not as a failure. Whatever is cut short, malformed or without an answer is
// Failed, with an error number only if the kernel gave a usable one.
TEST(SocketOwnerReply, WhatTheKernelsReplySays) {
  const TableEndpoint v6_client = v6_end("::1", 40001);
  const TableEndpoint v6_server = v6_end("::1", 9425);
  // Serves only as filler for bodies: 3 bytes of it make a message that needs padding, and all 16
  // make a socket message shorter than the 72 bytes a socket takes.
  nlmsghdr other_kind{};
  const struct Case {
    const char* what;
    Reply reply;
    TableEndpoint local, remote;
    // What the reader must return: what was found, the user, the error. The user is filled in for
    // Held alone, so a closed socket that still shows user 1000 is expected with 0. The error is
    // the positive errno; INT_MIN has no positive counterpart in an int, so it is expected as 0,
    // like the positive code 5.
    rt::net_detail::SocketOwner owner;
  } cases[] = {
      {"the socket", Reply().socket(kClient, kServer, 1000), kClient, kServer, {Found::Held, 1000, 0}},
      {"root's", Reply().socket(kClient, kServer, 0), kClient, kServer, {Found::Held, 0, 0}},
      {"an IPv6 socket", Reply().socket(v6_client, v6_server, 1001, 9, AF_INET6), v6_client, v6_server,
       {Found::Held, 1001, 0}},
      {"an IPv6 socket's IPv4 ends", Reply().socket(kClient, kServer, 1002, 9, AF_INET6), kClient, kServer,
       {Found::Held, 1002, 0}},
      {"with attributes after it", Reply().socket(kClient, kServer, 1000, 9, AF_INET, kAsked, 37), kClient, kServer,
       {Found::Held, 1000, 0}},
      {"after another kind of message", Reply().message(99, &other_kind, 3).socket(kClient, kServer, 1000), kClient,
       kServer, {Found::Held, 1000, 0}},
      {"after a late reply to another question",
       Reply().socket(kClient, kServer, 5, 9, AF_INET, kAsked + 1).socket(kClient, kServer, 1000), kClient, kServer,
       {Found::Held, 1000, 0}},
      {"closed, held by no process", Reply().socket(kClient, kServer, 0, 0), kClient, kServer, {Found::Unheld, 0, 0}},
      {"closed, showing who made it", Reply().socket(kClient, kServer, 1000, 0), kClient, kServer,
       {Found::Unheld, 0, 0}},
      {"none", Reply().error(-ENOENT), kClient, kServer, {Found::None, 0, 0}},
      // A listener where the connection's end was, as a lookup may fall
      // back to.
      {"another socket", Reply().socket(v4_end("127.0.0.1", 40000), v4_end("0.0.0.0", 0), 1000), kClient, kServer,
       {Found::None, 0, 0}},
      {"ends turned round", Reply().socket(kServer, kClient, 1000), kClient, kServer, {Found::None, 0, 0}},
      {"an error", Reply().error(-EPERM), kClient, kServer, {Found::Failed, 0, EPERM}},
      {"an error after an answer to another question", Reply().socket(kClient, kServer, 5, 9, AF_INET, 3).error(-EINVAL),
       kClient, kServer, {Found::Failed, 0, EINVAL}},
      {"an acknowledgement alone", Reply().error(0), kClient, kServer, {Found::Failed, 0, 0}},
      {"an error no kernel gives", Reply().error(5), kClient, kServer, {Found::Failed, 0, 0}},
      {"the least error number", Reply().error(INT_MIN), kClient, kServer, {Found::Failed, 0, 0}},
      {"nothing", Reply(), kClient, kServer, {Found::Failed, 0, 0}},
      {"less than a header", Reply().socket(kClient, kServer, 1000).cut(15), kClient, kServer, {Found::Failed, 0, 0}},
      {"cut in the socket", Reply().socket(kClient, kServer, 1000).cut(60), kClient, kServer, {Found::Failed, 0, 0}},
      {"a socket message too short",
       Reply().message(SOCK_DIAG_BY_FAMILY, &other_kind, sizeof other_kind), kClient, kServer, {Found::Failed, 0, 0}},
      {"an error message too short", Reply().message(NLMSG_ERROR, "\xfe\xff", 2), kClient, kServer,
       {Found::Failed, 0, 0}},
      {"a length below the header's", Reply().raw({8, 0, 0, 0, 20, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0}), kClient, kServer,
       {Found::Failed, 0, 0}},
      {"only answers to another question", Reply().socket(kClient, kServer, 1000, 9, AF_INET, kAsked + 1), kClient,
       kServer, {Found::Failed, 0, 0}},
      {"a family that is neither", Reply().socket(kClient, kServer, 1000, 9, AF_UNIX), kClient, kServer,
       {Found::Failed, 0, 0}},
      {"the end of a dump before it", Reply().message(NLMSG_DONE, "\0\0\0\0", 4).socket(kClient, kServer, 1000),
       kClient, kServer, {Found::Failed, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto owner = rt::net_detail::socket_owner_reply(c.reply.bytes(), c.local, c.remote, kAsked);
    // Compared as integers so that a failed case prints readable values.
    EXPECT_EQ(static_cast<int>(owner.found), static_cast<int>(c.owner.found));
    EXPECT_EQ(owner.user, c.owner.user);
    EXPECT_EQ(owner.error, c.owner.error);
  }
}

TEST(SocketOwnerRequest, AsksForTheOneSocketInTheFamilyOfItsEnds) {
  const auto v4 = rt::net_detail::socket_owner_request(kClient, kServer, kAsked);
  ASSERT_TRUE(v4);
  nlmsghdr header;
  inet_diag_req_v2 ask;
  // Copied out of the byte buffer, since the buffer need not be aligned for these structs. The
  // request body follows the header directly, at offset 16.
  std::memcpy(&header, v4->data(), sizeof header);
  std::memcpy(&ask, v4->data() + sizeof header, sizeof ask);
  EXPECT_EQ(header.nlmsg_len, v4->size());
  EXPECT_EQ(header.nlmsg_type, SOCK_DIAG_BY_FAMILY);
  EXPECT_EQ(header.nlmsg_flags, NLM_F_REQUEST) << "one socket, no dump";
  EXPECT_EQ(header.nlmsg_seq, kAsked);
  EXPECT_EQ(ask.sdiag_family, AF_INET) << "two mapped IPv4 ends are an IPv4 socket's";
  EXPECT_EQ(ask.sdiag_protocol, IPPROTO_TCP);
  EXPECT_EQ(ntohs(ask.id.idiag_sport), 40000);
  EXPECT_EQ(ntohs(ask.id.idiag_dport), 9425);
  EXPECT_EQ(ask.id.idiag_src[0], htonl(INADDR_LOOPBACK));
  // An IPv4 address fills one word of four; the rest must be zero and must not hold the mapped
  // prefix.
  EXPECT_EQ(ask.id.idiag_src[1] | ask.id.idiag_src[2] | ask.id.idiag_src[3], 0u);
  EXPECT_EQ(ask.id.idiag_dst[0], htonl(INADDR_LOOPBACK));
  // With no cookie given the kernel matches by addresses and ports alone; any other value would
  // have to equal the cookie of the very socket.
  EXPECT_EQ(ask.id.idiag_cookie[0], INET_DIAG_NOCOOKIE);
  EXPECT_EQ(ask.id.idiag_cookie[1], INET_DIAG_NOCOOKIE);

  const auto v6 = rt::net_detail::socket_owner_request(v6_end("::1", 40001), v6_end("::1", 9425), kAsked);
  ASSERT_TRUE(v6);
  // Only the body is read again for the IPv6 request; header still holds the IPv4 one and is used
  // here for its size alone.
  std::memcpy(&ask, v6->data() + sizeof header, sizeof ask);
  EXPECT_EQ(ask.sdiag_family, AF_INET6);
  in6_addr loopback = IN6ADDR_LOOPBACK_INIT;
  EXPECT_EQ(std::memcmp(ask.id.idiag_src, &loopback, 16), 0);
  EXPECT_EQ(std::memcmp(ask.id.idiag_dst, &loopback, 16), 0);

  // One mapped IPv4 end and one real IPv6 end fit neither family, so no request is built and the
  // caller has to be ready for an empty result.
  EXPECT_FALSE(rt::net_detail::socket_owner_request(kClient, v6_end("::1", 9425), kAsked)) << "no socket has both";
}

// An address of the family for bind or connect; its size.
socklen_t socket_address(int family, const char* text, std::uint16_t port, sockaddr_storage& address) {
  // Cleared first because callers pass storage they have not initialised, and bind and connect
  // would otherwise read stray values in the fields not set below.
  address = {};
  if (family == AF_INET) {
    auto* in = reinterpret_cast<sockaddr_in*>(&address);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    ::inet_pton(AF_INET, text, &in->sin_addr);
    return sizeof *in;
  }
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
  in6->sin6_family = AF_INET6;
  in6->sin6_port = htons(port);
  ::inet_pton(AF_INET6, text, &in6->sin6_addr);
  return sizeof *in6;
}

// A plain loopback connection of this process, both ends, and the
// client's two ends as it sees them. A dual-stack client is an IPv6 socket
// whatever it connects to.
struct PlainPair {
  // Any step that fails returns early and leaves accepted at -1, which made() reports; the
  // destructor closes what was opened up to then. One thread can play both sides because the
  // kernel completes the handshake from the listener's queue, so the blocking connect returns
  // before accept4 is called.
  PlainPair(int family, const char* server_address, const char* connect_to, bool dual_stack_client = false) {
    listener = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage where;
    socklen_t size = socket_address(family, server_address, 0, where);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&where), size) != 0 || ::listen(listener, 4) != 0) return;
    // The listener was bound to port 0, so the port the kernel picked has to be read back before
    // the client can dial it.
    const std::uint16_t port = end_of(listener, ::getsockname).port;
    const int client_family = dual_stack_client ? AF_INET6 : family;
    client = ::socket(client_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    size = socket_address(client_family, connect_to, port, where);
    if (::connect(client, reinterpret_cast<sockaddr*>(&where), size) != 0) return;
    accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    // Both ends are noted while the socket is open: a test closes the client later and can no
    // longer ask the descriptor for them.
    client_local = end_of(client, ::getsockname);
    client_remote = end_of(client, ::getpeername);
  }
  ~PlainPair() {
    for (const int fd : {listener, client, accepted})
      if (fd >= 0) ::close(fd);
  }
  // accepted is the last descriptor to be set, so a valid one means that every earlier step worked
  // too.
  bool made() const { return accepted >= 0; }

  static TableEndpoint end_of(int fd, int (*name)(int, sockaddr*, socklen_t*)) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    name(fd, reinterpret_cast<sockaddr*>(&address), &size);
    TableEndpoint end;
    if (address.ss_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
      end.address[10] = end.address[11] = 0xFF;
      std::memcpy(end.address.data() + 12, &in->sin_addr, 4);
      end.port = ntohs(in->sin_port);
    } else {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
      std::memcpy(end.address.data(), &in6->sin6_addr, 16);
      end.port = ntohs(in6->sin6_port);
    }
    return end;
  }

  // -1 marks a descriptor that is not open, and the destructor skips it.
  int listener = -1, client = -1, accepted = -1;
  TableEndpoint client_local, client_remote;
};

// The running kernel's answers over real connections: the client's socket
// by its two ends, in each family, and once it is closed.
TEST(SystemSocketOwner, TheKernelNamesTheOwnerOfTheSocketWithThoseEnds) {
  // A socket is owned by the file-system user of its thread, which follows the effective user
  // unless it is set apart, so geteuid gives the expected owner.
  const rt::net_detail::SocketOwner own{Found::Held, static_cast<std::uint32_t>(::geteuid()), 0};
  const struct {
    const char* what;
    int family;
    const char* server;
    const char* connect_to;
    bool dual_stack_client;
  } cases[] = {
      {"IPv4", AF_INET, "127.0.0.1", "127.0.0.1", false},
      {"IPv4 from an IPv6 socket", AF_INET, "127.0.0.1", "::ffff:127.0.0.1", true},
      {"IPv6", AF_INET6, "::1", "::1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlainPair pair(c.family, c.server, c.connect_to, c.dual_stack_client);
    // Only the IPv6 case may be passed over, as a machine can lack that loopback; a failed IPv4
    // pair fails the test below.
    if (!pair.made() && c.family == AF_INET6) {
      std::cout << "no IPv6 loopback here\n";
      continue;
    }
    ASSERT_TRUE(pair.made());
    EXPECT_EQ(rt::net_detail::system_socket_owner(pair.client_local, pair.client_remote), own);
    // Each end of the connection is a socket of its own in the kernel's table. With the arguments
    // swapped, the lookup asks for the accepted one, which this process holds as well.
    EXPECT_EQ(rt::net_detail::system_socket_owner(pair.client_remote, pair.client_local), own) << "the accepted end";
    // The port beside the client's, from which nothing is connected to this listener: 40000
    // becomes 40001, and 65535 turns to 1 because adding one would wrap to 0.
    TableEndpoint nobody = pair.client_local;
    nobody.port = static_cast<std::uint16_t>(nobody.port == 65535 ? 1 : nobody.port + 1);
    EXPECT_EQ(rt::net_detail::system_socket_owner(nobody, pair.client_remote).found, Found::None);
    // Closed by its process, it waits for the other end's close.
    ::close(pair.client);
    // Keeps the destructor from closing the number a second time, when it may already belong to
    // another descriptor.
    pair.client = -1;
    // The accepted end is still open, so the kernel keeps the closed client socket in its table,
    // but no process holds it. That is why the answer is Unheld and not None.
    EXPECT_EQ(rt::net_detail::system_socket_owner(pair.client_local, pair.client_remote).found, Found::Unheld);
  }
}

}  // namespace

TEST_F(NetworkTest, APeerOfThisProcessIsOfTheOwnUser) {
  const Pair pair = connected_pair();
  EXPECT_EQ(sockets().peer_user(pair.accepted), rt::PeerUser::Own);
  EXPECT_EQ(sockets().peer_user(pair.client), rt::PeerUser::Own);
  EXPECT_EQ(sockets().peer_user(pair.server), rt::PeerUser::Unknown) << "a server has no peer";
  // An id well past those in use stands for a socket the service does not have: the answer is
  // Unknown, not an error.
  EXPECT_EQ(sockets().peer_user(pair.accepted + 100), rt::PeerUser::Unknown);
}

// A socket belongs to the file-system user of the thread that made it.
TEST_F(NetworkTest, APeerMadeByAnotherUserIsAnothersOwn) {
  constexpr uid_t kNobody = 65534;
  const int was = ::setfsuid(kNobody);
  // setfsuid returns the previous user whether or not it worked, so its result cannot show
  // success. A second call with the invalid id -1 changes nothing and returns the user now in
  // force.
  const bool took = ::setfsuid(static_cast<uid_t>(-1)) == static_cast<int>(kNobody);
  // The owner is fixed when the socket is made, so only this call has to run as the other user.
  // The old user is put back before any check can leave the test.
  const int fd = took ? ::socket(AF_INET, SOCK_STREAM, 0) : -1;
  ::setfsuid(static_cast<uid_t>(was));
  if (!took) GTEST_SKIP() << "making a socket of another user needs root here";
  const rt::SocketId server = sockets().listen_tcp(0, 8, rt::ListenOn::BothLoopbacks);
  ASSERT_NE(server, rt::kNoSocket);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(sockets().local_port(server)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Returns although the server has not accepted yet, since the kernel finishes the handshake by
  // itself; the frames run afterwards deliver the accept.
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_TRUE(frames_until_events(rt::NetworkEvent::Accept, 1));
  EXPECT_EQ(sockets().peer_user(watcher_->of_type(rt::NetworkEvent::Accept)[0].socket), rt::PeerUser::Other);
  ::close(fd);
}

TEST_F(NetworkTest, APeerOfThisProcessOnIpv6IsOfTheOwnUser) {
  const rt::SocketId server = sockets().listen_tcp(0, 8, rt::ListenOn::BothLoopbacks);
  ASSERT_NE(server, rt::kNoSocket);
  const rt::SocketId client = sockets().connect_tcp("::1", sockets().local_port(server));
  // The server is known to listen by now, so a failed connect to ::1 is put down to the machine
  // and skips the test.
  if (client == rt::kNoSocket) GTEST_SKIP() << "no IPv6 loopback here";
  ASSERT_TRUE(frames_until_events(rt::NetworkEvent::Accept, 1));
  EXPECT_EQ(sockets().peer_user(watcher_->of_type(rt::NetworkEvent::Accept)[0].socket), rt::PeerUser::Own);
}

// A server on every address takes IPv4 clients on its IPv6 socket: their
// ends are mapped addresses, and the peer's socket is asked for in the
// family it was made in.
TEST_F(NetworkTest, AClientOfADualStackServerIsAskedForInItsOwnFamily) {
  const rt::SocketId server = sockets().listen_tcp(0, 8, rt::ListenOn::AnyAddress);
  ASSERT_NE(server, rt::kNoSocket);
  const int port = sockets().local_port(server);
  test_support::PlainSocket v4(port);
  ASSERT_TRUE(v4.connected());
  // Dialling a mapped address makes an IPv6 socket that talks IPv4. To the server its ends look
  // like those of the plain IPv4 client above, yet the two peers are sockets of different families
  // and both have to be found.
  const rt::SocketId through_v6 = sockets().connect_tcp("::ffff:127.0.0.1", port);
  ASSERT_NE(through_v6, rt::kNoSocket);
  ASSERT_TRUE(frames_until_events(rt::NetworkEvent::Accept, 2));
  for (const net_tests::NetEvent& accepted : watcher_->of_type(rt::NetworkEvent::Accept)) {
    // The program sees the plain dotted address, not the ::ffff: form the server's socket holds.
    EXPECT_EQ(accepted.ip, "127.0.0.1");
    EXPECT_EQ(sockets().peer_user(accepted.socket), rt::PeerUser::Own);
  }
}

// Asks each accepted client's owner as its accept is delivered, as the app
// server does.
class OwnerAtAccept : public rt::Instance {
 public:
  // One entry per accept, in the order of delivery; the test empties it between its rounds.
  std::vector<rt::PeerUser> owners;

 protected:
  void on_async_network(rt::Handle map) override {
    rt::MapStore& maps = runtime().maps();
    // Map values are reals, so the event type is compared as a number. Events other than an accept
    // carry no new peer and are left out.
    if (maps.find(map, rt::net_key::kType).real() != static_cast<int>(rt::NetworkEvent::Accept)) return;
    owners.push_back(runtime().sockets().peer_user(static_cast<rt::SocketId>(maps.find(map, rt::net_key::kSocket).real())));
  }
};

// The owner is the one the kernel named when the connection was accepted:
// a peer that closes at once is still the one that came, and one that had
// closed before the accept is gone, also to the handler of its accept when
// the program has seen it go by then.
TEST_F(NetworkTest, ThePeersOwnerIsTheOneNamedAtTheAccept) {
  // Lives through both rounds, as the fixture's watcher does, which is why the events and owners
  // of each are cleared at the start of a round. Without that, the counts waited for below would
  // be met by the events of the TCP round.
  auto& asking = runtime_.instances().create<OwnerAtAccept>();
  for (const bool websocket : {false, true}) {
    SCOPED_TRACE(websocket ? "WebSocket" : "TCP");
    watcher_->events.clear();
    asking.owners.clear();
    const rt::SocketId server = websocket ? sockets().listen_websocket(0, 8, rt::ListenOn::Loopback)
                                          : sockets().listen_tcp(0, 8, rt::ListenOn::Loopback);
    ASSERT_NE(server, rt::kNoSocket);
    const int port = sockets().local_port(server);
    const std::string request =
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    // Held by pointer so that it can be closed in the middle of the round.
    auto stays = std::make_unique<test_support::PlainSocket>(port);
    ASSERT_TRUE(stays->connected());
    if (websocket) {
      ASSERT_TRUE(stays->send(request));
    }
    ASSERT_TRUE(frames_until_events(rt::NetworkEvent::Accept, 1));
    const rt::SocketId first = watcher_->of_type(rt::NetworkEvent::Accept)[0].socket;
    // Gone now, before the program has read a byte more.
    stays.reset();
    // No frame has run since the client closed, so the service has not seen it go. A lookup made
    // now would find a socket that no process holds; Own can only come from the answer kept at the
    // accept.
    EXPECT_EQ(sockets().peer_user(first), rt::PeerUser::Own);

    {
      // The inner scope closes the client before the next frame runs, so its accept is handled
      // only after it has gone.
      test_support::PlainSocket leaves(port);
      ASSERT_TRUE(leaves.connected());
      if (websocket) {
        ASSERT_TRUE(leaves.send(request));
      }
    }
    // The watcher's count includes the first client, so 2 means that one more accept has come; the
    // same goes for the owners compared next.
    ASSERT_TRUE(frames_until_events(rt::NetworkEvent::Accept, 2));
    EXPECT_EQ(asking.owners, (std::vector<rt::PeerUser>{rt::PeerUser::Own, rt::PeerUser::Gone}));
    ASSERT_TRUE(frames_until_events(rt::NetworkEvent::Disconnect, 2));
    EXPECT_EQ(sockets().peer_user(watcher_->of_type(rt::NetworkEvent::Accept)[1].socket), rt::PeerUser::Unknown)
        << "forgotten once its disconnect is delivered";
    sockets().destroy(server);
  }
}

// Five hundred of the user's apps at once on a machine with twenty
// thousand other loopback sockets: each is found the user's own.
TEST_F(NetworkTest, ManyAppsBesideManySocketsAreAllTheUsersOwn) {
  constexpr int kApps = 500;
  constexpr int kOthers = 20000;
  // The apps, both ends of each, and what the runtime holds; of the other
  // sockets this process holds half.
  constexpr rlim_t kRoom = 2 * kApps + 256;
  // Asks for 10000 descriptors for this process's half of the crowd and 1256 for the rest: two for
  // each of the 500 apps and 256 to spare. The limit granted may be lower.
  const rlim_t limit = test_support::raise_descriptor_limit(kOthers / 2 + kRoom);
  // Must hold before the subtraction below: rlim_t is unsigned, so a limit under kRoom would wrap
  // to a huge crowd.
  ASSERT_GT(limit, kRoom + 2);
  // Each descriptor left over stands for two sockets, as this process holds only half of them. A
  // limit of 11256 gives the full 20000; one of 4096 gives 2 * (4096 - 1256) = 5680.
  const test_support::LoopbackCrowd others(static_cast<int>(std::min<rlim_t>(kOthers, 2 * (limit - kRoom))));
  if (others.size() < kOthers) std::cout << "beside " << others.size() << " other sockets (descriptor limit)\n";
  const rt::SocketId server = sockets().listen_websocket(0, 2 * kApps, rt::ListenOn::Loopback);
  ASSERT_NE(server, rt::kNoSocket);
  // Stays in scope to the end of the test, so the apps are still connected when their owners are
  // asked for.
  const test_support::LocalApps apps(sockets().local_port(server), kApps, 64);
  ASSERT_EQ(apps.connected(), kApps);
  ASSERT_TRUE(frames_until_events(rt::NetworkEvent::Accept, kApps));
  // Counted instead of checked one by one, so a failure shows in one line how many were not
  // recognised.
  int own = 0;
  for (const net_tests::NetEvent& accepted : watcher_->of_type(rt::NetworkEvent::Accept))
    own += sockets().peer_user(accepted.socket) == rt::PeerUser::Own;
  EXPECT_EQ(own, kApps);
}

// The first four groups are the upper 64 bits. 2001:db8:0:1::7 and the address written out in full
// share them and so give the same network, ::1 has only zeros there and gives ::/64, and the zone
// in fe80::1%eth0 is dropped with the lower half.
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

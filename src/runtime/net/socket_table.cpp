#include "runtime/net/socket_table.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace rt::net_detail {

namespace {

static_assert(sizeof(nlmsghdr) + sizeof(inet_diag_req_v2) == kSocketOwnerRequestSize);

// One request a socket, so any number tells its reply from nothing else.
constexpr std::uint32_t kSequence = 1;
// The kernel answers within the request's own system call; this is only
// for a kernel that would not.
constexpr int kReplyWaitMs = 50;
// Far more than the one socket's reply and its attributes take.
constexpr std::size_t kReplyRoom = 8192;

bool is_mapped_v4(const TableEndpoint& end) {
  static constexpr std::uint8_t kPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  return std::equal(std::begin(kPrefix), std::end(kPrefix), end.address.begin());
}

void put_address(__be32 (&into)[4], const TableEndpoint& end, bool v4) {
  if (v4)
    std::memcpy(&into[0], end.address.data() + 12, 4);
  else
    std::memcpy(into, end.address.data(), 16);
}

// The two ends of the socket a reply tells of; nothing for a family that
// is neither.
std::optional<std::pair<TableEndpoint, TableEndpoint>> ends_of(const inet_diag_msg& message) {
  if (message.idiag_family != AF_INET && message.idiag_family != AF_INET6) return std::nullopt;
  const bool v4 = message.idiag_family == AF_INET;
  const auto end = [v4](const __be32 (&address)[4], __be16 port) {
    TableEndpoint out;
    if (v4) {
      out.address[10] = out.address[11] = 0xFF;
      std::memcpy(out.address.data() + 12, &address[0], 4);
    } else {
      std::memcpy(out.address.data(), address, 16);
    }
    out.port = ntohs(port);
    return out;
  };
  return std::pair{end(message.id.idiag_src, message.id.idiag_sport), end(message.id.idiag_dst, message.id.idiag_dport)};
}

SocketOwner failed(int error) { return {SocketOwner::Found::Failed, 0, error}; }

}  // namespace

std::optional<SocketOwnerRequest> socket_owner_request(const TableEndpoint& local, const TableEndpoint& remote,
                                                       std::uint32_t sequence) {
  const bool v4 = is_mapped_v4(local);
  if (v4 != is_mapped_v4(remote)) return std::nullopt;
  nlmsghdr header{};
  header.nlmsg_len = kSocketOwnerRequestSize;
  header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  header.nlmsg_flags = NLM_F_REQUEST;
  header.nlmsg_seq = sequence;
  inet_diag_req_v2 ask{};
  // The family the peer's socket really has: a v6 server's client from
  // 127.0.0.1 is an IPv4 socket at the other end.
  ask.sdiag_family = v4 ? AF_INET : AF_INET6;
  ask.sdiag_protocol = IPPROTO_TCP;
  ask.idiag_states = ~0u;
  ask.id.idiag_sport = htons(local.port);
  ask.id.idiag_dport = htons(remote.port);
  put_address(ask.id.idiag_src, local, v4);
  put_address(ask.id.idiag_dst, remote, v4);
  ask.id.idiag_cookie[0] = ask.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  SocketOwnerRequest request{};
  std::memcpy(request.data(), &header, sizeof header);
  std::memcpy(request.data() + sizeof header, &ask, sizeof ask);
  return request;
}

SocketOwner socket_owner_reply(std::span<const std::uint8_t> reply, const TableEndpoint& local,
                               const TableEndpoint& remote, std::uint32_t sequence) {
  // The kernel said there is no such socket, or told of another one.
  bool none = false;
  std::size_t at = 0;
  while (reply.size() - at >= sizeof(nlmsghdr)) {
    nlmsghdr header;
    std::memcpy(&header, reply.data() + at, sizeof header);
    if (header.nlmsg_len < sizeof header || header.nlmsg_len > reply.size() - at) return failed(0);
    const std::span<const std::uint8_t> body = reply.subspan(at + sizeof header, header.nlmsg_len - sizeof header);
    if (header.nlmsg_seq == sequence) {
      if (header.nlmsg_type == NLMSG_DONE) break;
      if (header.nlmsg_type == NLMSG_ERROR) {
        int code = 0;
        if (body.size() < sizeof code) return failed(0);
        std::memcpy(&code, body.data(), sizeof code);
        // Zero acknowledges; anything but a negative error number is no
        // answer a kernel gives.
        if (code == -ENOENT)
          none = true;
        else if (code != 0)
          return failed(code < 0 && code > INT_MIN ? -code : 0);
      } else if (header.nlmsg_type == SOCK_DIAG_BY_FAMILY) {
        inet_diag_msg message;
        if (body.size() < sizeof message) return failed(0);
        std::memcpy(&message, body.data(), sizeof message);
        const auto ends = ends_of(message);
        if (ends && ends->first == local && ends->second == remote) {
          // A socket that no process holds (closed, or waiting out its
          // last packets) names nobody, whatever user it shows.
          if (message.idiag_inode == 0) return {SocketOwner::Found::Unheld, 0, 0};
          return {SocketOwner::Found::Held, message.idiag_uid, 0};
        }
        if (ends) none = true;
      }
    }
    const std::size_t step = (static_cast<std::size_t>(header.nlmsg_len) + NLMSG_ALIGNTO - 1) & ~std::size_t{NLMSG_ALIGNTO - 1};
    if (step >= reply.size() - at) break;
    at += step;
  }
  return none ? SocketOwner{SocketOwner::Found::None, 0, 0} : failed(0);
}

namespace {

// The kernel's reply on the socket, or what failed.
SocketOwner receive_reply(int fd, const TableEndpoint& local, const TableEndpoint& remote) {
  alignas(nlmsghdr) std::uint8_t room[kReplyRoom];
  // A few tries: a wait interrupted, or a datagram of someone other than
  // the kernel, which only a privileged process could send.
  for (int attempt = 0; attempt < 4; ++attempt) {
    sockaddr_nl from{};
    socklen_t from_size = sizeof from;
    ssize_t got = ::recvfrom(fd, room, sizeof room, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &from_size);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd watched{fd, POLLIN, 0};
      if (::poll(&watched, 1, kReplyWaitMs) <= 0) return failed(ETIMEDOUT);
      continue;
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      return failed(errno);
    }
    if (from.nl_family != AF_NETLINK || from.nl_pid != 0) continue;
    return socket_owner_reply(std::span(room, static_cast<std::size_t>(got)), local, remote, kSequence);
  }
  return failed(0);
}

}  // namespace

SocketOwner system_socket_owner(const TableEndpoint& local, const TableEndpoint& remote) {
  const auto request = socket_owner_request(local, remote, kSequence);
  if (!request) return failed(0);
  // A socket of its own for each question: no late reply to an earlier
  // one can be taken for this one's.
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (fd < 0) return failed(errno);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  SocketOwner owner;
  ssize_t sent = -1;
  do {
    sent = ::sendto(fd, request->data(), request->size(), 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel);
  } while (sent < 0 && errno == EINTR);
  if (sent != static_cast<ssize_t>(request->size()))
    owner = failed(sent < 0 ? errno : 0);
  else
    owner = receive_reply(fd, local, remote);
  ::close(fd);
  return owner;
}

}  // namespace rt::net_detail

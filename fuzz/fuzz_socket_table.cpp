// The kernel's replies about one socket, read for the owner of a loopback
// peer: any bytes, for any two ends. Input: the local end (16 bytes of
// address, 2 of port), the remote end, the sequence (4 bytes), then the
// reply. The reply made for those ends, with the input's bytes as its
// attributes, always names its user.
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "runtime/net/socket_table.h"

namespace {

rt::net_detail::TableEndpoint endpoint_from(std::span<const std::uint8_t> bytes) {
  rt::net_detail::TableEndpoint endpoint;
  std::memcpy(endpoint.address.data(), bytes.data(), 16);
  endpoint.port = static_cast<std::uint16_t>(bytes[16] << 8 | bytes[17]);
  return endpoint;
}

// The kernel's answer for the socket with those ends, as a v4 socket or a v6
// one tells it; `attributes` follow it.
std::vector<std::uint8_t> answer(const rt::net_detail::TableEndpoint& local, const rt::net_detail::TableEndpoint& remote,
                                 std::uint32_t sequence, std::span<const std::uint8_t> attributes) {
  static constexpr std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  const bool v4 = std::memcmp(local.address.data(), kMapped, 12) == 0 && std::memcmp(remote.address.data(), kMapped, 12) == 0;
  inet_diag_msg found{};
  found.idiag_family = v4 ? AF_INET : AF_INET6;
  found.idiag_uid = 4242;
  found.idiag_inode = 77;
  found.id.idiag_sport = htons(local.port);
  found.id.idiag_dport = htons(remote.port);
  std::memcpy(found.id.idiag_src, local.address.data() + (v4 ? 12 : 0), v4 ? 4 : 16);
  std::memcpy(found.id.idiag_dst, remote.address.data() + (v4 ? 12 : 0), v4 ? 4 : 16);
  nlmsghdr header{};
  header.nlmsg_len = static_cast<std::uint32_t>(sizeof header + sizeof found + attributes.size());
  header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  header.nlmsg_seq = sequence;
  std::vector<std::uint8_t> reply(sizeof header + sizeof found);
  std::memcpy(reply.data(), &header, sizeof header);
  std::memcpy(reply.data() + sizeof header, &found, sizeof found);
  reply.insert(reply.end(), attributes.begin(), attributes.end());
  return reply;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 40) return 0;
  const std::span<const std::uint8_t> input(data, size);
  const auto local = endpoint_from(input.subspan(0, 18));
  const auto remote = endpoint_from(input.subspan(18, 18));
  std::uint32_t sequence = 0;
  std::memcpy(&sequence, data + 36, 4);
  const std::span<const std::uint8_t> reply = input.subspan(40);
  const auto owner = rt::net_detail::socket_owner_reply(reply, local, remote, sequence);
  if (owner.found != rt::net_detail::SocketOwner::Found::Held && owner.user != 0) std::abort();
  (void)rt::net_detail::socket_owner_request(local, remote, sequence);

  const auto made = answer(local, remote, sequence, reply.first(std::min<std::size_t>(reply.size(), 512)));
  const auto named = rt::net_detail::socket_owner_reply(made, local, remote, sequence);
  if (named.found != rt::net_detail::SocketOwner::Found::Held || named.user != 4242) std::abort();
  return 0;
}

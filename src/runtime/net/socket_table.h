// Who holds the other end of a loopback connection: the kernel's table of
// TCP sockets, asked over its socket-diagnostics netlink for the one socket
// that has the connection's two ends. The answer costs the same however
// many other sockets the machine holds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace rt::net_detail {

// An address (IPv4 as IPv4-mapped IPv6) and a port.
struct TableEndpoint {
  std::array<std::uint8_t, 16> address{};
  std::uint16_t port = 0;
  bool operator==(const TableEndpoint&) const = default;
};

// What the kernel told of the socket asked for.
struct SocketOwner {
  enum class Found : unsigned char {
    Held,     // a process holds it: `user` made it
    Unheld,   // it is there, but no process holds it any more (closed)
    None,     // no socket has those ends
    Failed,   // no answer, an error (`error`), or a reply that is no answer
  };
  Found found = Found::Failed;
  std::uint32_t user = 0;
  // The kernel's error number, when it gave one.
  int error = 0;
  bool operator==(const SocketOwner&) const = default;
};

// A request and its reply, as netlink carries them: a header of 16 bytes
// and the diagnostics request of 56.
constexpr std::size_t kSocketOwnerRequestSize = 72;
using SocketOwnerRequest = std::array<std::uint8_t, kSocketOwnerRequestSize>;

// The request for the one TCP socket whose local end is `local` and whose
// remote end is `remote`, in the family the two ends are of (two mapped
// IPv4 addresses are asked as IPv4); nothing when they are of two.
std::optional<SocketOwnerRequest> socket_owner_request(const TableEndpoint& local, const TableEndpoint& remote,
                                                       std::uint32_t sequence);

// What the reply to that request says. Anything of another sequence, of a
// socket with other ends, or cut short is no answer.
SocketOwner socket_owner_reply(std::span<const std::uint8_t> reply, const TableEndpoint& local,
                               const TableEndpoint& remote, std::uint32_t sequence);

// The same, asked of the running system: a few system calls, no wait.
SocketOwner system_socket_owner(const TableEndpoint& local, const TableEndpoint& remote);

}  // namespace rt::net_detail

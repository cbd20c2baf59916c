// Who holds the other end of a loopback connection: the kernel's tables of
// TCP sockets (/proc/net/tcp and tcp6) name each socket's owner.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rt::net_detail {

// An address (IPv4 as IPv4-mapped IPv6) and a port.
struct TableEndpoint {
  std::array<std::uint8_t, 16> address{};
  std::uint16_t port = 0;
  bool operator==(const TableEndpoint&) const = default;
};

// The owner's user id of the live socket in the table's text whose local
// end is `local` and whose remote end is `remote`; nothing when there is
// none. Sockets that no process holds any more (TIME_WAIT) do not count.
std::optional<std::uint32_t> socket_table_user(std::string_view table, const TableEndpoint& local,
                                               const TableEndpoint& remote);

// The same, over the running system's tables.
std::optional<std::uint32_t> system_socket_user(const TableEndpoint& local, const TableEndpoint& remote);

}  // namespace rt::net_detail

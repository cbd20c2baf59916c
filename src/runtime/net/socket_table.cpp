#include "runtime/net/socket_table.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace rt::net_detail {

namespace {

// A line longer than this is not one of the kernel's.
constexpr std::size_t kMaxLine = 1024;

std::optional<std::uint32_t> hex_value(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

// "0100007F:1F90" or 32 digits and a port. The kernel prints each 32-bit
// word of the address as the number it is in memory, so the bytes of the
// word as this machine holds it are the address's bytes in order.
std::optional<TableEndpoint> parse_endpoint(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view address = text.substr(0, colon);
  const auto port = hex_value(text.substr(colon + 1));
  if (!port || *port > 0xFFFF || (address.size() != 8 && address.size() != 32)) return std::nullopt;
  TableEndpoint endpoint;
  endpoint.port = static_cast<std::uint16_t>(*port);
  const std::size_t words = address.size() / 8;
  std::uint8_t* into = endpoint.address.data() + (words == 1 ? 12 : 0);
  if (words == 1) endpoint.address[10] = endpoint.address[11] = 0xFF;
  for (std::size_t word = 0; word < words; ++word) {
    const auto value = hex_value(address.substr(word * 8, 8));
    if (!value) return std::nullopt;
    std::memcpy(into + word * 4, &*value, 4);
  }
  return endpoint;
}

// The fields of a line, split at blanks.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ') ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ') ++at;
    if (at > start) fields.push_back(line.substr(start, at - start));
  }
  return fields;
}

// The owner of the line's socket when its ends are the ones asked for.
std::optional<std::uint32_t> line_user(std::string_view line, const TableEndpoint& local,
                                       const TableEndpoint& remote) {
  // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
  const std::vector<std::string_view> fields = fields_of(line);
  if (fields.size() < 10) return std::nullopt;
  const auto here = parse_endpoint(fields[1]);
  const auto there = parse_endpoint(fields[2]);
  if (!here || !there || *here != local || *there != remote) return std::nullopt;
  if (fields[9] == "0") return std::nullopt;
  std::uint64_t uid = 0;
  for (const char c : fields[7]) {
    if (c < '0' || c > '9') return std::nullopt;
    uid = uid * 10 + static_cast<std::uint64_t>(c - '0');
    if (uid > 0xFFFFFFFFu) return std::nullopt;
  }
  if (fields[7].empty()) return std::nullopt;
  return static_cast<std::uint32_t>(uid);
}

}  // namespace

std::optional<std::uint32_t> socket_table_user(std::string_view table, const TableEndpoint& local,
                                               const TableEndpoint& remote) {
  while (!table.empty()) {
    const std::size_t end = table.find('\n');
    const std::string_view line = table.substr(0, end);
    if (line.size() <= kMaxLine)
      if (const auto user = line_user(line, local, remote)) return user;
    if (end == std::string_view::npos) break;
    table.remove_prefix(end + 1);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> system_socket_user(const TableEndpoint& local, const TableEndpoint& remote) {
  for (const char* path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    // Read a piece at a time: a busy machine's table may be megabytes long.
    std::string pending;
    char chunk[64 * 1024];
    std::optional<std::uint32_t> user;
    while (!user) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) {
        user = socket_table_user(pending, local, remote);
        break;
      }
      pending.append(chunk, static_cast<std::size_t>(n));
      const std::size_t last_line_end = pending.rfind('\n');
      if (last_line_end == std::string::npos) {
        if (pending.size() > kMaxLine) pending.clear();
        continue;
      }
      user = socket_table_user(std::string_view(pending).substr(0, last_line_end), local, remote);
      pending.erase(0, last_line_end + 1);
    }
    ::close(fd);
    if (user) return user;
  }
  return std::nullopt;
}

}  // namespace rt::net_detail

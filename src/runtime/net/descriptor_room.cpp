#include "runtime/net/descriptor_room.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rt::net_detail {

DescriptorRoom::DescriptorRoom() : listing_(::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

DescriptorRoom::~DescriptorRoom() {
  if (listing_ >= 0) ::close(listing_);
}

std::optional<std::size_t> DescriptorRoom::free() const {
  rlimit limit{};
  if (listing_ < 0 || ::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
  if (::lseek(listing_, 0, SEEK_SET) != 0) return std::nullopt;
  // The listing's own descriptor is among those listed, as it should be.
  std::size_t open = 0;
  alignas(dirent64) std::array<char, 32 * 1024> bytes;
  for (;;) {
    const ssize_t got = ::getdents64(listing_, bytes.data(), bytes.size());
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      unsigned short length = 0;
      std::memcpy(&length, bytes.data() + at + offsetof(dirent64, d_reclen), sizeof length);
      if (length == 0) return std::nullopt;
      // "." and ".." are the only names that are no number.
      if (bytes[at + offsetof(dirent64, d_name)] != '.') ++open;
      at += length;
    }
  }
  if (limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  return limit.rlim_cur > open ? static_cast<std::size_t>(limit.rlim_cur - open) : 0;
}

bool DescriptorRoom::spare() const {
  const std::optional<std::size_t> room = free();
  return !room || *room > kDescriptorReserve;
}

}  // namespace rt::net_detail

#include "runtime/net/descriptor_room.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace rt::net_detail {
namespace {

// The descriptors open, as the system lists them through `listing`.
std::optional<std::size_t> open_descriptors(int listing) {
  if (listing < 0 || ::lseek(listing, 0, SEEK_SET) != 0) return std::nullopt;
  // The listing's own descriptor is among those listed, as it should be.
  std::size_t open = 0;
  alignas(dirent64) std::array<char, 32 * 1024> bytes;
  for (;;) {
    const ssize_t got = ::getdents64(listing, bytes.data(), bytes.size());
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
  return open;
}

std::size_t as_size(rlim_t value) {
  return value == RLIM_INFINITY || value > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(value);
}

}  // namespace

DescriptorRoom::DescriptorRoom() : listing_(::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  state_.reserve = kDescriptorReserve;
}

DescriptorRoom::~DescriptorRoom() {
  if (listing_ >= 0) ::close(listing_);
}

bool DescriptorRoom::count(std::size_t limit, std::size_t hard_limit) {
  const std::optional<std::size_t> open = open_descriptors(listing_);
  counted_ = open.has_value();
  if (!open) return false;
  counted_at_ = Clock::now();
  taken_ = 0;
  const std::size_t room = limit > *open ? limit - *open : 0;
  allowance_ = room > kDescriptorReserve ? (room - kDescriptorReserve) / 2 : 0;
  state_.servers_wait = room <= kDescriptorReserve;
  state_.open = *open;
  state_.limit = limit;
  state_.hard_limit = hard_limit;
  return true;
}

bool DescriptorRoom::spare() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  const std::size_t soft = as_size(limit.rlim_cur);
  const bool fresh = counted_ && soft == state_.limit && taken_ < allowance_ && !state_.servers_wait &&
                     Clock::now() - counted_at_ < kDescriptorCountLasts;
  if (fresh) return true;
  if (!count(soft, as_size(limit.rlim_max))) return true;
  return !state_.servers_wait;
}

void DescriptorRoom::taken(int descriptor) {
  ++taken_;
  // The system hands out the lowest free number, so every one below this
  // one is open: when that alone leaves no more than the reserve, the
  // table filled faster than the last count foresaw.
  if (descriptor >= 0 && static_cast<std::size_t>(descriptor) + 1 + kDescriptorReserve >= state_.limit)
    allowance_ = 0;
}

void DescriptorRoom::table_full() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || !count(as_size(limit.rlim_cur), as_size(limit.rlim_max)))
    counted_ = false;
}

}  // namespace rt::net_detail

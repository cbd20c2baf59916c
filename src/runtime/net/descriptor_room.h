// How many descriptors the program could still open: its servers take a
// newcomer only while the table keeps a reserve for the program's own work.
#pragma once

#include <cstddef>
#include <optional>

namespace rt::net_detail {

// Descriptors the servers leave free for everything else the program opens
// while they are busy: a save's files, the owner lookup's netlink socket,
// HTTP requests, OBS, the dialogs' pipes. The servers themselves hold a
// bounded few hundred (their places, handshakes and connections closing).
constexpr std::size_t kDescriptorReserve = 64;

// Counts the program's open descriptors by reading the system's list of
// them (/proc/self/fd), from a descriptor of its own kept open for the
// purpose, so it can count when the table is full and costs one read of a
// few hundred entries, no opening.
class DescriptorRoom {
 public:
  DescriptorRoom();
  ~DescriptorRoom();
  DescriptorRoom(const DescriptorRoom&) = delete;
  DescriptorRoom& operator=(const DescriptorRoom&) = delete;

  // Descriptors that may still be opened under the soft limit; nothing
  // when the system does not tell.
  std::optional<std::size_t> free() const;
  // Whether a newcomer may take one and leave the reserve: also when the
  // system does not tell, as without the count nothing could be judged.
  bool spare() const;

 private:
  int listing_ = -1;
};

}  // namespace rt::net_detail

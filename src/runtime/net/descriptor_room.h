// How many descriptors the program could still open: its servers take a
// newcomer only while the table keeps a reserve for the program's own work.
#pragma once

#include <chrono>
#include <cstddef>

#include "runtime/net/sockets.h"

namespace rt::net_detail {

// Descriptors the servers leave free for everything else the program opens
// while they are busy: a save's files, the owner lookup's netlink socket,
// HTTP requests, OBS, the dialogs' pipes. The servers themselves hold a
// bounded few hundred (their places, handshakes and connections closing).
constexpr std::size_t kDescriptorReserve = 64;

// How long a count of the table is trusted at most, however much room it
// showed: the rest of the program opens and closes descriptors unseen.
constexpr auto kDescriptorCountLasts = std::chrono::seconds(1);

// Counts the program's open descriptors by reading the system's list of
// them (/proc/self/fd), from a descriptor of its own kept open for the
// purpose, so it can count when the table is full and opens nothing to do
// so. A listing costs a system call per thousand or so descriptors, too
// much for every accept of a crowd: between counts the servers spend half
// of the room beyond the reserve that the last one showed, the other half
// left for what the rest of the program opens meanwhile.
class DescriptorRoom {
 public:
  using Clock = std::chrono::steady_clock;

  DescriptorRoom();
  ~DescriptorRoom();
  DescriptorRoom(const DescriptorRoom&) = delete;
  DescriptorRoom& operator=(const DescriptorRoom&) = delete;

  // Whether a newcomer may take one and leave the reserve: also when the
  // system does not tell, as without the count nothing could be judged.
  // Counts again when the last count is old, its room spent, the limit
  // changed, or the servers wait for room.
  bool spare();
  // A server took a connection on this descriptor.
  void taken(int descriptor);
  // An accept found the table full: it is counted again at once, and the
  // servers wait unless something has let a descriptor go since.
  void table_full();

  // Whether the servers wait for room, as the last count found, with what
  // it found.
  const DescriptorRoomChange& state() const { return state_; }

 private:
  // Lists the table under this limit; false when the system does not tell.
  bool count(std::size_t limit, std::size_t hard_limit);

  int listing_ = -1;
  bool counted_ = false;
  Clock::time_point counted_at_{};
  // Accepts since the count, and how many it allows before the next.
  std::size_t taken_ = 0;
  std::size_t allowance_ = 0;
  DescriptorRoomChange state_;
};

}  // namespace rt::net_detail

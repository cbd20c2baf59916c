// The heap in 2 MB pages where the kernel gives them on request. An idle
// frame comes back to objects spread over tens of megabytes of heap, and
// after the sleep between frames each 4 KB page it touches costs a walk of
// the page tables; in 2 MB pages the same frame walks a few. The kernel
// backs only ranges marked for it (transparent huge pages, "madvise"), and
// the heap grows in pieces it marks no further than asked, so the mark
// follows the heap's end as it grows.
#pragma once

#include <cstdint>

namespace rt {

class HugeHeap {
 public:
  // Marks the heap from its start to its end now, unless that is what the
  // last call marked. Cheap when the heap has not grown; a kernel without
  // the mark, or one that tells no heap start, is asked once.
  void follow();

  // The heap's start as the kernel tells it; 0 where it tells none.
  static std::uintptr_t heap_start();

 private:
  std::uintptr_t start_ = 0;
  std::uintptr_t marked_to_ = 0;
  bool refused_ = false;
};

}  // namespace rt

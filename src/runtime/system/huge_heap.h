// The heap in 2 MB pages where the kernel gives them on request. An idle
// frame comes back to objects spread over tens of megabytes of heap, and
// after the sleep between frames each 4 KB page it touches costs a walk of
// the page tables; in 2 MB pages the same frame walks a few. The kernel
// backs only ranges marked for it (transparent huge pages, "madvise"), and
// it fills each 2 MB range it backs: a range of the heap that is mostly
// holes (what start-up freed, surfaces nothing drew on) would make its
// holes resident. So only the 2 MB ranges that are mostly resident are
// marked, and the others unmarked, looked at again as the heap grows and
// every few calls; where the kernel does not back marked ranges alone,
// nothing is marked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rt {

class HugeHeap {
 public:
  // The share of a 2 MB range's pages, in eighths, that must be resident
  // before it is marked.
  static constexpr int kDenseEighths = 7;
  // Calls between looks at a heap that has not grown.
  static constexpr int kCallsBetweenLooks = 10;

  // Marks the heap's 2 MB ranges that are mostly resident and not marked
  // yet, and unmarks the rest, when the heap has grown since the last look
  // or kCallsBetweenLooks calls have passed; cheap otherwise. A kernel
  // without the mark, or one that tells no heap start, is asked once.
  void follow();

  // The heap's start as the kernel tells it; 0 where it tells none.
  static std::uintptr_t heap_start();

 private:
  std::uintptr_t start_ = 0;  // of the first whole 2 MB range
  std::uintptr_t looked_to_ = 0;
  int calls_since_look_ = 0;
  bool refused_ = false;
  std::vector<bool> marked_;  // by 2 MB range from start_
  std::vector<unsigned char> resident_;
};

}  // namespace rt

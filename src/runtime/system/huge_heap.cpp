#include "runtime/system/huge_heap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace rt {

namespace {
constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr std::size_t kPagesInHuge = kHugePage / kPage;

// Where the kernel backs every range with 2 MB pages ("always") or none
// ("never"), marks change nothing but the holes it would fill.
bool kernel_backs_marked_ranges_only() {
  std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(file, modes);
  return modes.find("[madvise]") != std::string::npos;
}

}  // namespace

std::uintptr_t HugeHeap::heap_start() {
  // Field 47 of /proc/self/stat; the name before it may hold spaces and
  // parentheses, so the fields are counted after the last ')'.
  std::ifstream file("/proc/self/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto name_end = stat.rfind(')');
  if (name_end == std::string::npos) return 0;
  std::istringstream fields(stat.substr(name_end + 1));
  std::string field;
  for (int number = 3; number <= 47 && fields >> field; ++number) {
    if (number == 47) return static_cast<std::uintptr_t>(std::strtoull(field.c_str(), nullptr, 10));
  }
  return 0;
}

void HugeHeap::follow() {
  if (refused_) return;
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~(kPage - 1);
  if (end == looked_to_ && ++calls_since_look_ < kCallsBetweenLooks) return;
  looked_to_ = end;
  calls_since_look_ = 0;
  if (start_ == 0) {
    start_ = (heap_start() + kHugePage - 1) & ~(kHugePage - 1);
    // Without its start the heap can't be marked, nor is /proc read again.
    if (start_ == 0 || !kernel_backs_marked_ranges_only()) refused_ = true;
    if (refused_) return;
  }
  if (end < start_ + kHugePage) return;
  const std::size_t ranges = (end - start_) / kHugePage;
  // Ranges the heap gave back lose their mark with their pages.
  marked_.resize(ranges, false);
  bool all_marked = true;
  for (std::size_t i = 0; i < ranges && all_marked; ++i) all_marked = marked_[i];
  if (all_marked) return;
  resident_.resize(ranges * kPagesInHuge);
  if (mincore(reinterpret_cast<void*>(start_), ranges * kHugePage, resident_.data()) != 0) {
    refused_ = true;
    return;
  }
  for (std::size_t i = 0; i < ranges; ++i) {
    if (marked_[i]) continue;
    std::size_t pages = 0;
    for (std::size_t p = i * kPagesInHuge; p < (i + 1) * kPagesInHuge; ++p) pages += resident_[p] & 1;
    // The heap grows by widening its last mapping, mark and all: a range
    // that came with a marked neighbour and is mostly holes loses it.
    const bool dense = pages * 8 >= kPagesInHuge * kDenseEighths;
    if (madvise(reinterpret_cast<void*>(start_ + i * kHugePage), kHugePage, dense ? MADV_HUGEPAGE : MADV_NOHUGEPAGE) !=
        0) {
      refused_ = true;
      return;
    }
    marked_[i] = dense;
  }
}

}  // namespace rt

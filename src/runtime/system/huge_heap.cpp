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
  if (end == marked_to_) return;
  if (start_ == 0) start_ = (heap_start() + kPage - 1) & ~(kPage - 1);
  // Without its start the heap can't be marked, nor is /proc read again.
  if (start_ == 0) refused_ = true;
  if (start_ == 0 || end <= start_) return;
  // The whole range each time: a mark next to a marked range joins it, and
  // the heap stays one range for the kernel.
  if (madvise(reinterpret_cast<void*>(start_), end - start_, MADV_HUGEPAGE) != 0) {
    refused_ = true;
    return;
  }
  marked_to_ = end;
}

}  // namespace rt

// The heap marked for 2 MB pages, its mark following the heap as it grows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/system/huge_heap.h"

namespace {

// The kernel marks ranges only where transparent huge pages are on.
bool kernel_marks() {
  std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(file, modes);
  return !modes.empty() && modes.find("[never]") == std::string::npos;
}

// Bytes of [from, to) that lie in mappings carrying the huge-page mark
// ("hg" in their VmFlags), and in mappings at all.
struct Marked {
  std::uintptr_t marked = 0, mapped = 0;
};
Marked marked_in(std::uintptr_t from, std::uintptr_t to) {
  std::ifstream smaps("/proc/self/smaps");
  Marked result;
  std::string line;
  std::uintptr_t begin = 0, end = 0;
  while (std::getline(smaps, line)) {
    std::uintptr_t a = 0, b = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> a >> dash >> b && dash == '-') {
      begin = std::max(a, from);
      end = std::min(b, to);
    } else if (line.rfind("VmFlags:", 0) == 0 && end > begin) {
      result.mapped += end - begin;
      if ((line + " ").find(" hg ") != std::string::npos) result.marked += end - begin;
    }
  }
  return result;
}

TEST(HugeHeapTest, MarksTheWholeHeapAndFollowsItAsItGrows) {
  const std::uintptr_t start = rt::HugeHeap::heap_start();
  ASSERT_NE(start, 0u);
  ASSERT_LE(start, reinterpret_cast<std::uintptr_t>(sbrk(0)));
  if (!kernel_marks()) GTEST_SKIP() << "transparent huge pages are off here";
  rt::HugeHeap heap;
  std::vector<std::unique_ptr<char[]>> blocks;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the heap as it is" : "after it grew");
    // Small blocks come from the heap's end, which moves.
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    for (int i = 0; i < 20000 && reinterpret_cast<std::uintptr_t>(sbrk(0)) < before + (4u << 20); ++i)
      blocks.emplace_back(new char[1000]);
    // A sanitizer's allocator keeps the heap out of its blocks.
    if (reinterpret_cast<std::uintptr_t>(sbrk(0)) == before) GTEST_SKIP() << "the allocator here leaves the heap be";
    heap.follow();
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0)) & ~std::uintptr_t{4095};
    const Marked seen = marked_in(start, end);
    EXPECT_GT(seen.mapped, 0u);
    EXPECT_EQ(seen.marked, seen.mapped);
  }
}

}  // namespace

// The heap marked for 2 MB pages where it is mostly resident, the mark
// following the heap as it grows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/system/huge_heap.h"

namespace {

// Marks matter only where the kernel backs marked ranges alone.
bool kernel_marks() {
  std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(file, modes);
  return modes.find("[madvise]") != std::string::npos;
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

constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;

std::uintptr_t heap_end() { return reinterpret_cast<std::uintptr_t>(sbrk(0)); }

// Pages of the 2 MB range at `at` that are resident.
std::size_t resident_pages(std::uintptr_t at) {
  std::vector<unsigned char> pages(kHuge / 4096);
  if (mincore(reinterpret_cast<void*>(at), kHuge, pages.data()) != 0) return 0;
  std::size_t count = 0;
  for (unsigned char p : pages) count += p & 1;
  return count;
}

// Heap grown by small blocks, written so their pages are resident: blocks
// of it are freed again where `keep_one_in` > 1, and their whole pages
// handed back, so the range is mostly holes.
std::uintptr_t grow_heap(std::vector<std::unique_ptr<char[]>>& blocks, std::uintptr_t bytes, int keep_one_in) {
  const std::uintptr_t before = heap_end();
  std::vector<std::unique_ptr<char[]>> grown;
  for (int i = 0; i < 40000 && heap_end() < before + bytes; ++i) {
    grown.emplace_back(new char[1000]);
    std::memset(grown.back().get(), 1, 1000);
  }
  for (std::size_t i = 0; i < grown.size(); ++i)
    if (i % static_cast<std::size_t>(keep_one_in) == 0 || i + 1 == grown.size()) blocks.push_back(std::move(grown[i]));
  grown.clear();
  if (keep_one_in > 1) malloc_trim(0);
  return before;
}

// A range is marked when at least 7/8 of its pages are resident, whole or
// not at all; the heap as it grows is looked at again.
TEST(HugeHeapTest, MarksTheHeapsMostlyResidentRangesAsItGrows) {
  const std::uintptr_t start = rt::HugeHeap::heap_start();
  ASSERT_NE(start, 0u);
  ASSERT_LE(start, heap_end());
  if (!kernel_marks()) GTEST_SKIP() << "transparent huge pages are not given on request here";
  rt::HugeHeap heap;
  std::vector<std::unique_ptr<char[]>> blocks;
  const std::uintptr_t dense_from = grow_heap(blocks, 6u << 20, 1);
  // A sanitizer's allocator keeps the heap out of its blocks.
  if (heap_end() == dense_from) GTEST_SKIP() << "the allocator here leaves the heap be";
  const std::uintptr_t sparse_from = grow_heap(blocks, 8u << 20, 16);
  int dense = 0, sparse = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "the heap as it is" : "after it grew");
    if (round == 1) grow_heap(blocks, 6u << 20, 1);
    const std::uintptr_t end = heap_end() & ~std::uintptr_t{4095};
    std::vector<std::size_t> resident;
    for (std::uintptr_t at = (dense_from + kHuge - 1) & ~(kHuge - 1); at + kHuge <= end; at += kHuge)
      resident.push_back(resident_pages(at));
    heap.follow();
    std::size_t i = 0;
    for (std::uintptr_t at = (dense_from + kHuge - 1) & ~(kHuge - 1); at + kHuge <= end; at += kHuge, ++i) {
      const bool mostly = resident[i] * 8 >= kHuge / 4096 * rt::HugeHeap::kDenseEighths;
      (mostly ? dense : sparse) += 1;
      const Marked seen = marked_in(at, at + kHuge);
      EXPECT_EQ(seen.mapped, kHuge);
      EXPECT_EQ(seen.marked, mostly ? kHuge : 0) << "the range " << (at - dense_from) / kHuge << " from the first block, "
                                                 << resident[i] << " pages resident, "
                                                 << (at >= sparse_from ? "among the freed blocks" : "");
    }
  }
  EXPECT_GT(dense, 0);
  EXPECT_GT(sparse, 0) << "the freed blocks left holes";
}

}  // namespace

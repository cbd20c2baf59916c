#include "runtime/system/memory.h"

#include <malloc.h>

namespace rt {

void keep_freed_memory() {
  // Up to 512 MB stays with the process; the heap grows in 64 MB steps;
  // blocks up to 64 MB come from the heap, so a freed save text is reused
  // rather than unmapped.
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mallopt(M_TOP_PAD, 64 << 20);
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
}

}  // namespace rt

/*
 * Sums glibc's mallinfo2 counters: uordblks leaves out separately mmapped blocks, which hblkhd
 * counts.
 */
#include "platform/heap_usage.h"

#include <malloc.h>

namespace platform {

uint64_t HeapBytesInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<uint64_t>(info.uordblks) + static_cast<uint64_t>(info.hblkhd);
}

}  // namespace platform

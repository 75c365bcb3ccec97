// What the C heap holds for the program, for the benchmarks that weigh the
// memory a part of the engine keeps (the decoding library allocates there
// too, so its state counts).
#pragma once

#include <cstdint>

namespace platform {

// Bytes of heap blocks in use now, the ones mapped on their own included.
uint64_t HeapBytesInUse();

}  // namespace platform

// "graphic.bin" images of any shape: the table loads whole or is refused
// and leaves the cache empty. The array is sized to the records the input
// holds (step 1), so that each run costs what the input costs rather than
// the program's 1,024-record first step; the sizing rule itself is the same
// for any step.
#include <cstdint>

#include "base/graphic_def.h"
#include "core/byte_io.h"
#include "core/multibyte.h"
#include "graphics/graphic_def_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitGraphicDefCache();
  // The first byte also picks a step, so that rounding up is exercised too.
  const int step = size > 0 && (data[0] & 0x80) ? 3 : 1;
  if (LoadGraphicDefTable(data, size, step)) {
    const int count = GraphicDefCount();
    const int capacity = GraphicDefCapacity();
    if (capacity % step != 0 || count > capacity || capacity - count >= step) __builtin_trap();
    // Every preloaded name finds a record of that name without any file read.
    ByteReader records(data, size);
    records.Seek(16);
    for (int i = 0; i < count && i < 4; ++i) {
      GraphicDef stored{}, found{};
      if (!ReadGraphicDefRecord(records, &stored)) __builtin_trap();
      stored.defName[kDefNameChars - 1] = '\0';
      if (!FindGraphicDef(stored.defName, &found) || CompareNoCase(found.defName, stored.defName) != 0)
        __builtin_trap();
    }
  } else if (GraphicDefCount() != 0) {
    __builtin_trap();
  }
  FreeGraphicDefCache();
  return 0;
}

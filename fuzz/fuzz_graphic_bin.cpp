// "graphic.bin" images of any shape: the table loads whole or is refused
// and leaves the cache empty.
#include <cstdint>

#include "graphics/graphic_def_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitGraphicDefCache();
  if (LoadGraphicDefTable(data, size)) {
    if (GraphicDefCapacity() % kGraphicDefCacheStep != 0 || GraphicDefCount() > GraphicDefCapacity()) {
      __builtin_trap();
    }
  } else if (GraphicDefCount() != 0) {
    __builtin_trap();
  }
  FreeGraphicDefCache();
  return 0;
}

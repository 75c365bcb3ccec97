// LoadFrameBarsState over arbitrary bytes: the saved frame-bar block with
// its shown flag, heights, mode and file-name indexes, none of which name a
// file here; the seeds are blocks written field by field.
#include <cstddef>
#include <cstdint>

#include "effects/frame_bars.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadFrameBarsState(data, size);
  uint8_t block[kFrameBarsBlockSize];
  SaveFrameBarsState(block);
  FreeFrameBars();
  return 0;
}

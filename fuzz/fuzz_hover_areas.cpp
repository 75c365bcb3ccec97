// RestoreHoverAreas over arbitrary bytes: the saved hover-area block with its
// count, rectangles, labels, keys and levels; each restored area makes its
// trigger region, and the block is written back. The seeds are blocks written field by field.
#include <cstddef>
#include <cstdint>

#include "core/byte_io.h"
#include "ui/hit_regions.h"
#include "ui/hover_areas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (ResetHitRegions(), true);
  (void)started;
  if (RestoreHoverAreas(data, size) != 0) {
    ByteWriter block;
    SaveHoverAreas(&block);
  }
  DeleteAllHoverAreas();
  ResetHitRegions();
  return 0;
}

// DecodeImageFile in its three border modes over arbitrary bytes; the seeds
// are thum files.
#include <cstdint>

#include "fuzz_image.h"
#include "graphics/image_border.h"
#include "graphics/image_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!SmallEnoughToDecode(data, size)) return 0;
  for (int mode = 0; mode < 3; ++mode) {
    int w, h, bpp;
    FreeImagePixels(DecodeImageFile(mode, data, size, &w, &h, &bpp));
  }
  return 0;
}

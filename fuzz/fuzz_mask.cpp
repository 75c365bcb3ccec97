// Mask decoding of arbitrary bytes (EPA, BMP and TGA seeds).
#include <cstdint>

#include "fuzz_image.h"
#include "graphics/image_border.h"
#include "graphics/image_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!SmallEnoughToDecode(data, size)) return 0;
  int w, h, bpp;
  FreeImagePixels(DecodeMaskImage(data, size, &w, &h, &bpp));
  return 0;
}

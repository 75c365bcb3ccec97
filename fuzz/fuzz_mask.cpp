// Mask decoding of arbitrary bytes (EPA, BMP and TGA seeds).
#include <cstdint>

#include "graphics/image_border.h"
#include "graphics/image_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int w, h, bpp;
  FreeImagePixels(DecodeMaskImage(data, size, &w, &h, &bpp));
  return 0;
}

// EPA header, decompressor, full decodes and the differential overlay over
// arbitrary bytes (full decodes of images of at most kFuzzMaxPixels).
#include <cstdint>
#include <vector>

#include "fuzz_image.h"
#include "graphics/image_border.h"
#include "graphics/image_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EpaInfo info;
  const bool small = SmallEnoughToDecode(data, size);
  if (ParseEpaHeader(data, size, &info) == kEpaOk && small) {
    std::vector<uint8_t> out(static_cast<size_t>(info.width) * info.height * 4);
    DecodeEpaToBgra(data, size, out.data(), out.size());
    DecodeEpaIndexed(data, size, out.data(), out.size());
  }
  // The bare decompressor with a width and row count taken from the input.
  if (size >= 2) {
    int width = data[0] % 40 + 1;
    int rows = data[1] % 40 + 1;
    std::vector<uint8_t> out(static_cast<size_t>(width) * rows);
    DecompressEpa(data + 2, size - 2, out.data(), width, rows);
  }
  // A differential image and a base taken from the two halves.
  size_t half = size / 2;
  int w, h;
  if (SmallEnoughToDecode(data, half) && SmallEnoughToDecode(data + half, size - half))
    FreeImagePixels(DecodeDifferentialEpa(data, half, data + half, size - half, &w, &h));
  if (!small) return 0;
  for (int mode = 0; mode < 3; ++mode) FreeImagePixels(DecodeImageFile(mode, data, size, &w, &h, nullptr));
  return 0;
}

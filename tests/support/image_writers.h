// Builders of image files for tests and benchmarks: EPA through a small
// encoder of ours (literal runs and back-references over the format's
// distance table), and plain BMP, TGA and THUM files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// Compresses planes of `width` bytes per row. With backReferences false only
// literal runs are written.
std::vector<uint8_t> CompressEpaPlanes(const std::vector<uint8_t>& planes, int width, bool backReferences = true);

struct EpaImageDesc {
  int kind = 1;        // 1 plain, 2 differential
  int colourType = 2;  // 0, 1, 2 or 4
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t x = 0;  // differential only
  uint32_t y = 0;
  std::string baseName;
  std::vector<uint8_t> palette;  // 768 bytes B, G, R for indexed types
  std::vector<uint8_t> planes;   // uncompressed planes, one after the other
  bool backReferences = true;
};
std::vector<uint8_t> BuildEpa(const EpaImageDesc& desc);

// A 24- or 32-bit EPA of ARGB pixels (rows top first).
std::vector<uint8_t> EpaFromPixels(const std::vector<uint32_t>& argb, int width, int height, int colourType = 2);

// Uncompressed files of ARGB pixels, rows top first on input.
std::vector<uint8_t> BuildBmp(const std::vector<uint32_t>& argb, int width, int height, int bpp);
std::vector<uint8_t> BuildBmp8(const std::vector<uint8_t>& indices, int width, int height);

// A 32-bit BMP of stored words (rows top first on input) with the header and
// channel masks of the layout: a 40-byte header followed by the three colour
// masks when the compression is bit fields (3), or a 52-, 56-, 108- or
// 124-byte header that holds the masks itself (alpha from 56 bytes on).
struct BmpMaskLayout {
  uint32_t headerSize = 40;
  uint32_t compression = 3;
  uint32_t red = 0x00FF0000u, green = 0x0000FF00u, blue = 0x000000FFu, alpha = 0xFF000000u;
};
std::vector<uint8_t> BuildBmpWords(const std::vector<uint32_t>& words, int width, int height,
                                   const BmpMaskLayout& layout);
std::vector<uint8_t> BuildTga(const std::vector<uint32_t>& argb, int width, int height, int bpp);
std::vector<uint8_t> BuildThumb(const std::vector<uint32_t>& argb, int width, int height);

// A picture-like test image: gradients, flat shapes and a little noise.
std::vector<uint32_t> SamplePicture(int width, int height);

}  // namespace testing_support

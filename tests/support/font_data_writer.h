// Builds prerendered font files ("fontdata.NNN") in code.
#pragma once

#include <cstdint>
#include <vector>

namespace fontdata {

struct Glyph {
  uint16_t code;
  uint8_t level;  // every pixel of the bitmap
};

// A file of glyph size `size`, bitmaps of a whole cell each (or the sizes
// given), with the glyphs in order.
std::vector<uint8_t> Build(uint32_t size, const std::vector<Glyph>& glyphs, uint32_t extra = 0,
                           uint32_t doubleBytes = 0, uint32_t singleBytes = 0);

}  // namespace fontdata

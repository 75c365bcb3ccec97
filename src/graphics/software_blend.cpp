#include "graphics/software_blend.h"

#include <algorithm>

int BlendKindOfDrawMode(int32_t drawMode) {
  const uint32_t word = static_cast<uint32_t>(drawMode);
  uint32_t low;
  if (word <= 7) {
    low = word;
  } else if (word >= 0x13010000u && word <= 0x13010007u) {
    low = word & 0xFF;
  } else {
    return -1;
  }
  return low == 7 ? 5 : static_cast<int>(low);
}

uint32_t BlendKindChannel(int kind, uint32_t s, uint32_t d, uint32_t a) {
  switch (kind) {
    case 0: return ((s * a) >> 8) + ((d * (255 - a)) >> 8);
    case 1: return (d * (255 - (((255 - s) * a) >> 8))) >> 8;
    case 2: return 255 - (((255 - ((s * a) >> 8)) * (255 - d)) >> 8);
    case 3: {
      const uint32_t k = a * s / 255;
      if (k >= 255) return 255;
      return std::min<uint32_t>(255, d * 255 / (255 - k));
    }
    case 4: return std::min<uint32_t>(255, ((255 - a) * d + a * (255 - d)) >> 8);
    case 5: return std::min<uint32_t>(255, d + ((s * a) >> 8));
    case 6: {
      const uint32_t sub = (s * a) >> 8;
      return d > sub ? d - sub : 0;
    }
    default: return d;
  }
}

void BlendKindRect(PixelBuffer destination, int dx, int dy, ConstPixelBuffer source, int sx, int sy, int width,
                   int height, int kind, int32_t alpha) {
  if (kind < 0 || kind > 6 || !destination.pixels || !source.pixels) return;
  if (!ClipBlockCopy(destination.width, destination.height, dx, dy, source.width, source.height, sx, sy, width,
                     height)) {
    return;
  }
  const uint32_t strength = static_cast<uint32_t>(std::clamp<int32_t>(alpha, 0, 255));
  for (int row = 0; row < height; ++row) {
    const uint32_t* in = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(source.pixels) +
                                                           static_cast<size_t>(sy + row) * source.strideBytes) +
                         sx;
    uint32_t* out = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(destination.pixels) +
                                                static_cast<size_t>(dy + row) * destination.strideBytes) +
                    dx;
    for (int col = 0; col < width; ++col) {
      const uint32_t s = in[col], d = out[col];
      const uint32_t sa = s >> 24;
      const uint32_t a = kind == 3 ? strength * sa / 255 : (strength * sa) >> 8;
      uint32_t result = 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        result |= BlendKindChannel(kind, (s >> shift) & 0xFF, (d >> shift) & 0xFF, a) << shift;
      }
      out[col] = result;
    }
  }
}

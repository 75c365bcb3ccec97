// Memory pixel surfaces, block copies and resampling.
#include "graphics/pixel_surfaces.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "core/capacities.h"
#include "graphics/image_border.h"
#include "graphics/pixel_effects.h"

namespace {

// Channel c counts bytes from the lowest: 0 is blue, 3 is alpha.
inline int Chan(uint32_t p, int c) { return static_cast<int>((p >> (8 * c)) & 0xFF); }

// Fractions are cut off, not rounded.
inline uint32_t Clamp8(double v) {
  if (v <= 0) return 0;
  if (v >= 255) return 255;
  return static_cast<uint32_t>(v);
}

// One line of n pixels (step apart) into m pixels.
void ResampleLine(const uint32_t* src, int n, ptrdiff_t srcStep, uint32_t* dst, int m, ptrdiff_t dstStep) {
  // Source pixels per destination pixel. The steps let the same code run along a row (step 1) or
  // down a column (step of one row width).
  const double ratio = static_cast<double>(n) / m;
  for (int i = 0; i < m; ++i) {
    uint32_t out = 0;
    if (m > n) {
      // Going from 2 to 4 pixels, the positions are 0, 0.5, 1 and 1.5: the first copy, an even
      // mix, then the last pixel twice.
      const double pos = i * ratio;
      const int k = static_cast<int>(pos);
      const double f = pos - k;
      // There is no right neighbour to mix with, so the last pixel is repeated.
      if (k + 1 >= n) {
        out = src[static_cast<ptrdiff_t>(n - 1 < k ? n - 1 : k) * srcStep];
      } else {
        const uint32_t a = src[k * srcStep], b = src[(k + 1) * srcStep];
        for (int c = 0; c < 4; ++c) out |= Clamp8((1 - f) * Chan(a, c) + f * Chan(b, c)) << (8 * c);
      }
    } else {
      // Each output averages the source span it covers, with partly covered pixels weighted by
      // their share. From 3 to 2 pixels, output 0 takes pixel 0 whole and half of pixel 1, divided
      // by 1.5. Equal sizes come here too and copy.
      const double start = i * ratio, end = (i + 1) * ratio;
      double sum[4] = {0, 0, 0, 0};
      int last = static_cast<int>(std::ceil(end));
      // Rounding in end could push the ceiling one past the line.
      if (last > n) last = n;
      for (int j = static_cast<int>(start); j < last; ++j) {
        double lo = j < start ? start : j, hi = j + 1 > end ? end : j + 1;
        double w = hi - lo;
        if (w <= 0) continue;
        uint32_t p = src[j * srcStep];
        for (int c = 0; c < 4; ++c) sum[c] += w * Chan(p, c);
      }
      for (int c = 0; c < 4; ++c) out |= Clamp8(sum[c] / ratio) << (8 * c);
    }
    dst[i * dstStep] = out;
  }
}

}  // namespace

// Returns null when the size is refused or memory runs out. The caller owns the result and
// releases it with FreeSurface.
PixelSurface* CreateMemorySurface(int x, int y, int width, int height) {
  if (!ImageSizeAllowed(width, height)) return nullptr;
  PixelSurface* s = new (std::nothrow) PixelSurface{};
  if (!s) return nullptr;
  s->pixels = AllocImagePixels(static_cast<size_t>(width) * height);
  // The half-made surface is deleted, so nobody receives one without pixels.
  if (!s->pixels) {
    delete s;
    return nullptr;
  }
  s->x = x;
  s->y = y;
  s->width = width;
  s->height = height;
  s->rect = PixelRect{0, 0, width, height};
  return s;
}

void FreeSurface(PixelSurface* surface) {
  if (!surface) return;
  // The pixels came from AllocImagePixels and must go back through its counterpart, before the
  // struct that holds the pointer.
  FreeImagePixels(surface->pixels);
  delete surface;
}

void ClearSurface(PixelSurface* surface) {
  if (surface && surface->pixels)
    std::memset(surface->pixels, 0, static_cast<size_t>(surface->width) * surface->height * 4);
}

void CopyFullFrame(PixelSurface* destination, const PixelSurface* source) {
  if (!destination || !source || !destination->pixels || !source->pixels) return;
  // The copy is one flat run of pixels, cut to the smallest of the three counts. Rows line up only
  // when both surfaces have the same width.
  size_t n = static_cast<size_t>(kScreenWidth) * kScreenHeight;
  size_t a = static_cast<size_t>(destination->width) * destination->height;
  size_t b = static_cast<size_t>(source->width) * source->height;
  if (a < n) n = a;
  if (b < n) n = b;
  std::memcpy(destination->pixels, source->pixels, n * 4);
}

void CopySurfaceRect(PixelSurface* destination, const PixelSurface* source, const PixelRect& rect) {
  CopySurfaceRectTo(destination, source, rect, rect.left, rect.top);
}

void CopySurfaceRectTo(PixelSurface* destination, const PixelSurface* source, const PixelRect& rect, int x, int y) {
  if (!destination || !source || !destination->pixels || !source->pixels) return;
  int sx = rect.left, sy = rect.top;
  // Right and bottom are exclusive. A reversed rectangle gives a negative size, which
  // ClipBlockCopy rejects.
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (!ClipBlockCopy(destination->width, destination->height, x, y, source->width, source->height, sx, sy, w, h))
    return;
  for (int row = 0; row < h; ++row) {
    // Rows are packed, so a surface's width is also its row step. memmove allows the two spans to
    // overlap when both surfaces are the same.
    std::memmove(destination->pixels + static_cast<size_t>(y + row) * destination->width + x,
                 source->pixels + static_cast<size_t>(sy + row) * source->width + sx, static_cast<size_t>(w) * 4);
  }
}

// Nothing is clipped here: both arrays must hold the whole block. The pitches are in bytes, not
// pixels.
void CopyPixels32(const uint32_t* source, uint32_t* destination, int width, int height, int sourcePitch,
                  int destinationPitch) {
  if (!source || !destination || width <= 0 || height <= 0) return;
  for (int row = 0; row < height; ++row) {
    std::memmove(reinterpret_cast<uint8_t*>(destination) + static_cast<ptrdiff_t>(row) * destinationPitch,
                 reinterpret_cast<const uint8_t*>(source) + static_cast<ptrdiff_t>(row) * sourcePitch,
                 static_cast<size_t>(width) * 4);
  }
}

void ResamplePixels32(const uint32_t* source, int sourceWidth, int sourceHeight, uint32_t* destination,
                      int destinationWidth, int destinationHeight) {
  if (!source || !destination || !ImageSizeAllowed(sourceWidth, sourceHeight) ||
      !ImageSizeAllowed(destinationWidth, destinationHeight))
    return;
  // Holds the half-done picture: already the new width, still the old height. The destination is
  // written only after the source has been read completely.
  std::vector<uint32_t> temp(static_cast<size_t>(destinationWidth) * sourceHeight);
  for (int y = 0; y < sourceHeight; ++y) {
    ResampleLine(source + static_cast<size_t>(y) * sourceWidth, sourceWidth, 1,
                 temp.data() + static_cast<size_t>(y) * destinationWidth, destinationWidth, 1);
  }
  for (int x = 0; x < destinationWidth; ++x) {
    // Walks down column x. Both arrays are destinationWidth wide, so that is the step for each.
    ResampleLine(temp.data() + x, sourceHeight, destinationWidth, destination + x, destinationHeight, destinationWidth);
  }
}

// Decoded-image buffers and their one-pixel border.
#include "graphics/image_border.h"

#include <cstdlib>
#include <cstring>

uint32_t* AllocImagePixels(size_t count) {
  // One spare pixel, so that a zero-sized request still yields a buffer.
  return static_cast<uint32_t*>(std::calloc(count + 1, sizeof(uint32_t)));
}

uint8_t* AllocImageBytes(size_t count) { return static_cast<uint8_t*>(std::calloc(count + 4, 1)); }

void FreeImagePixels(void* pixels) { std::free(pixels); }

bool ImageSizeAllowed(int64_t width, int64_t height) {
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) return false;
  return static_cast<size_t>(width) * static_cast<size_t>(height) <= kMaxImagePixels;
}

bool ImageTooLarge(int64_t width, int64_t height) {
  if (width > kMaxImageSide || height > kMaxImageSide) return true;
  return width > 0 && height > 0 && static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxImagePixels;
}

std::string TooLargeImageText(int64_t width, int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels; the engine takes at most " +
         std::to_string(kMaxImagePixels) + " pixels, " + std::to_string(kMaxImageSide) + " a side";
}

uint32_t* AddImageBorder(const uint32_t* pixels, int width, int height) {
  if (!pixels || !ImageSizeAllowed(width, height)) return nullptr;
  const size_t stride = static_cast<size_t>(width) + 2;
  const size_t rows = static_cast<size_t>(height) + 2;
  uint32_t* out = AllocImagePixels(stride * rows);
  if (!out) return nullptr;
  for (size_t y = 0; y < rows; ++y) {
    // Rows 0 and rows - 1 repeat the first and last image row.
    size_t from = y == 0 ? 0 : (y == rows - 1 ? static_cast<size_t>(height) - 1 : y - 1);
    const uint32_t* src = pixels + from * static_cast<size_t>(width);
    uint32_t* dst = out + y * stride;
    dst[0] = src[0];
    std::memcpy(dst + 1, src, static_cast<size_t>(width) * 4);
    dst[stride - 1] = src[width - 1];
  }
  return out;
}

uint32_t* AllocImagePixelsWithBorderRoom(int width, int height) {
  if (!ImageSizeAllowed(width, height)) return nullptr;
  return AllocImagePixels((static_cast<size_t>(width) + 2) * (static_cast<size_t>(height) + 2));
}

bool AddImageBorderInPlace(uint32_t* pixels, int width, int height) {
  if (!pixels || !ImageSizeAllowed(width, height)) return false;
  const size_t w = static_cast<size_t>(width);
  const size_t stride = w + 2;
  // Each row moves further out than every row above it, so going from the
  // last row up never overwrites a row still to move.
  for (size_t y = static_cast<size_t>(height); y-- > 0;) {
    uint32_t* dst = pixels + (y + 1) * stride;
    std::memmove(dst + 1, pixels + y * w, w * 4);
    dst[0] = dst[1];
    dst[stride - 1] = dst[w];
  }
  // Rows 0 and height + 1 repeat the first and last image row.
  std::memcpy(pixels, pixels + stride, stride * 4);
  std::memcpy(pixels + (static_cast<size_t>(height) + 1) * stride, pixels + static_cast<size_t>(height) * stride,
              stride * 4);
  return true;
}

void ClearBorderAlpha(uint32_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return;
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  for (size_t x = 0; x < w; ++x) {
    pixels[x] &= 0x00FFFFFFu;
    pixels[(h - 1) * w + x] &= 0x00FFFFFFu;
  }
  for (size_t y = 0; y < h; ++y) {
    pixels[y * w] &= 0x00FFFFFFu;
    pixels[y * w + w - 1] &= 0x00FFFFFFu;
  }
}

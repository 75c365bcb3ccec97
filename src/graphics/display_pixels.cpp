// Pixel conversion, uploads into textures, and read-back of the back buffer.
#include "graphics/display_pixels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "graphics/display_state.h"
#include "platform/gl_textures.h"

namespace gpu = platform::gpu;

namespace {

// Zero marks an unknown format and makes ConvertPixels return before it touches the destination.
int BytesPerPixel(uint32_t format) {
  switch (format) {
    case kFormatR8G8B8: return 3;
    case kFormatA8R8G8B8:
    case kFormatX8R8G8B8: return 4;
    case kFormatR5G6B5:
    case kFormatX1R5G5B5:
    case kFormatA1R5G5B5:
    case kFormatA4R4G4B4:
    case kFormatX4R4G4B4:
    case kFormatA8R3G3B2: return 2;
    case kFormatR3G3B2:
    case kFormatA8: return 1;
    default: return 0;
  }
}

}  // namespace

// Pitches are in bytes, and the source has 4 bytes per pixel whatever the target format. Nothing
// is clipped here: the caller must keep the rectangle inside both buffers. The alpha override
// applies to the 32-bit formats only.
void ConvertPixels(const uint8_t* source, uint8_t* destination, const PixelRect& sourceRect,
                   const PixelPoint& destinationPoint, int sourcePitch, int destinationPitch, uint32_t format,
                   int forceAlpha) {
  const int width = sourceRect.right - sourceRect.left, height = sourceRect.bottom - sourceRect.top;
  const int bpp = BytesPerPixel(format);
  if (!source || !destination || width <= 0 || height <= 0 || bpp == 0) return;
  // With left 2, top 1 and a pitch of 64, reading starts at byte 64 + 8 = 72.
  const uint8_t* srcRow = source + static_cast<ptrdiff_t>(sourceRect.top) * sourcePitch + sourceRect.left * 4;
  uint8_t* dstRow = destination + static_cast<ptrdiff_t>(destinationPoint.y) * destinationPitch +
                    static_cast<ptrdiff_t>(destinationPoint.x) * bpp;
  if (format == kFormatA8R8G8B8 || format == kFormatX8R8G8B8) {
    // The same byte order: rows are copied (a read-back of a whole frame
    // goes through here).
    for (int row = 0; row < height; ++row, srcRow += sourcePitch, dstRow += destinationPitch) {
      std::memmove(dstRow, srcRow, static_cast<size_t>(width) * 4);
      if (!forceAlpha) continue;
      for (size_t x = 0; x < static_cast<size_t>(width) * 4; x += 4) {
        uint32_t pixel;
        std::memcpy(&pixel, dstRow + x, 4);
        // Alpha is the fourth byte in memory, the top byte of a little-endian word.
        pixel |= 0xFF000000u;
        std::memcpy(dstRow + x, &pixel, 4);
      }
    }
    return;
  }
  for (int row = 0; row < height; ++row, srcRow += sourcePitch, dstRow += destinationPitch) {
    const uint8_t* s = srcRow;
    uint8_t* d = dstRow;
    for (int x = 0; x < width; ++x, s += 4, d += bpp) {
      const uint8_t b = s[0], g = s[1], r = s[2], a = s[3];
      switch (format) {
        case kFormatR8G8B8:
          d[0] = b;
          d[1] = g;
          d[2] = r;
          break;
        case kFormatA8R8G8B8:
        case kFormatX8R8G8B8:
          d[0] = b;
          d[1] = g;
          d[2] = r;
          d[3] = forceAlpha ? 255 : a;
          break;
        case kFormatR5G6B5:
          // Green straddles the two bytes: its low three bits go here and its high three into the
          // next. Red 255, green 128, blue 0 gives 0x00 then 0xFC, the word 0xFC00.
          d[0] = static_cast<uint8_t>(((g >> 2) << 5) | (b >> 3));
          d[1] = static_cast<uint8_t>((r & 0xF8) | (g >> 5));
          break;
        case kFormatX1R5G5B5:
        case kFormatA1R5G5B5:
          d[0] = static_cast<uint8_t>(((g >> 3) << 5) | (b >> 3));
          // Alpha shrinks to one bit, and any non-zero value sets it: alpha 1 counts as opaque.
          d[1] = static_cast<uint8_t>((a != 0 ? 0x80 : 0) | ((r & 0xF8) >> 1) | (g >> 6));
          break;
        case kFormatA4R4G4B4:
        case kFormatX4R4G4B4:
          // Each channel keeps its high four bits: green 0xAB with blue 0xCD gives 0xAC.
          d[0] = static_cast<uint8_t>((g & 0xF0) | (b >> 4));
          d[1] = static_cast<uint8_t>((a & 0xF0) | (r >> 4));
          break;
        default: break;  // R3G3B2, A8, A8R3G3B2: nothing is written
      }
    }
  }
}

bool UploadPixels(const uint32_t* pixels, DisplayTexture* texture, const PixelRect& sourceRect,
                  const PixelPoint& destinationPoint, int sourcePitch) {
  if (!g_D3DDevice || !pixels || !texture) return false;
  const int width = sourceRect.right - sourceRect.left, height = sourceRect.bottom - sourceRect.top;
  // An empty rectangle counts as success, since there is nothing to upload.
  if (width <= 0 || height <= 0) return true;
  // Textures are always 32-bit ARGB, so the conversion is a plain copy.
  const uint8_t* start = reinterpret_cast<const uint8_t*>(pixels) +
                         static_cast<ptrdiff_t>(sourceRect.top) * sourcePitch + sourceRect.left * 4;
  return gpu::WriteTexture(texture, destinationPoint.x, destinationPoint.y, start, sourcePitch, width, height);
}

bool WriteStaging256Pixels(const uint32_t* pixels, int x, int y, int width, int height, int sourcePitch) {
  if (!g_D3DDevice || !pixels || !g_StagingTextures[4]) return false;
  int pitch = 0;
  uint32_t* staging = gpu::LockTexture(g_StagingTextures[4], &pitch);
  if (!staging) return false;
  // Keep the block inside the 256 x 256 staging pixels.
  const int size = gpu::TextureWidth(g_StagingTextures[4]);
  int left = 0, top = 0;
  if (x < 0) {
    // A negative position becomes an offset into the source, so the visible part still lands in
    // the right place.
    left = -x;
    x = 0;
  }
  if (y < 0) {
    top = -y;
    y = 0;
  }
  // From here on width and height are the source's right and bottom edges, not sizes. With x -10
  // and width 300, left is 10 and the edge is min(300, 266) = 266, so 256 columns are copied. With
  // x 200 and width 100 the edge is 56.
  width = std::min(width, size - x + left);
  height = std::min(height, size - y + top);
  // A block wholly outside fails this test, as with x -50 and width 30, where left is 50. Nothing
  // is written, but the call still returns true.
  if (width > left && height > top) {
    ConvertPixels(reinterpret_cast<const uint8_t*>(pixels), reinterpret_cast<uint8_t*>(staging),
                  PixelRect{left, top, width, height}, PixelPoint{x, y}, sourcePitch, pitch, g_TextureFormat, 0);
  }
  return true;
}

// Second half of the staging path: WriteStaging256Pixels must have filled the staging texture
// first.
void UpdateFromStaging256(DisplayTexture* texture) {
  if (!g_D3DDevice || !texture || !g_StagingTextures[4]) return;
  gpu::UpdateTexture(g_StagingTextures[4], texture);
}

// Must run before ReadCapturedPixels, which reads only the capture surface. It reports no failure,
// so a skipped capture leaves the earlier contents to be read.
void CaptureBackBuffer() {
  if (!g_D3DDevice || !g_CaptureSurface) return;
  DisplaySurface* back = gpu::GetBackBuffer();
  if (!back) return;
  gpu::GetRenderTargetData(back, g_CaptureSurface);
}

bool ReadCapturedPixels(uint32_t* destination, int x, int y, int width, int height, int destinationPitch) {
  if (!g_D3DDevice || !g_CaptureSurface || !destination) return false;
  int pitch = 0;
  const uint32_t* captured = gpu::LockSurface(g_CaptureSurface, &pitch);
  if (!captured) return false;
  const int w = gpu::SurfaceWidth(g_CaptureSurface), h = gpu::SurfaceHeight(g_CaptureSurface);
  // Unlike the staging write, a block reaching past the edge is refused, not clipped. A zero width
  // or height passes and writes nothing.
  if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > w || y + height > h) return false;
  // The copy lands at the destination's first pixel, with alpha forced to 255.
  ConvertPixels(reinterpret_cast<const uint8_t*>(captured), reinterpret_cast<uint8_t*>(destination),
                PixelRect{x, y, x + width, y + height}, PixelPoint{0, 0}, pitch, destinationPitch, kFormatA8R8G8B8, 1);
  return true;
}

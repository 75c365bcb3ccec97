/*
 * Draws rectangles and text straight into an array of 32-bit pixels that the canvas points to but
 * does not own. Fill and Text clip to the canvas themselves, and Frame is built from four Fills,
 * so coordinates may lie partly or wholly outside. Text mixes with what is already there, so a
 * background has to be filled before it.
 */
#include "platform/pixel_canvas.h"

#include <algorithm>

namespace platform {

namespace {

// Mixes each colour byte, rounding down, and makes the result opaque: over 200, under 100, alpha
// 128 gives (25600 + 12700) / 255 = 150.
uint32_t Blend(uint32_t under, uint32_t over, uint32_t alpha) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t u = (under >> shift) & 0xFF;
    const uint32_t o = (over >> shift) & 0xFF;
    out |= ((o * alpha + u * (255 - alpha)) / 255) << shift;
  }
  return out;
}

}  // namespace

void PixelCanvas::Fill(int x, int y, int w, int h, uint32_t colour) {
  for (int j = std::max(0, y); j < std::min(height, y + h); ++j) {
    for (int i = std::max(0, x); i < std::min(width, x + w); ++i) {
      (*pixels)[static_cast<size_t>(j) * static_cast<size_t>(width) + static_cast<size_t>(i)] = colour;
    }
  }
}

void PixelCanvas::Frame(int x, int y, int w, int h, uint32_t colour) {
  Fill(x, y, w, 1, colour);
  Fill(x, y + h - 1, w, 1, colour);
  Fill(x, y, 1, h, colour);
  Fill(x + w - 1, y, 1, h, colour);
}

int PixelCanvas::Text(FT_Face face, const std::u32string& line, int x, int baseline, uint32_t colour) {
  for (char32_t c : line) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& b = g->bitmap;
    for (unsigned row = 0; row < b.rows; ++row) {
      for (unsigned col = 0; col < b.width; ++col) {
        const int px = x + g->bitmap_left + static_cast<int>(col);
        const int py = baseline - g->bitmap_top + static_cast<int>(row);
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        const uint32_t a = b.buffer[row * static_cast<unsigned>(b.pitch) + col];
        uint32_t& dst = (*pixels)[static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)];
        dst = Blend(dst, colour, a);
      }
    }
    // The advance is in 1/64 pixel: 640 moves x by 10.
    x += static_cast<int>(g->advance.x >> 6);
  }
  return x;
}

}  // namespace platform

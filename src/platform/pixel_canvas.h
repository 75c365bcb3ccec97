// A CPU picture that the desktop's own dialogs are drawn into: filled and
// framed rectangles, and FreeType text blended over them.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct PixelCanvas {
  std::vector<uint32_t>* pixels;  // width x height ARGB, rows top down
  int width;
  int height;

  void Fill(int x, int y, int w, int h, uint32_t colour);
  void Frame(int x, int y, int w, int h, uint32_t colour);
  // Draws a line with its baseline at y; returns the x after it.
  int Text(FT_Face face, const std::u32string& line, int x, int baseline, uint32_t colour);
};

}  // namespace platform

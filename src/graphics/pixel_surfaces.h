// CPU pixel surfaces used by the rule transition, the screen capture and the
// software back-end, and the block copies and resampling over them. Every
// copy between surfaces is clipped to both.
#pragma once

#include <cstdint>

#include "graphics/display_layer.h"

struct PixelSurface {
  int x, y;
  int width, height;
  PixelRect rect;    // (0, 0, width, height) when made
  void* bitmap;      // never used here: memory surfaces only
  uint32_t* pixels;  // width x height ARGB
  void* dc;
};

PixelSurface* CreateMemorySurface(int x, int y, int width, int height);
void FreeSurface(PixelSurface* surface);
void ClearSurface(PixelSurface* surface);
// Copies one 1280 x 720 frame (as much of it as both surfaces hold).
void CopyFullFrame(PixelSurface* destination, const PixelSurface* source);
void CopySurfaceRect(PixelSurface* destination, const PixelSurface* source, const PixelRect& rect);
void CopySurfaceRectTo(PixelSurface* destination, const PixelSurface* source, const PixelRect& rect, int x, int y);
// A block of 32-bit pixels between two caller-owned arrays.
void CopyPixels32(const uint32_t* source, uint32_t* destination, int width, int height, int sourcePitch,
                  int destinationPitch);
// Resizes sourceWidth x sourceHeight pixels into destinationWidth x
// destinationHeight: linear interpolation when enlarging, area averaging when
// shrinking, a horizontal pass then a vertical one.
void ResamplePixels32(const uint32_t* source, int sourceWidth, int sourceHeight, uint32_t* destination,
                      int destinationWidth, int destinationHeight);

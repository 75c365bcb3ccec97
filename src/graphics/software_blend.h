// The software blitters by blend kind: the source rectangle is blended onto
// the destination with a strength, one arithmetic per kind. Used by the
// image buffers, which compose pictures without the display device.
#pragma once

#include <cstdint>

#include "graphics/pixel_effects.h"

// Kind of a draw-mode word: 0-7 and 0x13010000-0x13010007 give the low byte
// (7 blends as 5); anything else gives -1 (draws nothing).
int BlendKindOfDrawMode(int32_t drawMode);

// One channel of a blend: s source, d destination, a the strength (0-255).
uint32_t BlendKindChannel(int kind, uint32_t s, uint32_t d, uint32_t a);

// Blends width x height from (sx, sy) of source onto (dx, dy) of
// destination, clipped to both. Per pixel the strength is the alpha
// (clamped to 0-255) times the source alpha >> 8 (/ 255 for kind 3); the
// result alpha is 255. Unknown kinds do nothing.
void BlendKindRect(PixelBuffer destination, int dx, int dy, ConstPixelBuffer source, int sx, int sy, int width,
                   int height, int kind, int32_t alpha);

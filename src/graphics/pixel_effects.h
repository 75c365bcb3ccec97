// Colour treatments and blends over 32-bit ARGB pixels (alpha in bits 24-31,
// red 16-23, green 8-15, blue 0-7; bytes B, G, R, A in memory). All work on
// caller-owned memory and allocate nothing; every rectangle is clipped to the
// buffers it touches, so data-driven coordinates can never write outside them.
#pragma once

#include <cstdint>

// A block of 32-bit pixels: width x height, rows strideBytes apart.
struct PixelBuffer {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int strideBytes = 0;
};
struct ConstPixelBuffer {
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int strideBytes = 0;
  ConstPixelBuffer() = default;
  ConstPixelBuffer(const uint32_t* p, int w, int h, int stride) : pixels(p), width(w), height(h), strideBytes(stride) {}
  ConstPixelBuffer(const PixelBuffer& b)  // NOLINT: a writable buffer reads as well
      : pixels(b.pixels), width(b.width), height(b.height), strideBytes(b.strideBytes) {}
};

// Packed HSV word: value in bits 0-7, saturation 8-15, hue (0-359) from 16.
uint32_t RgbToHsv(uint32_t pixel);
// The colour of a packed HSV word, with alpha 0.
uint32_t HsvToRgb(uint32_t hsv);

// Whole-array treatments of width x height pixels; source and destination may
// be the same array. A width or height of 0 or less does nothing.
void ColorizePixels(uint32_t color, const uint32_t* source, int width, int height, uint32_t* destination);
void MonoPixels(const uint32_t* source, int width, int height, uint32_t* destination);
void SepiaPixels(const uint32_t* source, int width, int height, uint32_t* destination);
// Swaps red and blue and takes green down to 2/5; in place.
void ChannelEffectPixels(uint32_t* pixels, int width, int height);

// Ramp of the rule cross-fade: row = progress 0-255, column = mask value.
struct CrossFadeRamp {
  uint8_t table[256][256];
  bool built;
};
extern CrossFadeRamp g_CrossFadeRamp;

// Cross-fades the rectangle (x, y, width, height) of four buffers of one size
// (bufferWidth x bufferHeight, rows strideBytes apart): low mask values change
// first as progress grows. The destination keeps its alpha.
void MaskCrossFade(const uint32_t* oldFrame, const uint32_t* newFrame, const uint32_t* mask, uint32_t* destination,
                   int bufferWidth, int bufferHeight, int strideBytes, int x, int y, int width, int height,
                   int progress);

// Blend modes of BlendPixels.
constexpr int kBlendOver = 0;
constexpr int kBlendMultiply = 1;
constexpr int kBlendScreen = 2;
constexpr int kBlendDodge = 3;
constexpr int kBlendInvert = 4;
constexpr int kBlendAdd = 5;
constexpr int kBlendSubtract = 6;
constexpr int kBlendAdd2 = 7;
constexpr int kBlendUnder = 8;
constexpr int kBlendCopy = 9;
constexpr int kBlendAlphaOnly = 10;
constexpr int kBlendAlphaMultiply = 11;
constexpr int kBlendHalfOver = 12;

// One pixel of a blend: the new destination pixel. Unknown modes return d.
uint32_t BlendPixel(uint32_t s, uint32_t d, int mode);

// Blends the width x height rectangle at (sx, sy) of source onto (dx, dy) of
// destination. The rectangle is clipped to both buffers (negative positions
// included); modes outside 0..12 and empty rectangles do nothing.
void BlendPixels(PixelBuffer destination, int dx, int dy, ConstPixelBuffer source, int sx, int sy, int width,
                 int height, int mode);

// Clips a copy of a width x height block from (sx, sy) of a source of size
// (sw, sh) to (dx, dy) of a destination of size (dw, dh): adjusts all six
// values in place; false when nothing remains.
bool ClipBlockCopy(int dw, int dh, int& dx, int& dy, int sw, int sh, int& sx, int& sy, int& width, int& height);

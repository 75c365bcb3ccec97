// The vertex and pixel types that every drawing caller shares: the
// device's texture and surface handles, the pre-transformed vertices, the
// pixel formats and the pixel rectangles. Kept apart from the display layer
// so that a header using them does not pull the device in.
#pragma once

#include <cstdint>

namespace platform::gpu {
struct Texture;
struct Surface;
}  // namespace platform::gpu

using DisplayTexture = platform::gpu::Texture;
using DisplaySurface = platform::gpu::Surface;

// The pre-transformed vertex of every draw (32 bytes). Quads are strips of
// four: top-left, top-right, bottom-left, bottom-right.
struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  uint32_t specular;
  float u, v;
};
static_assert(sizeof(ScreenVertex) == 32);

// Vertices of the two- and four-texture shaders (40 and 56 bytes).
struct ScreenVertex2 {
  float x, y, z, rhw;
  uint32_t diffuse;
  uint32_t specular;
  float u0, v0, u1, v1;
};
static_assert(sizeof(ScreenVertex2) == 40);

struct ScreenVertex4 {
  float x, y, z, rhw;
  uint32_t diffuse;
  uint32_t specular;
  float u0, v0, u1, v1, u2, v2, u3, v3;
};
static_assert(sizeof(ScreenVertex4) == 56);

// Pixel formats by their device numbers.
constexpr uint32_t kFormatR8G8B8 = 20;
constexpr uint32_t kFormatA8R8G8B8 = 21;
constexpr uint32_t kFormatX8R8G8B8 = 22;
constexpr uint32_t kFormatR5G6B5 = 23;
constexpr uint32_t kFormatX1R5G5B5 = 24;
constexpr uint32_t kFormatA1R5G5B5 = 25;
constexpr uint32_t kFormatA4R4G4B4 = 26;
constexpr uint32_t kFormatR3G3B2 = 27;
constexpr uint32_t kFormatA8 = 28;
constexpr uint32_t kFormatA8R3G3B2 = 29;
constexpr uint32_t kFormatX4R4G4B4 = 30;

constexpr int32_t kErrWrongTextureFormat = static_cast<int32_t>(0x88760818u);

struct PixelRect {
  int left, top, right, bottom;
};

struct PixelPoint {
  int x, y;
};

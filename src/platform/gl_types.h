// The plain types of the drawing device: rectangles, result codes, vertex
// layouts, render-state codes and the render-state record. Every device file
// reads them; none of them needs GL.
#pragma once

#include <cstdint>

namespace platform::gpu {

struct Texture;  // platform/gl_textures.h
struct Surface;

// Rows of a picture for a texture: `rows` rows of 32-bit BGRA pixels from
// row `top`, `pitch` bytes apart.
using TextureRowSink = void (*)(void* context, const uint8_t* pixels, int pitch, int top, int rows);
// Writes a texture's whole picture through the sink, band by band.
using TextureFill = void (*)(void* context, TextureRowSink sink, void* sinkContext);

struct GpuRect {
  int left, top, right, bottom;
};

// Result codes of the device, in the values the engine compares against.
constexpr int32_t kOk = 0;
constexpr int32_t kErrDeviceLost = static_cast<int32_t>(0x88760868u);
constexpr int32_t kErrDeviceNotReset = static_cast<int32_t>(0x88760869u);
constexpr int32_t kErrInvalidCall = static_cast<int32_t>(0x8876086Cu);
constexpr int32_t kErrNotAvailable = static_cast<int32_t>(0x8876086Au);

// Vertex layouts: pre-transformed position, diffuse, specular and one, two or
// four coordinate pairs (32, 40 and 56 bytes).
constexpr uint32_t kFvfOneTexture = 0x1C4;
constexpr uint32_t kFvfTwoTextures = 0x2C4;
constexpr uint32_t kFvfFourTextures = 0x4C4;

enum PrimitiveType : int { kLineList = 2, kTriangleList = 4, kTriangleStrip = 5 };

enum Blend : uint8_t {
  kBlendZero = 1,
  kBlendOne = 2,
  kBlendSrcColor = 3,
  kBlendInvSrcColor = 4,
  kBlendSrcAlpha = 5,
  kBlendInvSrcAlpha = 6,
  kBlendDestAlpha = 7,
  kBlendInvDestAlpha = 8,
  kBlendDestColor = 9,
  kBlendInvDestColor = 10,
};

enum StageOp : uint8_t { kOpDisable = 1, kOpSelectArg1 = 2, kOpSelectArg2 = 3, kOpModulate = 4 };
enum StageArg : uint8_t { kArgDiffuse = 0, kArgTexture = 2 };
enum Filter : uint8_t { kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2 };
enum Address : uint8_t { kAddressWrap = 1, kAddressClamp = 3 };

constexpr int kTextureStages = 4;   // stages with colour and alpha operations
constexpr int kSamplerStages = 16;  // samplers with filter and address states

struct StageOps {
  uint8_t colorOp, colorArg1, colorArg2;
  uint8_t alphaOp, alphaArg1, alphaArg2;
};

struct SamplerStates {
  uint8_t magFilter, minFilter, addressU, addressV;
};

// The render states the engine uses. `changes` counts every setter call: the
// draw path compares it to decide whether GL needs the record again.
struct DeviceState {
  uint8_t srcBlend, destBlend;
  bool alphaBlend;
  bool antialiasedLines;
  uint32_t pixelShader;  // 0: none, the stage operations apply
  uint32_t fvf;
  StageOps stage[kTextureStages];
  SamplerStates sampler[kSamplerStages];
  Texture* texture[kTextureStages];
  uint64_t changes;
};

}  // namespace platform::gpu

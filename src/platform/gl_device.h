// A drawing device of the Direct3D 9 shape over OpenGL 3.3 core.
//
// Everything is drawn into an off-screen back buffer (rows top-down, pixel
// centres on integer coordinates as Direct3D 9 puts them) and shown by one
// blit and a buffer swap. Render states live in a plain record that the
// setters below change; the record is turned into GL calls just before a
// draw, so state changes cost nothing until something is drawn and can be
// checked without a context. Only the thread that opened the context calls
// GL: textures created, filled or released on another thread are queued and
// the window thread applies the queue before it draws.
#pragma once

#include <cstdint>

namespace platform::gpu {

struct Texture;  // platform/gl_textures.h
struct Surface;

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

// --- device ---------------------------------------------------------------
struct GlDevice;

// Builds the back buffer of width x height, the vertex stream, the samplers,
// the white texture and the stage program. Null when any of them fails.
GlDevice* CreateDevice(int width, int height);
// Gives the back buffer a new size, clears it (and, after a loss, every
// render target) and puts the render states back to their defaults.
bool ResetDevice(int width, int height);
void DestroyDevice();
bool HasDevice();
int BackBufferWidth();
int BackBufferHeight();

// 0, kErrDeviceLost (first call after a loss) or kErrDeviceNotReset.
int32_t TestCooperativeLevel();
// Makes the device behave as lost until the next ResetDevice: drawing and
// clears are dropped, the cooperative level reports the loss.
void SimulateDeviceLoss();

// --- render states --------------------------------------------------------
const DeviceState& State();
void SetBlendEnable(bool on);
void SetBlend(uint8_t src, uint8_t dest);
void SetSrcBlend(uint8_t src);
void SetDestBlend(uint8_t dest);
void SetAntialiasedLines(bool on);
void SetPixelShader(uint32_t shader);
void SetFvf(uint32_t fvf);
void SetStageColor(int stage, uint8_t op, uint8_t arg1, uint8_t arg2);
void SetStageAlpha(int stage, uint8_t op, uint8_t arg1, uint8_t arg2);
void SetStageColorOp(int stage, uint8_t op);
void SetStageAlphaOp(int stage, uint8_t op);
void SetSamplerFilter(int stage, uint8_t mag, uint8_t min);
void SetSamplerAddress(int stage, uint8_t u, uint8_t v);
// Null binds nothing: the stage samples opaque white.
void SetTexture(int stage, Texture* texture);
// Called on the drawing thread whenever a texture is freed, so that callers
// can forget cached bindings before the handle is reused.
void SetTextureFreedHook(void (*hook)(Texture*));

// --- drawing --------------------------------------------------------------
void BeginScene();
void EndScene();
// Clears the current render target to an ARGB colour.
bool Clear(uint32_t argb);
// Draws vertices in the layout of the current fvf.
bool DrawPrimitiveUP(int type, uint32_t primitiveCount, const void* vertices, uint32_t stride);

// --- shared with the other device files (src/platform/gl_*.cpp) -----------
extern GlDevice g_Dev;  // the record is in platform/gl_internal.h
// The draw itself and the clear itself, with a given state into a given
// target, as the frame list sends them on (mode: a GL primitive mode).
void IssueDraw(const DeviceState& s, Surface* target, uint32_t mode, uint32_t count, const void* vertices,
               uint32_t stride);
void IssueClear(Surface* target, uint32_t argb);
// Binds a frame buffer for drawing (0: none) and sets a full viewport.
void BindDrawFramebuffer(uint32_t fbo, int width, int height);

}  // namespace platform::gpu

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

#include "platform/window.h"

struct SDL_Window;

namespace platform::gpu {

struct Texture;  // a texture (with its frame buffer when it is a render target)
struct Surface;  // the back buffer, a texture's level 0, or an off-screen surface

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

// --- context ("the Direct3D object") ------------------------------------
struct GlContext;
struct GlDevice;

// Makes a GL 3.3 core context on `window`, or, when `window` is null, on the
// main window (SetMainWindow) or else a hidden window of its own. The
// calling thread becomes the drawing thread. Null on failure.
GlContext* OpenContext(SDL_Window* window);
void CloseContext();
bool HasContext();
bool IsDrawingThread();
int MaxTextureSize();
// The window that OpenContext(nullptr) draws into: the application shell
// names its main window here before the display starts. Without one the
// device draws on a hidden window (tests).
void SetMainWindow(WindowHandle window);

// Display modes of the window's display, in the platform's list order.
int DisplayModeCount();
bool GetDisplayMode(int index, uint32_t* width, uint32_t* height, uint32_t* refresh);
bool GetDesktopSize(uint32_t* width, uint32_t* height);

// --- device ---------------------------------------------------------------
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

// Pixel shader slots: 0 premultiply, 1 white fill, 2 grey, 3 sepia,
// 4 additive, 5 two-texture lerp, 6 four-texture alpha sum.
constexpr int kShaderSlots = 7;
// Returns a shader handle (non-zero) or 0 when the program fails to build.
uint32_t CreatePixelShader(int slot);
void ReleasePixelShader(uint32_t shader);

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

// --- textures -------------------------------------------------------------
// A zero-filled 32-bit BGRA texture. Any thread.
Texture* CreateTexture(int width, int height, bool renderTarget);
void ReleaseTexture(Texture* texture);
int TextureWidth(const Texture* texture);
int TextureHeight(const Texture* texture);
bool IsRenderTarget(const Texture* texture);
// Writes a width x height block of 32-bit BGRA pixels (first row at `src`)
// to (x, y) of the texture; clipped to the texture. Any thread (a copy is
// queued when not on the drawing thread).
bool WriteTexture(Texture* texture, int x, int y, const void* src, int srcPitch, int width, int height);
// A CPU copy of the texture's pixels for writing in place; UnlockTexture
// sends the whole copy to the texture. Any thread.
uint32_t* LockTexture(Texture* texture, int* pitch);
void UnlockTexture(Texture* texture);
// Sends the whole CPU copy of `src` to `dest` (clipped to `dest`).
bool UpdateTexture(Texture* src, Texture* dest);
// Applies what other threads queued. Cheap when nothing is queued.
void DrainQueue();

// --- surfaces -------------------------------------------------------------
Surface* GetBackBuffer();
Surface* GetSurfaceLevel(Texture* texture);  // null unless a render target
// defaultPool: a drawable surface (GPU); otherwise CPU memory for read-back.
Surface* CreateOffscreenSurface(int width, int height, bool defaultPool);
// Frees an off-screen surface; the back buffer and texture levels stay.
void ReleaseSurface(Surface* surface);
int SurfaceWidth(const Surface* surface);
int SurfaceHeight(const Surface* surface);
// CPU pixels of a CPU surface (null for the others).
uint32_t* LockSurface(Surface* surface, int* pitch);
bool ColorFill(Surface* surface, const GpuRect* rect, uint32_t argb);
// Copy with point sampling between GPU surfaces; null rectangles mean whole.
bool StretchRect(Surface* src, const GpuRect* srcRect, Surface* dest, const GpuRect* destRect);
// Copies a GPU surface into a CPU surface of the same size.
bool GetRenderTargetData(Surface* src, Surface* dest);
bool SetRenderTarget(Surface* surface);
Surface* GetRenderTarget();

// --- drawing --------------------------------------------------------------
void BeginScene();
void EndScene();
// Clears the current render target to an ARGB colour.
bool Clear(uint32_t argb);
// Draws vertices in the layout of the current fvf.
bool DrawPrimitiveUP(int type, uint32_t primitiveCount, const void* vertices, uint32_t stride);
// Shows the back buffer on the window, scaled and letterboxed to the drawable.
int32_t Present();
// Confines the mouse to a back-buffer rectangle, or frees it (null).
void ClipCursor(const GpuRect* rect);

}  // namespace platform::gpu

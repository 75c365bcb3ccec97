// The display device: start-up, texture and surface creation, presentation
// and the device-loss path, with the vertex and pixel types that every
// drawing caller shares. The draw-mode word is in graphics/draw_mode.h, the
// pixel uploads and read-back in graphics/display_pixels.h, the start-up
// check in graphics/display_self_test.h.
#pragma once

#include <cstdint>

namespace platform::gpu {
struct Texture;
struct Surface;
struct GlContext;
struct GlDevice;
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

extern platform::gpu::GlContext* g_D3D;       // the context; null when there is none
extern platform::gpu::GlDevice* g_D3DDevice;  // the device; null when there is none
extern uint32_t g_BackBufferFormat;
extern uint32_t g_TextureFormat;
extern uint32_t g_BackBufferWidth;
extern uint32_t g_BackBufferHeight;
extern DisplaySurface* g_CaptureSurface;
extern DisplayTexture* g_StagingTextures[5];  // 16, 32, 64, 128, 256
extern uint32_t g_PixelShaders[7];
extern uint32_t g_DrawModeCache;
extern uint32_t g_SamplerFlagsCache;
extern uint32_t g_SamplerCountCache;
extern DisplayTexture* g_BoundTexture;
extern int g_RenderTargetLevel;
// The largest texture edge the device takes (0 without a device).
extern int g_MaxTextureSize;
extern uint8_t g_PresentParity;
extern uint32_t g_AntialiasedLines;
// Set from the start of a device reset until every resource is back; the
// device reports itself not reset meanwhile, so that the reset is asked for
// again.
extern uint8_t g_DeviceRestorePending;

// Start and stop. InitDirect3D: 0 ready, 1 device unsuitable, 2 failed.
int InitDirect3D(int fullscreen);
int ShutdownDirect3D();
int32_t ChooseDeviceFormats();
int32_t CreateDeviceWindowed();
int CreateDeviceFullscreen();
bool FindDisplayMode(int kind, uint32_t* width, uint32_t* height, uint32_t* refresh);

// Textures and surfaces.
DisplayTexture* CreateSquareTexture(int size, int renderTarget);
DisplayTexture* CreateRenderTargetTexture(int width, int height);
DisplaySurface* CreateOffscreenSurface(int width, int height, int defaultPool);
void FillSurface(DisplaySurface* surface, uint32_t colour);
// Give back what the creators above made (null is ignored).
void ReleaseDisplayTexture(DisplayTexture* texture);
void ReleaseDisplaySurface(DisplaySurface* surface);

// Presentation.
void PresentBackBuffer();
void PresentIfParityClear();
void ResetPresentParity();

// Device loss.
int32_t TestDeviceCooperative();
void ReleaseDeviceResources();
bool RecreateDeviceResources();

void DrawScreenBorders();
void RestoreDisplayMode();
int ResetDisplayDevice(int force);
int32_t CheckDisplayDevice();

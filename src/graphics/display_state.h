// The display device's state: the context and device, the back buffer's
// formats and size, the capture surface and staging textures, the shaders,
// the draw-state caches and the device-loss flag. Kept apart from the
// display layer's functions so that the drawing units below it can read
// them without pulling the device in.
#pragma once

#include <cstdint>

#include "graphics/display_types.h"

namespace platform::gpu {
struct GlContext;
struct GlDevice;
}  // namespace platform::gpu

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

/*
 * Defines the state that device start-up, drawing and read-back share. Pointers start null, which
 * the functions using them take as no device; InitDirect3D fills them and ReleaseEverything clears
 * the device, context and surfaces again.
 */
#include "graphics/display_state.h"

platform::gpu::GlContext* g_D3D = nullptr;
platform::gpu::GlDevice* g_D3DDevice = nullptr;
uint32_t g_BackBufferFormat = 0;
uint32_t g_TextureFormat = 0;
uint32_t g_BackBufferWidth = 0;
uint32_t g_BackBufferHeight = 0;
DisplaySurface* g_CaptureSurface = nullptr;
DisplayTexture* g_StagingTextures[5] = {};
uint32_t g_PixelShaders[7] = {};
uint32_t g_DrawModeCache = 0xFFFFFFFFu;
uint32_t g_SamplerFlagsCache = 0xFFFFFFFFu;
uint32_t g_SamplerCountCache = 0xFFFFFFFFu;
DisplayTexture* g_BoundTexture = nullptr;
int g_RenderTargetLevel = 0;
int g_MaxTextureSize = 0;
uint8_t g_PresentParity = 0;
uint32_t g_AntialiasedLines = 0;
uint8_t g_DeviceRestorePending = 0;

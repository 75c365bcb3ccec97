// The display device: start-up, texture and surface creation, presentation
// and the device-loss path. The device's globals are in
// graphics/display_state.h, the vertex and pixel types that every drawing
// caller shares in graphics/display_types.h, the draw-mode word in
// graphics/draw_mode.h, the pixel uploads and read-back in
// graphics/display_pixels.h, the start-up check in
// graphics/display_self_test.h.
#pragma once

#include <cstdint>

#include "graphics/display_state.h"
#include "graphics/display_types.h"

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

// The renderer's part of a display reset, registered when graphics start:
// the device back-end drops what lives on the device and restores it, the
// software back-end sets its display mode again. Returns 1 when the display
// is back.
using DisplayResetCallback = int (*)(int force);
void RegisterDisplayResetCallback(DisplayResetCallback callback);

void DrawScreenBorders();
void RestoreDisplayMode();
int ResetDisplayDevice(int force);
int32_t CheckDisplayDevice();

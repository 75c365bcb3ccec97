// Frame renderer state read by the display layer, and the frame steps the
// script's frame step calls.
#pragma once

#include <cstdint>

#include "core/rect.h"
#include "platform/window.h"

extern uint32_t g_RenderBackend;  // 1 device, 3 or 4 software; bit 31 full screen
extern int g_GraphicsReady;

// Drops what lives on the device and restores it after a loss or a mode change.
int HandleDeviceLost(int force);

// Runs the per-frame animations once per skipped frame plus once and draws.
void RedrawScreen(uint32_t skipped);
void FinishTransition();
void FinishScreenEffect();

// Renderer start and stop (the mode word: bit 31 full screen, low bits the
// back-end), presenting and repainting.
int InitGraphics(platform::WindowHandle window, const char* caption, uint32_t mode);
void ShutdownGraphics();
void PresentScreen(platform::WindowHandle window);
bool RepaintScreenRect(const Rect& rect);
void BeginSceneAndClear();
void EndSceneWithOverlays(int overlays);

// The frame renderer: graphics start and stop, the per-frame updates, the
// object table drawn in five priority bands with the other subsystems'
// layers between them, overlays, the frame end, thumbnails and the
// device-loss path.
#pragma once

#include <cstdint>

#include "core/rect.h"
#include "graphics/display_layer.h"
#include "graphics/object_drawing.h"
#include "graphics/render_hooks.h"
#include "graphics/render_state.h"
#include "platform/window.h"

// Start and stop (the mode word: bit 31 full screen, low bits the back-end).
int InitGraphics(platform::WindowHandle window, const char* caption, uint32_t mode);
void ShutdownGraphics();
void InitVertexScratch();

// Frames. The updates are what a frame that advances time runs before it draws.
void RunFrameUpdates();
int RenderFrame(int advance, int tableSelector, int map);
int DrawAllObjects(int tableSelector, int map);
void DrawAllObjectsForCapture(int tableSelector);
int RenderCaptureFrame(int tableSelector);
void BeginSceneAndClear();
void EndSceneWithOverlays(int overlays);
void EndSceneWithBorders();
// Collection of deleted objects, the state copy and the text-sprite sweep.
void FinishFrame();
// Runs the per-frame animations once per skipped frame plus once and draws.
void RedrawScreen(uint32_t skipped);
void FinishTransition();
void FinishScreenEffect();
void PresentScreen(platform::WindowHandle window);
bool RepaintScreenRect(const Rect& rect);
void RepaintFrameD3D(int fullscreen);

// Objects in a priority range, and the thumbnail scene.
void DrawObjectRange(int32_t low, int32_t high);
int DrawThumbnailObjects(int width, int height);

// Drops what lives on the device and restores it after a loss or a mode change.
int HandleDeviceLost(int force);
// Hands the display layer the renderer's part of a display reset (the
// device-loss chain, or the software back-end's display mode); graphics
// start does it.
void RegisterDisplayReset();

// The GL context ("the Direct3D object"): made on the main window or on a
// hidden window of its own, the display modes, and presentation of the back
// buffer.
#pragma once

#include <cstdint>

#include "platform/gl_types.h"
#include "platform/window.h"

struct SDL_Window;

namespace platform::gpu {

struct GlContext;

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

// Shows the back buffer on the window, scaled and letterboxed to the drawable.
int32_t Present();
// Confines the mouse to a back-buffer rectangle, or frees it (null).
void ClipCursor(const GpuRect* rect);

}  // namespace platform::gpu

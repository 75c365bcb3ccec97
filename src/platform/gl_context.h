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
// A new picture for `texture`, given from its top down in bands of rows
// (top, rows: as TextureRowSink), that is shown next as the whole window:
// while the window shows the texture whole at its size, each band goes
// straight to the window, and the texture is written by `fill` only when
// something first needs its pixels; a present of the texture then copies
// nothing. False, with nothing done, otherwise: the caller writes the band
// into the texture. On the drawing thread.
bool ShowRowsOnWindow(Texture* texture, const uint8_t* pixels, int pitch, int top, int rows, TextureFill fill,
                      void* fillContext);
// A texture going away or losing its storage is no longer what the window holds.
void ForgetShownTexture(Texture* texture);
// Confines the mouse to a back-buffer rectangle, or frees it (null).
void ClipCursor(const GpuRect* rect);

}  // namespace platform::gpu

// The SDL window behind a window handle, for the other platform units that
// draw into it (the GL device makes its context on it).
#pragma once

#include <SDL.h>

#include "platform/window.h"

namespace platform {

SDL_Window* GetSdlWindow(WindowHandle window);
// False when video runs on a driver that shows nothing (no display).
bool HasVisibleDisplay();
// The window's size in points and its drawable's in pixels as the display
// really has them, which is not always what SDL last heard (a full-screen
// window that no window manager resized). A drawable of no size is taken
// to be the window's.
void GetShownSize(SDL_Window* window, int* windowWidth, int* windowHeight, int* drawableWidth, int* drawableHeight);

}  // namespace platform

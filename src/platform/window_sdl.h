// The SDL window behind a window handle, for the other platform units that
// draw into it (the GL device makes its context on it).
#pragma once

#include <SDL.h>

#include "platform/window.h"

namespace platform {

SDL_Window* GetSdlWindow(WindowHandle window);

}  // namespace platform

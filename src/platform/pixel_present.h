// Showing a CPU-drawn frame on a window without a GL context (the software
// back-end), and the desktop mode of the window's display.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace platform {

// Copies width x height ARGB pixels to the window, scaled and letterboxed to
// its size like the GL presenter. False without the window or its surface.
bool PresentPixelFrame(WindowHandle window, const uint32_t* pixels, int width, int height);

// Size, bits per pixel and refresh rate (0 when unknown) of the desktop
// mode of the display that holds the window (the first display when none).
bool GetDesktopDisplayMode(WindowHandle window, uint32_t* width, uint32_t* height, uint32_t* bitsPerPixel,
                           uint32_t* refresh);

}  // namespace platform

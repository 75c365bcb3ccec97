// Where the main window goes: the stored position unless it lies off the
// desktop, in which case it is centred by the rule of the moment.
#pragma once

#include <cstdint>

#include "platform/window.h"

// At start: off the desktop when x or y is negative or not inside it; centred
// with y at two fifths of the free height. Returns true when it re-centred.
bool PlaceStartupWindow(const platform::WindowRect& desktop, int32_t* x, int32_t* y);
// On leaving full screen: allows x down to -1280, centres y in the middle.
bool PlaceAfterFullscreen(const platform::WindowRect& desktop, int32_t* x, int32_t* y);

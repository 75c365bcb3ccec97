#include "graphics/frame_reuse.h"

FrameReuseHooks g_FrameReuseHooks{};

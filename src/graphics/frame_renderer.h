// Frame renderer state read by the display layer.
#pragma once

#include <cstdint>

extern uint32_t g_RenderBackend;  // 1 device, 3 or 4 software; bit 31 full screen
extern int g_GraphicsReady;

// Drops what lives on the device and restores it after a loss or a mode change.
int HandleDeviceLost(int force);

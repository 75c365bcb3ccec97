// The draw and the clear as GL receives them: the render-state record
// turned into GL state for one draw into one target. The frame list sends
// its recorded draws through these; they are built with the device
// (gl_device.cpp), below every other device file but the records.
#pragma once

#include <cstdint>

#include "platform/gl_types.h"

namespace platform::gpu {

// The draw itself and the clear itself, with a given state into a given
// target, as the frame list sends them on (mode: a GL primitive mode).
void IssueDraw(const DeviceState& s, Surface* target, uint32_t mode, uint32_t count, const void* vertices,
               uint32_t stride);
void IssueClear(Surface* target, uint32_t argb);
// glClear of the bound frame buffer (within any scissor) to an ARGB colour;
// the back buffer's alpha is cleared to 1 whatever the colour's.
void ClearTo(const Surface* target, uint32_t argb);
// Binds a frame buffer for drawing (0: none) and sets a full viewport.
void BindDrawFramebuffer(uint32_t fbo, int width, int height);
// Whether draws and clears write alpha (red, green and blue always are). Off
// for the back buffer, whose alpha stays the 1 its clears give it.
void SetAlphaWrites(bool on);

}  // namespace platform::gpu

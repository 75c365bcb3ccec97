// The back buffer's frame list: its draws are kept from a full clear until
// GL needs them, so that a frame repeating the picture already there is
// neither drawn nor presented again.
#pragma once

#include <cstdint>

#include "platform/gl_frame_stats.h"

namespace platform::gpu {

// The next Present shows the back buffer even when it did not change (the
// window's contents were lost).
void InvalidatePresent();
// Moves on whenever a texture's or a program's contents or the back
// buffer's picture change; the same value means the same picture sources.
uint64_t PictureSourceSerial();

// --- shared with the other device files (src/platform/gl_*.cpp) -----------
void RecordClear(uint32_t argb);
// mode: the GL primitive mode; count vertices of stride bytes.
void RecordDraw(uint32_t mode, uint32_t count, const void* vertices, uint32_t stride);
// Sends what the pending list holds to GL, unless it repeats the picture the
// back buffer already has. Every GL operation other than a recorded one
// calls this first, so GL sees the engine's calls in their order.
void FlushPending();
void DiscardPending();
// A texture's or a program's contents changed: no earlier picture repeats.
void NoteContentChange();
// True when the window already shows the back buffer as it is.
bool PresentIsCurrent(int drawableWidth, int drawableHeight);
void NotePresented(int drawableWidth, int drawableHeight);

}  // namespace platform::gpu

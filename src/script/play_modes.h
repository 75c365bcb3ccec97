// Skip and auto modes: the play-mode word that the frame, the message
// commands and the keys read, and the buttons bound to show each mode.
// Window thread only.
#pragma once

#include <cstdint>

// Bits 0-3 skip kinds (bit 0 everything, bit 1 read text, bit 2 Ctrl held),
// 0x40 and 0x80 skip options that outlive choices, bit 11 (0x800) auto mode.
extern uint32_t g_PlayModeFlags;
constexpr uint32_t kPlayModeSkipMask = 0xF;
constexpr uint32_t kPlayModeSkipAll = 0x1;
constexpr uint32_t kPlayModeSkipRead = 0x2;
constexpr uint32_t kPlayModeSkipLowByte = 0xFF;
constexpr uint32_t kPlayModeSkipOptions = 0xF0;
constexpr uint32_t kPlayModeRearmReadSkip = 0x40;
constexpr uint32_t kPlayModeSkipChoices = 0x80;
constexpr uint32_t kPlayModeAuto = 0x800;
// The window's own changes of the mode bits (Ctrl released, the skip command).
inline void SetPlayModeBits(uint32_t bits) { g_PlayModeFlags |= bits; }
inline void ClearPlayModeBits(uint32_t bits) { g_PlayModeFlags &= ~bits; }

// 1 while the message being shown has not been read before.
extern int32_t g_UnreadMessageShown;

void ControlSkipMode(int32_t code, int32_t arg);
void ControlAutoMode(int32_t code, int32_t arg);

// Neither skip nor auto mode, no button bound, the current message unread.
void ResetPlayModes();

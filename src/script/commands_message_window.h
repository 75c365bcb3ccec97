// State of the message-window commands.
#pragma once

#include <cstdint>

// Bit 0 append mode (messages follow each other in the message window, names
// inline); bit 8 show the message window first when it is hidden.
extern uint32_t g_MessageFlags;
constexpr uint32_t kMessageFlagAppend = 0x1;
constexpr uint32_t kMessageFlagShowWindowFirst = 0x100;

constexpr int kWindowSlots = 5;
constexpr int kMessageWindowHoverAreas = 32;
// The button group shown and hidden with the message window; -1 none.
extern int32_t g_MessageWindowButtonGroup;
constexpr int32_t kNoMessageWindowButtonGroup = -1;
extern int32_t g_MessageWindowHoverAreas[kMessageWindowHoverAreas];
extern int32_t g_NameWindowIds[kWindowSlots];
extern int32_t g_MessageWindowIds[kWindowSlots];
// No flags, no button group or hover areas, every window slot -1.
void ResetMessageWindowCommands();

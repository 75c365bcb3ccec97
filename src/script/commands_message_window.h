// State of the message-window commands.
#pragma once

#include <cstdint>

// Bit 0 append mode (messages follow each other in the message window, names
// inline); bit 8 show the message window first when it is hidden.
extern uint32_t g_MessageFlags;
constexpr uint32_t kMessageFlagAppend = 0x1;
constexpr uint32_t kMessageFlagShowWindowFirst = 0x100;

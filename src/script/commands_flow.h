// State kept by the flow commands.
#pragma once

#include <cstdint>

// Frame time from which the auto-click command may post its click.
extern uint32_t g_AutoClickTime;

// Values and title the script gives the next save (shown by the save screens).
constexpr int kSaveInfoValueCount = 8;  // entries 0-6 are used
constexpr int kSaveTitleSize = 256;
extern int32_t g_SaveInfoValues[kSaveInfoValueCount];
extern char g_SaveTitle[kSaveTitleSize];
// No auto-click time, save-info values or save title.
void ResetFlowCommands();

// The comparison kind of 0x01002803 that compares the save title.
constexpr int32_t kCompareSaveTitleKind = 0x1000D;

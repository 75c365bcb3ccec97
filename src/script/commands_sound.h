// State of the sound and movie commands.
#pragma once

#include <cstdint>

constexpr int kLoopingSeEntries = 9;
extern int32_t g_CurrentBgm;  // file index, bit 31 looping
extern int32_t g_LoopingSeFiles[kLoopingSeEntries];  // 0 free
extern int32_t g_LoopingSeIds[kLoopingSeEntries];    // -1 none
// No music and every looping-effect entry free.
void ResetSoundCommands();

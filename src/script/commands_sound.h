// State of the sound and movie commands.
#pragma once

#include <cstdint>

constexpr int kLoopingSeEntries = 9;
// Sound-effect ids a script may choose whose files are remembered.
constexpr int kNumberedSeEntries = 256;
extern int32_t g_CurrentBgm;                         // file index in bits 0-27, bit 30 paused, bit 31 looping
extern int32_t g_LoopingSeFiles[kLoopingSeEntries];  // 0 free
extern int32_t g_LoopingSeIds[kLoopingSeEntries];    // -1 none
// The file each script-chosen effect id was last loaded from (0 none).
extern int32_t g_NumberedSeFiles[kNumberedSeEntries];
// No music and every looping-effect entry free.
void ResetSoundCommands();
void ClearLoopingSoundEffects();
// Starts the music and the looping effects that the state above records (after a load).
void RestartSavedSound();

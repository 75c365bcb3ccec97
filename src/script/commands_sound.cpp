// The sound commands' state, kept until the commands exist.
#include "script/commands_sound.h"

int32_t g_CurrentBgm;
int32_t g_LoopingSeFiles[kLoopingSeEntries];
int32_t g_LoopingSeIds[kLoopingSeEntries];

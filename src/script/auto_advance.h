// The auto-advance wait: how long auto mode waits on a page, from the
// characters shown, the voice and the settings. Window thread only.
#pragma once

#include <cstdint>

// Auto mode: mode 0 clears, 1 a message starts, 2 text was appended, 4 the
// settings changed; sets g_AutoWaitMs.
void SetAutoAdvanceWait(int32_t mode, int32_t voiceMs, int32_t characters);
// The page wait of auto mode where no message length applies.
int32_t GetAutoWaitMs();

// Forgets the message being waited on.
void ResetAutoAdvance();

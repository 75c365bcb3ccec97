#include "sound/sound_state.h"

#include "sound/sound_requests.h"

// The duck ratios go back to none; the thread and its device stay up.
void ResetSoundState() { ResetSoundRequests(); }

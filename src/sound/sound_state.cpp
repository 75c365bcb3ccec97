#include "sound/sound_state.h"

// Nothing to reset until the sound thread keeps channels.
void ResetSoundState() {}

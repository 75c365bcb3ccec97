// The effects folder's play state as a whole: the weather and the sprite
// field. Loaded plug-ins are the process's and stay loaded.
#pragma once

void ResetEffectsState();

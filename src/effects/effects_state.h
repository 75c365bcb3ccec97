// The effects folder's play state as a whole: the weather, the sprite field,
// a running transition or screen effect, and the frame bars. Loaded plug-ins
// are the process's and stay loaded.
#pragma once

void ResetEffectsState();

// The sound folder's play state as a whole. The output device and the sound
// thread belong to the process and stay up; the requests keep nothing yet.
#pragma once

void ResetSoundState();

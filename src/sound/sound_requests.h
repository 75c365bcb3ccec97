// Requests to the sound thread.
#pragma once

#include <cstdint>

// Stops a voice (-1 every voice) with a fade-out of fadeMs.
void StopVoice(int32_t fadeMs, int32_t voice);

// The transition plug-in host.
#pragma once

#include <cstdint>

// Loads the named plug-in into a slot; 1 when it loaded.
int LoadEffectPlugin(int32_t slot, const char* name);

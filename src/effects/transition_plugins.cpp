// Stand-in until plug-ins load: no slot takes a module.
#include "effects/transition_plugins.h"

int LoadEffectPlugin(int32_t, const char*) { return 0; }

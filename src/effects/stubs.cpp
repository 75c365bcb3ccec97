// Stand-ins for transitions and effects that are not built yet: each ends at
// its first step.
#include "effects/frame_bars.h"
#include "effects/screen_effect.h"
#include "effects/transition_plugins.h"
#include "effects/transitions.h"
#include "effects/weather.h"

int StepTransition(int32_t, int32_t) { return 1; }
int StepScreenEffect(int32_t) { return 1; }
int UpdateFrameBars(int32_t) { return 1; }

void ClearSnow() {}
void ClearPetals() {}
void ClearRain() {}
int LoadEffectPlugin(int32_t, const char*) { return 0; }

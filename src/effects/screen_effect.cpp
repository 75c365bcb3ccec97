// Stand-in until the screen effect exists: it ends at its first step.
#include "effects/screen_effect.h"

int StepScreenEffect(int32_t) { return 1; }

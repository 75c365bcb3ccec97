// Stand-in until transitions exist: each ends at its first step.
#include "effects/transitions.h"

int StepTransition(int32_t, int32_t) { return 1; }

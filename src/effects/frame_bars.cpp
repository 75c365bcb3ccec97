// Stand-in until frame bars exist: they end at their first step.
#include "effects/frame_bars.h"

int UpdateFrameBars(int32_t) { return 1; }

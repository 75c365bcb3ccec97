// Screen transitions.
#pragma once

#include <cstdint>

// Draws the transition's frame at now; 1 when it has reached its end.
int StepTransition(int32_t start, int32_t now);

// The two-phase screen effect.
#pragma once

#include <cstdint>

// Draws the effect's frame at now; 1 when it has ended.
int StepScreenEffect(int32_t now);

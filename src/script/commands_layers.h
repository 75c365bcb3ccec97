// State of the layer commands.
#pragma once

#include <cstdint>

#include "core/capacities.h"

extern int32_t g_ReplaceCharacterPending[kContextLevels];
extern int32_t g_ReplaceBackgroundPending[kContextLevels];

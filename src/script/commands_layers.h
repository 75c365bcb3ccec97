// State of the layer commands.
#pragma once

#include <cstdint>

#include "base/layer_priorities.h"
#include "core/capacities.h"

extern int32_t g_ReplaceCharacterPending[kContextLevels];
extern int32_t g_ReplaceBackgroundPending[kContextLevels];
// No replacement pending at any level.
void ResetLayerCommands();

struct GraphicObject;
// After a layer was made: deletes the older background or character layers
// of the level when a transition asked for their replacement.
void ReplacePendingLayers(GraphicObject* layer);

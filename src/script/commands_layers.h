// State of the layer commands.
#pragma once

#include <cstdint>

#include "core/capacities.h"

// Priorities, within a context level, of the background and the character
// layers (the ones a transition can ask to replace).
constexpr int32_t kBackgroundPriority = 1;
constexpr int32_t kCharacterPriority = 4;

extern int32_t g_ReplaceCharacterPending[kContextLevels];
extern int32_t g_ReplaceBackgroundPending[kContextLevels];
// No replacement pending at any level.
void ResetLayerCommands();

struct GraphicObject;
// After a layer was made: deletes the older background or character layers
// of the level when a transition asked for their replacement.
void ReplacePendingLayers(GraphicObject* layer);

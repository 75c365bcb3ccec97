// The graphic object table: state bits by priority and link chains.
#pragma once

#include <cstdint>

struct GraphicObject;

// Sets (1) or clears (0) the visible state bit of every object at the priority.
void SetStateBitsAtPriority(int32_t priority, int32_t set);
// Dissolves the link chain through the object; null clears every link.
void ClearObjectLinks(GraphicObject* object);

// The graphic object table: state bits by priority and link chains.
#pragma once

#include <cstdint>

struct GraphicObject;

// Sets (1) or clears (0) the visible state bit of every object at the priority.
void SetStateBitsAtPriority(int32_t priority, int32_t set);
// Dissolves the link chain through the object; null clears every link.
void ClearObjectLinks(GraphicObject* object);

// The first live object with the id; null when none.
GraphicObject* FindObjectById(int32_t id);
// Deletes the object (at the end of the frame) when it is in the table.
void DeleteObject(GraphicObject* object);
// Deletes every object of priority p or above.
void DeleteObjectsFromPriority(int32_t p);
// Creates a layer from a graphic name at priority offset + its own and
// registers it under id (0: a new id); returns the id, 0 on failure.
int32_t CreateNamedObject(const char* name, int32_t positionCode, int32_t id, int32_t priorityOffset);

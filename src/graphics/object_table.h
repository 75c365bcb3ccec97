// The graphic object table: registration and ids, deferred deletion and the
// frame-end collection, the saved states, children, link chains, quads and
// snapshot objects.
#pragma once

#include <cstdint>

#include "core/capacities.h"
#include "graphics/graphic_object.h"

extern GraphicObject* g_ObjectTable[kMaxGraphicObjects];
extern int32_t g_ObjectCount;
extern GraphicObject* g_BackupObjectTable[kMaxGraphicObjects];
extern int32_t g_BackupObjectCount;
extern uint32_t g_ObjectIdSerial;
extern int32_t g_SnapshotObjectCount;

// A zero-filled record with its referrer list and handle, saved state "new"
// and dirty bits 7. Creators fill it in and register it.
GraphicObject* AllocGraphicObject();
ObjectHandle GetObjectHandle(const GraphicObject* object);
// The object, or null once it has been freed.
GraphicObject* ResolveObjectHandle(ObjectHandle handle);

// True for the priorities whose layers are written into save files.
bool TestLayerPriorityClass(int32_t priority);

// Registration: returns the id, 0 when the object could not be registered
// (it is then freed).
uint32_t RegisterObject(GraphicObject* object, uint32_t id);
// Index of the object in the table, -1 when it is not there.
int FindObjectTableIndex(const GraphicObject* object);

// Deletion.
void DeleteObject(GraphicObject* object);
void DeleteObjectDeferred(GraphicObject* object);
void DeleteObjectsAtPriority(int32_t priority);
void DeleteObjectsFromPriority(int32_t priority);
void DeleteObjectsInPriorityWindow(int32_t low, int32_t high);
void DeleteAllObjects();
void DeleteFilterObjects();
void DeleteObjectChildren(GraphicObject* object);
bool DestroyObjectRecord(GraphicObject* object, int now);
void DestroyAllObjects();
// No object and ids counted from 0 again; handles taken before stay dead.
void ResetObjectTable();

// Frame end.
void CollectDeletedObjects();
void SaveAllObjectStates();
void SaveObjectState(GraphicObject* object);

// Tree and chains.
int AddChildObject(GraphicObject* parent, GraphicObject* child, uint32_t flags);
GraphicObject* CloneObjectTree(const GraphicObject* object);
// Clears in a copied record every pointer that only its source may own or
// free (movie, pending load, render target, pixels, children, links).
void DropOwnedPointers(GraphicObject* copy);
int SwapChildForClone(GraphicObject* object, uint32_t index, GraphicObject* newParent);
void LinkObjectAfter(GraphicObject* object, GraphicObject* other);
// Dissolves the link chain through the object; null clears every link.
void ClearObjectLinks(GraphicObject* object);
void ReattachAttachedObjects(GraphicObject* object);
void MarkObjectTreeForSweep(GraphicObject* object);

// Quads: 8 corner coordinates (top-left, top-right, bottom-left,
// bottom-right; x then y of each) and four ARGB colours.
int AddObjectQuad(GraphicObject* object, const int32_t quad[12]);
void ScaleQuadAlpha(const uint32_t source[4], uint32_t destination[4], int32_t alpha);
void SetQuadAlpha(const uint32_t source[4], uint32_t destination[4], int32_t alpha);

// Snapshot objects.
void MarkSnapshotObject(GraphicObject* object);
void UnmarkSnapshotObject(GraphicObject* object);
void ResetSnapshotObjectCount();
bool HasSnapshotObjects();

// Sets (1) or clears (0) the visible state bit of every object at the priority.
void SetStateBitsAtPriority(int32_t priority, int32_t set);

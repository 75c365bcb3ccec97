// The graphic object table: records and their handles, registration and
// ids, deferred deletion and the frame-end collection, the saved states and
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
// Marks the root of the object's tree so that the frame end sweeps its children.
void MarkObjectTreeForSweep(GraphicObject* object);

// Snapshot objects.
void MarkSnapshotObject(GraphicObject* object);
void UnmarkSnapshotObject(GraphicObject* object);
void ResetSnapshotObjectCount();
bool HasSnapshotObjects();

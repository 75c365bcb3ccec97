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

// What the holders of each key do when the object they refer to goes away
// or is replaced. The motion queue and the button groups fill these in.
struct ObjectRefHandlers {
  void (*stopMotions)(void* queue, GraphicObject* object);                       // key 1
  void (*retargetMotions)(void* queue, GraphicObject* from, GraphicObject* to);  // key 1
  void (*removeButton)(void* group, GraphicObject* object);                      // key 2
  void (*retargetButton)(void* group, GraphicObject* from, GraphicObject* to);   // key 2
};
extern ObjectRefHandlers g_ObjectRefHandlers;

// Release of what an object owns in other subsystems (movie player,
// animation controllers), filled in by those subsystems.
struct ObjectOwnedHooks {
  void (*destroyMovie)(CMoviePlayer* player);
  void (*destroyAnim)(CAnimController* controller);
  // Saves the states of objects that live outside the table (frame bars).
  void (*saveExtraStates)();
  // A started player for a movie layer (a movie list file when isList is set;
  // endless when loop is set), with the picture's and its texture's size.
  CMoviePlayer* (*openMovie)(const char* name, int32_t isList, int32_t loop, int32_t* width, int32_t* height,
                             int32_t* textureWidth, int32_t* textureHeight);
};
extern ObjectOwnedHooks g_ObjectOwnedHooks;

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

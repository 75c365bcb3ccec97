// The object table: records and their handles, registration and ids,
// deferred deletion, the frame-end collection and state copy.
#include "graphics/object_table.h"

#include <cstring>
#include <vector>

#include "graphics/graphic_pool.h"
#include "graphics/object_tree.h"
#include "graphics/render_state.h"

// Entries are dense from index 0 with nulls after the count, and RegisterObject inserts by
// ascending priority. Searches stop at the first null, so a gap would hide the entries behind it.
GraphicObject* g_ObjectTable[kMaxGraphicObjects] = {};
int32_t g_ObjectCount = 0;
// The table as it stood at the last SaveAllObjectStates. It shares the records with the live table
// instead of copying them, so freeing a record has to remove it from both.
GraphicObject* g_BackupObjectTable[kMaxGraphicObjects] = {};
int32_t g_BackupObjectCount = 0;
// Supplies the low 20 bits of generated ids; it wraps at kSerialLimit so that it never runs into
// the priority bits above.
uint32_t g_ObjectIdSerial = 0;
// Counts the records that carry kDefFlagSnapshot, kept in step by the mark and unmark functions
// below.
int32_t g_SnapshotObjectCount = 0;
ObjectRefHandlers g_ObjectRefHandlers = {};
// Each hook may be null and is tested before its call.
ObjectOwnedHooks g_ObjectOwnedHooks = {};

namespace {

constexpr uint32_t kSerialLimit = 0x100000;

// Handle slots: a record's slot keeps its generation after the record is
// freed, so every handle taken before resolves to null from then on.
struct HandleSlot {
  GraphicObject* object;
  uint32_t generation;
};
std::vector<HandleSlot> g_HandleSlots;
std::vector<uint32_t> g_FreeHandleSlots;

// Records that DeleteAllObjects took out of the table. They stay alive
// while the backup table still draws them and are freed at the next state
// copy.
std::vector<GraphicObject*> g_RemovedObjects;

bool IsLive(const GraphicObject* o) { return (o->current.flags & (kStateDeleted | kStateNew)) == 0; }

int IndexIn(GraphicObject* const* table, int32_t count, const GraphicObject* object) {
  for (int i = 0; i < count && i < kMaxGraphicObjects; ++i) {
    if (table[i] == nullptr) break;
    if (table[i] == object) return i;
  }
  return -1;
}

bool IsRemoved(const GraphicObject* object) {
  for (GraphicObject* o : g_RemovedObjects) {
    if (o == object) return true;
  }
  return false;
}

// A freed record must leave no pointer behind in the backup table.
void DropFromBackup(const GraphicObject* object) {
  // Compacts in place, so the remaining entries keep their order, then nulls the tail that the
  // shift left behind.
  int out = 0;
  for (int i = 0; i < g_BackupObjectCount && i < kMaxGraphicObjects; ++i) {
    if (g_BackupObjectTable[i] != object) g_BackupObjectTable[out++] = g_BackupObjectTable[i];
  }
  for (int i = out; i < g_BackupObjectCount && i < kMaxGraphicObjects; ++i) g_BackupObjectTable[i] = nullptr;
  g_BackupObjectCount = out;
}

void DropFromRemoved(const GraphicObject* object) {
  for (size_t i = 0; i < g_RemovedObjects.size(); ++i) {
    if (g_RemovedObjects[i] == object) {
      g_RemovedObjects.erase(g_RemovedObjects.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

bool IdInTable(uint32_t id) {
  for (int i = 0; i < g_ObjectCount; ++i) {
    if (g_ObjectTable[i]->id == id) return true;
  }
  return false;
}

// Shifts the later entries down instead of moving the last one into the gap, because the order of
// the table is its priority order.
void RemoveTableEntry(int index) {
  for (int i = index; i + 1 < g_ObjectCount; ++i) g_ObjectTable[i] = g_ObjectTable[i + 1];
  --g_ObjectCount;
  g_ObjectTable[g_ObjectCount] = nullptr;
}

void RemoveFromParent(GraphicObject* object) {
  GraphicObject* parent = object->parent;
  if (!parent) return;
  for (uint32_t i = 0; i < parent->childCount; ++i) {
    if (parent->children[i] != object) continue;
    // Closing the gap at once is what lets callers destroy children[0] again and again until the
    // count is 0.
    for (uint32_t j = i; j + 1 < parent->childCount; ++j) parent->children[j] = parent->children[j + 1];
    --parent->childCount;
    parent->children[parent->childCount] = nullptr;
    break;
  }
  object->parent = nullptr;
}

// Copies the scalars and the geometry rows the object uses.
void CopyState(const GraphicObject* object, const ObjectState& from, ObjectState* to) {
  uint32_t* keepPixels = to->softwarePixels;
  std::memcpy(to, &from, offsetof(ObjectState, geometry));
  to->softwarePixels = keepPixels;
  to->quadCount = object->quadCount;
  int rows = object->quadCount;
  // Point quads are packed four to a row, rounded up: 5 quads take (5 + 3) / 4 = 2 rows. At least
  // one row is copied, and never more than the arrays hold.
  if (object->drawKind == kDrawPointQuad) rows = (rows + 3) / 4;
  if (rows < 1) rows = 1;
  if (rows > kMaxObjectQuads) rows = kMaxObjectQuads;
  const size_t quadBytes = sizeof(QuadRow) * static_cast<size_t>(rows);
  const ObjectGeometry& g = from.geometry;
  ObjectGeometry& d = to->geometry;
  std::memcpy(d.quads, g.quads, quadBytes);
  std::memcpy(d.uvs, g.uvs, quadBytes);
  std::memcpy(d.transformed, g.transformed, quadBytes);
  std::memcpy(d.drawn, g.drawn, sizeof(int32_t) * static_cast<size_t>(rows));
  std::memcpy(d.tiles, g.tiles, sizeof(int32_t) * static_cast<size_t>(rows));
  std::memcpy(d.quadColours, g.quadColours, sizeof(g.quadColours[0]) * static_cast<size_t>(rows));
  std::memcpy(d.drawnColours, g.drawnColours, sizeof(g.drawnColours[0]) * static_cast<size_t>(rows));
}

bool TreeHasDeletedChild(const GraphicObject* o) {
  for (uint32_t i = 0; i < o->childCount; ++i) {
    const GraphicObject* c = o->children[i];
    // Both states are checked because a child deleted since the last state copy is marked only in
    // the current one, and its tree still needs a later sweep.
    if (((c->current.flags | c->saved.flags) & kStateDeleted) || TreeHasDeletedChild(c)) return true;
  }
  return false;
}

}  // namespace

GraphicObject* AllocGraphicObject() {
  auto* o = new GraphicObject{};
  o->refs = new ObjectRefList{};
  o->refs->Init(o);
  o->dirty = kDirtyAll;
  // The mark is in the saved state only. The first SaveObjectState copies the current flags over
  // it, and from then on the saved state holds real values.
  o->saved.flags = kStateNew;
  uint32_t slot;
  if (!g_FreeHandleSlots.empty()) {
    slot = g_FreeHandleSlots.back();
    g_FreeHandleSlots.pop_back();
  } else {
    slot = static_cast<uint32_t>(g_HandleSlots.size());
    g_HandleSlots.push_back({nullptr, 0});
  }
  g_HandleSlots[slot].object = o;
  // Generation 0 is kept for the null handle, so a wrap goes to 1. A fresh slot's first record
  // gets 1, freeing it moves the slot to 2, and the next record there gets 3, so a handle from the
  // first never matches again.
  if (++g_HandleSlots[slot].generation == 0) g_HandleSlots[slot].generation = 1;
  o->handleSlot = slot;
  return o;
}

ObjectHandle GetObjectHandle(const GraphicObject* object) {
  if (!object || object->handleSlot >= g_HandleSlots.size()) return {};
  const HandleSlot& s = g_HandleSlots[object->handleSlot];
  // The slot must still name this very record; otherwise the null handle is returned.
  if (s.object != object) return {};
  return {object->handleSlot, s.generation};
}

GraphicObject* ResolveObjectHandle(ObjectHandle handle) {
  if (handle.generation == 0 || handle.slot >= g_HandleSlots.size()) return nullptr;
  const HandleSlot& s = g_HandleSlots[handle.slot];
  return s.generation == handle.generation ? s.object : nullptr;
}

bool TestLayerPriorityClass(int32_t priority) {
  // Accepts 1 to 34 without 23, 30 and 32: 22 passes, while 23, 0 and 35 do not. Saving and the
  // clearing before a load both use this test, so a change here alters what save files hold.
  return priority >= 1 && priority <= 34 && priority != 23 && priority != 30 && priority != 32;
}

int FindObjectTableIndex(const GraphicObject* object) {
  if (!object) return -1;
  return IndexIn(g_ObjectTable, g_ObjectCount, object);
}

// Takes ownership of the record. When graphics are not running or the table is full the record is
// destroyed and 0 comes back, so the caller must not use its pointer after a 0.
uint32_t RegisterObject(GraphicObject* object, uint32_t id) {
  if (!object) return 0;
  if (!g_GraphicsReady || g_ObjectCount >= kMaxGraphicObjects) {
    DestroyObjectRecord(object, 1);
    return 0;
  }
  if (id != 0) {
    object->id = id;
    for (int i = 0; i < g_ObjectCount; ++i) {
      GraphicObject* holder = g_ObjectTable[i];
      if (holder->id == id && IsLive(holder)) {
        // A top-level holder is only marked, so two entries can share the id until the next
        // collection; finders skip the deleted one. A child holder is destroyed at once and shifts
        // the table, which is why the loop ends here and the insertion place is worked out
        // afterwards.
        DeleteObject(holder);
        break;
      }
    }
  } else {
    // Bit 31 marks a generated id, bits 20 to 30 take the low 11 bits of the priority and the rest
    // is the serial. Priority 5 with serial 7 gives 0x80500007.
    const uint32_t prefix = 0x80000000u | ((static_cast<uint32_t>(object->priority) & 0x7FFu) << 20);
    uint32_t candidate;
    // After the serial wraps, an old object may still hold the candidate, so taken ids are passed
    // over.
    do {
      candidate = prefix | g_ObjectIdSerial;
      g_ObjectIdSerial = (g_ObjectIdSerial + 1) % kSerialLimit;
    } while (IdInTable(candidate));
    object->id = candidate;
  }
  // The new entry goes before the first higher priority and so after its equals. Adding a 3 to
  // priorities 1, 3, 3, 5 puts it at index 3, which keeps equal priorities in order of
  // registration.
  int place = g_ObjectCount;
  for (int i = 0; i < g_ObjectCount; ++i) {
    if (g_ObjectTable[i]->priority > object->priority) {
      place = i;
      break;
    }
  }
  for (int i = g_ObjectCount; i > place; --i) g_ObjectTable[i] = g_ObjectTable[i - 1];
  g_ObjectTable[place] = object;
  ++g_ObjectCount;
  return object->id;
}

void DeleteObject(GraphicObject* object) {
  if (!g_GraphicsReady || FindObjectTableIndex(object) < 0) return;
  DeleteObjectDeferred(object);
}

// Deletion takes several steps: the mark goes into the current state, the next state copy carries
// it to the saved state, and the collection after that frees the record. Until then the pointer
// stays valid, except for children and records that no table holds, which are freed during this
// call.
void DeleteObjectDeferred(GraphicObject* object) {
  // A chained successor cannot be deleted by itself; it goes when its predecessor does.
  if (!object || (object->flags & kObjectChainedSuccessor)) return;
  if (object->defFlags & kDefFlagSnapshot) UnmarkSnapshotObject(object);
  if (GraphicObject* next = object->chainedSuccessor) {
    // The flag has to be cleared first, or the recursive call would refuse the successor.
    next->flags &= ~kObjectChainedSuccessor;
    DeleteObjectDeferred(next);
  }
  if (object->flags & kObjectIsChild) {
    DestroyObjectRecord(object, 1);
    return;
  }
  // A temporary that no table holds would never be collected: free it now.
  if (FindObjectTableIndex(object) < 0 && IndexIn(g_BackupObjectTable, g_BackupObjectCount, object) < 0 &&
      !IsRemoved(object)) {
    DestroyObjectRecord(object, 1);
    return;
  }
  object->current.flags |= kStateDeleted;
  if (object->parent) MarkObjectTreeForSweep(object->parent);
}

void MarkObjectTreeForSweep(GraphicObject* object) {
  if (!object) return;
  while (object->parent) object = object->parent;
  // The flag goes on the root because the collection walks the table and descends from there to
  // reach marked children.
  object->current.flags |= kStateSweepChildren;
}

void DeleteObjectsAtPriority(int32_t priority) {
  if (!g_GraphicsReady) return;
  // Runs from the end because a child is destroyed at once: closing its gap moves only entries
  // that were already visited.
  for (int i = g_ObjectCount - 1; i >= 0; --i) {
    if (g_ObjectTable[i]->priority == priority) DeleteObjectDeferred(g_ObjectTable[i]);
  }
}

void DeleteObjectsFromPriority(int32_t priority) {
  if (!g_GraphicsReady) return;
  for (int i = g_ObjectCount - 1; i >= 0; --i) {
    if (g_ObjectTable[i]->priority >= priority) DeleteObjectDeferred(g_ObjectTable[i]);
  }
}

void DeleteObjectsInPriorityWindow(int32_t low, int32_t high) {
  if (!g_GraphicsReady) return;
  for (int i = g_ObjectCount - 1; i >= 0; --i) {
    const int32_t p = g_ObjectTable[i]->priority;
    // The low end is included and the high end is not: a window of 10 to 20 takes priorities 10 to
    // 19.
    if (p < high && p >= low) DeleteObjectDeferred(g_ObjectTable[i]);
  }
}

void DeleteAllObjects() {
  if (!g_GraphicsReady) return;
  for (int i = g_ObjectCount - 1; i >= 0; --i) {
    GraphicObject* o = g_ObjectTable[i];
    if (!o) continue;
    DeleteObjectDeferred(o);
    // Children were freed at once; every other entry stays alive for the
    // backup frame and is freed after the next state copy.
    if (!IsRemoved(o)) g_RemovedObjects.push_back(o);
  }
  for (int i = 0; i < kMaxGraphicObjects; ++i) g_ObjectTable[i] = nullptr;
  g_ObjectCount = 0;
  ResetSnapshotObjectCount();
}

// Picks the objects that have a chained successor; the deferred delete then takes the successor
// along.
void DeleteFilterObjects() {
  if (!g_GraphicsReady) return;
  for (int i = g_ObjectCount - 1; i >= 0; --i) {
    if (g_ObjectTable[i]->chainedSuccessor) DeleteObjectDeferred(g_ObjectTable[i]);
  }
}

void DeleteObjectChildren(GraphicObject* object) {
  if (!object) return;
  if (object->flags & kObjectIsChild) {
    while (object->childCount > 0) DestroyObjectRecord(object->children[0], 1);
    return;
  }
  // For a top-level object the children are only marked, so the frame held in the saved state can
  // still use them. The sweep frees them once a state copy has carried the marks over.
  for (uint32_t i = 0; i < object->childCount; ++i) object->children[i]->current.flags |= kStateDeleted;
  MarkObjectTreeForSweep(object);
}

// Returns true when the record was freed, after which the pointer is dead. With now set to 0 it
// frees only what the saved state marks as deleted; an unmarked object stays and its children are
// searched in the same way.
bool DestroyObjectRecord(GraphicObject* object, int now) {
  if (!object) return false;
  if (!now && !(object->saved.flags & kStateDeleted)) {
    for (uint32_t i = 0; i < object->childCount;) {
      // The index advances only past a child that stayed, since a freed one has already pulled its
      // next sibling into this place.
      if (!DestroyObjectRecord(object->children[i], 0)) ++i;
    }
    return false;
  }
  while (object->childCount > 0) DestroyObjectRecord(object->children[0], 1);
  // Asynchronous object loads are never started, so no record is pending.
  object->pendingLoad = nullptr;
  if (object->defFlags & kDefFlagSnapshot) UnmarkSnapshotObject(object);
  if (object->movie && g_ObjectOwnedHooks.destroyMovie) g_ObjectOwnedHooks.destroyMovie(object->movie);
  object->movie = nullptr;
  for (CAnimController*& a : object->anim) {
    if (a && g_ObjectOwnedHooks.destroyAnim) g_ObjectOwnedHooks.destroyAnim(a);
    a = nullptr;
  }
  // Children too: a layer can follow a child, and must not keep its pointer.
  ReattachAttachedObjects(object);
  RemoveFromParent(object);
  LinkObjectAfter(object, nullptr);
  if (object->refs) {
    object->refs->Clear();
    delete object->refs;
    object->refs = nullptr;
  }
  delete[] object->saved.softwarePixels;
  // The two states may share one buffer, which must be freed only once.
  if (object->current.softwarePixels != object->saved.softwarePixels) delete[] object->current.softwarePixels;
  if (object->image) ReleaseGraphicImage(object->image);
  delete[] object->children;

  // Nothing may point at the record once it is gone.
  const int index = FindObjectTableIndex(object);
  // An object outside the table has index -1 and leaves the table as it is.
  if (index >= 0) RemoveTableEntry(index);
  DropFromBackup(object);
  DropFromRemoved(object);
  for (int i = 0; i < g_ObjectCount; ++i) {
    GraphicObject* o = g_ObjectTable[i];
    // Clears the predecessor's link, so a later delete of it does not follow a freed pointer.
    if (o->chainedSuccessor == object) o->chainedSuccessor = nullptr;
  }
  if (object->handleSlot < g_HandleSlots.size() && g_HandleSlots[object->handleSlot].object == object) {
    HandleSlot& s = g_HandleSlots[object->handleSlot];
    s.object = nullptr;
    // Raising the generation before the slot goes on the free list invalidates every handle to
    // this record, even before the slot is used again.
    if (++s.generation == 0) s.generation = 1;
    g_FreeHandleSlots.push_back(object->handleSlot);
  }
  delete object;
  return true;
}

void DestroyAllObjects() {
  while (g_ObjectCount > 0) DestroyObjectRecord(g_ObjectTable[g_ObjectCount - 1], 1);
  while (!g_RemovedObjects.empty()) DestroyObjectRecord(g_RemovedObjects.back(), 1);
  // Wipes both tables in full, so nothing is left past the counts either.
  for (int i = 0; i < kMaxGraphicObjects; ++i) {
    g_ObjectTable[i] = nullptr;
    g_BackupObjectTable[i] = nullptr;
  }
  g_ObjectCount = 0;
  g_BackupObjectCount = 0;
  ResetSnapshotObjectCount();
}

void ResetObjectTable() {
  DestroyAllObjects();
  // Generated ids start over, so an id kept from before the reset can name a different object
  // afterwards; handles do not have this problem.
  g_ObjectIdSerial = 0;
  // The handle slots keep their generations: a handle kept from before
  // must not come to name a new object.
}

void CollectDeletedObjects() {
  if (!g_GraphicsReady) return;
  for (int i = 0; i < g_ObjectCount;) {
    GraphicObject* o = g_ObjectTable[i];
    // Only the saved state is consulted. An object marked after the last state copy therefore
    // survives this pass and goes in the next one.
    if (o->saved.flags & kStateDeleted) {
      DestroyObjectRecord(o, 1);  // also closes the gap in the table
      continue;
    }
    if (o->saved.flags & kStateSweepChildren) {
      DestroyObjectRecord(o, 0);
      // Once every marked child is gone the tree needs no more sweeps.
      if (!TreeHasDeletedChild(o)) o->current.flags &= ~kStateSweepChildren;
    }
    // Frees a buffer that only the saved state still holds; one shared with the current state is
    // in use and stays.
    if (o->saved.softwarePixels && o->saved.softwarePixels != o->current.softwarePixels) {
      delete[] o->saved.softwarePixels;
      o->saved.softwarePixels = nullptr;
    }
    ++i;
  }
}

void SaveObjectState(GraphicObject* object) {
  if (!object) return;
  // Children are copied with their parent, so a whole tree changes to the new state together.
  for (uint32_t i = 0; i < object->childCount; ++i) SaveObjectState(object->children[i]);
  CopyState(object, object->current, &object->saved);
}

void SaveAllObjectStates() {
  if (!g_GraphicsReady) return;
  // Copies the full array and not just the live count, so the nulls overwrite entries left from a
  // longer table.
  for (int i = 0; i < kMaxGraphicObjects; ++i) g_BackupObjectTable[i] = g_ObjectTable[i];
  g_BackupObjectCount = g_ObjectCount;
  for (int i = 0; i < g_ObjectCount; ++i) {
    // An object with a load pending is not copied and so keeps its earlier saved state.
    if (!g_ObjectTable[i]->pendingLoad) SaveObjectState(g_ObjectTable[i]);
  }
  if (g_ObjectOwnedHooks.saveExtraStates) g_ObjectOwnedHooks.saveExtraStates();
  // The backup frame no longer draws what DeleteAllObjects removed.
  while (!g_RemovedObjects.empty()) DestroyObjectRecord(g_RemovedObjects.back(), 1);
}

void MarkSnapshotObject(GraphicObject* object) {
  // Marking twice counts once, since the flag itself records that the object has been counted.
  if (!object || (object->defFlags & kDefFlagSnapshot)) return;
  object->defFlags |= kDefFlagSnapshot;
  ++g_SnapshotObjectCount;
}

void UnmarkSnapshotObject(GraphicObject* object) {
  if (!object || !(object->defFlags & kDefFlagSnapshot)) return;
  object->defFlags &= ~kDefFlagSnapshot;
  // ResetSnapshotObjectCount zeroes the count without clearing flags on records, so a later unmark
  // can arrive at 0 and must not take it below.
  if (g_SnapshotObjectCount > 0) --g_SnapshotObjectCount;
}

void ResetSnapshotObjectCount() { g_SnapshotObjectCount = 0; }

bool HasSnapshotObjects() { return g_SnapshotObjectCount > 0; }

// Children, deep copies, link chains, quads and the referrer lists of
// graphic objects.
#include "graphics/object_tree.h"

#include <cstring>
#include <new>

#include "graphics/graphic_pool.h"
#include "graphics/object_table.h"

// A copy never keeps what only its source may own or free.
void DropOwnedPointers(GraphicObject* copy) {
  copy->pendingLoad = nullptr;
  copy->movie = nullptr;
  copy->chainedSuccessor = nullptr;
  copy->flags &= ~kObjectChainedSuccessor;
  copy->savedRenderTarget = nullptr;
  copy->current.softwarePixels = nullptr;
  copy->saved.softwarePixels = nullptr;
  copy->parent = nullptr;
  copy->attachedTo = nullptr;
  copy->linkNext = copy->linkPrev = nullptr;
  copy->children = nullptr;
  copy->childCount = copy->childCapacity = 0;
  for (CAnimController*& a : copy->anim) a = nullptr;
}

namespace {

constexpr uint32_t kGrowStep = 10;

bool GrowChildren(GraphicObject* parent) {
  if (parent->childCapacity != 0 && parent->childCapacity != parent->childCount + 1) return true;
  const uint32_t capacity = parent->childCapacity + kGrowStep;
  auto* array = new (std::nothrow) GraphicObject*[capacity]();
  if (!array) return false;
  for (uint32_t i = 0; i < parent->childCount; ++i) array[i] = parent->children[i];
  delete[] parent->children;
  parent->children = array;
  parent->childCapacity = capacity;
  return true;
}

void InsertChild(GraphicObject* parent, GraphicObject* child, uint32_t place) {
  for (uint32_t i = parent->childCount; i > place; --i) parent->children[i] = parent->children[i - 1];
  parent->children[place] = child;
  ++parent->childCount;
}

GraphicObject* CopyTree(const GraphicObject* source, GraphicObject* parent) {
  GraphicObject* copy = AllocGraphicObject();
  const uint32_t slot = copy->handleSlot;
  ObjectRefList* refs = copy->refs;
  std::memcpy(static_cast<void*>(copy), source, sizeof(GraphicObject));
  copy->handleSlot = slot;
  // Only the image is shared (by its pool count); what else the source owns
  // stays with it.
  if (copy->image) AddRefGraphicImage(copy->image);
  DropOwnedPointers(copy);
  copy->parent = parent;
  // A deep copy gets an empty referrer list of its own.
  copy->refs = refs;
  refs->Init(copy);
  copy->childCount = 0;
  copy->childCapacity = source->childCount + 1;
  copy->children = new GraphicObject*[copy->childCapacity]();
  for (uint32_t i = 0; i < source->childCount; ++i)
    copy->children[copy->childCount++] = CopyTree(source->children[i], copy);
  return copy;
}

}  // namespace

int AddChildObject(GraphicObject* parent, GraphicObject* child, uint32_t flags) {
  if (!parent || !child) return 0;
  // A tree is drawn, saved and freed by walking down from its root: the
  // parent itself or one of its ancestors as a child would close a loop, and
  // a record already in another child array would be freed twice.
  if (child->parent) return 0;
  for (const GraphicObject* up = parent; up; up = up->parent) {
    if (up == child) return 0;
  }
  if (!GrowChildren(parent)) return 0;
  child->parent = parent;
  child->flags |= kObjectIsChild;
  const bool before = (flags & kInheritDrawnBefore) != 0;
  const bool front = (flags & kInheritFront) != 0;
  uint32_t place = parent->childCount;
  if (before && front) {
    place = 0;
  } else if (before || front) {
    place = 0;
    while (place < parent->childCount && (parent->children[place]->inheritFlags & kInheritDrawnBefore)) ++place;
  }
  InsertChild(parent, child, place);
  return 1;
}

GraphicObject* CloneObjectTree(const GraphicObject* object) {
  if (!object) return nullptr;
  return CopyTree(object, object->parent);
}

int SwapChildForClone(GraphicObject* object, uint32_t index, GraphicObject* newParent) {
  if (!object || !newParent || index >= object->childCount) return -1;
  GraphicObject* child = object->children[index];
  object->children[index] = CopyTree(child, object);
  if (!GrowChildren(newParent)) {
    // Keep the old child where it was rather than lose it; the copy leaves
    // without touching its parent's array.
    GraphicObject* copy = object->children[index];
    object->children[index] = child;
    copy->parent = nullptr;
    DestroyObjectRecord(copy, 1);
    return -1;
  }
  child->parent = newParent;
  newParent->children[newParent->childCount] = child;
  return static_cast<int>(newParent->childCount++);
}

void LinkObjectAfter(GraphicObject* object, GraphicObject* other) {
  if (!object || other == object) return;
  if (other) {
    // An object is in one chain at a time: moving it takes it out of its
    // old place first, so no chain can close into a loop.
    LinkObjectAfter(other, nullptr);
    other->linkPrev = object;
    other->linkNext = object->linkNext;
    if (object->linkNext) object->linkNext->linkPrev = other;
    object->linkNext = other;
    return;
  }
  if (object->linkPrev) object->linkPrev->linkNext = object->linkNext;
  if (object->linkNext) object->linkNext->linkPrev = object->linkPrev;
  object->linkPrev = nullptr;
  object->linkNext = nullptr;
}

void ClearObjectLinks(GraphicObject* object) {
  if (!object) {
    for (int i = 0; i < g_ObjectCount; ++i) {
      g_ObjectTable[i]->linkNext = nullptr;
      g_ObjectTable[i]->linkPrev = nullptr;
    }
    return;
  }
  // Walk both ways iteratively: a long chain must not deepen the stack.
  GraphicObject* next = object->linkNext;
  GraphicObject* prev = object->linkPrev;
  object->linkNext = object->linkPrev = nullptr;
  while (next) {
    GraphicObject* n = next->linkNext;
    next->linkNext = next->linkPrev = nullptr;
    next = n;
  }
  while (prev) {
    GraphicObject* p = prev->linkPrev;
    prev->linkNext = prev->linkPrev = nullptr;
    prev = p;
  }
}

void ReattachAttachedObjects(GraphicObject* object) {
  if (!object) return;
  for (int i = 0; i < g_ObjectCount; ++i) {
    if (g_ObjectTable[i]->attachedTo == object) g_ObjectTable[i]->attachedTo = object->attachedTo;
  }
  for (int i = 0; i < g_BackupObjectCount; ++i) {
    GraphicObject* o = g_BackupObjectTable[i];
    if (o && o->attachedTo == object) o->attachedTo = object->attachedTo;
  }
}

int AddObjectQuad(GraphicObject* object, const int32_t quad[12]) {
  if (!object || !quad || object->quadCount >= kMaxObjectQuads) return 0;
  const int i = object->quadCount;
  ObjectGeometry& g = object->current.geometry;
  for (int k = 0; k < 4; ++k) {
    g.quads[i].x[k] = static_cast<float>(quad[k * 2]);
    g.quads[i].y[k] = static_cast<float>(quad[k * 2 + 1]);
    g.quadColours[i][k] = static_cast<uint32_t>(quad[8 + k]);
  }
  g.transformed[i] = g.quads[i];
  ScaleQuadAlpha(g.quadColours[i], g.drawnColours[i], object->current.alpha);
  ++object->quadCount;
  return 1;
}

void ScaleQuadAlpha(const uint32_t source[4], uint32_t destination[4], int32_t alpha) {
  for (int k = 0; k < 4; ++k) {
    const int32_t a = static_cast<int32_t>(source[k] >> 24) * alpha / 255;
    destination[k] = (source[k] & 0x00FFFFFFu) | (static_cast<uint32_t>(a & 0xFF) << 24);
  }
}

void SetQuadAlpha(const uint32_t source[4], uint32_t destination[4], int32_t alpha) {
  for (int k = 0; k < 4; ++k) destination[k] = (source[k] & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha & 0xFF) << 24);
}

// --- referrer lists -------------------------------------------------------

void ObjectRefList::Init(GraphicObject* listOwner) {
  capacity = 0;
  count = 0;
  lock = 0;
  entries = nullptr;
  owner = listOwner;
}

bool ObjectRefList::Grow() {
  auto* array = new (std::nothrow) ObjectRef*[capacity + kGrowStep]();
  if (!array) return false;
  for (uint32_t i = 0; i < count; ++i) array[i] = entries[i];
  delete[] entries;
  entries = array;
  capacity += kGrowStep;
  return true;
}

int ObjectRefList::AddRef(int32_t key, void* refOwner) {
  uint32_t hole = count;
  for (uint32_t i = 0; i < count; ++i) {
    if (!entries[i]) {
      if (hole == count) hole = i;
      continue;
    }
    if (entries[i]->owner == refOwner && entries[i]->key == key) {
      ++entries[i]->count;
      return static_cast<int>(i);
    }
  }
  if (hole == count && count >= capacity && !Grow()) return -1;
  auto* entry = new (std::nothrow) ObjectRef{refOwner, key, 1, 0.0f, 0.0f};
  if (!entry) return -1;
  entries[hole] = entry;
  if (hole == count) ++count;
  return static_cast<int>(hole);
}

bool ObjectRefList::Release(int32_t key, void* refOwner) {
  if (lock) return true;
  for (uint32_t i = 0; i < count; ++i) {
    if (!entries[i] || entries[i]->owner != refOwner || entries[i]->key != key) continue;
    if (--entries[i]->count <= 0) RemoveAt(i);
    return true;
  }
  return false;
}

// Holders keep their entry numbers, so a freed entry leaves a hole for the
// next AddRef instead of moving the later entries down: removing an earlier
// holder can never hand a later holder's number to someone else.
bool ObjectRefList::RemoveAt(uint32_t index) {
  if (index >= count || !entries[index]) return false;
  delete entries[index];
  entries[index] = nullptr;
  while (count > 0 && !entries[count - 1]) --count;
  return true;
}

void ObjectRefList::Retarget(GraphicObject* newObject) {
  for (uint32_t i = 0; i < count; ++i) {
    ObjectRef* e = entries[i];
    if (!e) continue;
    if (e->key == kRefMotionQueue && g_ObjectRefHandlers.retargetMotions) {
      g_ObjectRefHandlers.retargetMotions(e->owner, owner, newObject);
    } else if (e->key == kRefButton && g_ObjectRefHandlers.retargetButton) {
      // A button bound to the replaced layer follows it too, or its layer
      // pointer would outlive the old record.
      g_ObjectRefHandlers.retargetButton(e->owner, owner, newObject);
    }
  }
  owner = newObject;
}

ObjectRef* ObjectRefList::Find(int32_t key, void* refOwner) {
  for (uint32_t i = 0; i < count; ++i) {
    if (entries[i] && entries[i]->owner == refOwner && entries[i]->key == key) return entries[i];
  }
  return nullptr;
}

void ObjectRefList::Clear() {
  // The lock keeps the holders' own releases from changing the list while
  // they let go of the object.
  for (uint32_t i = 0; i < count; ++i) {
    ObjectRef* e = entries[i];
    if (!e) continue;
    if (e->key == kRefMotionQueue) {
      lock = 1;
      if (g_ObjectRefHandlers.stopMotions) g_ObjectRefHandlers.stopMotions(e->owner, owner);
      lock = 0;
    } else if (e->key == kRefButton) {
      lock = 1;
      if (g_ObjectRefHandlers.removeButton) g_ObjectRefHandlers.removeButton(e->owner, owner);
      lock = 0;
    }
  }
  for (uint32_t i = 0; i < count; ++i) delete entries[i];
  delete[] entries;
  entries = nullptr;
  count = 0;
  capacity = 0;
}

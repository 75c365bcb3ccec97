/*
 * Stores script data in three linked lists of one node type and in a fixed table of layers to
 * release. New nodes join at the newest end and lookups walk back through prev, so the newest of
 * several equal keys or names wins. The lists own their nodes. RegisterAutoRelease claims a table
 * entry and ReleaseAutoReleaseObjects later clears the entries that carry its key.
 */
#include "script/script_lists.h"

#include <cstring>
#include <new>

#include "core/multibyte.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"

ScriptListNode* g_PairList;
ScriptListNode* g_NamedList;
ScriptListNode* g_PlainList;
AutoReleaseEntry g_AutoReleaseTable[kAutoReleaseEntries];

namespace {

// A zero-filled node linked after the list's newest node; null without memory.
ScriptListNode* Append(ScriptListNode** list) {
  // The zero fill gives the oldest node its null prev, which ends every walk, and leaves a valid
  // empty name when AddNamed gets null.
  ScriptListNode* node = new (std::nothrow) ScriptListNode{};
  if (node == nullptr) return nullptr;
  if (*list != nullptr) {
    node->prev = *list;
    (*list)->next = node;
  }
  *list = node;
  return node;
}

void FreeList(ScriptListNode** list) {
  ScriptListNode* node = *list;
  while (node != nullptr) {
    // Read before the delete, since the link is gone with the node.
    ScriptListNode* older = node->prev;
    delete node;
    node = older;
  }
  *list = nullptr;
}

// The newest named node whose name equals the name as it would be stored.
ScriptListNode* FindNamed(const char* name) {
  if (name == nullptr) return nullptr;
  char wanted[kScriptListNameSize];
  // Cutting the wanted name as AddNamed cuts the stored one lets a 200-byte name still match its
  // own record.
  CopyTextBounded(wanted, sizeof wanted, name);
  for (ScriptListNode* node = g_NamedList; node != nullptr; node = node->prev) {
    if (std::strcmp(node->name, wanted) == 0) return node;
  }
  return nullptr;
}

int AddNamed(const char* name, const int32_t (&values)[4]) {
  ScriptListNode* node = Append(&g_NamedList);
  if (node == nullptr) return 0;
  if (name != nullptr) CopyTextBounded(node->name, sizeof node->name, name);
  std::memcpy(node->values, values, sizeof node->values);
  return 1;
}

int32_t NamedValue(const char* name, int i) {
  const ScriptListNode* node = FindNamed(name);
  // A missing name and a stored 0 give the same result.
  return node != nullptr ? node->values[i] : 0;
}

}  // namespace

void ResetScriptLists() { FreeScriptLists(); }

void FreeScriptLists() {
  FreeList(&g_PairList);
  FreeList(&g_NamedList);
  FreeList(&g_PlainList);
}

int AddKeyValue(int32_t key, int32_t value) {
  ScriptListNode* node = Append(&g_PairList);
  if (node == nullptr) return 0;
  node->key = key;
  node->value = value;
  return 1;
}

int32_t FindKeyValue(int32_t key) {
  for (const ScriptListNode* node = g_PairList; node != nullptr; node = node->prev) {
    if (node->key == key) return node->value;
  }
  return 0;
}

int AddNamedPair(const char* name, int32_t v1, int32_t v2) { return AddNamed(name, {v1, v2, 0, 0}); }

int AddNamedRecord(const char* name, int32_t v1, int32_t v2, int32_t v3, int32_t v4) {
  return AddNamed(name, {v1, v2, v3, v4});
}

int32_t GetNamedValue1(const char* name) { return NamedValue(name, 0); }
int32_t GetNamedValue2(const char* name) { return NamedValue(name, 1); }
int32_t GetNamedValue3(const char* name) { return NamedValue(name, 2); }
int32_t GetNamedValue4(const char* name) { return NamedValue(name, 3); }

int RemoveNamedRecord(const char* name) {
  if (name == nullptr) {
    FreeList(&g_NamedList);
    return 1;
  }
  ScriptListNode* node = FindNamed(name);
  if (node == nullptr) return 0;
  // The list head has to step back to the older node, or it would point at freed memory;
  // UnlinkListNode does not update heads.
  if (node == g_NamedList) g_NamedList = node->prev;
  UnlinkListNode(node);
  delete node;
  return 1;
}

int AddOrClearPairList(int32_t a, int32_t b) {
  // Key 0 is the clear request, so the plain list never holds a pair with that key.
  if (a == 0) {
    FreeList(&g_PlainList);
    return 1;
  }
  ScriptListNode* node = Append(&g_PlainList);
  if (node == nullptr) return 0;
  node->key = a;
  node->value = b;
  return 1;
}

void UnlinkListNode(ScriptListNode* node) {
  if (node == nullptr) return;
  if (node->prev != nullptr) node->prev->next = node->next;
  if (node->next != nullptr) node->next->prev = node->prev;
}

void ClearAutoReleaseTable() {
  for (AutoReleaseEntry& e : g_AutoReleaseTable) e = AutoReleaseEntry{};
}

int RegisterAutoRelease(int32_t layerId, int32_t modeA, int32_t modeB, int32_t key) {
  for (AutoReleaseEntry& e : g_AutoReleaseTable) {
    if (e.used) continue;
    e = AutoReleaseEntry{1, layerId, modeA, modeB, key, GetObjectHandle(FindObjectById(layerId))};
    return 1;
  }
  return 0;
}

void ReleaseAutoReleaseObjects(int32_t key) {
  for (AutoReleaseEntry& e : g_AutoReleaseTable) {
    if (!e.used || e.key != key) continue;
    if (e.modeA == 1 && e.modeB == 1) {
      GraphicObject* layer = ResolveObjectHandle(e.layer);
      // Both the handle and the id must still match, so a layer that now goes by another id is
      // kept.
      if (layer && static_cast<int32_t>(layer->id) == e.layerId) DeleteObject(layer);
    }
    // The entry is freed even when its modes or a vanished layer meant nothing was deleted.
    e = AutoReleaseEntry{};
  }
}

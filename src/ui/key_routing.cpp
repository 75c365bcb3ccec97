/*
 * Offers a key to a list of key maps sorted by priority and returns the answer of the first map
 * that has it enabled. The map turns the key into a value; when it has a control whose kind has a
 * decide operation, that operation turns the value into the answer, otherwise the value is the
 * answer. Lookups use a live table of operations, and a reset copies the registered table over it,
 * so a registration takes effect at the next ResetKeyMapList.
 */
#include "ui/key_routing.h"

#include <algorithm>
#include <iterator>
#include <new>

KeyMapNode* g_KeyMapList = nullptr;

namespace {

KeyRouteOps g_RouteOps[kKeyRouteKinds];
// What each kind registered at start-up; a reset puts it back.
KeyRouteOps g_RegisteredRouteOps[kKeyRouteKinds];

// A result that is not null has a decide operation, so callers call it unchecked; hasHover may
// still be null.
const KeyRouteOps* OpsOf(int32_t kind) {
  return kind >= 0 && kind < kKeyRouteKinds && g_RouteOps[kind].decide != nullptr ? &g_RouteOps[kind] : nullptr;
}

void Unlink(KeyMapNode* node) {
  if (node->prev != nullptr) {
    node->prev->next = node->next;
  } else {
    g_KeyMapList = node->next;
  }
  if (node->next != nullptr) node->next->prev = node->prev;
  // The node is gone after this, so a caller walking the list must not read its next pointer.
  delete node;
}

}  // namespace

void KeyMapNode::SetControl(int32_t kind, void* owner) {
  ownerKind = kind;
  control = owner;
}

bool KeyMapNode::SetKey(int32_t key, int32_t value) {
  // Hot keys come from the script; a negative one must not index below the table.
  if (key < 0 || key >= kKeyMapKeys) return false;
  // The separate enabled mark lets 0 and negative numbers be mapped as values.
  entries[key] = {value, 1};
  return true;
}

bool KeyMapNode::Lookup(uint32_t key, int32_t atContext, KeyMapEntry* out) const {
  if (context >= 0 && context != atContext) return false;
  if (key >= static_cast<uint32_t>(kKeyMapKeys) || !entries[key].enabled) return false;
  if (out != nullptr) *out = entries[key];
  return true;
}

void SetKeyRouteOps(int32_t kind, const KeyRouteOps& ops) {
  if (kind >= 0 && kind < kKeyRouteKinds) g_RouteOps[kind] = ops;
}

void RegisterKeyRouteOps(int32_t kind, const KeyRouteOps& ops) {
  if (kind >= 0 && kind < kKeyRouteKinds) g_RegisteredRouteOps[kind] = ops;
}

void ResetKeyMapList() {
  FreeKeyMapList();
  std::copy(std::begin(g_RegisteredRouteOps), std::end(g_RegisteredRouteOps), std::begin(g_RouteOps));
}

void FreeKeyMapList() {
  while (g_KeyMapList != nullptr) Unlink(g_KeyMapList);
}

KeyMapNode* AddKeyMapNode(int32_t priority, int32_t context) {
  auto* node = new (std::nothrow) KeyMapNode;
  if (node == nullptr) return nullptr;
  node->priority = priority;
  node->context = context;
  // After the last node of a lower priority: among equals the newest comes first.
  KeyMapNode* after = nullptr;
  for (KeyMapNode* n = g_KeyMapList; n != nullptr; n = n->next) {
    // Adding priority 5 to a list of 1, 5, 5 stops at the 1, so the new node goes before both
    // older fives.
    if (n->priority < priority) after = n;
  }
  node->prev = after;
  node->next = after != nullptr ? after->next : g_KeyMapList;
  if (node->next != nullptr) node->next->prev = node;
  if (after != nullptr) {
    after->next = node;
  } else {
    g_KeyMapList = node;
  }
  return node;
}

void RemoveKeyMapNode(const void* control) {
  for (KeyMapNode* n = g_KeyMapList; n != nullptr; n = n->next) {
    if (n->control == control) {
      Unlink(n);
      return;
    }
  }
}

int32_t DispatchKeyToControls(uint32_t key, int32_t context) {
  for (KeyMapNode* n = g_KeyMapList; n != nullptr; n = n->next) {
    KeyMapEntry entry;
    // The first map that has the key ends the search: even an answer of -1 from its control is
    // returned, not tried on the next map.
    if (!n->Lookup(key, context, &entry)) continue;
    const KeyRouteOps* ops = n->control != nullptr ? OpsOf(n->ownerKind) : nullptr;
    return ops != nullptr ? ops->decide(n->control, entry.value) : entry.value;
  }
  return -1;
}

int32_t ActivateSelectedControl() {
  for (KeyMapNode* n = g_KeyMapList; n != nullptr; n = n->next) {
    if (n->control == nullptr) continue;
    const KeyRouteOps* ops = OpsOf(n->ownerKind);
    if (ops == nullptr || ops->hasHover == nullptr || !ops->hasHover(n->control)) continue;
    return ops->decide(n->control, -2);
  }
  return -1;
}

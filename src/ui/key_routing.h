// Keyboard routing to the controls: a control registers a key map that turns
// keys into values of its own, and the input handlers offer every key to the
// maps before anything else. Window thread only.
#pragma once

#include <cstdint>

constexpr int kKeyMapKeys = 256;

struct KeyMapEntry {
  int32_t value = 0;
  int32_t enabled = 0;
};

class KeyMapNode {
 public:
  // The control behind the map, by hit-region owner kind (1-5).
  void SetControl(int32_t kind, void* owner);
  // False for a key outside 0-255.
  bool SetKey(int32_t key, int32_t value);
  // False when the map answers another context level or does not map the key.
  bool Lookup(uint32_t key, int32_t atContext, KeyMapEntry* out) const;

  KeyMapNode* prev = nullptr;
  KeyMapNode* next = nullptr;
  KeyMapEntry entries[kKeyMapKeys];
  int32_t priority = 0;
  int32_t context = -1;  // negative: every level
  int32_t ownerKind = 0;
  void* control = nullptr;
};

// Ascending priority; among equals the newest node comes first.
extern KeyMapNode* g_KeyMapList;

// How the routing asks the controls of one kind (a hit-region owner kind).
// The controls register theirs at start-up; tests may install their own.
struct KeyRouteOps {
  int (*hasHover)(void* control) = nullptr;
  // value -2 decides the hovered entry; the control's answer.
  int32_t (*decide)(void* control, int32_t value) = nullptr;
};
constexpr int kKeyRouteKinds = 6;
// Until the next reset.
void SetKeyRouteOps(int32_t kind, const KeyRouteOps& ops);
// The operations of one kind that every reset puts in place.
void RegisterKeyRouteOps(int32_t kind, const KeyRouteOps& ops);

// Frees every map; each kind gets its registered operations.
void ResetKeyMapList();
void FreeKeyMapList();
// Null when memory runs out.
KeyMapNode* AddKeyMapNode(int32_t priority, int32_t context);
// The first node of the control; nothing when it has none.
void RemoveKeyMapNode(const void* control);

// The answer of the control that maps the key: a script offset, -2 when a
// control took the key, -1 when nothing maps it.
int32_t DispatchKeyToControls(uint32_t key, int32_t context);
// Decides the hovered entry of the first control with a key map that holds
// a hover; the same answers.
int32_t ActivateSelectedControl();

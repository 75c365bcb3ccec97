// Small run-time tables the script fills: the pair list (script keys to file
// numbers), the named list (names to four values, read by the message
// command), the plain list the end and reset commands empty, and the
// auto-release table of layers made for one page. None of them is saved.
#pragma once

#include <cstdint>

#include "graphics/graphic_object.h"

constexpr int kScriptListNameSize = 128;
constexpr int kAutoReleaseEntries = 16;

// One node of a list. A list is known by its newest node; prev walks back to
// older ones.
struct ScriptListNode {
  ScriptListNode* prev;
  ScriptListNode* next;
  int32_t key;
  int32_t value;
  int32_t values[4];
  char name[kScriptListNameSize];  // zero-ended, at most 127 bytes
};

extern ScriptListNode* g_PairList;
extern ScriptListNode* g_NamedList;
extern ScriptListNode* g_PlainList;

struct AutoReleaseEntry {
  int32_t used;
  int32_t layerId;
  int32_t modeA;  // modes (1, 1): the layer is deleted on release
  int32_t modeB;
  int32_t key;
  // The layer the entry was made for: its id may name another layer by the
  // time the page ends (faces are deleted by every message, and a new layer
  // may take the id), and that one is not the entry's to delete.
  ObjectHandle layer;
};

extern AutoReleaseEntry g_AutoReleaseTable[kAutoReleaseEntries];

// Empties the lists; a restart must not leak what the last run left.
void ResetScriptLists();
// Frees every node of the three lists (engine shutdown).
void FreeScriptLists();

// 1, or 0 when no node could be made.
int AddKeyValue(int32_t key, int32_t value);
// The value of the newest node with the key; 0 when none.
int32_t FindKeyValue(int32_t key);

// Names longer than 127 bytes are stored and looked up cut to 127 bytes (never
// through a double-byte character). Lookups are case-sensitive.
int AddNamedPair(const char* name, int32_t v1, int32_t v2);
int AddNamedRecord(const char* name, int32_t v1, int32_t v2, int32_t v3, int32_t v4);
int32_t GetNamedValue1(const char* name);
int32_t GetNamedValue2(const char* name);
int32_t GetNamedValue3(const char* name);
int32_t GetNamedValue4(const char* name);
// Null frees the whole named list (1); else removes the newest node with the
// name (1), or 0 when there is none.
int RemoveNamedRecord(const char* name);

// a = 0 frees the plain list (1); otherwise appends (a, b) to it.
int AddOrClearPairList(int32_t a, int32_t b);

// Joins the node's neighbours to each other; the node keeps its own links.
void UnlinkListNode(ScriptListNode* node);

void ClearAutoReleaseTable();
// Fills the first free entry for the layer that has the id now: 1, or 0 when
// all are in use.
int RegisterAutoRelease(int32_t layerId, int32_t modeA, int32_t modeB, int32_t key);
// Clears every entry with the key, deleting the layers of those with modes
// (1, 1) when they still exist.
void ReleaseAutoReleaseObjects(int32_t key);

/*
 * Stores up to 16 voice names in a file-local table and lends them out as pointers into it.
 */
#include "text/backlog_voices.h"

#include <cstring>

namespace {

char g_PendingVoiceNames[kBacklogVoiceNames][kBacklogVoiceNameBytes];
int32_t g_PendingVoiceCount = 0;

}  // namespace

void BeginBacklogVoiceList(const char* name) {
  // Old bytes stay in the slots, hidden by the count, until a new name overwrites them.
  g_PendingVoiceCount = 0;
  AddPendingVoiceName(name);
}

void AddPendingVoiceName(const char* name) {
  if (!name || !*name || g_PendingVoiceCount >= kBacklogVoiceNames) return;
  char* slot = g_PendingVoiceNames[g_PendingVoiceCount++];
  std::strncpy(slot, name, kBacklogVoiceNameBytes - 1);
  slot[kBacklogVoiceNameBytes - 1] = 0;
}

int GetPendingVoiceNames(BacklogVoiceNames* out) {
  if (!out) return 0;
  // The pointers handed out below show later changes to the table.
  out->count = g_PendingVoiceCount;
  for (int i = 0; i < kBacklogVoiceNames; ++i) out->names[i] = i < g_PendingVoiceCount ? g_PendingVoiceNames[i] : nullptr;
  return g_PendingVoiceCount > 0;
}

void ResetPendingVoiceNames() {
  g_PendingVoiceCount = 0;
  std::memset(g_PendingVoiceNames, 0, sizeof g_PendingVoiceNames);
}

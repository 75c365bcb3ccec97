// The pending voice list: the voices of the message being shown, which the
// history keeps with the message and a replay plays again.
#pragma once

#include <cstdint>

constexpr int kBacklogVoiceNames = 16;
constexpr int kBacklogVoiceNameBytes = 64;

// A count and that many names; the pointers beyond the count are null.
struct BacklogVoiceNames {
  int32_t count;
  const char* names[kBacklogVoiceNames];
};

// Empties the pending list, then adds the name (none for null or empty).
void BeginBacklogVoiceList(const char* name);
// Appends a name; a 17th name is dropped, a longer name is cut to 63 bytes.
void AddPendingVoiceName(const char* name);
// The pending list; 1 when it holds a name.
int GetPendingVoiceNames(BacklogVoiceNames* out);

void ResetPendingVoiceNames();

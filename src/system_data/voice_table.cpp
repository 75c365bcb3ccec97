#include "system_data/voice_table.h"

#include <cstring>

#include "core/multibyte.h"
#include "system_data/settings.h"

VoiceTableEntry g_VoiceTable[kVoiceTableEntries];

namespace {

bool IsDefaultEntrySet() { return g_VoiceTable[0].name[0] != 0; }

size_t BoundedLength(const char* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n]) ++n;
  return n;
}

// The name as a table entry holds it: at most 31 bytes, then zeros to the end
// of the field (entries are saved as they are).
void CutName(const char* name, char (&out)[kVoiceNameBytes]) {
  size_t n = BoundedLength(name, kVoiceNameBytes - 1);
  std::memset(out, 0, sizeof out);
  std::memcpy(out, name, n);
}

// Index of the named entry whose name equals key ignoring case, or -1; stops
// at the first free entry.
int FindNamedEntry(const char* key) {
  for (int i = 1; i < kVoiceTableEntries && g_VoiceTable[i].name[0]; ++i) {
    if (CompareNoCase(g_VoiceTable[i].name, key) == 0) return i;
  }
  return -1;
}

// True when entry begins text, ignoring case.
bool IsPrefixNoCase(const char* entry, const char* text) {
  size_t n = BoundedLength(entry, kVoiceNameBytes - 1);
  char head[kVoiceNameBytes];
  size_t m = BoundedLength(text, n);
  if (m < n) return false;
  std::memcpy(head, text, n);
  head[n] = 0;
  return CompareNoCase(entry, head) == 0;
}

}  // namespace

void ClearVoiceTable() { std::memset(g_VoiceTable, 0, sizeof(g_VoiceTable)); }

int SetVoiceTableEntry(const char* name, int32_t volume, int32_t voiceId) {
  if (!name) {
    g_VoiceTable[0].name[0] = 1;
    g_VoiceTable[0].volume = volume;
    g_VoiceTable[0].voiceId = voiceId;
    return 1;
  }
  // An empty name would land in a free entry, where it ends the list.
  if (!name[0]) return 0;
  char key[kVoiceNameBytes];
  CutName(name, key);
  for (int i = 1; i < kVoiceTableEntries; ++i) {
    VoiceTableEntry& e = g_VoiceTable[i];
    if (e.name[0] && CompareNoCase(e.name, key) != 0) continue;
    if (!e.name[0]) std::memcpy(e.name, key, sizeof(key));
    e.volume = volume;
    e.voiceId = voiceId;
    return 1;
  }
  return 0;
}

int32_t GetVoiceTableEntry(const char* name, int32_t* voiceIdOut) {
  if (!name) {
    if (voiceIdOut) *voiceIdOut = g_VoiceTable[0].voiceId;
    return g_VoiceTable[0].volume;
  }
  char key[kVoiceNameBytes];
  CutName(name, key);
  int i = key[0] ? FindNamedEntry(key) : -1;
  if (i < 0) return -1;
  if (voiceIdOut) *voiceIdOut = g_VoiceTable[i].voiceId;
  return g_VoiceTable[i].volume;
}

int32_t LookupVoiceVolume(const char* voiceName, int32_t* voiceIdOut) {
  if (voiceName && voiceName[0]) {
    for (int i = 1; i < kVoiceTableEntries && g_VoiceTable[i].name[0]; ++i) {
      if (!IsPrefixNoCase(g_VoiceTable[i].name, voiceName)) continue;
      if (voiceIdOut) *voiceIdOut = g_VoiceTable[i].voiceId;
      return g_VoiceTable[i].volume;
    }
  }
  if (IsDefaultEntrySet()) {
    if (voiceIdOut) *voiceIdOut = g_VoiceTable[0].voiceId;
    return g_VoiceTable[0].volume;
  }
  if (voiceIdOut) *voiceIdOut = -1;
  return kFullVolume;
}

// Per-speaker voice settings kept in the system data: a volume and a voice
// id for every speaker name that the script set, and a default entry.
#pragma once

#include <cstdint>

constexpr int kVoiceTableEntries = 64;
constexpr int kVoiceNameBytes = 32;

struct VoiceTableEntry {
  char name[kVoiceNameBytes];  // zero-terminated; empty = free
  int32_t volume;              // 0 to 10000
  int32_t voiceId;
};

// Entry 0 is the default entry: its first name byte is 1 once it was set.
// Named entries fill entries 1 to 63 in order of first use; an empty name ends
// the list.
extern VoiceTableEntry g_VoiceTable[kVoiceTableEntries];

void ClearVoiceTable();
// A null name sets the default entry. Otherwise the entry of that name
// (ignoring case) is updated or the first free one takes the name (cut to 31
// bytes). 0 when the 63 named entries hold other names, or for an empty name.
int SetVoiceTableEntry(const char* name, int32_t volume, int32_t voiceId);
// The volume of the named entry (null: the default entry, set or not) and its
// voice id through voiceIdOut; -1, voiceIdOut untouched, when no entry has
// the name.
int32_t GetVoiceTableEntry(const char* name, int32_t* voiceIdOut);
// The volume and voice id for a voice file: the first entry whose name begins
// the file name (ignoring case), else the default entry when set, else 10000
// and voice id -1. voiceIdOut may be null.
int32_t LookupVoiceVolume(const char* voiceName, int32_t* voiceIdOut);

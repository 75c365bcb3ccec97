// Arbitrary bytes as a "syssave.chs" stream, and the same bytes as a plain
// image scrambled so that they pass the checks and reach the layout reader.
#include <cstdint>
#include <vector>

#include "system_data/scrambler.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/voice_table.h"
#include "vm/scenario.h"

namespace {

// Small live counts (make_seeds.cpp builds its plain images with the same),
// so that a whole image stays below libFuzzer's default input length.
bool Ready() {
  SystemDataCounts counts;
  counts.systemVariables = 64;
  counts.messageIds = 300;
  counts.fileNames = 50;
  counts.branchFlags = 1024;
  return AllocateSystemData(counts);
}

void CheckTerminated() {
  if (g_PlayerName.defaultName[kPlayerNameBytes - 1] || g_PlayerName.currentName[kPlayerNameBytes - 1])
    __builtin_trap();
  for (const VoiceTableEntry& e : g_VoiceTable) {
    if (e.name[kVoiceNameBytes - 1]) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Ready();
  if (!ready) return 0;
  AdoptStoredSystemData(data, size);
  std::vector<uint8_t> stream(ScrambledSystemDataSize(size));
  ScrambleSystemDataWithSeed(data, stream.data(), size, size ? data[0] : 0);
  AdoptStoredSystemData(stream.data(), stream.size());
  CheckTerminated();
  LookupVoiceVolume("speaker_0001.ogg", nullptr);
  return 0;
}

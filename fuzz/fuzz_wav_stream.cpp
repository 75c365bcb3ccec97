// WAV files as music and voices stream them: the input is a voice file that
// a streaming channel opens (the chunk walk over its first bytes, the play
// range and, for the kinds that do not stream as they are, the decoder that
// reads the data block by block), then fills a block from, playing to its
// end or looping. No block is written past its end.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/base_paths.h"
#include "fuzz_folder.h"
#include "sound/audio_sources.h"
#include "sound/sound_stream.h"

namespace {

// A loop over a few bytes of file would read them a hundred thousand times a block.
constexpr uint32_t kMinLoopedBytes = 4096;

const FuzzFolder& Folder() {
  static const FuzzFolder folder;
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> block(kStreamBlockBytes + 16);
  static const bool ready = [] {
    Folder().MakeFolder("voice");
    std::snprintf(g_BaseDir, sizeof g_BaseDir, "%s/", Folder().Root().c_str());
    return true;
  }();
  (void)ready;
  // One channel for every input, as the engine keeps its channels.
  static CSoundStream channel(kChannelVoice);
  Folder().Write("voice/x.wav", data, size);
  // A block costs as much as the rest together: one a run, looping for inputs
  // of odd size (the mutations reach both).
  const bool loop = size % 2 == 1;
  OpenStreamSource(&channel, "x", false, loop);
  if (!channel.open) return 0;
  if (!loop || channel.dataSize >= kMinLoopedBytes) {
    std::memset(block.data() + kStreamBlockBytes, 0xAB, 16);
    FillStreamBlock(&channel, block.data());
    for (size_t j = kStreamBlockBytes; j < block.size(); ++j) {
      if (block[j] != 0xAB) __builtin_trap();
    }
  }
  channel.RewindSource();
  channel.CloseSource();
  return 0;
}

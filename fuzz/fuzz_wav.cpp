// WAV images: the chunk walk of streamed files, the whole-file RIFF reader of
// sound effects and the decoding of their payload.
#include <cstdint>

#include "core/byte_io.h"
#include "sound/audio_sources.h"
#include "sound/sound_effect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader head(data, size);
  WavHeader header;
  if (ParseWavHeader(head, &header)) {
    WavPlayRange range;
    ResolveWavPlayRange(header, static_cast<uint32_t>(size), nullptr, &range);
  }
  ByteReader whole(data, size);
  RiffWave wave;
  if (ParseRiffWave(whole, &wave)) {
    DecodedSound sound;
    DecodeRiffWave(wave, &sound);
  }
  return 0;
}

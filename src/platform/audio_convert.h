// Conversion of a compressed WAV payload (ADPCM kinds, GSM, MP3, A-law,
// mu-law and the like) to 16-bit PCM at the source's rate and channels.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// The "fmt " chunk as the RIFF reader found it.
struct WavPayloadFormat {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint32_t averageBytes = 0;
  uint16_t blockAlign = 0;
  uint16_t bits = 0;
  std::vector<uint8_t> extra;  // bytes after the 16-byte base, for codecs that need them
};

// Decodes the whole payload into interleaved 16-bit PCM (*pcm, little-endian)
// with *channels (1 or 2) at the source rate. 1 on success; 0 for a tag no
// decoder takes, more than two channels, or damaged data that yields nothing.
int ConvertWavPayload(const WavPayloadFormat& format, const uint8_t* data, uint32_t size, std::vector<uint8_t>* pcm,
                      int* channels);

}  // namespace platform

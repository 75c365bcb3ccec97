// Conversion of a WAV payload that the mixer cannot take as it is (ADPCM
// kinds, GSM, MP3, A-law, mu-law, PCM of 24 or 32 bits, float, the
// extensible format and more than two channels) to 16-bit PCM at the
// source's rate, mono or stereo.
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

inline constexpr int kMaxWavPayloadChannels = 8;

// Decodes the whole payload into interleaved 16-bit PCM (*pcm, little-endian)
// with *channels (1 or 2; more channels are mixed down to stereo) at the
// source rate. 1 on success; 0 for a kind no decoder takes, more than eight
// channels, or damaged data that yields nothing, with *why (when given) a
// short reason for the log line.
int ConvertWavPayload(const WavPayloadFormat& format, const uint8_t* data, uint32_t size, std::vector<uint8_t>* pcm,
                      int* channels, const char** why = nullptr);

}  // namespace platform

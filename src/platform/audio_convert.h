// Conversion of a whole WAV payload that the mixer cannot take as it is
// (ADPCM kinds, GSM, MP3, A-law, mu-law, PCM of 24 or 32 bits, float, the
// extensible format and more than two channels) to 16-bit PCM at the
// source's rate, mono or stereo: for sounds that are loaded whole.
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

inline constexpr uint32_t kMaxWavPayloadPcmBytes = 64u << 20;

// Decodes the whole payload into interleaved 16-bit PCM (*pcm, little-endian)
// with *channels (1 or 2; more channels are mixed down to stereo) at the
// source rate. 1 on success; 0 for a kind no decoder takes, more than eight
// channels, damaged data, or a sound whose header (or, for codecs without
// fixed blocks, its decoding) says it is longer than maxPcmBytes, with *why
// (when given) a short reason for the log line.
int ConvertWavPayload(const WavPayloadFormat& format, const uint8_t* data, uint32_t size, std::vector<uint8_t>* pcm,
                      int* channels, const char** why = nullptr, uint32_t maxPcmBytes = kMaxWavPayloadPcmBytes);

}  // namespace platform

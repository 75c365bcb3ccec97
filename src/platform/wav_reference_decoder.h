// The baseline the benchmarks hold the engine's WAV decoding to: a payload
// held in memory decoded by the decoding library alone (one codec context,
// the codec's parser where it has one, the resampler only for the sample
// format and the channels), as a program using the library directly would.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio_convert.h"

namespace platform {

// Decodes the whole payload to 16-bit PCM of one or two channels, reusing
// *scratch for the output of each packet; the frames decoded, 0 when no
// decoder takes the format.
uint64_t DecodeWavPayloadDirectly(const WavPayloadFormat& format, const uint8_t* data, uint32_t size,
                                  std::vector<int16_t>* scratch);

}  // namespace platform

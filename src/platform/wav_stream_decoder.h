// Decoding of a WAV payload that the mixer cannot take as it is, a little at
// a time: the decoder pulls the payload's bytes through a reader as its
// caller asks for sound, so that only its own state and one input block are
// held, whatever the file's length. The sound is 16-bit PCM at the source's
// rate, mono or stereo (more channels are mixed down to stereo).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio_convert.h"

namespace platform {

// Copies up to n payload bytes from offset (counted from the payload's first
// byte) into out; the count copied, fewer only at the end or on a failed read.
using WavPayloadReader = uint32_t (*)(void* context, uint64_t offset, uint8_t* out, uint32_t n);

// What the header alone tells of a payload.
struct WavPayloadShape {
  int channels = 0;     // of the decoded sound: 1 or 2
  uint64_t frames = 0;  // frames it holds (estimated from the byte rate for codecs without fixed blocks)
};

// The shape of a payload of the given bytes; false, with *why a short
// reason, when the header alone shows that it cannot be decoded (channel
// count, rate, sample size, block size, a sub-format no decoder has).
bool DescribeWavPayload(const WavPayloadFormat& format, uint32_t payloadBytes, WavPayloadShape* shape,
                        const char** why);

class WavStreamDecoder {
 public:
  WavStreamDecoder();
  ~WavStreamDecoder();
  WavStreamDecoder(const WavStreamDecoder&) = delete;
  WavStreamDecoder& operator=(const WavStreamDecoder&) = delete;

  // Opens the decoder at the payload's first frame and decodes its first
  // block; false, with *why a short reason, when no decoder takes the format
  // or the first blocks give no sound. The reader and context must outlive
  // the decoder.
  bool Open(const WavPayloadFormat& format, uint32_t payloadBytes, WavPayloadReader read, void* context,
            const char** why);
  // Decodes up to frames frames from the position on into out (interleaved,
  // Channels() a frame); the count written, fewer at the end of the payload
  // or where the data is damaged (Damage() then says so).
  uint32_t Read(int16_t* out, uint32_t frames);
  // Moves to a frame: block codecs start again at the block that holds it,
  // others a little before its place, and decode up to it.
  void Seek(uint64_t frame);
  uint64_t Position() const;
  int Channels() const;
  // Null while the payload decodes; a short reason once damage ended it early.
  const char* Damage() const;

 private:
  struct State;
  State* state_ = nullptr;
};

}  // namespace platform

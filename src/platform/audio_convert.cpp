/*
 * Turns a WAV payload held in memory into 16-bit PCM in one call. The described shape gives a
 * length to check against the limit, then a stream decoder pulls its bytes through a memory reader
 * while its output is appended piece by piece. Failures return 0, and those after decoding has
 * begun leave the output empty.
 */
#include "platform/audio_convert.h"

#include <algorithm>
#include <cstring>

#include "platform/wav_stream_decoder.h"

namespace platform {

namespace {

struct MemoryPayload {
  const uint8_t* data;
  uint32_t size;
};

// Reads are cut at the payload's end: of 100 bytes, 16 asked at offset 90 give 10.
uint32_t ReadMemory(void* context, uint64_t offset, uint8_t* out, uint32_t n) {
  const MemoryPayload& m = *static_cast<const MemoryPayload*>(context);
  if (offset >= m.size) return 0;
  const uint32_t got = static_cast<uint32_t>(std::min<uint64_t>(n, m.size - offset));
  std::memcpy(out, m.data + offset, got);
  return got;
}

int Refuse(const char** why, const char* reason) {
  if (why) *why = reason;
  return 0;
}

}  // namespace

int ConvertWavPayload(const WavPayloadFormat& format, const uint8_t* data, uint32_t size, std::vector<uint8_t>* pcm,
                      int* channels, const char** why, uint32_t maxPcmBytes) {
  if (pcm == nullptr || channels == nullptr || data == nullptr || size == 0) return Refuse(why, "no data");
  pcm->clear();
  WavPayloadShape shape;
  if (!DescribeWavPayload(format, size, &shape, why)) return 0;
  // The header tells the length: a sound too long is refused before any of it is decoded.
  if (shape.frames * static_cast<uint64_t>(shape.channels) * 2 > maxPcmBytes)
    return Refuse(why, "longer than sounds loaded whole may be");
  MemoryPayload memory{data, size};
  WavStreamDecoder decoder;
  if (!decoder.Open(format, size, ReadMemory, &memory, why)) return 0;
  const uint32_t frameBytes = static_cast<uint32_t>(decoder.Channels()) * 2;
  constexpr uint32_t kPieceFrames = 16384;
  for (;;) {
    const size_t at = pcm->size();
    // Stops growth at most one piece past the limit when decoding outruns the described length.
    if (at > maxPcmBytes) {
      pcm->clear();
      return Refuse(why, "longer than sounds loaded whole may be");
    }
    pcm->resize(at + static_cast<size_t>(kPieceFrames) * frameBytes);
    const uint32_t got = decoder.Read(reinterpret_cast<int16_t*>(pcm->data() + at), kPieceFrames);
    pcm->resize(at + static_cast<size_t>(got) * frameBytes);
    // A short piece means the end or damage; Damage() below tells which.
    if (got < kPieceFrames) break;
  }
  if (decoder.Damage() != nullptr) {
    pcm->clear();
    return Refuse(why, decoder.Damage());
  }
  // The last piece leaves the loop before the check at its top.
  if (pcm->size() > maxPcmBytes) {
    pcm->clear();
    return Refuse(why, "longer than sounds loaded whole may be");
  }
  if (pcm->empty()) return Refuse(why, "no sound decoded");
  *channels = decoder.Channels();
  return 1;
}

}  // namespace platform

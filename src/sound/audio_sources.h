// The sources of streaming channels: WAV files read block by block (16-bit
// PCM or 8-bit mu-law as they are, every other kind the decoder takes
// decoded block by block as it plays; loop points from "BGM.ini"), Ogg
// readers of intro, loop and outro, and Ogg lists; each block becomes 3 s of
// 44.1 kHz 16-bit stereo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/byte_io.h"
#include "sound/sound_stream.h"

inline constexpr int kMaxSourceNameChars = 64;
inline constexpr uint32_t kWavHeaderBytes = 256;

// What the chunk walk over the start of a WAV file finds.
struct WavHeader {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint16_t bits = 0;
  uint16_t blockAlign = 0;
  uint32_t averageBytes = 0;
  std::vector<uint8_t> extra;  // the format's bytes after its 16-byte base
  uint32_t dataStart = 0;      // offset of the data chunk's contents
  uint32_t dataSize = 0;
};

// Walks the chunks of the first bytes of a WAV file (at most 256 are looked
// at): "RIFF" and "WAVE", a "fmt " chunk with one to eight channels, then
// the "data" chunk. false when either is missing or unusable.
bool ParseWavHeader(ByteReader& bytes, WavHeader* header);

// A data chunk whose header states more bytes than the file holds is cut
// short: what is there plays, a fragment of what was meant (0xFFFFFFFF is a
// writer's "length not known", no cut).
bool IsCutShortWav(uint32_t statedBytes, uint32_t heldBytes);
// "its data chunk states N bytes, the file holds M of them".
std::string CutShortWavReason(uint32_t statedBytes, uint32_t heldBytes);

struct SoundDef;

// Where a WAV source plays: the first byte, the bytes of one pass, the loop
// start (0: the data start) and the end of a pass (0: the data end), all
// file offsets; frames are whole. Loop points of a definition that lie
// outside the data fall back to its bounds.
struct WavPlayRange {
  bool muLaw = false;
  bool mono = false;
  uint32_t rate = 0;
  uint32_t dataStart = 0;
  uint32_t dataSize = 0;
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;
  uint32_t lengthMs = 0;
};
// false for kinds that do not stream as they are (only 16-bit PCM and 8-bit
// mu-law of one or two channels do; the others are decoded, and their range
// is resolved on the decoded sound), odd rates, or no data.
bool ResolveWavPlayRange(const WavHeader& header, uint32_t fileSize, const SoundDef* def, WavPlayRange* range);

// The music definitions text of "BGM.ini" that music names are looked up in
// (null: none). Set by the request side before the thread starts.
void SetMusicDefinitions(const char* text);
const char* MusicDefinitions();

// Opens the channel's source: the estimated PCM size of an Ogg source, the
// length in ms of a WAV source, 0 on failure (the channel's open flag tells).
int OpenStreamSource(CSoundStream* channel, const char* name, bool isMusic, bool loop);
int OpenVoiceList(CSoundStream* channel, const VoiceList& list);
// Writes the next kStreamBlockBytes of stream-format sound.
void FillStreamBlock(CSoundStream* channel, uint8_t* block);
// Expands n mu-law bytes in place into 2n bytes of 16-bit PCM.
void ExpandMuLaw(uint8_t* bytes, uint32_t n);

#include "sound/audio_sources.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "base/base_paths.h"
#include "base/data_warnings.h"
#include "base/definition_text.h"
#include "base/sound_def.h"
#include "platform/audio_convert.h"
#include "sound/ogg_files.h"

namespace {

constexpr uint32_t kStreamFrames = kStreamBlockBytes / 4;  // 3 s at 44.1 kHz
constexpr uint32_t kMinSourceRate = 1000;
constexpr uint32_t kMaxSourceRate = 192000;
constexpr size_t kSectionBytes = 4096;
constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagMuLaw = 7;

const char* g_MusicDefinitions = nullptr;

bool EndsWithOgg(const std::string& s) {
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return tail == ".ogg";
}

std::string DataPath(const char* folder, const char* name) { return std::string(g_BaseDir) + folder + "\\" + name; }

bool FileExists(const std::string& path, const char* archive) {
  GameFile* f = OpenGameFile(path.c_str(), archive);
  if (f == nullptr) return false;
  CloseGameFile(f);
  return true;
}

uint32_t SourceFrameBytes(const CSoundStream* c) { return (c->muLaw ? 1u : 2u) * (c->mono ? 1u : 2u); }

uint32_t AlignDown(uint32_t offset, uint32_t base, uint32_t frameBytes) {
  return base + (offset - base) / frameBytes * frameBytes;
}

// The file offset where one pass of a WAV source ends.
uint32_t PassEnd(const CSoundStream* c) { return c->loopEnd != 0 ? c->loopEnd : c->dataStart + c->dataSize; }

bool StartOggSource(CSoundStream* c) {
  COggReader* r = c->oggReader;
  int32_t rate = r->Rate();
  if (rate < static_cast<int32_t>(kMinSourceRate) || rate > static_cast<int32_t>(kMaxSourceRate)) return false;
  c->open = true;
  c->length = r->LengthMs();
  c->mono = r->Channels() == 1;
  c->rate = static_cast<uint32_t>(rate);
  c->sourceKind = kSourceOgg;
  return true;
}

bool StreamsAsItIs(const WavHeader& h) {
  return h.channels <= 2 && ((h.tag == kTagPcm && h.bits == 16) || (h.tag == kTagMuLaw && h.bits == 8));
}

// The first output frame of a source byte offset into the data of a payload
// that decoded to the given frames: whole blocks map exactly, the rest in
// proportion.
uint64_t DecodedFrameOf(uint32_t offset, const WavHeader& h, uint32_t size, uint64_t frames) {
  uint64_t at = offset - h.dataStart;
  uint32_t blocks = h.blockAlign > 0 ? size / h.blockAlign : 0;
  if (blocks > 0 && frames % blocks == 0) return at / h.blockAlign * (frames / blocks);
  return at * frames / size;
}

// A definition's file offsets moved onto the converted data, which starts at
// the same offset as the data chunk: offsets before the data stay as they
// are and those past it stay past it, so that the same rules drop them.
SoundDef MapDefinition(const SoundDef& def, const WavHeader& h, uint32_t size, uint32_t pcmBytes, uint32_t frameBytes) {
  const uint64_t frames = pcmBytes / frameBytes;
  const uint64_t chunkEnd = static_cast<uint64_t>(h.dataStart) + size;
  auto map = [&](int32_t v) -> int32_t {
    if (v <= 0 || static_cast<uint32_t>(v) < h.dataStart) return v;
    if (static_cast<uint64_t>(v) > chunkEnd) return static_cast<int32_t>(h.dataStart + pcmBytes + frameBytes);
    uint64_t frame = std::min(DecodedFrameOf(static_cast<uint32_t>(v), h, size, frames), frames);
    return static_cast<int32_t>(h.dataStart + frame * frameBytes);
  };
  SoundDef m = def;
  m.start = map(def.start);
  m.loop = map(def.loop);
  m.end = map(def.end);
  return m;
}

bool RefuseSource(CSoundStream* c, const std::string& path, const char* why) {
  std::fprintf(stderr, "kesto: sound \"%s\" refused: %s\n", PrintablePath(path).c_str(), why);
  c->refused = true;
  return false;
}

// A WAV kind that does not stream as it is: its data is decoded block by
// block as the channel plays (the header alone gives the length and where
// the loop points fall), and the source reads that 16-bit PCM.
bool PrepareDecodedSource(CSoundStream* c, const WavHeader& h, uint32_t fileSize, const SoundDef* def,
                          const std::string& path, WavPlayRange* range) {
  if (h.dataStart >= fileSize) return RefuseSource(c, path, "its data chunk starts past the end of the file");
  const uint32_t size = std::min(h.dataSize, fileSize - h.dataStart);
  platform::WavPayloadFormat format{h.tag, h.channels, h.rate, h.averageBytes, h.blockAlign, h.bits, h.extra};
  platform::WavPayloadShape shape;
  const char* why = "no data";
  if (!platform::DescribeWavPayload(format, size, &shape, &why)) return RefuseSource(c, path, why);
  const uint32_t frameBytes = static_cast<uint32_t>(shape.channels) * 2;
  if (shape.frames * frameBytes > 0x7FFFFFFFu - h.dataStart - 2 * frameBytes) {
    return RefuseSource(c, path, "longer than a stream may be: its header claims more than 2 GB of sound");
  }
  const uint32_t pcmBytes = static_cast<uint32_t>(shape.frames * frameBytes);
  WavHeader converted;
  converted.tag = kTagPcm;
  converted.channels = static_cast<uint16_t>(shape.channels);
  converted.rate = h.rate;
  converted.bits = 16;
  converted.dataStart = h.dataStart;
  converted.dataSize = pcmBytes;
  SoundDef mapped;
  if (def != nullptr) mapped = MapDefinition(*def, h, size, pcmBytes, frameBytes);
  if (!ResolveWavPlayRange(converted, h.dataStart + pcmBytes, def ? &mapped : nullptr, range)) {
    return RefuseSource(c, path, "no whole frame of sound in its data");
  }
  c->decoded = true;
  c->decodedFormat = std::move(format);
  c->payloadStart = h.dataStart;
  c->payloadBytes = size;
  c->decodedBase = h.dataStart;
  c->decodedFrameBytes = frameBytes;
  return true;
}

// The decoder's reader: bytes of the data chunk from the channel's file.
uint32_t ReadPayload(void* context, uint64_t offset, uint8_t* out, uint32_t n) {
  CSoundStream* c = static_cast<CSoundStream*>(context);
  if (c->file == nullptr || offset >= c->payloadBytes) return 0;
  n = static_cast<uint32_t>(std::min<uint64_t>(n, c->payloadBytes - offset));
  SeekGameFile(c->file, c->payloadStart + static_cast<uint32_t>(offset));
  if (ReadGameFileBytes(c->file, out, 0, n)) return n;
  return c->file->bytesRead <= n ? c->file->bytesRead : 0;
}

void SeekSource(CSoundStream* c, uint32_t offset) {
  if (c->decoded) {
    c->decodedAt = offset;
  } else {
    SeekGameFile(c->file, offset);
  }
}

// Up to want bytes of decoded sound from the source's position on.
uint32_t ReadDecoded(CSoundStream* c, uint8_t* out, uint32_t want) {
  if (c->decodedAt < c->decodedBase || c->sourceFailed) return 0;
  if (c->decoder == nullptr) {
    auto decoder = std::make_unique<platform::WavStreamDecoder>();
    const char* why = "no data";
    if (!decoder->Open(c->decodedFormat, c->payloadBytes, ReadPayload, c, &why)) {
      RefuseSource(c, c->sourcePath, why);
      c->sourceFailed = true;
      return 0;
    }
    c->decoder = std::move(decoder);
  }
  const uint32_t frameBytes = c->decodedFrameBytes;
  const uint64_t frame = (c->decodedAt - c->decodedBase) / frameBytes;
  if (c->decoder->Position() != frame) c->decoder->Seek(frame);
  // Whole frames of 16-bit samples at a frame boundary of the block, kept
  // little-endian as the file's own samples are.
  const uint32_t got = c->decoder->Read(reinterpret_cast<int16_t*>(out), want / frameBytes);
  if constexpr (std::endian::native == std::endian::big) {
    for (uint32_t i = 0; i < got * frameBytes; i += 2) std::swap(out[i], out[i + 1]);
  }
  if (got < want / frameBytes && c->decoder->Damage() != nullptr && !c->damageSaid) {
    c->damageSaid = true;  // once, not at every pass of a loop
    std::fprintf(stderr, "kesto: sound \"%s\" ends early: %s\n", PrintablePath(c->sourcePath).c_str(),
                 c->decoder->Damage());
  }
  c->decodedAt += got * frameBytes;
  return got * frameBytes;
}

// Up to want bytes from the source's position on; the count that arrived.
uint32_t ReadSource(CSoundStream* c, uint8_t* out, uint32_t want) {
  if (c->decoded) return ReadDecoded(c, out, want);
  if (ReadGameFileBytes(c->file, out, 0, want)) return want;
  return c->file->bytesRead <= want ? c->file->bytesRead : 0;
}

// Reads the header of the WAV file already open in c->file and fills the source.
bool StartWavSource(CSoundStream* c, const SoundDef* def, bool loop, const std::string& path) {
  uint32_t fileSize = GetGameFileSize(c->file);
  uint8_t head[kWavHeaderBytes];
  uint32_t n = std::min(fileSize, kWavHeaderBytes);
  SeekGameFile(c->file, 0);
  if (n == 0 || !ReadGameFileBytes(c->file, head, 0, n)) return false;
  ByteReader bytes(head, n);
  WavHeader h;
  WavPlayRange range;
  if (!ParseWavHeader(bytes, &h)) {
    // A file that starts as a WAV file and goes wrong is damaged, not missing.
    if (n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) {
      return RefuseSource(c, path, "no usable \"fmt \" and \"data\" chunks in its first 256 bytes");
    }
    return false;
  }
  c->sourcePath = path;
  // Found and refused: the channel keeps what it plays, and the line says why.
  if (h.rate < kMinSourceRate || h.rate > kMaxSourceRate) return RefuseSource(c, path, "unusable sample rate");
  if (h.dataStart <= fileSize && IsCutShortWav(h.dataSize, fileSize - h.dataStart)) {
    std::fprintf(stderr, "kesto: sound \"%s\" is cut short: %s; what is there plays\n", PrintablePath(path).c_str(),
                 CutShortWavReason(h.dataSize, fileSize - h.dataStart).c_str());
  }
  if (StreamsAsItIs(h)) {
    if (!ResolveWavPlayRange(h, fileSize, def, &range)) {
      return RefuseSource(c, path, "no whole frame of sound in its data");
    }
  } else if (!PrepareDecodedSource(c, h, fileSize, def, path, &range)) {
    return false;
  }
  c->muLaw = range.muLaw;
  c->mono = range.mono;
  c->rate = range.rate;
  c->dataStart = range.dataStart;
  c->dataSize = range.dataSize;
  c->loopStart = range.loopStart;
  c->loopEnd = range.loopEnd;
  c->remaining = range.dataSize;
  c->length = range.lengthMs;
  c->loop = loop;
  SeekSource(c, c->dataStart);
  c->sourceKind = kSourceWav;
  c->open = true;
  return true;
}

// The file of path, else of path with ".wav"; *opened names the one found.
bool OpenWavAt(CSoundStream* c, const std::string& path, const char* archive, std::string* opened) {
  *opened = path;
  c->file = OpenGameFile(path.c_str(), archive);
  if (c->file == nullptr) {
    *opened = path + ".wav";
    c->file = OpenGameFile(opened->c_str(), archive);
  }
  return c->file != nullptr;
}

int Fail(CSoundStream* c) {
  c->CloseSource();
  if (c->oggReader != nullptr) c->oggReader->Reset();
  return 0;
}

int OpenMusicFromDefinition(CSoundStream* c, const SoundDef& def, bool loop) {
  if (def.is_ogg) {
    std::string intro = def.ogg_intro_src[0] ? DataPath("bgm", def.ogg_intro_src) : std::string();
    std::string part = def.ogg_loop_src[0] ? DataPath("bgm", def.ogg_loop_src) : std::string();
    std::string outro = def.ogg_outro_src[0] ? DataPath("bgm", def.ogg_outro_src) : std::string();
    if (!c->oggReader->Open(intro.c_str(), part.c_str(), outro.c_str(), "BGM.dat")) return Fail(c);
    c->oggReader->loopCount = loop ? -1 : def.lcount;
    c->loop = loop;
    if (!StartOggSource(c)) return Fail(c);
    // The channel stops when its length has passed: every repeat of the loop
    // part counts, or the outro after the last one would never be heard.
    if (!loop && def.lcount > 0) {
      uint64_t length = c->length + static_cast<uint64_t>(c->oggReader->LoopPartLengthMs()) * def.lcount;
      c->length = static_cast<uint32_t>(std::min<uint64_t>(length, 0xFFFFFFFFu));
    }
    return static_cast<int>(c->oggReader->EstimatedSize());
  }
  std::string opened;
  if (!OpenWavAt(c, DataPath("bgm", def.src), "BGM.dat", &opened) || !StartWavSource(c, &def, loop, opened)) {
    return Fail(c);
  }
  return static_cast<int>(c->length);
}

void ReadSilence(uint8_t* out, uint32_t n, bool muLaw) { std::memset(out, muLaw ? 0xFF : 0, n); }

// Reads n source bytes of a WAV channel, looping or padding with silence.
void ReadWavBytes(CSoundStream* c, uint8_t* out, uint32_t n) {
  uint32_t got = 0;
  while (got < n) {
    if (c->remaining == 0) {
      if (!c->loop) break;
      uint32_t from = c->loopStart != 0 ? c->loopStart : c->dataStart;
      SeekSource(c, from);
      c->remaining = PassEnd(c) > from ? PassEnd(c) - from : 0;
      if (c->remaining == 0) break;  // an empty loop would never fill the block
    }
    uint32_t want = std::min(n - got, c->remaining);
    uint32_t arrived = ReadSource(c, out + got, want);
    if (arrived < want) {
      // A short read ends the data: what arrived counts, the rest is silence.
      got += arrived;
      c->remaining = 0;
      if (arrived == 0 && c->loop) {
        c->loop = false;  // a file that no longer reads must not spin
      }
      continue;
    }
    got += want;
    c->remaining -= want;
  }
  if (got < n) ReadSilence(out + got, n - got, c->muLaw);
}

// 3 s of little-endian 16-bit source frames to 3 s of 44.1 kHz stereo.
void ToStreamFormat(const uint8_t* src, uint32_t srcFrames, bool mono, uint32_t rate, uint8_t* block) {
  int16_t* out = reinterpret_cast<int16_t*>(block);
  const uint32_t channels = mono ? 1 : 2;
  auto sample = [&](uint32_t frame, uint32_t ch) {
    const uint8_t* at = src + 2 * (frame * channels + ch);
    return static_cast<int16_t>(at[0] | (at[1] << 8));
  };
  if constexpr (std::endian::native == std::endian::little) {
    // The stream format itself: the block is the source's bytes.
    if (rate == 44100 && !mono) {
      std::memcpy(block, src, kStreamBlockBytes);
      return;
    }
  }
  if (rate == 44100 || rate == 22050) {
    const uint32_t right = mono ? 0 : 1;
    // The repeat is a constant of each loop, so no frame needs a division.
    auto repeatEach = [&](auto repeat) {
      for (uint32_t j = 0; j < kStreamFrames; ++j) {
        const uint32_t i = j / repeat;
        out[2 * j] = sample(i, 0);
        out[2 * j + 1] = sample(i, right);
      }
    };
    if (rate == 44100) {
      repeatEach(std::integral_constant<uint32_t, 1>{});
    } else {
      repeatEach(std::integral_constant<uint32_t, 2>{});
    }
    return;
  }
  // The source position of output frame j is j x rate / 44100 in 16.16 fixed
  // point, kept as a quotient and remainder so that no frame needs a division.
  const uint64_t step = static_cast<uint64_t>(rate) * 65536;
  const uint64_t stepWhole = step / 44100, stepRest = step % 44100;
  const uint32_t right = mono ? 0 : 1;
  uint64_t p = 0, rest = 0;
  for (uint32_t j = 0; j < kStreamFrames; ++j) {
    const uint32_t i = static_cast<uint32_t>(p >> 16);
    const int32_t f = static_cast<int32_t>(p & 0xFFFF);
    const uint32_t i1 = i + 1 < srcFrames ? i + 1 : i;
    const int32_t l0 = sample(i, 0), l1 = sample(i1, 0);
    const int32_t r0 = sample(i, right), r1 = sample(i1, right);
    // A step across the whole 16-bit range times a 16-bit fraction needs 64 bits.
    out[2 * j] = static_cast<int16_t>(l0 + ((static_cast<int64_t>(l1 - l0) * f) >> 16));
    out[2 * j + 1] = static_cast<int16_t>(r0 + ((static_cast<int64_t>(r1 - r0) * f) >> 16));
    p += stepWhole;
    rest += stepRest;
    if (rest >= 44100) {
      rest -= 44100;
      ++p;
    }
  }
}

// G.711 mu-law decoding.
int16_t MuLawSample(uint8_t byte) {
  uint8_t u = static_cast<uint8_t>(~byte);
  int32_t t = ((u & 0x0F) << 3) + 0x84;
  t <<= (u & 0x70) >> 4;
  return static_cast<int16_t>((u & 0x80) ? 0x84 - t : t - 0x84);
}

}  // namespace

bool IsCutShortWav(uint32_t statedBytes, uint32_t heldBytes) {
  return statedBytes != 0xFFFFFFFFu && statedBytes > heldBytes;
}

std::string CutShortWavReason(uint32_t statedBytes, uint32_t heldBytes) {
  return "its data chunk states " + std::to_string(statedBytes) + " bytes, the file holds " +
         std::to_string(heldBytes) + " of them";
}

bool ParseWavHeader(ByteReader& bytes, WavHeader* header) {
  if (header == nullptr) return false;
  *header = WavHeader{};
  ByteReader r = bytes;
  size_t limit = std::min<size_t>(r.Size(), kWavHeaderBytes);
  std::string riff, wave;
  uint32_t riffSize;
  if (!r.FixedString(4, riff) || !r.U32(riffSize) || !r.FixedString(4, wave)) return false;
  if (riff != "RIFF" || wave != "WAVE") return false;
  bool haveFormat = false;
  size_t offset = 12;
  while (offset <= 248 && offset + 8 <= limit) {
    std::string id;
    uint32_t size;
    if (!r.Seek(offset) || !r.FixedString(4, id) || !r.U32(size)) return false;
    if (id == "fmt ") {
      uint16_t tag, channels, blockAlign, bits;
      uint32_t rate, average;
      if (!r.U16(tag) || !r.U16(channels) || !r.U32(rate) || !r.U32(average) || !r.U16(blockAlign) || !r.U16(bits)) {
        return false;
      }
      if (channels < 1 || channels > platform::kMaxWavPayloadChannels) return false;
      header->tag = tag;
      header->channels = channels;
      header->rate = rate;
      header->bits = bits;
      header->blockAlign = blockAlign;
      header->averageBytes = average;
      header->extra.clear();
      uint16_t extraSize = 0;
      if (size >= 18 && offset + 26 <= limit && r.U16(extraSize)) {
        size_t n = std::min<size_t>({extraSize, size - 18, limit - (offset + 26)});
        header->extra.assign(r.Current(), r.Current() + n);
      }
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) return false;
      header->dataStart = static_cast<uint32_t>(offset + 8);
      header->dataSize = size;
      return true;
    }
    offset += 8 + static_cast<size_t>(size);
  }
  return false;
}

bool ResolveWavPlayRange(const WavHeader& h, uint32_t fileSize, const SoundDef* def, WavPlayRange* out) {
  if (out == nullptr) return false;
  *out = WavPlayRange{};
  // Only 16-bit PCM and 8-bit mu-law stream as they are; other kinds are converted first.
  bool pcm = h.tag == kTagPcm && h.bits == 16;
  bool muLaw = h.tag == kTagMuLaw && h.bits == 8;
  if (!pcm && !muLaw) return false;
  if (h.channels < 1 || h.channels > 2) return false;
  if (h.rate < kMinSourceRate || h.rate > kMaxSourceRate || h.dataStart > fileSize) return false;
  const uint32_t frameBytes = (muLaw ? 1u : 2u) * h.channels;
  uint32_t size = std::min(h.dataSize, fileSize - h.dataStart);
  size -= size % frameBytes;
  if (size == 0) return false;
  const uint32_t chunkStart = h.dataStart;
  const uint32_t chunkEnd = chunkStart + size;
  uint32_t start = chunkStart;
  uint32_t end = chunkEnd;
  if (def != nullptr) {
    uint32_t defStart = static_cast<uint32_t>(def->start);
    if (def->start > 0 && defStart >= chunkStart && defStart < chunkEnd)
      start = AlignDown(defStart, chunkStart, frameBytes);
    uint32_t defEnd = static_cast<uint32_t>(def->end);
    if (def->end > 0 && defEnd > start && defEnd <= chunkEnd) end = AlignDown(defEnd, chunkStart, frameBytes);
    if (end <= start) end = chunkEnd;
    uint32_t defLoop = static_cast<uint32_t>(def->loop);
    if (def->loop > 0 && defLoop >= chunkStart && defLoop < end)
      out->loopStart = AlignDown(defLoop, chunkStart, frameBytes);
    out->loopEnd = end;
  }
  out->muLaw = muLaw;
  out->mono = h.channels == 1;
  out->rate = h.rate;
  out->dataStart = start;
  out->dataSize = end - start;
  out->lengthMs = static_cast<uint32_t>(static_cast<uint64_t>(out->dataSize / frameBytes) * 1000 / h.rate);
  return true;
}

void SetMusicDefinitions(const char* text) { g_MusicDefinitions = text; }
const char* MusicDefinitions() { return g_MusicDefinitions; }

int OpenStreamSource(CSoundStream* c, const char* name, bool isMusic, bool loop) {
  if (c == nullptr) return 0;
  if (c->open) c->CloseSource();
  c->refused = false;
  if (name == nullptr || std::strlen(name) > static_cast<size_t>(kMaxSourceNameChars)) return 0;
  if (c->oggReader == nullptr) c->oggReader = new COggReader;
  if (isMusic && g_MusicDefinitions != nullptr) {
    std::string section(kSectionBytes, '\0');
    SoundDef def;
    if (FindIniSection(g_MusicDefinitions, name, section.data(), section.size()) &&
        ParseSoundDef(section.c_str(), &def)) {
      return OpenMusicFromDefinition(c, def, loop);
    }
  }
  const char* archive = isMusic ? "BGM.dat" : "voice.dat";
  std::string path = DataPath(isMusic ? "bgm" : "voice", name);
  if (!EndsWithOgg(path)) path += ".ogg";
  if (FileExists(path, archive)) {
    if (c->oggReader->Open(nullptr, path.c_str(), nullptr, archive)) {
      c->oggReader->loopCount = loop ? -1 : 0;
      c->loop = loop;
      if (!StartOggSource(c)) return Fail(c);
      return static_cast<int>(c->oggReader->EstimatedSize());
    }
    c->file = OpenGameFile(path.c_str(), archive);
    if (c->file == nullptr || !StartWavSource(c, nullptr, loop, path)) return Fail(c);
    return static_cast<int>(c->length);
  }
  path.resize(path.size() - 4);
  std::string opened;
  if (!OpenWavAt(c, path, archive, &opened) || !StartWavSource(c, nullptr, loop, opened)) return Fail(c);
  return static_cast<int>(c->length);
}

int OpenVoiceList(CSoundStream* c, const VoiceList& list) {
  if (c == nullptr) return 0;
  if (c->open) c->CloseSource();
  c->refused = false;
  if (list.names == nullptr || list.count <= 0) return 0;
  int count = std::min(list.count, kOggListFiles);
  std::string paths[kOggListFiles];
  const char* pointers[kOggListFiles];
  for (int i = 0; i < count; ++i) {
    if (list.names[i] == nullptr) return 0;
    paths[i] = DataPath("voice", list.names[i]) + ".ogg";
    pointers[i] = paths[i].c_str();
  }
  if (c->oggListReader == nullptr) c->oggListReader = new COggListReader;
  if (!c->oggListReader->Open(pointers, count, "voice.dat")) return 0;
  int32_t rate = c->oggListReader->Rate();
  if (rate < static_cast<int32_t>(kMinSourceRate) || rate > static_cast<int32_t>(kMaxSourceRate)) {
    c->oggListReader->Reset();
    return 0;
  }
  c->loop = false;
  c->sourceKind = kSourceOggList;
  c->length = c->oggListReader->LengthMs();
  c->mono = c->oggListReader->Channels() == 1;
  c->rate = static_cast<uint32_t>(rate);
  c->open = true;
  return static_cast<int>(c->oggListReader->EstimatedSize());
}

void FillStreamBlock(CSoundStream* c, uint8_t* block) {
  if (c == nullptr || block == nullptr) return;
  if (!c->open || c->rate < kMinSourceRate || c->rate > kMaxSourceRate) {
    std::memset(block, 0, kStreamBlockBytes);
    return;
  }
  const uint32_t srcFrames = c->rate * 3;
  const uint32_t channels = c->mono ? 1 : 2;
  const uint32_t pcmBytes = srcFrames * channels * 2;
  c->sourceBlock.resize(pcmBytes);
  uint8_t* src = c->sourceBlock.data();
  if (c->sourceKind == kSourceWav) {
    if (!c->loop && c->remaining == 0) {
      std::memset(block, 0, kStreamBlockBytes);
      return;
    }
    uint32_t n = srcFrames * SourceFrameBytes(c);
    ReadWavBytes(c, src, n);
    if (c->sourceFailed) {
      // The decoder refused the data: the channel has no source any more.
      c->CloseSource();
      c->refused = true;
      std::memset(block, 0, kStreamBlockBytes);
      return;
    }
    if (c->muLaw) ExpandMuLaw(src, n);
  } else if (c->sourceKind == kSourceOgg && c->oggReader != nullptr) {
    c->oggReader->Read(src, pcmBytes);
  } else if (c->sourceKind == kSourceOggList && c->oggListReader != nullptr) {
    c->oggListReader->Read(src, pcmBytes);
  } else {
    std::memset(src, 0, pcmBytes);
  }
  ToStreamFormat(src, srcFrames, c->mono, c->rate, block);
}

void ExpandMuLaw(uint8_t* bytes, uint32_t n) {
  if (bytes == nullptr) return;
  for (uint32_t i = n; i-- > 0;) {
    uint16_t s = static_cast<uint16_t>(MuLawSample(bytes[i]));
    bytes[2 * i] = static_cast<uint8_t>(s);
    bytes[2 * i + 1] = static_cast<uint8_t>(s >> 8);
  }
}

void CSoundStream::RewindSource() {
  // What a stopped channel decoded is of no more use: the decoder starts
  // again when the channel is read again.
  decoder.reset();
  std::vector<uint8_t>().swap(sourceBlock);
  if (sourceKind != kSourceWav || file == nullptr) return;
  SeekSource(this, dataStart);
  remaining = loopEnd != 0 ? loopEnd - dataStart : dataSize;
}

void CSoundStream::CloseSource() {
  if (file != nullptr) CloseGameFile(file);
  file = nullptr;
  decoder.reset();
  std::vector<uint8_t>().swap(sourceBlock);
  decoded = false;
  decodedFormat = platform::WavPayloadFormat{};
  payloadStart = 0;
  payloadBytes = 0;
  decodedBase = 0;
  decodedAt = 0;
  decodedFrameBytes = 0;
  sourceFailed = false;
  damageSaid = false;
  open = false;
  dataSize = 0;
  dataStart = 0;
  mono = false;
  muLaw = false;
  remaining = 0;
  loopStart = 0;
  loopEnd = 0;
  sourceKind = kSourceNone;
}

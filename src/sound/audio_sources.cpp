#include "sound/audio_sources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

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

// A WAV kind that does not stream as it is: the whole data goes through the
// converter, and the source reads the 16-bit PCM from memory.
bool ConvertWavSource(CSoundStream* c, const WavHeader& h, uint32_t fileSize, const SoundDef* def, const std::string& path,
                      WavPlayRange* range) {
  if (h.rate < kMinSourceRate || h.rate > kMaxSourceRate || h.dataStart >= fileSize) return false;
  uint32_t size = std::min(h.dataSize, fileSize - h.dataStart);
  std::vector<uint8_t> data(size);
  SeekGameFile(c->file, h.dataStart);
  if (!ReadGameFileBytes(c->file, data.data(), 0, size)) {
    size = c->file->bytesRead <= size ? c->file->bytesRead : 0;
  }
  platform::WavPayloadFormat format{h.tag, h.channels, h.rate, h.averageBytes, h.blockAlign, h.bits, h.extra};
  std::vector<uint8_t> pcm;
  int channels = 0;
  const char* why = "no data";
  if (size == 0 || !platform::ConvertWavPayload(format, data.data(), size, &pcm, &channels, &why)) {
    std::fprintf(stderr, "kesto: sound \"%s\" refused: %s\n", PrintablePath(path).c_str(), why);
    return false;
  }
  const uint32_t frameBytes = static_cast<uint32_t>(channels) * 2;
  if (pcm.size() > 0x7FFFFFFFu - h.dataStart - 2 * frameBytes) return false;
  const uint32_t pcmBytes = static_cast<uint32_t>(pcm.size());
  WavHeader converted;
  converted.tag = kTagPcm;
  converted.channels = static_cast<uint16_t>(channels);
  converted.rate = h.rate;
  converted.bits = 16;
  converted.dataStart = h.dataStart;
  converted.dataSize = pcmBytes;
  SoundDef mapped;
  if (def != nullptr) mapped = MapDefinition(*def, h, size, pcmBytes, frameBytes);
  if (!ResolveWavPlayRange(converted, h.dataStart + pcmBytes, def ? &mapped : nullptr, range)) return false;
  c->decodedPcm = std::move(pcm);
  c->decodedBase = h.dataStart;
  CloseGameFile(c->file);
  c->file = nullptr;
  return true;
}

void SeekSource(CSoundStream* c, uint32_t offset) {
  if (c->file == nullptr) {
    c->decodedAt = offset;
  } else {
    SeekGameFile(c->file, offset);
  }
}

// Up to want bytes from the source's position on; the count that arrived.
uint32_t ReadSource(CSoundStream* c, uint8_t* out, uint32_t want) {
  if (c->file == nullptr) {
    const uint64_t end = static_cast<uint64_t>(c->decodedBase) + c->decodedPcm.size();
    if (c->decodedAt < c->decodedBase || c->decodedAt >= end) return 0;
    uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(want, end - c->decodedAt));
    std::memcpy(out, c->decodedPcm.data() + (c->decodedAt - c->decodedBase), n);
    c->decodedAt += n;
    return n;
  }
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
  if (!ParseWavHeader(bytes, &h)) return false;
  if (StreamsAsItIs(h) ? !ResolveWavPlayRange(h, fileSize, def, &range)
                       : !ConvertWavSource(c, h, fileSize, def, path, &range)) {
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
  if (rate == 44100 || rate == 22050) {
    uint32_t repeat = rate == 44100 ? 1 : 2;
    const uint32_t right = mono ? 0 : 1;
    for (uint32_t j = 0; j < kStreamFrames; ++j) {
      uint32_t i = j / repeat;
      out[2 * j] = sample(i, 0);
      out[2 * j + 1] = sample(i, right);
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
    out[2 * j] = static_cast<int16_t>(l0 + (((l1 - l0) * f) >> 16));
    out[2 * j + 1] = static_cast<int16_t>(r0 + (((r1 - r0) * f) >> 16));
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
    if (def->start > 0 && defStart >= chunkStart && defStart < chunkEnd) start = AlignDown(defStart, chunkStart, frameBytes);
    uint32_t defEnd = static_cast<uint32_t>(def->end);
    if (def->end > 0 && defEnd > start && defEnd <= chunkEnd) end = AlignDown(defEnd, chunkStart, frameBytes);
    if (end <= start) end = chunkEnd;
    uint32_t defLoop = static_cast<uint32_t>(def->loop);
    if (def->loop > 0 && defLoop >= chunkStart && defLoop < end) out->loopStart = AlignDown(defLoop, chunkStart, frameBytes);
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
  if (sourceKind != kSourceWav || (file == nullptr && decodedPcm.empty())) return;
  SeekSource(this, dataStart);
  remaining = loopEnd != 0 ? loopEnd - dataStart : dataSize;
}

void CSoundStream::CloseSource() {
  if (file != nullptr) CloseGameFile(file);
  file = nullptr;
  std::vector<uint8_t>().swap(decodedPcm);
  decodedBase = 0;
  decodedAt = 0;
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

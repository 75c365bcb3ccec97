/*
 * Loads sound effects whole into memory and plays each from an audio buffer of its own.
 * LoadSoundEffectData finds the file, checks its size and fills a DecodedSound, from Ogg through
 * COggReader or from WAV through ParseRiffWave and DecodeRiffWave; CSoundEffect::Load then copies
 * that into the buffer. Play, Stop and SetPause steer the buffer, and ApplyVolume joins mute, fade
 * and base volume into one level. Fades move only when Upkeep is called, and SetRamping reports
 * them so that the sound thread wakes more often meanwhile.
 */
#include "sound/sound_effect.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/data_warnings.h"
#include "base/game_files.h"
#include "base/shared_routines.h"
#include "platform/clock.h"
#include "platform/wav_stream_decoder.h"
#include "sound/audio_sources.h"
#include "sound/notify_events.h"
#include "sound/ogg_files.h"
#include "sound/sound_stream.h"

namespace {

constexpr uint16_t kTagPcm = 1;
// Effects are decoded whole: their sound, and the file read for it, are
// limited before anything is read or decoded.
constexpr uint32_t kMaxEffectBytes = platform::kMaxWavPayloadPcmBytes;
constexpr uint32_t kMaxEffectFileBytes = 2 * kMaxEffectBytes;

bool LoadOggEffect(const std::string& path, DecodedSound* out) {
  COggReader reader;
  if (!reader.Open(nullptr, path.c_str(), nullptr, "SE.dat")) return false;
  // Open has left this at -1, endless. With 0 the sound plays once; otherwise the margin of the
  // estimate would be filled with its beginning again.
  reader.loopCount = 0;
  uint32_t estimate = reader.EstimatedSize();
  // The estimate comes from the stream's length, so an oversized sound is turned away before its
  // buffer is allocated.
  if (estimate > kMaxEffectBytes) {
    std::fprintf(stderr, "kesto: sound effect \"%s\" refused: longer than sounds loaded whole may be (%u MB decoded)\n",
                 PrintablePath(path).c_str(), estimate >> 20);
    out->refused = true;
    return false;
  }
  if (estimate == 0) return false;
  std::vector<uint8_t> pcm(estimate);
  // The estimate has a margin; the sound is what was decoded.
  uint32_t got = reader.Read(pcm.data(), estimate);
  uint32_t frame = static_cast<uint32_t>(reader.Channels()) * 2;
  // Only whole frames are kept: with 4-byte stereo frames, 1003 bytes become 1000.
  got -= got % frame;
  if (got == 0) return false;
  pcm.resize(got);
  out->format = DecodedFormat{kTagPcm,
                              static_cast<uint16_t>(reader.Channels()),
                              static_cast<uint32_t>(reader.Rate()),
                              static_cast<uint32_t>(reader.Rate()) * frame,
                              static_cast<uint16_t>(frame),
                              16};
  out->data = std::move(pcm);
  out->pcmSize = got;
  out->lengthMs = reader.LengthMs();
  out->loaded = true;
  return true;
}

// The bytes of sound a WAV file decodes to, as the header in its first
// bytes tells; 0 when those do not tell (the whole file's parse decides).
uint64_t DecodedSizeOfHeader(GameFile* file) {
  uint8_t head[kWavHeaderBytes];
  const uint32_t n = std::min(GetGameFileSize(file), kWavHeaderBytes);
  SeekGameFile(file, 0);
  if (n == 0 || !ReadGameFileBytes(file, head, 0, n)) return 0;
  ByteReader bytes(head, n);
  WavHeader h;
  if (!ParseWavHeader(bytes, &h)) return 0;
  // The stated size is cut to what the file holds after dataStart. The inner minimum keeps the
  // subtraction from wrapping when dataStart lies past the end.
  const uint32_t size =
      std::min<uint64_t>(h.dataSize, GetGameFileSize(file) - std::min(h.dataStart, GetGameFileSize(file)));
  // Such PCM is kept as it is, so its size in the file is its decoded size. Other kinds become
  // 16-bit samples, hence the 2 bytes below.
  if (h.tag == kTagPcm && (h.bits == 8 || h.bits == 16) && h.channels <= 2) return size;
  platform::WavPayloadFormat f{h.tag, h.channels, h.rate, h.averageBytes, h.blockAlign, h.bits, h.extra};
  platform::WavPayloadShape shape;
  if (!platform::DescribeWavPayload(f, size, &shape, nullptr)) return 0;
  return shape.frames * static_cast<uint64_t>(shape.channels) * 2;
}

}  // namespace

bool ParseRiffWave(ByteReader& bytes, RiffWave* wave) {
  if (wave == nullptr) return false;
  *wave = RiffWave{};
  // The walk runs on a copy, so the caller's reader is not moved.
  ByteReader r = bytes;
  std::string riff, form;
  uint32_t riffSize;
  if (!r.FixedString(4, riff) || !r.U32(riffSize) || !r.FixedString(4, form)) return false;
  if (riff != "RIFF" || form != "WAVE") return false;
  bool haveFormat = false;
  // A chunk header takes 8 bytes. With fewer left and no data chunk found, the parse fails.
  while (r.Remaining() >= 8) {
    std::string id;
    uint32_t size;
    if (!r.FixedString(4, id) || !r.U32(size)) return false;
    if (id == "data") {
      // The format has to come before the data. The walk ends at the data chunk, so a fact chunk
      // counts only if it stands before it.
      if (!haveFormat) return false;
      // A data chunk cut short keeps what is there.
      uint32_t n = static_cast<uint32_t>(std::min<size_t>(size, r.Remaining()));
      // Only a pointer is kept, so the bytes being parsed must outlive wave.
      wave->data = r.Current();
      wave->dataSize = n;
      wave->statedSize = size;
      return n > 0;
    }
    ByteReader chunk;
    if (!r.Sub(std::min<size_t>(size, r.Remaining()), chunk)) return false;
    if (id == "fmt ") {
      platform::WavPayloadFormat& f = wave->format;
      if (!chunk.U16(f.tag) || !chunk.U16(f.channels) || !chunk.U32(f.rate) || !chunk.U32(f.averageBytes) ||
          !chunk.U16(f.blockAlign) || !chunk.U16(f.bits)) {
        return false;
      }
      uint16_t extraSize = 0;
      // The extra size is optional: a format chunk of just 16 bytes ends here, and extra stays
      // empty.
      if (chunk.U16(extraSize)) {
        size_t n = std::min<size_t>(extraSize, chunk.Remaining());
        f.extra.assign(chunk.Current(), chunk.Current() + n);
      }
      haveFormat = f.channels >= 1 && f.channels <= platform::kMaxWavPayloadChannels && f.rate > 0;
      if (!haveFormat) return false;
    } else if (id == "fact") {
      chunk.U32(wave->factFrames);
    }
    if ((size & 1) != 0 && r.Remaining() > 0) r.Skip(1);  // chunks are padded to even sizes
  }
  return false;
}

int DecodeRiffWave(const RiffWave& wave, DecodedSound* out, const char** why) {
  const char* ignored = nullptr;
  // Each reason is written before the check it belongs to, so a return of 0 leaves the right one
  // behind. A null why is pointed at a local to spare every write a test.
  if (why == nullptr) why = &ignored;
  *why = "no data";
  if (out == nullptr || wave.data == nullptr || wave.dataSize == 0) return 0;
  *out = DecodedSound{};
  const platform::WavPayloadFormat& f = wave.format;
  *why = "unusable sample rate";
  // The lower bound also keeps averageBytes above 0 for the division that gives lengthMs.
  if (f.rate < 100 || f.rate > 200000) return 0;
  // The buffers take 8 and 16-bit PCM of one or two channels as they are.
  if (f.tag == kTagPcm && (f.bits == 8 || f.bits == 16) && f.channels <= 2) {
    // Needs at least one channel, which ParseRiffWave has checked, or the remainder below would
    // divide by 0. For 16-bit stereo the frame is 4 bytes, and 1002 bytes of data are cut to 1000.
    uint32_t frame = static_cast<uint32_t>(f.channels) * f.bits / 8;
    uint32_t n = wave.dataSize - wave.dataSize % frame;
    *why = n == 0 ? "no whole frame" : "longer than sounds loaded whole may be";
    if (n == 0 || n > kMaxEffectBytes) return 0;
    out->data.assign(wave.data, wave.data + n);
    out->format = DecodedFormat{kTagPcm, f.channels, f.rate, f.rate * frame, static_cast<uint16_t>(frame), f.bits};
  } else {
    int channels = 0;
    if (!platform::ConvertWavPayload(f, wave.data, wave.dataSize, &out->data, &channels, why)) return 0;
    uint32_t frame = static_cast<uint32_t>(channels) * 2;
    out->data.resize(out->data.size() - out->data.size() % frame);
    // Block codecs pad their last block; the fact chunk tells the real length.
    uint64_t factBytes = static_cast<uint64_t>(wave.factFrames) * frame;
    // The fact chunk can only shorten: 1000 stereo frames cut 4096 decoded bytes to 4000. A count
    // of 0, as when the chunk is absent, changes nothing.
    if (factBytes > 0 && factBytes < out->data.size()) out->data.resize(static_cast<size_t>(factBytes));
    *why = out->data.empty() ? "no sound decoded" : "longer than sounds loaded whole may be";
    if (out->data.empty() || out->data.size() > kMaxEffectBytes) return 0;
    out->format = DecodedFormat{kTagPcm,        static_cast<uint16_t>(channels), f.rate,
                                f.rate * frame, static_cast<uint16_t>(frame),    16};
  }
  out->pcmSize = static_cast<uint32_t>(out->data.size());
  // Multiplied in 64 bits, because 32 would overflow from about 4.3 MB on. For 16-bit stereo at
  // 44.1 kHz, 176400 bytes give 1000 ms.
  out->lengthMs = static_cast<uint32_t>(static_cast<uint64_t>(out->pcmSize) * 1000 / out->format.averageBytes);
  out->loaded = true;
  return 1;
}

int LoadSoundEffectData(const char* path, DecodedSound* out) {
  if (path == nullptr || out == nullptr) return 0;
  *out = DecodedSound{};
  std::string base = path;
  std::string ogg = base + ".ogg";
  // An Ogg file of that name comes first. Once it exists it decides the result: if it fails to
  // load, no WAV is tried.
  GameFile* probe = OpenGameFile(ogg.c_str(), "SE.dat");
  if (probe != nullptr) {
    CloseGameFile(probe);
    if (LoadOggEffect(ogg, out)) return 1;
    const bool refused = out->refused;
    *out = DecodedSound{};
    // What was loaded in part is dropped, but the refusal is kept for CSoundEffect::Load to pass
    // on.
    out->refused = refused;
    return 0;
  }
  GameFile* file = OpenGameFile(base.c_str(), "SE.dat");
  if (file == nullptr) file = OpenGameFile((base + ".wav").c_str(), "SE.dat");
  if (file == nullptr) return 0;
  const uint32_t fileSize = GetGameFileSize(file);
  if (fileSize > kMaxEffectFileBytes) {
    CloseGameFile(file);
    std::fprintf(stderr, "kesto: sound effect \"%s\" refused: its file is larger than %u MB\n",
                 PrintablePath(path).c_str(), kMaxEffectFileBytes >> 20);
    out->refused = true;
    return 0;
  }
  // A size of 0, where the header did not tell, passes here; DecodeRiffWave checks the real size
  // later.
  if (DecodedSizeOfHeader(file) > kMaxEffectBytes) {
    CloseGameFile(file);
    std::fprintf(stderr, "kesto: sound effect \"%s\" refused: longer than sounds loaded whole may be\n",
                 PrintablePath(path).c_str());
    out->refused = true;
    return 0;
  }
  std::vector<uint8_t> bytes(fileSize);
  SeekGameFile(file, 0);
  const int read = ReadGameFile(file, bytes.data());
  CloseGameFile(file);
  if (!read) return 0;
  ByteReader reader(bytes);
  RiffWave wave;
  const char* why = "not a RIFF WAVE with a usable format and data";
  // If the parse fails, why keeps its starting text; DecodeRiffWave replaces it with its own
  // reason.
  if (!ParseRiffWave(reader, &wave) || !DecodeRiffWave(wave, out, &why)) {
    std::fprintf(stderr, "kesto: sound effect \"%s\" refused: %s\n", PrintablePath(path).c_str(), why);
    *out = DecodedSound{};
    out->refused = true;
    return 0;
  }
  if (IsCutShortWav(wave.statedSize, wave.dataSize)) {
    std::fprintf(stderr, "kesto: sound effect \"%s\" is cut short: %s; what is there plays\n",
                 PrintablePath(path).c_str(), CutShortWavReason(wave.statedSize, wave.dataSize).c_str());
  }
  return 1;
}

CSoundEffect::~CSoundEffect() { Release(); }

int CSoundEffect::Load(const char* path) {
  Release();
  DecodedSound sound;
  const int loaded = LoadSoundEffectData(path, &sound);
  // Taken over before the early return, so that a failed load still tells whether the sound was
  // refused.
  refused = sound.refused;
  if (!loaded) return 0;
  platform::AudioBufferDesc desc;
  desc.channels = sound.format.channels;
  desc.bits = sound.format.bits;
  desc.rate = sound.format.rate;
  desc.bytes = sound.pcmSize;
  buffer = platform::CreateAudioBuffer(desc);
  if (buffer == 0) return 0;
  platform::WriteAudioBuffer(buffer, 0, sound.data.data(), sound.pcmSize);
  // Volume, mute and pan may have been set while there was no buffer, so the new one receives them
  // here.
  ApplyVolume();
  platform::SetAudioBufferPan(buffer, pan);
  return 1;
}

void CSoundEffect::SetRamping(bool on) {
  // Each effect may count only once in the shared ramp counter; without this test, repeated calls
  // would make it drift.
  if (ramping == on) return;
  ramping = on;
  CountRamp(on);
}

void CSoundEffect::ApplyVolume() {
  if (buffer == 0) return;
  if (muted) {
    platform::SetAudioBufferVolume(buffer, platform::kSilentMillibels);
    return;
  }
  // The fade scales the base volume: a base of 800 with fadeFactor at half of kFullVolume gives
  // 400.
  int32_t v = fadeFactor != kFullVolume ? MulDiv(baseVolume, fadeFactor, kFullVolume) : baseVolume;
  SetBufferVolume(buffer, v);
}

void CSoundEffect::Play(bool looping) {
  if (buffer == 0) return;
  if (playing) Stop(0);
  // Stop(0) leaves fadeMode and fadeFactor alone, so what an earlier fade left behind is cleared
  // before the volume is applied.
  fadeMode = kFadeNone;
  fadeFactor = kFullVolume;
  SetRamping(false);
  platform::SetAudioBufferCursor(buffer, 0);
  ApplyVolume();
  // Kept because SetPause needs it to resume, and Upkeep to know whether the sound can end by
  // itself.
  loop = looping;
  if (!platform::PlayAudioBuffer(buffer, looping)) return;
  pauseBits = 0;
  playing = true;
}

// A second fade-out starts again from full volume.
void CSoundEffect::Stop(uint32_t fadeOutMs) {
  if (!playing) return;
  if (fadeOutMs != 0) {
    fadeMode = kFadeOut;
    fadeFactor = kFullVolume;
    fadeMs = fadeOutMs;
    fadeStart = platform::TickMs();
    // The sound is still playing on return; Upkeep lowers it step by step and calls Stop(0) when
    // the time is up.
    SetRamping(true);
    return;
  }
  platform::StopAudioBuffer(buffer);
  platform::SetAudioBufferCursor(buffer, 0);
  playing = false;
  SetRamping(false);
}

void CSoundEffect::Release() {
  if (buffer != 0) {
    platform::StopAudioBuffer(buffer);
    platform::ReleaseAudioBuffer(buffer);
  }
  buffer = 0;
  playing = false;
  fadeMode = kFadeNone;
  fadeFactor = kFullVolume;
  // Gives back this effect's count if it is released during a fade; otherwise the sound thread
  // would stay on its short wait.
  SetRamping(false);
}

void CSoundEffect::SetBaseVolume(int32_t v) {
  baseVolume = v;
  ApplyVolume();
}

void CSoundEffect::SetPause(int32_t mode, bool on) {
  uint32_t before = pauseBits;
  if (mode == 0) {
    // Mode 0 flips the user's pause and ignores on; other modes set or clear the system's pause.
    pauseBits ^= kPauseUser;
  } else {
    pauseBits = on ? (pauseBits | kPauseSystem) : (pauseBits & ~kPauseSystem);
  }
  if (!playing || buffer == 0) return;
  // The buffer is touched only when the first pause begins or the last one ends. If user and
  // system have both paused, lifting one leaves it stopped.
  if (before != 0 && pauseBits == 0) {
    ApplyVolume();
    platform::PlayAudioBuffer(buffer, loop);
  } else if (before == 0 && pauseBits != 0) {
    platform::StopAudioBuffer(buffer);
  }
}

void CSoundEffect::SetPan(int32_t value) {
  pan = value;
  if (buffer != 0) platform::SetAudioBufferPan(buffer, pan);
}

void CSoundEffect::SetMute(bool on) {
  muted = on;
  ApplyVolume();
}

// A paused effect is not idle, since playing stays true through a pause.
bool CSoundEffect::IsIdle() const { return buffer == 0 || !playing; }

void CSoundEffect::Upkeep() {
  // Paused effects must leave here: their buffer is stopped, and the next test would take that for
  // the end of the sound.
  if (!playing || pauseBits != 0) return;
  if (!loop && !platform::IsAudioBufferPlaying(buffer)) {
    Stop(0);
    return;
  }
  if (fadeMode == kFadeNone) return;
  // The unsigned 32-bit difference stays right when the tick count wraps during a fade.
  uint32_t elapsed = platform::TickMs() - fadeStart;
  if (fadeMode == kFadeOut) {
    if (elapsed >= fadeMs) {
      Stop(0);
      fadeMode = kFadeNone;
      // Stays 0 after the fade until Play or Release puts it back to full.
      fadeFactor = 0;
      return;
    }
    // After 250 of 1000 ms three quarters of kFullVolume remain. This point is reached only with
    // elapsed below fadeMs, so fadeMs is not 0.
    fadeFactor = kFullVolume - static_cast<int32_t>(static_cast<uint64_t>(kFullVolume) * elapsed / fadeMs);
  } else if (elapsed >= fadeMs) {
    fadeMode = kFadeNone;
    fadeFactor = kFullVolume;
    SetRamping(false);
  } else {
    // Any other fade mode rises instead: 250 of 1000 ms give a quarter of kFullVolume.
    fadeFactor = static_cast<int32_t>(static_cast<uint64_t>(kFullVolume) * elapsed / fadeMs);
  }
  ApplyVolume();
}

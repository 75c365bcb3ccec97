// WAV files of every kind that common tools write (8-bit, 24-bit, float,
// the extensible header, mu-law, IMA ADPCM, other rates, six channels),
// played as effects and as music and checked on the pulled output for pitch
// and level; kinds no decoder takes are refused; a buffer shorter than one
// mixing step loops inside itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/data_warnings.h"
#include "core/byte_io.h"
#include "platform/audio_convert.h"
#include "sound/audio_sources.h"
#include "sound/sound_requests.h"
#include "support/sound_fixture.h"
#include "system_data/settings.h"

namespace {

using namespace testing_support;

constexpr int kAmplitude = 4096;
constexpr uint16_t kExtensible = 0xFFFE;

enum class Sample { kU8, kS16, kS24, kS32, kF32, kMuLaw };

// G.711 mu-law coding of one 16-bit sample.
uint8_t MuLawByte(int v) {
  int sign = v < 0 ? 0x80 : 0;
  if (v < 0) v = -v;
  v = std::min(v, 32635) + 0x84;
  int exponent = 7;
  for (int mask = 0x4000; (v & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
  int mantissa = (v >> (exponent + 3)) & 0x0F;
  return static_cast<uint8_t>(~(sign | (exponent << 4) | mantissa));
}

void PutSample(std::vector<uint8_t>& out, Sample kind, double v) {
  auto le = [&](uint32_t x, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(x >> (8 * i)));
  };
  switch (kind) {
    case Sample::kU8: out.push_back(static_cast<uint8_t>(128 + std::lround(v / 256))); break;
    case Sample::kS16: le(static_cast<uint32_t>(std::lround(v)), 2); break;
    case Sample::kS24: le(static_cast<uint32_t>(std::lround(v * 256)), 3); break;
    case Sample::kS32: le(static_cast<uint32_t>(std::lround(v * 65536)), 4); break;
    case Sample::kF32: {
      float f = static_cast<float>(v / 32768.0);
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      le(bits, 4);
      break;
    }
    case Sample::kMuLaw: out.push_back(MuLawByte(static_cast<int>(std::lround(v)))); break;
  }
}

int BitsOf(Sample kind) {
  switch (kind) {
    case Sample::kU8:
    case Sample::kMuLaw: return 8;
    case Sample::kS16: return 16;
    case Sample::kS24: return 24;
    default: return 32;
  }
}

// One second of a 1 kHz tone on every channel. With subTag set the header is
// the extensible one with that sub-format (a GUID of the standard family
// unless guidTail is false) and the given channel mask.
std::vector<uint8_t> ToneWav(uint16_t tag, Sample kind, uint32_t rate, int channels, uint16_t subTag = 0,
                             uint32_t mask = 0, bool guidTail = true, uint32_t seconds = 1) {
  const int bits = BitsOf(kind);
  const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
  std::vector<uint8_t> payload;
  for (uint32_t i = 0; i < rate * seconds; ++i) {
    double v = kAmplitude * std::sin(2.0 * M_PI * 1000.0 * i / rate);
    for (int c = 0; c < channels; ++c) PutSample(payload, kind, v);
  }
  ByteWriter fmt;
  fmt.U16(tag);
  fmt.U16(static_cast<uint16_t>(channels));
  fmt.U32(rate);
  fmt.U32(rate * blockAlign);
  fmt.U16(blockAlign);
  fmt.U16(static_cast<uint16_t>(bits));
  if (tag == kExtensible) {
    static const uint8_t kTail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    fmt.U16(22);
    fmt.U16(static_cast<uint16_t>(bits));
    fmt.U32(mask);
    fmt.U16(subTag);
    uint8_t tail[14];
    std::memcpy(tail, kTail, 14);
    if (!guidTail) tail[13] ^= 0xFF;
    fmt.Raw(tail, 14);
  }
  std::vector<uint8_t> f = fmt.Take();
  ByteWriter w;
  w.Raw("RIFF", 4);
  w.U32(static_cast<uint32_t>(4 + 8 + f.size() + 8 + payload.size()));
  w.Raw("WAVE", 4);
  w.Raw("fmt ", 4);
  w.U32(static_cast<uint32_t>(f.size()));
  w.Raw(f.data(), f.size());
  w.Raw("data", 4);
  w.U32(static_cast<uint32_t>(payload.size()));
  w.Raw(payload.data(), payload.size());
  return w.Take();
}

// One second of the tone as mono IMA ADPCM in blocks of 5 bytes: each block
// is one sample, the one its header starts from.
std::vector<uint8_t> ImaHeaderSampleTone() {
  std::vector<uint8_t> payload;
  for (uint32_t i = 0; i < 44100; ++i) {
    PutSample(payload, Sample::kS16, kAmplitude * std::sin(2.0 * M_PI * 1000.0 * i / 44100));
    payload.insert(payload.end(), {0, 0, 0});  // step index, reserved, the codes past the block's frame
  }
  std::vector<uint8_t> wav = WavImage(0x11, 44100, 1, 4, payload);
  wav[32] = 5;  // block align
  return wav;
}

int Peak(const std::vector<int16_t>& stereo, int channel) {
  int peak = 0;
  for (size_t i = channel; i < stereo.size(); i += 2) peak = std::max(peak, std::abs(static_cast<int>(stereo[i])));
  return peak;
}

struct Kind {
  const char* what;
  std::vector<uint8_t> bytes;
  int amplitude;
};

std::vector<Kind> Kinds() {
  return {
      {"8-bit 11 kHz mono", ToneWav(1, Sample::kU8, 11025, 1), kAmplitude},
      {"16-bit stereo", ToneWav(1, Sample::kS16, 44100, 2), kAmplitude},
      {"24-bit", ToneWav(1, Sample::kS24, 44100, 1), kAmplitude},
      {"32-bit", ToneWav(1, Sample::kS32, 44100, 2), kAmplitude},
      {"24-bit extensible", ToneWav(kExtensible, Sample::kS24, 44100, 2, 1, 0x3), kAmplitude},
      {"float", ToneWav(3, Sample::kF32, 44100, 1), kAmplitude},
      {"float extensible", ToneWav(kExtensible, Sample::kF32, 44100, 2, 3, 0x3), kAmplitude},
      {"mu-law", ToneWav(7, Sample::kMuLaw, 22050, 1), kAmplitude},
      {"16-bit 48 kHz", ToneWav(1, Sample::kS16, 48000, 2), kAmplitude},
      {"six channels", ToneWav(1, Sample::kS16, 44100, 6), kAmplitude},
      {"six channels extensible", ToneWav(kExtensible, Sample::kS16, 48000, 6, 1, 0x3F), kAmplitude},
      {"IMA ADPCM", TestDataFile("sound/tone_1k_44k_ima_adpcm.wav"), 16384},
  };
}

void ExpectTone(const std::vector<int16_t>& out, const Kind& k, const char* as) {
  for (int channel : {0, 1}) {
    EXPECT_NEAR(CrossingsPerSecond(out, channel, 44100), 2000.0, 25.0) << k.what << " as " << as;
    EXPECT_NEAR(Peak(out, channel), k.amplitude, k.amplitude * 0.08) << k.what << " as " << as;
  }
}

TEST_F(SoundThreadTest, EveryWavKindPlaysAsAnEffectAtItsPitchAndLevel) {
  g_SeVolume = 10000;
  StartThread();
  std::vector<Kind> kinds = Kinds();
  // An effect is decoded whole before it plays; a stream of blocks this small
  // would ask for a decoder call per sample.
  kinds.push_back({"IMA ADPCM of one sample a block", ImaHeaderSampleTone(), kAmplitude});
  for (const Kind& k : kinds) {
    folder_.WriteFile("se/tone.wav", k.bytes);
    int32_t id = LoadSoundEffect("tone", -1, 3, 0);
    ASSERT_EQ(PlaySoundEffect(id, 0), 1) << k.what;
    Sync();
    // The IMA fixture is a quarter of a second long.
    std::vector<int16_t> out = Pull(k.amplitude == kAmplitude ? 39690 : 8820, 2205);
    ExpectTone(out, k, "an effect");
    UnloadSoundEffect(id, 0);
    Sync();
  }
}

// An 8-bit effect of one loud sample and then silence: played, and played
// again, it starts with that sample.
TEST_F(SoundThreadTest, EffectStartsWithItsFirstSample) {
  g_SeVolume = 10000;
  StartThread();
  std::vector<uint8_t> click(441, 0x80);
  click[0] = 0xFF;
  folder_.WriteFile("se/click.wav", WavImage(1, 44100, 1, 8, click));
  int32_t id = LoadSoundEffect("click", -1, 3, 0);
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(PlaySoundEffect(id, 0), 1);
    Sync();
    std::vector<int16_t> out = Pull(882, 882);
    EXPECT_GT(out[0], 16000) << pass;
    EXPECT_EQ(out[0], out[1]) << pass;
    EXPECT_EQ(Peak(std::vector<int16_t>(out.begin() + 2, out.end()), 0), 0) << pass;
  }
  UnloadSoundEffect(id, 0);
  Sync();
}

// The whole payload decoded at once, as effects are: what streaming must give.
struct Reference {
  WavHeader header;
  std::vector<int16_t> samples;
  int channels = 0;
  uint64_t Frames() const { return samples.size() / channels; }
  int16_t At(uint64_t frame, int ch) const { return samples[frame * channels + (channels == 2 ? ch : 0)]; }
};

Reference DecodeWhole(const std::vector<uint8_t>& bytes) {
  Reference ref;
  ByteReader r(bytes);
  EXPECT_TRUE(ParseWavHeader(r, &ref.header));
  const WavHeader& h = ref.header;
  platform::WavPayloadFormat f{h.tag, h.channels, h.rate, h.averageBytes, h.blockAlign, h.bits, h.extra};
  std::vector<uint8_t> pcm;
  EXPECT_EQ(platform::ConvertWavPayload(f, bytes.data() + h.dataStart, h.dataSize, &pcm, &ref.channels), 1);
  ref.samples.resize(pcm.size() / 2);
  std::memcpy(ref.samples.data(), pcm.data(), ref.samples.size() * 2);
  return ref;
}

// Expects the pulled sound to be the source frames in playing order through
// the resampler: each block of three seconds of source starts afresh at its
// first frame; 22.05 kHz gives each frame twice, other rates step through the
// block in 16.16 fixed point, linear between frames. Reports the first frame
// that differs.
void ExpectResampled(const std::vector<int16_t>& out, const Reference& ref, const std::vector<uint64_t>& order,
                     const std::string& what) {
  const uint32_t rate = ref.header.rate, blockFrames = 3 * rate;
  const size_t frames = out.size() / 2;
  ASSERT_GE(order.size(), frames * rate / 44100 + blockFrames) << what;
  for (size_t j = 0; j < frames; ++j) {
    const size_t block = j / (3 * 44100), inBlock = j % (3 * 44100);
    const uint64_t pos = static_cast<uint64_t>(inBlock) * rate * 65536 / 44100;
    const uint64_t i = pos >> 16, i1 = std::min<uint64_t>(i + 1, blockFrames - 1);
    const int64_t fraction = static_cast<int64_t>(pos & 0xFFFF);
    for (int ch = 0; ch < 2; ++ch) {
      const int64_t a = ref.At(order[block * blockFrames + i], ch), b = ref.At(order[block * blockFrames + i1], ch);
      const int16_t want = rate == 22050 ? ref.At(order[block * blockFrames + inBlock / 2], ch)
                                         : static_cast<int16_t>(a + (((b - a) * fraction) >> 16));
      if (out[2 * j + ch] != want) {
        ADD_FAILURE() << what << ": output frame " << j << " channel " << ch << " is " << out[2 * j + ch] << ", not "
                      << want;
        return;
      }
    }
  }
}

// The playing order of a sound from frame `start`, going back to `loop` at
// `end`, long enough for `frames` output frames and the block they end in.
std::vector<uint64_t> PlayingOrder(uint64_t start, uint64_t loop, uint64_t end, uint32_t rate, uint32_t frames) {
  std::vector<uint64_t> order;
  for (uint64_t f = start; order.size() < static_cast<uint64_t>(frames) * rate / 44100 + 3 * rate;) {
    order.push_back(f);
    if (++f == end) f = loop;
  }
  return order;
}

TEST_F(SoundThreadTest, EveryWavKindPlaysAsMusicAtItsPitchAndLevel) {
  StartThread();
  std::vector<Kind> kinds = Kinds();
  // Music in mu-law streams as it is, so a header without the byte rate a
  // decoder would need still plays.
  std::vector<uint8_t> noByteRate = ToneWav(7, Sample::kMuLaw, 22050, 1);
  std::fill_n(noByteRate.begin() + 28, 4, 0);
  kinds.push_back({"mu-law without a byte rate", noByteRate, kAmplitude});
  // What each plays, frame for frame: the whole file decoded at once (the
  // header without a byte rate is decoded as the one with it).
  std::vector<Reference> refs;
  for (const Kind& k : kinds)
    refs.push_back(DecodeWhole(&k == &kinds.back() ? ToneWav(7, Sample::kMuLaw, 22050, 1) : k.bytes));
  int n = 0;
  for (const Kind& k : kinds) {
    const Reference& ref = refs[static_cast<size_t>(n)];
    // A new name each time, so that every load opens its own file.
    std::string name = "tone" + std::to_string(n++);
    folder_.WriteFile("bgm/" + name + ".wav", k.bytes);
    LoadBgm(name.c_str(), 1);
    PlayBgm();
    Sync();
    const std::vector<int16_t> out = Pull(44100);
    ExpectTone(out, k, "music");
    ExpectResampled(out, ref, PlayingOrder(0, 0, ref.Frames(), ref.header.rate, 44100), k.what);
    StopBgm();
    Sync();
  }
}

// A converted music file keeps its loop points: the offsets in the 24-bit
// file land on the same frames of the converted sound.
TEST_F(SoundThreadTest, ConvertedMusicLoopsAtItsSourceFrames) {
  const uint32_t frames = 50000;
  std::vector<uint8_t> payload;
  for (uint32_t i = 0; i < frames; ++i) PutSample(payload, Sample::kS24, static_cast<double>(i % 20000));
  std::vector<uint8_t> bytes = ToneWav(1, Sample::kS24, 44100, 1);
  const uint32_t header = 44;
  bytes.resize(header);
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  bytes[40] = static_cast<uint8_t>(payload.size());
  bytes[41] = static_cast<uint8_t>(payload.size() >> 8);
  bytes[42] = static_cast<uint8_t>(payload.size() >> 16);
  bytes[43] = 0;
  const uint32_t start = 100, loop = 1000, end = 30000;
  folder_.WriteFile("bgm/r24.wav", bytes);
  folder_.WriteText("BGM.ini", "[r]\nsrc = \"r24.wav\"\nstart = " + std::to_string(header + start * 3) +
                                   "\nloop = " + std::to_string(header + loop * 3) +
                                   "\nend = " + std::to_string(header + end * 3) + "\n");
  StartThread();
  LoadBgm("r", 1);
  PlayBgm();
  Sync();
  std::vector<int16_t> out = Pull(3 * 44100);
  uint32_t frame = start;
  for (size_t k = 0; k < out.size() / 2; ++k) {
    ASSERT_EQ(out[2 * k], static_cast<int16_t>(frame % 20000)) << "output frame " << k;
    if (++frame == end) frame = loop;
  }
}

// The fixture's ADPCM blocks again and again: a few seconds of that kind.
std::vector<uint8_t> RepeatedAdpcm(const char* fixture, int times) {
  std::vector<uint8_t> bytes = RepeatedWavData(TestDataFile(fixture), times);
  EXPECT_FALSE(bytes.empty()) << fixture;
  return bytes;
}

// Every kind that is decoded as it plays, a few seconds long with loop
// points in "BGM.ini": the pulled sound is the whole decoded sound from the
// start to the end, then from the loop point again, frame for frame (through
// the resampler for 48 kHz), at its pitch and level. The loop points fall on
// whole blocks of the ADPCM kinds.
TEST_F(SoundThreadTest, EveryDecodedKindStreamsWithExactLoopPoints) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int amplitude;
  };
  const Case cases[] = {
      {"8-bit", ToneWav(1, Sample::kU8, 44100, 1, 0, 0, true, 4), kAmplitude},
      {"24-bit", ToneWav(1, Sample::kS24, 44100, 1, 0, 0, true, 4), kAmplitude},
      {"float", ToneWav(3, Sample::kF32, 44100, 2, 0, 0, true, 4), kAmplitude},
      {"24-bit extensible", ToneWav(kExtensible, Sample::kS24, 44100, 2, 1, 0x3, true, 4), kAmplitude},
      {"IMA ADPCM", RepeatedAdpcm("sound/tone_1k_44k_ima_adpcm.wav", 16), 16384},
      {"MS ADPCM", RepeatedAdpcm("sound/tone_1k_44k_ms_adpcm.wav", 16), 16384},
      {"six channels", ToneWav(kExtensible, Sample::kS16, 44100, 6, 1, 0x3F, true, 4), kAmplitude},
      {"24-bit 48 kHz", ToneWav(1, Sample::kS24, 48000, 2, 0, 0, true, 4), kAmplitude},
  };
  std::string ini;
  struct Points {
    uint64_t start, loop, end;
  };
  std::vector<Points> points;
  std::vector<Reference> refs;
  for (size_t n = 0; n < std::size(cases); ++n) {
    const Case& k = cases[n];
    refs.push_back(DecodeWhole(k.bytes));
    const Reference& ref = refs.back();
    const WavHeader& h = ref.header;
    // Offsets in whole units: a frame of raw samples, a block of ADPCM.
    const uint32_t units = h.dataSize / h.blockAlign;
    const uint64_t unitFrames = ref.Frames() / units;
    ASSERT_EQ(ref.Frames() % units, 0u) << k.what;
    const uint32_t start = units / 40, loop = units / 4, end = units * 7 / 8;
    points.push_back({start * unitFrames, loop * unitFrames, end * unitFrames});
    const std::string name = "k" + std::to_string(n);
    folder_.WriteFile("bgm/" + name + ".wav", k.bytes);
    ini += "[" + name + "]\nsrc = \"" + name + ".wav\"\nstart = " + std::to_string(h.dataStart + start * h.blockAlign) +
           "\nloop = " + std::to_string(h.dataStart + loop * h.blockAlign) +
           "\nend = " + std::to_string(h.dataStart + end * h.blockAlign) + "\n";
  }
  folder_.WriteText("BGM.ini", ini);
  StartThread();
  for (size_t n = 0; n < std::size(cases); ++n) {
    const Case& k = cases[n];
    const Reference& ref = refs[n];
    const Points& p = points[n];
    LoadBgm(("k" + std::to_string(n)).c_str(), 1);
    PlayBgm();
    Sync();
    const uint32_t frames = 7 * 44100;  // the first pass and more than one loop
    std::vector<int16_t> out = Pull(frames);
    // The source frames in playing order, and what the resampler makes of them.
    const std::vector<uint64_t> order = PlayingOrder(p.start, p.loop, p.end, ref.header.rate, frames);
    ExpectResampled(out, ref, order, k.what);
    // The first 6000 frames lie inside the tone of every kind.
    std::vector<int16_t> head(out.begin(), out.begin() + 2 * 6000);
    for (int channel : {0, 1}) {
      EXPECT_NEAR(CrossingsPerSecond(head, channel, 44100), 2000.0, 25.0) << k.what;
      EXPECT_NEAR(Peak(head, channel), k.amplitude, k.amplitude * 0.08) << k.what;
    }
    StopBgm();
    Sync();
  }
}

// MP3 inside a WAV plays as an effect, and as music it has no fixed blocks:
// a loop point is found by its share of the data, decoding from a little
// before it, and the tone goes on across every loop without a gap or noise.
TEST_F(SoundThreadTest, Mp3InAWavPlaysAndLoopsWithoutAGap) {
  const std::vector<uint8_t> bytes = TestDataFile("sound/tone_1k_44k_mp3.wav");
  ByteReader r(bytes);
  WavHeader h;
  ASSERT_TRUE(ParseWavHeader(r, &h));
  folder_.WriteFile("bgm/m.wav", bytes);
  folder_.WriteFile("se/m.wav", bytes);
  folder_.WriteText("BGM.ini", "[m]\nsrc = \"m.wav\"\nloop = " + std::to_string(h.dataStart + h.dataSize / 4) +
                                   "\nend = " + std::to_string(h.dataStart + h.dataSize * 3 / 4) + "\n");
  g_SeVolume = 10000;
  StartThread();
  const uint32_t window = 4410;
  // The encoder's delay is silence at the very start: the first window is left out.
  auto expectTone = [&](const std::vector<int16_t>& out, const char* as) {
    for (uint32_t at = window; at + window <= out.size() / 2; at += window) {
      std::vector<int16_t> part(out.begin() + 2 * at, out.begin() + 2 * (at + window));
      EXPECT_NEAR(CrossingsPerSecond(part, 0, 44100), 2000.0, 40.0) << as << " from frame " << at;
      EXPECT_NEAR(Peak(part, 1), 16384, 16384 * 0.1) << as << " from frame " << at;
    }
  };
  int32_t id = LoadSoundEffect("m", -1, 3, 0);
  ASSERT_EQ(PlaySoundEffect(id, 0), 1);
  Sync();
  expectTone(Pull(44100), "an effect");
  UnloadSoundEffect(id, 0);
  LoadBgm("m", 1);
  PlayBgm();
  Sync();
  expectTone(Pull(5 * 44100), "music");
}

// A WAV file of the given length whose first second is a tone and the rest
// silence, written sparse: ten minutes cost a few kilobytes on disk.
void WriteLongWav(const std::string& path, Sample kind, uint32_t rate, uint32_t seconds) {
  std::vector<uint8_t> head = ToneWav(1, kind, rate, 2);
  const uint64_t payload = static_cast<uint64_t>(rate) * seconds * 2 * BitsOf(kind) / 8;
  for (int i = 0; i < 4; ++i) {
    head[4 + i] = static_cast<uint8_t>((36 + payload) >> (8 * i));
    head[40 + i] = static_cast<uint8_t>(payload >> (8 * i));
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(head.data()), head.size());
  std::filesystem::resize_file(path, 44 + payload);
}

// The process's peak resident memory since the last reset, in bytes.
uint64_t PeakMemory() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmHWM:") == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Ten minutes of 24-bit 48 kHz stereo (173 MB of data) start as music
// within a frame step, cost the process no more memory than the same length
// of 16-bit, and sound; as a voice they answer within a frame step too.
TEST_F(SoundThreadTest, LongDecodedMusicStartsAtOnceInLittleMemory) {
  constexpr uint32_t kMinutes = 10;
  // Three frame steps: the sanitizer builds and a loaded test machine run
  // several times slower than a player's (bench_wav_streaming measures the
  // real figure); a whole-file decode took seconds.
  const double kFrameStepMs = 3 * 1000.0 / 60;
  folder_.MakeFolder("bgm");
  WriteLongWav(folder_.PathOf("bgm/long16.wav"), Sample::kS16, 48000, kMinutes * 60);
  WriteLongWav(folder_.PathOf("bgm/long24.wav"), Sample::kS24, 48000, kMinutes * 60);
  folder_.MakeFolder("voice");
  WriteLongWav(folder_.PathOf("voice/long24.wav"), Sample::kS24, 48000, kMinutes * 60);
  StartThread();
  // What the first music of a run costs whatever its kind (the thread's
  // start, the first look into the folders, the media library's first load
  // for the 24-bit kind) is paid before.
  for (const char* name : {"long16", "long24"}) {
    LoadBgm(name, 1);
    PlayBgm();
    StopBgm();
    Sync();
  }
  uint64_t peak[2] = {};
  int n = 0;
  for (const char* name : {"long16", "long24"}) {
    ResetPeakMemory();
    const uint64_t before = PeakMemory();
    // Three starts, of which the middle one counts: a machine busy with other
    // work may hold the thread back once, whatever it plays.
    std::vector<double> load, play;
    for (int start = 0; start < 3; ++start) {
      using Ms = std::chrono::duration<double, std::milli>;
      const auto t0 = std::chrono::steady_clock::now();
      LoadBgm(name, 1);
      const auto t1 = std::chrono::steady_clock::now();
      PlayBgm();
      const auto t2 = std::chrono::steady_clock::now();
      load.push_back(Ms(t1 - t0).count());
      play.push_back(Ms(t2 - t1).count());
      Sync();
    }
    std::sort(load.begin(), load.end());
    std::sort(play.begin(), play.end());
    EXPECT_LT(load[1], kFrameStepMs) << name << ": LoadBgm";
    EXPECT_LT(play[1], kFrameStepMs) << name << ": PlayBgm";
    std::vector<int16_t> out = Pull(4 * 44100);
    std::vector<int16_t> tone(out.begin(), out.begin() + 2 * 44100);
    EXPECT_NEAR(CrossingsPerSecond(tone, 0, 44100), 2000.0, 25.0) << name;
    EXPECT_NEAR(Peak(tone, 1), kAmplitude, kAmplitude * 0.08) << name;
    EXPECT_EQ(Peak(std::vector<int16_t>(out.begin() + 2 * 2 * 44100, out.end()), 0), 0) << name;
    peak[n++] = PeakMemory() - before;
    StopBgm();
    Sync();
  }
  EXPECT_LE(peak[1], peak[0] + (30u << 20))
      << "24-bit peak " << (peak[1] >> 20) << " MB, 16-bit " << (peak[0] >> 20) << " MB";
  // As a voice, the same file answers with its length as soon as its header is read.
  std::vector<double> voice;
  for (int start = 0; start < 3; ++start) {
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(PlayVoice("long24", 3, -1, 10000), static_cast<int32_t>(kMinutes * 60 * 1000));
    voice.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    StopVoice(0, -1);
    Sync();
  }
  std::sort(voice.begin(), voice.end());
  EXPECT_LT(voice[1], kFrameStepMs) << "PlayVoice";
}

// A damaged file is refused with one line that says what is wrong, and the
// music that plays goes on, whether the header shows it or the decoder
// finds it only once the first block is asked for.
TEST_F(SoundThreadTest, DamagedMusicIsRefusedAndTheOldMusicPlaysOn) {
  // IMA ADPCM blocks of four bytes hold only a block header.
  std::vector<uint8_t> tinyBlocks = RepeatedAdpcm("sound/tone_1k_44k_ima_adpcm.wav", 1);
  tinyBlocks[32] = 4;
  tinyBlocks[33] = 0;
  // MS ADPCM blocks whose predictor is out of range: none decodes.
  std::vector<uint8_t> badPredictors = WavImage(2, 44100, 1, 4, std::vector<uint8_t>(64 * 1024, 0x11));
  badPredictors[32] = 0;  // block align 256
  badPredictors[33] = 1;
  std::vector<uint8_t> dataPastEnd = ToneWav(1, Sample::kS24, 44100, 1);
  dataPastEnd.resize(60);
  dataPastEnd[36] = 'J';  // the data chunk's header becomes a chunk that runs past the end
  // Kinds that stream as they are, at rates no channel plays.
  const std::vector<uint8_t> pcmRateZero = WavImage(1, 0, 2, 16, std::vector<uint8_t>(8000, 0x40));
  const std::vector<uint8_t> muLawRateZero = WavImage(7, 0, 1, 8, std::vector<uint8_t>(8000, 0x40));
  const std::vector<uint8_t> pcmRateTooHigh = WavImage(1, 2000000, 2, 16, std::vector<uint8_t>(8000, 0x40));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"16-bit PCM at rate 0", pcmRateZero, "unusable sample rate"},
      {"mu-law at rate 0", muLawRateZero, "unusable sample rate"},
      {"16-bit PCM at 2 MHz", pcmRateTooHigh, "unusable sample rate"},
      {"blocks too small", tinyBlocks, "ADPCM blocks too small"},
      {"damaged blocks", badPredictors, "damaged data"},
      {"no data chunk", dataPastEnd, "no usable \"fmt \" and \"data\" chunks"},
  };
  folder_.WriteFile("bgm/tone.wav", WavBytes(44100, 2, SineSamples(44100, 2, 1000, 44100 * 4, 12000)));
  StartThread();
  int n = 0;
  for (bool crossfade : {false, true}) {
    for (const Case& k : cases) {
      const std::string name = "bad" + std::to_string(n++);
      folder_.WriteFile("bgm/" + name + ".wav", k.bytes);
      LoadBgm("tone", 1);
      PlayBgm();
      Sync();
      Pull(4410);
      ::testing::internal::CaptureStderr();
      LoadBgm(name.c_str(), 1);
      if (crossfade) {
        CrossfadeBgm(500);
      } else {
        PlayBgm();
      }
      Sync();
      std::vector<int16_t> out = Pull(44100);
      const std::string log = ::testing::internal::GetCapturedStderr();
      EXPECT_NEAR(CrossingsPerSecond(out, 0, 44100), 2000.0, 10.0) << k.what;
      EXPECT_NEAR(MeanLevel(out, 1, 0, 44100), 12000 * 2 / M_PI, 200) << k.what;
      EXPECT_NE(log.find("bgm/" + name + ".wav\" refused: " + k.reason), std::string::npos) << k.what << ": " << log;
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
      StopBgm();
      Sync();
    }
  }
}

// Music whose data goes bad partway plays what decodes before the damage and
// says so in one line, however often it comes round to it again; music that
// decodes whole says nothing.
TEST_F(SoundThreadTest, MusicDamagedPartwaySaysSoOnce) {
  const std::vector<uint8_t> whole = RepeatedAdpcm("sound/tone_1k_44k_ms_adpcm.wav", 8);
  std::vector<uint8_t> partway = whole;
  ByteReader r(partway);
  WavHeader h;
  ASSERT_TRUE(ParseWavHeader(r, &h));
  ASSERT_EQ(h.dataStart + h.dataSize, partway.size());
  // MS ADPCM blocks whose predictor is out of range: none decodes.
  const uint32_t bad = 128u * h.blockAlign;
  partway.insert(partway.end(), bad, 0x11);
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) partway[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(4, static_cast<uint32_t>(partway.size() - 8));
  put(h.dataStart - 4, h.dataSize + bad);
  folder_.WriteFile("bgm/whole.wav", whole);
  folder_.WriteFile("bgm/partway.wav", partway);
  StartThread();
  for (const char* name : {"whole", "partway"}) {
    const bool damaged = name[0] == 'p';
    ::testing::internal::CaptureStderr();
    LoadBgm(name, 1);
    PlayBgm();
    Sync();
    const std::vector<int16_t> out = Pull(5 * 44100);  // past the damage and round again
    const std::string log = ::testing::internal::GetCapturedStderr();
    const std::vector<int16_t> head(out.begin(), out.begin() + 2 * 8820);
    EXPECT_NEAR(CrossingsPerSecond(head, 0, 44100), 2000.0, 25.0) << name;
    if (damaged) {
      EXPECT_NE(log.find("bgm/partway.wav\" ends early: damaged data"), std::string::npos) << log;
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    } else {
      EXPECT_EQ(log, "") << name;
    }
    StopBgm();
    Sync();
  }
}

// Kinds that nothing decodes are refused, as effects and as music, never
// played as noise.
TEST_F(SoundThreadTest, WavKindsWithoutADecoderAreRefused) {
  std::vector<uint8_t> twelveBits = ToneWav(1, Sample::kS16, 44100, 1);
  twelveBits[34] = 12;  // bits per sample
  // MS ADPCM blocks of 7 bytes hold no samples: the decoder complains of every one.
  std::vector<uint8_t> emptyBlocks = WavImage(2, 44100, 1, 8, std::vector<uint8_t>(7000, 0x11));
  emptyBlocks[32] = 7;  // block align
  // IMA ADPCM blocks of 4 bytes hold the block header alone.
  std::vector<uint8_t> headerBlocks = WavImage(0x11, 44100, 1, 4, std::vector<uint8_t>(8000, 0x40));
  headerBlocks[32] = 4;
  const Kind cases[] = {
      {"unknown sub-format", ToneWav(kExtensible, Sample::kS16, 44100, 2, 1, 0x3, false), 0},
      {"extensible without its sub-format", WavImage(kExtensible, 44100, 2, 16, std::vector<uint8_t>(8000, 0x40)), 0},
      {"PCM of 12 bits", twelveBits, 0},
      {"nine channels", ToneWav(1, Sample::kS16, 44100, 9), 0},
      {"ADPCM blocks without samples", emptyBlocks, 0},
      {"ADPCM blocks of a header only", headerBlocks, 0},
  };
  g_SeVolume = 10000;
  StartThread();
  ::testing::internal::CaptureStderr();
  int n = 0;
  for (const Kind& k : cases) {
    std::string name = "bad" + std::to_string(n++);
    folder_.WriteFile("se/" + name + ".wav", k.bytes);
    folder_.WriteFile("bgm/" + name + ".wav", k.bytes);
    int32_t id = LoadSoundEffect(name.c_str(), -1, 3, 0);
    PlaySoundEffect(id, 0);
    LoadBgm(name.c_str(), 1);
    PlayBgm();
    Sync();
    std::vector<int16_t> out = Pull(8820);
    EXPECT_EQ(Peak(out, 0), 0) << k.what;
    EXPECT_EQ(Peak(out, 1), 0) << k.what;
    StopBgm();
    UnloadSoundEffect(id, 0);
    Sync();
  }
  // Each refusal is one line of the engine's own (beside the line that names
  // the sound it could not play); the decoding library says nothing.
  std::string log = ::testing::internal::GetCapturedStderr();
  size_t refusals = 0;
  std::string foreign;
  for (size_t at = 0; at < log.size();) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(at, end - at);
    if (foreign.empty() && line.compare(0, 7, "kesto: ") != 0) foreign = line;
    if (line.find(" refused: ") != std::string::npos) ++refusals;
    at = end + 1;
  }
  EXPECT_EQ(foreign, "");
  EXPECT_LE(refusals, 2 * std::size(cases)) << log.substr(0, 400);
}

// A refused effect says why in one line and nothing more: the file is there,
// so no second line may call it missing. One that is missing says that.
TEST_F(SoundThreadTest, ARefusedEffectIsOneLine) {
  std::vector<uint8_t> twelveBits = ToneWav(1, Sample::kS16, 44100, 1);
  twelveBits[34] = 12;  // bits per sample
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;  // empty: no file
    const char* line;
  } cases[] = {
      {"16-bit PCM at rate 0", WavImage(1, 0, 2, 16, std::vector<uint8_t>(8000, 0x40)), "\" refused: "},
      {"PCM of 12 bits", twelveBits, "\" refused: "},
      {"not a WAV file", std::vector<uint8_t>(300, 0x41), "\" refused: "},
      {"no file", {}, "has no playable .ogg or .wav file"},
  };
  ResetDataWarnings();
  StartThread();
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "fx" + std::to_string(n++);
    if (!c.bytes.empty()) folder_.WriteFile("se/" + name + ".wav", c.bytes);
    ::testing::internal::CaptureStderr();
    const int32_t id = LoadSoundEffect(name.c_str(), -1, 3, 0);
    Sync();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << c.what << ": " << log;
    EXPECT_NE(log.find(name), std::string::npos) << c.what << ": " << log;
    EXPECT_NE(log.find(c.line), std::string::npos) << c.what << ": " << log;
    UnloadSoundEffect(id, 0);
    Sync();
  }
}

// One frame at 192 kHz, looping: each output frame steps past the whole
// buffer several times, and the cursor stays inside it.
TEST_F(SoundThreadTest, LoopingBufferShorterThanOneStepStaysInside) {
  g_SeVolume = 10000;
  for (uint32_t rate : {192000u, 96000u, 44100u}) {
    folder_.WriteFile("se/dot" + std::to_string(rate) + ".wav", WavBytes(rate, 2, DcSamples(2, 1, 5000)));
  }
  StartThread();
  for (uint32_t rate : {192000u, 96000u, 44100u}) {
    int32_t id = LoadSoundEffect(("dot" + std::to_string(rate)).c_str(), -1, 3, 0);
    ASSERT_EQ(PlaySoundEffect(id, 1), 1) << rate;
    Sync();
    std::vector<int16_t> out = Pull(4410, 441);
    EXPECT_EQ(*std::min_element(out.begin() + 2, out.end()), 5000) << rate;
    EXPECT_EQ(*std::max_element(out.begin() + 2, out.end()), 5000) << rate;
    UnloadSoundEffect(id, 0);
    Sync();
  }
}

}  // namespace

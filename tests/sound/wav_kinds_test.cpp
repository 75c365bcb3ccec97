// WAV files of every kind that common tools write (8-bit, 24-bit, float,
// the extensible header, mu-law, IMA ADPCM, other rates, six channels),
// played as effects and as music and checked on the pulled output for pitch
// and level; kinds no decoder takes are refused; a buffer shorter than one
// mixing step loops inside itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/byte_io.h"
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
    case Sample::kU8: case Sample::kMuLaw: return 8;
    case Sample::kS16: return 16;
    case Sample::kS24: return 24;
    default: return 32;
  }
}

// One second of a 1 kHz tone on every channel. With subTag set the header is
// the extensible one with that sub-format (a GUID of the standard family
// unless guidTail is false) and the given channel mask.
std::vector<uint8_t> ToneWav(uint16_t tag, Sample kind, uint32_t rate, int channels, uint16_t subTag = 0,
                             uint32_t mask = 0, bool guidTail = true) {
  const int bits = BitsOf(kind);
  const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
  std::vector<uint8_t> payload;
  for (uint32_t i = 0; i < rate; ++i) {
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
  for (const Kind& k : Kinds()) {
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

TEST_F(SoundThreadTest, EveryWavKindPlaysAsMusicAtItsPitchAndLevel) {
  StartThread();
  int n = 0;
  for (const Kind& k : Kinds()) {
    // A new name each time, so that every load opens its own file.
    std::string name = "tone" + std::to_string(n++);
    folder_.WriteFile("bgm/" + name + ".wav", k.bytes);
    LoadBgm(name.c_str(), 1);
    PlayBgm();
    Sync();
    ExpectTone(Pull(44100), k, "music");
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
                                   "\nloop = " + std::to_string(header + loop * 3) + "\nend = " +
                                   std::to_string(header + end * 3) + "\n");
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

// Kinds that nothing decodes are refused, as effects and as music, never
// played as noise.
TEST_F(SoundThreadTest, WavKindsWithoutADecoderAreRefused) {
  std::vector<uint8_t> twelveBits = ToneWav(1, Sample::kS16, 44100, 1);
  twelveBits[34] = 12;  // bits per sample
  // MS ADPCM blocks of 7 bytes hold no samples: the decoder complains of every one.
  std::vector<uint8_t> emptyBlocks = WavImage(2, 44100, 1, 8, std::vector<uint8_t>(7000, 0x11));
  emptyBlocks[32] = 7;  // block align
  const Kind cases[] = {
      {"unknown sub-format", ToneWav(kExtensible, Sample::kS16, 44100, 2, 1, 0x3, false), 0},
      {"PCM of 12 bits", twelveBits, 0},
      {"nine channels", ToneWav(1, Sample::kS16, 44100, 9), 0},
      {"ADPCM blocks without samples", emptyBlocks, 0},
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

// What an effect file loads to: its sound byte for byte, its format and
// length, and the one line that says why a file is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sound/ogg_files.h"
#include "sound/sound_effect.h"
#include "support/sound_fixture.h"
#include "support/temp_game_folder.h"

namespace {

using namespace testing_support;

std::vector<uint8_t> Counting(size_t n) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * 7 + 3);
  return out;
}

std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> c(id, id + 4);
  for (int i = 0; i < 4; ++i) c.push_back(static_cast<uint8_t>(body.size() >> (8 * i)));
  c.insert(c.end(), body.begin(), body.end());
  if (body.size() % 2) c.push_back(0);
  return c;
}

class EffectData : public ::testing::Test {
 protected:
  std::string Path(const char* name) { return folder_.PathOf(std::string("se/") + name); }
  TempGameFolder folder_;
};

// PCM kinds the buffers take as they are: the data cut to whole frames, the
// format filled from the header, the length from the bytes.
TEST_F(EffectData, PcmEffectsLoadTheirDataAsItIs) {
  struct Case {
    const char* what;
    uint32_t rate;
    int channels, bits;
    size_t bytes;
    std::vector<uint8_t> before;  // chunks before "fmt "
    size_t kept;
  };
  const Case cases[] = {
      {"16-bit stereo", 44100, 2, 16, 17643, {}, 17640},
      {"8-bit mono", 11025, 1, 8, 5513, {}, 5513},
      {"16-bit mono after an odd chunk", 22050, 1, 16, 4411, Chunk("LIST", {1, 2, 3}), 4410},
      {"8-bit stereo", 8000, 2, 8, 1, {}, 0},
  };
  for (const Case& k : cases) {
    const std::vector<uint8_t> payload = Counting(k.bytes);
    folder_.WriteFile("se/fx.wav", WavImage(1, k.rate, k.channels, k.bits, payload, k.before));
    DecodedSound d;
    ::testing::internal::CaptureStderr();
    const int ok = LoadSoundEffectData(Path("fx").c_str(), &d);
    const std::string log = ::testing::internal::GetCapturedStderr();
    if (k.kept == 0) {
      EXPECT_EQ(ok, 0) << k.what;
      EXPECT_EQ(log, "kesto: sound effect \"" + Path("fx") + "\" refused: no whole frame\n") << k.what;
      EXPECT_FALSE(d.loaded) << k.what;
      EXPECT_TRUE(d.data.empty()) << k.what;
      continue;
    }
    ASSERT_EQ(ok, 1) << k.what;
    EXPECT_EQ(log, "") << k.what;
    EXPECT_TRUE(d.loaded);
    const uint32_t frame = static_cast<uint32_t>(k.channels * k.bits / 8);
    EXPECT_EQ(d.data, std::vector<uint8_t>(payload.begin(), payload.begin() + k.kept)) << k.what;
    EXPECT_EQ(d.pcmSize, k.kept) << k.what;
    EXPECT_EQ(d.format.tag, 1) << k.what;
    EXPECT_EQ(d.format.channels, k.channels) << k.what;
    EXPECT_EQ(d.format.rate, k.rate) << k.what;
    EXPECT_EQ(d.format.averageBytes, k.rate * frame) << k.what;
    EXPECT_EQ(d.format.blockAlign, frame) << k.what;
    EXPECT_EQ(d.format.bits, k.bits) << k.what;
    EXPECT_EQ(d.lengthMs, k.kept * 1000 / (k.rate * frame)) << k.what;
  }
}

// A data chunk that claims more than the file holds keeps what is there; a
// rate out of range or a missing format is refused with its reason.
TEST_F(EffectData, CutAndUnusableFilesSayWhy) {
  std::vector<uint8_t> cut = WavImage(1, 44100, 1, 16, Counting(1000));
  cut.resize(cut.size() - 99);
  folder_.WriteFile("se/cut.wav", cut);
  DecodedSound d;
  ASSERT_EQ(LoadSoundEffectData(Path("cut").c_str(), &d), 1);
  const std::vector<uint8_t> payload = Counting(1000);
  EXPECT_EQ(d.data, std::vector<uint8_t>(payload.begin(), payload.begin() + 900));  // the 901 there, in whole frames
  EXPECT_EQ(d.lengthMs, 900u * 1000 / 88200);

  std::vector<uint8_t> noFormat = WavImage(1, 44100, 1, 16, Counting(100));
  std::memcpy(noFormat.data() + 12, "junk", 4);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {"slow", WavImage(1, 99, 1, 16, Counting(100)), "unusable sample rate"},
      {"fast", WavImage(1, 200001, 1, 16, Counting(100)), "unusable sample rate"},
      {"noformat", noFormat, "not a RIFF WAVE with a usable format and data"},
  };
  for (const auto& k : cases) {
    folder_.WriteFile(std::string("se/") + k.name + ".wav", k.bytes);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(LoadSoundEffectData(Path(k.name).c_str(), &d), 0) << k.name;
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "kesto: sound effect \"" + Path(k.name) + "\" refused: " + k.why + "\n") << k.name;
    EXPECT_FALSE(d.loaded) << k.name;
  }
  // The edges of the rates taken.
  for (uint32_t rate : {100u, 200000u}) {
    folder_.WriteFile("se/edge.wav", WavImage(1, rate, 1, 16, Counting(100)));
    EXPECT_EQ(LoadSoundEffectData(Path("edge").c_str(), &d), 1) << rate;
  }
  EXPECT_EQ(LoadSoundEffectData(Path("none").c_str(), &d), 0);
}

// An Ogg effect is its whole decoded sound, as 16-bit PCM of its own rate.
TEST_F(EffectData, OggEffectsAreTheirDecodedSound) {
  for (const char* file : {"sound/tone_1k_48k_mono.ogg", "sound/tone_1k_22k_stereo.ogg"}) {
    folder_.WriteFile("se/tone.ogg", TestDataFile(file));
    COggFile ogg;
    ASSERT_TRUE(ogg.Open(folder_.PathOf("se/tone.ogg").c_str(), nullptr));
    std::vector<uint8_t> pcm(1 << 21);
    pcm.resize(ogg.Read(pcm.data(), static_cast<uint32_t>(pcm.size())));
    DecodedSound d;
    ASSERT_EQ(LoadSoundEffectData(Path("tone").c_str(), &d), 1) << file;
    EXPECT_EQ(d.data, pcm) << file;
    EXPECT_EQ(d.pcmSize, pcm.size()) << file;
    const uint16_t frame = static_cast<uint16_t>(2 * ogg.Channels());
    EXPECT_EQ(d.format.tag, 1);
    EXPECT_EQ(d.format.channels, ogg.Channels()) << file;
    EXPECT_EQ(d.format.rate, static_cast<uint32_t>(ogg.Rate())) << file;
    EXPECT_EQ(d.format.averageBytes, static_cast<uint32_t>(ogg.Rate()) * frame) << file;
    EXPECT_EQ(d.format.blockAlign, frame) << file;
    EXPECT_EQ(d.format.bits, 16);
    EXPECT_EQ(d.lengthMs, ogg.LengthMs()) << file;
    EXPECT_TRUE(d.loaded);
  }
}

}  // namespace

// Sound tests: WAV images built in code, and a fixture that runs the sound
// thread on the pulled output over a temporary game folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_game_folder.h"

namespace testing_support {

// A RIFF WAVE image: tag 1 with 16-bit samples (or 8-bit when bits is 8),
// other tags with the given bytes as the payload.
std::vector<uint8_t> WavBytes(uint32_t rate, int channels, const std::vector<int16_t>& samples);
std::vector<uint8_t> WavImage(uint16_t tag, uint32_t rate, int channels, int bits, const std::vector<uint8_t>& payload,
                              const std::vector<uint8_t>& chunksBeforeFormat = {});
// Interleaved sine samples.
std::vector<int16_t> SineSamples(uint32_t rate, int channels, double hz, uint32_t frames, int amplitude);
// A constant level on every channel.
std::vector<int16_t> DcSamples(int channels, uint32_t frames, int16_t level);
// A file of tests/data.
std::vector<uint8_t> TestDataFile(const std::string& relative);
// A WAV fixture (its "fmt " chunk first) with its data chunk repeated `times`
// times; empty when it does not parse. `data` gets the repeated payload.
std::vector<uint8_t> RepeatedWavData(const std::vector<uint8_t>& fixture, uint64_t times,
                                     std::vector<uint8_t>* data = nullptr);

// Zero crossings of one channel of interleaved stereo, per second.
double CrossingsPerSecond(const std::vector<int16_t>& stereo, int channel, uint32_t rate);
// Mean absolute level of one channel of interleaved stereo over [from, to) frames.
double MeanLevel(const std::vector<int16_t>& stereo, int channel, size_t from, size_t to);

// A round trip through the running sound thread: every request posted and
// every notification fired so far has been handled, and one pass run.
void SyncSoundThread();
// Pulls frames of the manual output in slices, the thread catching up
// before the first and after each (as a device's refills would arrive);
// unlike SoundThreadTest::Pull the frame time stays where it is.
std::vector<int16_t> PullSyncedSound(uint32_t frames, uint32_t slice = 2205);

class SoundThreadTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the thread on the folder as it is now.
  void StartThread();
  // Pulls frames of output in slices, letting the thread catch up after each
  // (so refills arrive as a device's would) and running one upkeep pass; the
  // frame time moves on with the sound.
  std::vector<int16_t> Pull(uint32_t frames, uint32_t slice = 4410);
  // A round trip through the thread: every notification fired so far and
  // every request posted before it has been handled, and one pass run.
  void Sync();
  // Starts the thread on a manual clock with "bgm/high.wav" (a steady level
  // of 16000 on both sides) playing, and checks that it is heard.
  void PlaySteadyMusic();
  // Starts the thread with "bgm/dc.wav" (a steady 16000) playing, to be
  // ducked to half under "voice/v.wav", a silent voice of `voiceFrames`
  // (44.1 kHz mono).
  void PlayMusicDuckedUnderVoices(uint32_t voiceFrames);

  TempGameFolder folder_;
};

}  // namespace testing_support

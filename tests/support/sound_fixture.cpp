/*
 * Builds WAV images in memory and runs the sound thread against output that moves only when a test
 * pulls it. A test writes sounds into the temporary folder, starts the thread, posts requests and
 * pulls frames, then measures them with MeanLevel or CrossingsPerSecond. Syncing after each slice
 * lets the thread finish a pass before more output is taken.
 */
#include "support/sound_fixture.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/app_state.h"
#include "base/base_paths.h"
#include "base/frame_clock.h"
#include "core/byte_io.h"
#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "sound/audio_sources.h"
#include "sound/sound_requests.h"
#include "sound/sound_thread.h"
#include "system_data/settings.h"

namespace testing_support {

std::vector<uint8_t> WavImage(uint16_t tag, uint32_t rate, int channels, int bits, const std::vector<uint8_t>& payload,
                              const std::vector<uint8_t>& chunksBeforeFormat) {
  ByteWriter w;
  uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
  w.Raw("RIFF", 4);
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", any extra chunks, 24 for the
  // format chunk with its header, 8 for the data header, then the payload. With 4 payload bytes
  // and no extra chunks it is 40, in an image of 48 bytes.
  w.U32(static_cast<uint32_t>(4 + chunksBeforeFormat.size() + 24 + 8 + payload.size()));
  w.Raw("WAVE", 4);
  if (!chunksBeforeFormat.empty()) w.Raw(chunksBeforeFormat.data(), chunksBeforeFormat.size());
  w.Raw("fmt ", 4);
  w.U32(16);
  w.U16(tag);
  w.U16(static_cast<uint16_t>(channels));
  w.U32(rate);
  w.U32(rate * blockAlign);
  w.U16(blockAlign);
  w.U16(static_cast<uint16_t>(bits));
  w.Raw("data", 4);
  w.U32(static_cast<uint32_t>(payload.size()));
  if (!payload.empty()) w.Raw(payload.data(), payload.size());
  return w.Take();
}

std::vector<uint8_t> WavBytes(uint32_t rate, int channels, const std::vector<int16_t>& samples) {
  std::vector<uint8_t> payload;
  payload.reserve(samples.size() * 2);
  for (int16_t s : samples) {
    // WAV samples are stored low byte first: -2 (0xFFFE) becomes FE, FF.
    payload.push_back(static_cast<uint8_t>(s));
    payload.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
  }
  return WavImage(1, rate, channels, 16, payload);
}

std::vector<int16_t> SineSamples(uint32_t rate, int channels, double hz, uint32_t frames, int amplitude) {
  std::vector<int16_t> out;
  out.reserve(static_cast<size_t>(frames) * channels);
  for (uint32_t i = 0; i < frames; ++i) {
    double v = amplitude * std::sin(2.0 * M_PI * hz * i / rate);
    for (int c = 0; c < channels; ++c) out.push_back(static_cast<int16_t>(std::lround(v)));
  }
  return out;
}

std::vector<int16_t> DcSamples(int channels, uint32_t frames, int16_t level) {
  return std::vector<int16_t>(static_cast<size_t>(frames) * channels, level);
}

std::vector<uint8_t> TestDataFile(const std::string& relative) {
  const char* root = std::getenv("KESTO_TEST_DATA");
  const std::string here = __FILE__;
  // Without the environment variable, the data folder is found from this source file's own path,
  // with the file name cut off.
  const std::string data = root ? std::string(root) : here.substr(0, here.rfind('/')) + "/../data";
  std::ifstream in(data + "/" + relative, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> RepeatedWavData(const std::vector<uint8_t>& fixture, uint64_t times, std::vector<uint8_t>* data) {
  ByteReader r(fixture);
  WavHeader h;
  // The length check covers the reads of bytes 16 and 17 below, and the 64-bit sum keeps a huge
  // data size from wrapping round past the bounds check.
  if (fixture.size() < 20 || !ParseWavHeader(r, &h) || h.dataStart + uint64_t{h.dataSize} > fixture.size()) return {};
  // With the format chunk first, its name is at byte 12 and its size at 16. Only the low two bytes
  // of the size are read.
  const uint32_t fmtSize = fixture[16] | (fixture[17] << 8);
  std::vector<uint8_t> payload;
  for (uint64_t i = 0; i < times; ++i) {
    payload.insert(payload.end(), fixture.begin() + h.dataStart, fixture.begin() + h.dataStart + h.dataSize);
  }
  ByteWriter w;
  w.Raw("RIFF", 4);
  w.U32(static_cast<uint32_t>(4 + 8 + fmtSize + 8 + payload.size()));
  w.Raw("WAVE", 4);
  // Copies the format chunk whole, its 8-byte header included, so codec fields after the basic
  // ones are kept.
  w.Raw(fixture.data() + 12, 8 + fmtSize);
  w.Raw("data", 4);
  w.U32(static_cast<uint32_t>(payload.size()));
  w.Raw(payload.data(), payload.size());
  // Moved out last, since the writer has needed the payload until here.
  if (data) *data = std::move(payload);
  return w.Take();
}

double CrossingsPerSecond(const std::vector<int16_t>& stereo, int channel, uint32_t rate) {
  // With a margin round zero, so that coding noise does not count.
  constexpr int kMargin = 1000;
  size_t frames = stereo.size() / 2;
  int crossings = 0;
  int side = 0;
  for (size_t i = 0; i < frames; ++i) {
    int v = stereo[2 * i + channel];
    // Inside the margin a sample keeps the previous side, so 2000, 500, -500, -2000 counts as one
    // crossing. The side stays 0 until the first sample beyond the margin, which itself counts as
    // none. A loud 440 Hz sine gives about 880 a second.
    int now = v > kMargin ? 1 : v < -kMargin ? -1 : side;
    if (side != 0 && now != side) ++crossings;
    side = now;
  }
  return frames == 0 ? 0.0 : crossings * static_cast<double>(rate) / static_cast<double>(frames);
}

double MeanLevel(const std::vector<int16_t>& stereo, int channel, size_t from, size_t to) {
  double sum = 0;
  // The range is cut to the frames there are; one that starts past the end gives 0.
  to = std::min(to, stereo.size() / 2);
  for (size_t i = from; i < to; ++i) sum += std::abs(stereo[2 * i + channel]);
  return to > from ? sum / static_cast<double>(to - from) : 0.0;
}

void SoundThreadTest::SetUp() {
  ResetEngineState();
  ResetFrameClock();
  std::snprintf(g_BaseDir, sizeof g_BaseDir, "%s/", folder_.Path().c_str());
  platform::ChooseAudioOutput(platform::AudioOutputChoice::kManual);
}

void SoundThreadTest::TearDown() {
  // The thread stops first, so it is not running while the mixer, the clock and the base paths are
  // reset under it.
  StopSoundThread();
  platform::ResetAudioMixer();
  platform::UseManualClock(false);
  ResetBasePaths();
}

void SoundThreadTest::StartThread() { ASSERT_EQ(StartSoundThread(0), 1); }

// The thread answers before its pass; the pass after the answer is waited for.
void SyncSoundThread() {
  IsAnyVoicePlaying();
  // Gives up without a failure after 5000 sleeps of 100 microseconds, at least half a second, so a
  // stalled pass cannot hang the test. An ended thread stops the wait at once.
  for (int i = 0; i < 5000 && g_SoundPasses < g_SoundQueryPass && !g_SoundThreadEnded; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
}

std::vector<int16_t> PullSyncedSound(uint32_t frames, uint32_t slice) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
  SyncSoundThread();
  for (uint32_t at = 0; at < frames; at += slice) {
    // The last slice may be short: 5000 frames in slices of 2205 are pulled as 2205, 2205 and 590.
    const uint32_t n = std::min(slice, frames - at);
    EXPECT_TRUE(platform::PullAudioOutput(out.data() + static_cast<size_t>(at) * 2, n));
    SyncSoundThread();
  }
  return out;
}

void SoundThreadTest::Sync() { SyncSoundThread(); }

void SoundThreadTest::PlaySteadyMusic() {
  folder_.WriteFile("bgm/high.wav", WavBytes(44100, 2, DcSamples(2, 44100, 16000)));
  platform::UseManualClock(true, 1000);
  StartThread();
  LoadBgm("high", 1);
  PlayBgm();
  Sync();
  // This check uses up the first 4410 frames, so a test goes on 100 ms into the music, with the
  // frame time moved on as much.
  EXPECT_NEAR(MeanLevel(Pull(4410), 0, 0, 4410), 16000, 2);
}

// Only the music is started; the test plays the voice itself. The voice's samples are all zero, so
// the level heard is the music's alone.
void SoundThreadTest::PlayMusicDuckedUnderVoices(uint32_t voiceFrames) {
  folder_.WriteFile("bgm/dc.wav", WavBytes(44100, 2, DcSamples(2, 44100, 16000)));
  folder_.WriteFile("voice/v.wav", WavBytes(44100, 1, DcSamples(1, voiceFrames, 0)));
  SetVoiceDuckMode(1);
  g_BgmDuckRatio = 0x00010002;
  StartThread();
  LoadBgm("dc", 1);
  PlayBgm();
  Sync();
}

// The frame time moves before each Sync, by whole milliseconds rounded down per slice: 4410 frames
// add 100, and fewer than 45 add nothing. The addition is atomic because the sound thread runs
// alongside.
std::vector<int16_t> SoundThreadTest::Pull(uint32_t frames, uint32_t slice) {
  std::vector<int16_t> out(static_cast<size_t>(frames) * 2);
  for (uint32_t at = 0; at < frames; at += slice) {
    uint32_t n = std::min(slice, frames - at);
    EXPECT_TRUE(platform::PullAudioOutput(out.data() + static_cast<size_t>(at) * 2, n));
    // The game's frames go on with the sound.
    std::atomic_ref<uint32_t>(g_FrameClock.logicalTime).fetch_add(n * 1000 / 44100, std::memory_order_relaxed);
    Sync();
  }
  return out;
}

}  // namespace testing_support

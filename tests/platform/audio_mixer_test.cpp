// The mixer on the pulled output: the volume law and pan, rates, cursors,
// the end of a buffer that does not loop, and position notifications.
#include "platform/audio_mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/clock.h"

namespace {

using namespace platform;

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAudioMixer();
    ChooseAudioOutput(AudioOutputChoice::kManual);
    ASSERT_EQ(OpenAudioOutput(), 1);
  }
  void TearDown() override { ResetAudioMixer(); }
  AudioBuffer Dc(int16_t level, int channels = 2, uint32_t rate = kMixerRate, uint32_t frames = 44100) {
    AudioBufferDesc d;
    d.channels = channels;
    d.rate = rate;
    d.bytes = frames * 2 * static_cast<uint32_t>(channels);
    AudioBuffer b = CreateAudioBuffer(d);
    std::vector<int16_t> s(frames * static_cast<uint32_t>(channels), level);
    EXPECT_TRUE(WriteAudioBuffer(b, 0, s.data(), d.bytes));
    return b;
  }
  std::vector<int16_t> Pull(uint32_t frames) {
    std::vector<int16_t> out(frames * 2);
    EXPECT_TRUE(PullAudioOutput(out.data(), frames));
    return out;
  }
};

// Gain is 10^(mB / 2000); pan attenuates the other side by |pan| mB.
TEST_F(MixerTest, VolumeAndPanFollowTheDecibelLaw) {
  struct Case {
    int32_t volume, pan;
  };
  const Case cases[] = {{0, 0},   {-602, 0},  {-2000, 0},  {-8000, 0},  {-10000, 0}, {0, -100},
                        {0, 100}, {0, 10000}, {0, -10000}, {-602, 602}, {-20000, 0}, {0, -20000}};
  for (Case c : cases) {
    AudioBuffer b = Dc(16000);
    ASSERT_NE(b, 0);
    SetAudioBufferVolume(b, c.volume);
    SetAudioBufferPan(b, c.pan);
    PlayAudioBuffer(b, true);
    std::vector<int16_t> out = Pull(256);
    int32_t v = std::max(c.volume, -10000);
    int32_t p = std::clamp(c.pan, -10000, 10000);
    auto gain = [](int32_t mb) { return mb <= -10000 ? 0.0 : std::pow(10.0, mb / 2000.0); };
    double left = 16000 * gain(v) * (p > 0 ? gain(-p) : 1.0);
    double right = 16000 * gain(v) * (p < 0 ? gain(p) : 1.0);
    EXPECT_NEAR(out[100], left, 2.0) << c.volume << " / " << c.pan;
    EXPECT_NEAR(out[101], right, 2.0) << c.volume << " / " << c.pan;
    ReleaseAudioBuffer(b);
  }
}

// At full volume samples pass bit for bit; sources add up and clip.
TEST_F(MixerTest, UnityIsExactAndSumsClip) {
  AudioBufferDesc d;
  d.bytes = 400;
  AudioBuffer ramp = CreateAudioBuffer(d);
  std::vector<int16_t> s(200);
  for (int i = 0; i < 200; ++i) s[i] = static_cast<int16_t>(i * 157 - 15000);
  WriteAudioBuffer(ramp, 0, s.data(), 400);
  PlayAudioBuffer(ramp, false);
  std::vector<int16_t> out = Pull(120);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(out[i], s[i]) << i;
  EXPECT_EQ(out[200], 0);  // it ended after its 100 frames
  EXPECT_FALSE(IsAudioBufferPlaying(ramp));
  AudioBuffer a = Dc(30000);
  AudioBuffer b = Dc(30000);
  PlayAudioBuffer(a, true);
  PlayAudioBuffer(b, true);
  EXPECT_EQ(Pull(4)[0], 32767);
}

// With most of the table taken, the buffers that play are heard from any
// slot, and one that stops, ends or is released is heard no more; a new
// buffer in a released slot starts silent and stopped.
TEST_F(MixerTest, EverySlotThatPlaysIsHeardAndNoOther) {
  std::vector<AudioBuffer> table;
  for (int i = 0; i < 200; ++i) table.push_back(Dc(static_cast<int16_t>(1000 + i), 2, kMixerRate, 64));
  ASSERT_NE(table.back(), 0);
  AudioBufferDesc shortOne;
  shortOne.bytes = 10 * 4;
  const AudioBuffer once = CreateAudioBuffer(shortOne);
  const std::vector<int16_t> ones(20, 7);
  WriteAudioBuffer(once, 0, ones.data(), shortOne.bytes);
  for (int i : {0, 63, 64, 130, 199}) PlayAudioBuffer(table[i], true);
  PlayAudioBuffer(once, false);
  const int32_t all = 1000 + 1063 + 1064 + 1130 + 1199;
  std::vector<int16_t> out = Pull(32);
  EXPECT_EQ(out[0], all + 7);
  EXPECT_EQ(out[2 * 20], all) << "the short buffer ended";
  StopAudioBuffer(table[64]);
  ReleaseAudioBuffer(table[130]);
  const AudioBuffer reused = CreateAudioBuffer(shortOne);
  ASSERT_NE(reused, 0);
  EXPECT_FALSE(IsAudioBufferPlaying(reused));
  out = Pull(32);
  EXPECT_EQ(out[0], all - 1064 - 1130);
  EXPECT_EQ(out[63], all - 1064 - 1130);
  PlayAudioBuffer(table[64], true);
  EXPECT_EQ(Pull(1)[1], all - 1130);
}

// A looping buffer at the mixer's rate comes out unbroken whatever the pulls'
// sizes: every frame in order across the mixer's chunks and the loop's wrap,
// for each sample layout, at full and at lowered volume.
TEST_F(MixerTest, OwnRateLoopArrivesUnbrokenAcrossPullsAndWraps) {
  struct Case {
    int32_t channels, bits, volume;
  };
  constexpr uint32_t kFrames = 700;
  const uint32_t pulls[] = {1, 511, 513, 700, 1024, 3, 1500, 2};
  for (Case c : {Case{2, 16, 0}, Case{1, 16, 0}, Case{2, 8, 0}, Case{1, 8, 0}, Case{2, 16, -602}}) {
    const uint32_t bytesPerSample = static_cast<uint32_t>(c.bits / 8);
    const uint32_t samples = kFrames * static_cast<uint32_t>(c.channels);
    std::vector<int32_t> source(samples);
    std::vector<uint8_t> bytes(samples * bytesPerSample);
    for (uint32_t i = 0; i < samples; ++i) {
      if (c.bits == 16) {
        const int16_t v = static_cast<int16_t>(static_cast<int32_t>(i * 97 % 60000) - 30000);
        bytes[2 * i] = static_cast<uint8_t>(v & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
        source[i] = v;
      } else {
        const uint8_t v = static_cast<uint8_t>(i * 37 % 256);
        bytes[i] = v;
        source[i] = (static_cast<int32_t>(v) - 128) * 256;
      }
    }
    AudioBufferDesc d;
    d.channels = c.channels;
    d.bits = c.bits;
    d.bytes = static_cast<uint32_t>(bytes.size());
    AudioBuffer b = CreateAudioBuffer(d);
    ASSERT_NE(b, 0);
    ASSERT_TRUE(WriteAudioBuffer(b, 0, bytes.data(), d.bytes));
    SetAudioBufferVolume(b, c.volume);
    PlayAudioBuffer(b, true);
    const double gain = std::pow(10.0, c.volume / 2000.0);
    uint32_t played = 0;
    for (uint32_t n : pulls) {
      std::vector<int16_t> out = Pull(n);
      for (uint32_t k = 0; k < n; ++k, ++played) {
        const uint32_t frame = played % kFrames;
        const int32_t left = source[frame * static_cast<uint32_t>(c.channels)];
        const int32_t right = source[frame * static_cast<uint32_t>(c.channels) + static_cast<uint32_t>(c.channels) - 1];
        if (c.volume == 0) {
          ASSERT_EQ(out[2 * k], left) << c.channels << "x" << c.bits << " frame " << played;
          ASSERT_EQ(out[2 * k + 1], right) << c.channels << "x" << c.bits << " frame " << played;
        } else {
          ASSERT_NEAR(out[2 * k], left * gain, 2.0) << "frame " << played;
          ASSERT_NEAR(out[2 * k + 1], right * gain, 2.0) << "frame " << played;
        }
      }
    }
    uint32_t cursor = 0;
    GetAudioBufferCursor(b, &cursor);
    EXPECT_EQ(cursor, played % kFrames * static_cast<uint32_t>(c.channels) * bytesPerSample);
    ReleaseAudioBuffer(b);
  }
}

// A buffer plays at its own rate (or the frequency set, 100 Hz the lowest
// taken), mono feeding both sides.
TEST_F(MixerTest, RatesMoveTheCursor) {
  struct Case {
    uint32_t rate, frequency, channels;
    uint32_t expectFrames;
  };
  for (Case c : {Case{22050, 0, 1, 2205}, Case{48000, 0, 2, 4800}, Case{44100, 0, 2, 4410}, Case{44100, 88200, 1, 8820},
                 Case{8000, 0, 1, 800}, Case{44100, 100, 1, 10}, Case{44100, 99, 1, 4410}}) {
    AudioBuffer b = Dc(1000, static_cast<int>(c.channels), c.rate, c.rate);
    if (c.frequency) SetAudioBufferFrequency(b, c.frequency);
    PlayAudioBuffer(b, true);
    std::vector<int16_t> out = Pull(4410);
    uint32_t cursor = 0;
    GetAudioBufferCursor(b, &cursor);
    EXPECT_NEAR(static_cast<double>(cursor / (2 * c.channels)), c.expectFrames, 1.0) << c.rate;
    EXPECT_EQ(out[2 * 4000], 1000);
    EXPECT_EQ(out[2 * 4000 + 1], 1000);
    ReleaseAudioBuffer(b);
  }
}

TEST_F(MixerTest, NotificationsFireAsTheCursorPassesAcrossTheWrap) {
  AudioBuffer b = Dc(0, 2, kMixerRate, 1000);
  EventHandle mid = CreateAutoEvent();
  EventHandle last = CreateAutoEvent();
  EventHandle stop = CreateAutoEvent();
  AudioNotify notes[3] = {{2000, mid}, {3996, last}, {kAudioNotifyStop, stop}};
  ASSERT_TRUE(SetAudioBufferNotifications(b, notes, 3));
  AudioNotify bad{4000, mid};
  EXPECT_FALSE(SetAudioBufferNotifications(b, &bad, 1));
  PlayAudioBuffer(b, true);
  Pull(499);
  EXPECT_FALSE(WaitAutoEvent(mid, 0));
  Pull(2);
  EXPECT_TRUE(WaitAutoEvent(mid, 0));
  Pull(499);
  EXPECT_TRUE(WaitAutoEvent(last, 0));
  Pull(1000);  // once more round
  EXPECT_TRUE(WaitAutoEvent(mid, 0));
  EXPECT_TRUE(WaitAutoEvent(last, 0));
  EXPECT_FALSE(WaitAutoEvent(stop, 0));
  StopAudioBuffer(b);
  EXPECT_TRUE(WaitAutoEvent(stop, 0));
  ReleaseAudioBuffer(b);
  EXPECT_FALSE(PlayAudioBuffer(b, true));  // a released handle stays dead
  CloseAutoEvent(mid);
  CloseAutoEvent(last);
  CloseAutoEvent(stop);
}

TEST_F(MixerTest, BadBuffersAreRefused) {
  AudioBufferDesc d;
  d.channels = 3;
  d.bytes = 600;
  EXPECT_EQ(CreateAudioBuffer(d), 0);
  d.channels = 2;
  d.bytes = 2;
  EXPECT_EQ(CreateAudioBuffer(d), 0);
  d.bytes = 400;
  d.rate = 0;
  EXPECT_EQ(CreateAudioBuffer(d), 0);
  d.rate = kMixerRate;
  AudioBuffer b = CreateAudioBuffer(d);
  std::vector<uint8_t> big(401);
  EXPECT_FALSE(WriteAudioBuffer(b, 0, big.data(), 401));
  EXPECT_TRUE(WriteAudioBuffer(b, 300, big.data(), 400));  // wraps
  EXPECT_FALSE(WriteAudioBuffer(0, 0, big.data(), 4));
}

// Without a device the null output consumes in real time.
TEST_F(MixerTest, NullOutputConsumesInRealTime) {
  ChooseAudioOutput(AudioOutputChoice::kNull);
  ASSERT_EQ(OpenAudioOutput(), 1);
  EXPECT_EQ(OpenedAudioOutput(), AudioOutputChoice::kNull);
  AudioBuffer b = Dc(0, 2, kMixerRate, 44100);
  PlayAudioBuffer(b, true);
  std::vector<int16_t> none(8);
  EXPECT_FALSE(PullAudioOutput(none.data(), 4));  // nothing to pull from
  SleepMs(200);
  uint32_t cursor = 0;
  GetAudioBufferCursor(b, &cursor);
  EXPECT_GT(cursor / 4, 4410u);
  CloseAudioOutput();
  ChooseAudioOutput(AudioOutputChoice::kFailing);
  EXPECT_EQ(OpenAudioOutput(), 0);
}

// The dummy driver plays to no one: its thread wakes about five times a
// second, each time moving the cursor by one device buffer of at most a
// quarter of a second.
TEST_F(MixerTest, DummyDeviceWakesSeldomAndKeepsTheCursorClose) {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (driver == nullptr || std::strcmp(driver, "dummy") != 0) GTEST_SKIP() << "needs SDL_AUDIODRIVER=dummy";
  CloseAudioOutput();
  ChooseAudioOutput(AudioOutputChoice::kDevice);
  ASSERT_EQ(OpenAudioOutput(), 1);
  bool device = false;
  ASSERT_EQ(IsAudioOutputOpen(&device), 1);
  if (!device) GTEST_SKIP() << "no dummy device";
  AudioBuffer b = Dc(0, 2, kMixerRate, 4 * kMixerRate);
  PlayAudioBuffer(b, true);
  uint32_t last = 0, smallest = ~0u, largest = 0;
  int steps = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < end && steps < 6) {
    SleepMs(5);
    uint32_t cursor = 0;
    ASSERT_TRUE(GetAudioBufferCursor(b, &cursor));
    const uint32_t frame = cursor / 4;
    if (frame == last) continue;
    const uint32_t step = (frame + 4 * kMixerRate - last) % (4 * kMixerRate);
    smallest = std::min(smallest, step);
    largest = std::max(largest, step);
    last = frame;
    ++steps;
  }
  ASSERT_GT(steps, 1) << "the cursor moves";
  // A loaded machine wakes the thread late now and then, which only makes
  // a step longer: the device's own step is the shortest one seen.
  EXPECT_GE(smallest, kMixerRate / 8) << "a step of at least an eighth of a second";
  EXPECT_LE(smallest, kMixerRate / 4) << "a step of at most a quarter of a second (longest " << largest << ")";
}

// Each sample kind reaches the output as it stands at unity, 8-bit ones
// scaled to 16 bits and mono ones on both sides; a new 8-bit buffer is
// silence; a write past the end wraps to the start.
TEST_F(MixerTest, EverySampleKindPlaysExactly) {
  struct Case {
    int channels, bits;
  };
  for (const Case c : {Case{1, 8}, Case{2, 8}, Case{1, 16}, Case{2, 16}}) {
    AudioBufferDesc d;
    d.channels = c.channels;
    d.bits = c.bits;
    d.bytes = static_cast<uint32_t>(6 * c.channels * c.bits / 8);  // six frames
    AudioBuffer b = CreateAudioBuffer(d);
    ASSERT_NE(b, 0) << c.channels << " " << c.bits;
    EXPECT_EQ(GetAudioBufferSize(b), d.bytes);
    ASSERT_TRUE(PlayAudioBuffer(b, true));
    EXPECT_EQ(Pull(6), std::vector<int16_t>(12, 0)) << "fresh " << c.channels << " " << c.bits;
    // Sample k of the written run (k = frame * channels + channel).
    auto level = [&](int k) { return static_cast<int16_t>((k % 2 ? -1 : 1) * 256 * (k + 1)); };
    std::vector<uint8_t> bytes;
    for (int k = 0; k < 6 * c.channels; ++k) {
      const int16_t v = level(k);
      if (c.bits == 8) {
        bytes.push_back(static_cast<uint8_t>(128 + v / 256));
      } else {
        bytes.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
      }
    }
    // Written from frame 4 on: frames 4 and 5 hold the run's first two, then
    // it goes on from frame 0.
    const uint32_t frameBytes = static_cast<uint32_t>(c.channels * c.bits / 8);
    ASSERT_TRUE(WriteAudioBuffer(b, 4 * frameBytes + d.bytes, bytes.data(), d.bytes));
    ASSERT_TRUE(SetAudioBufferCursor(b, 0));
    std::vector<int16_t> want;
    for (int frame = 0; frame < 6; ++frame) {
      const int from = (frame + 2) % 6;  // the run's frame now at this place
      const int16_t left = level(from * c.channels);
      want.push_back(left);
      want.push_back(c.channels == 2 ? level(from * c.channels + 1) : left);
    }
    EXPECT_EQ(Pull(6), want) << c.channels << " " << c.bits;
    ReleaseAudioBuffer(b);
  }
}

TEST_F(MixerTest, LimitsOfEveryCallHold) {
  struct Case {
    int32_t channels, bits;
    uint32_t rate, bytes;
    bool made;
  };
  const Case cases[] = {
      {2, 16, 100, 4, true},         {2, 16, 99, 4, false},
      {2, 16, 200000, 4, true},      {2, 16, 200001, 4, false},
      {2, 16, kMixerRate, 3, false}, {1, 8, kMixerRate, 1, true},
      {1, 8, kMixerRate, 0, false},  {1, 12, kMixerRate, 4, false},
      {0, 16, kMixerRate, 4, false}, {2, 16, kMixerRate, 0x10000001u, false},
  };
  for (const Case& c : cases) {
    AudioBufferDesc d;
    d.channels = c.channels;
    d.bits = c.bits;
    d.rate = c.rate;
    d.bytes = c.bytes;
    AudioBuffer b = CreateAudioBuffer(d);
    EXPECT_EQ(b != 0, c.made) << c.channels << " " << c.bits << " " << c.rate << " " << c.bytes;
    ReleaseAudioBuffer(b);
  }
  AudioBuffer b = Dc(1000, 2, kMixerRate, 100);  // 400 bytes
  // The cursor: whole frames, and a place past the end is the start.
  uint32_t at = 7;
  EXPECT_TRUE(SetAudioBufferCursor(b, 399));
  EXPECT_TRUE(GetAudioBufferCursor(b, &at));
  EXPECT_EQ(at, 396u);
  EXPECT_TRUE(SetAudioBufferCursor(b, 400));
  EXPECT_TRUE(GetAudioBufferCursor(b, &at));
  EXPECT_EQ(at, 0u);
  EXPECT_FALSE(GetAudioBufferCursor(b, nullptr));
  uint32_t mixedAt = 0;
  EXPECT_FALSE(GetAudioBufferCursorTime(b, nullptr, &mixedAt));
  EXPECT_FALSE(GetAudioBufferCursorTime(b, &at, nullptr));
  // Volume and pan are clamped to their ranges.
  int32_t value = 0;
  EXPECT_TRUE(SetAudioBufferVolume(b, 300));
  EXPECT_TRUE(GetAudioBufferVolume(b, &value));
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(SetAudioBufferVolume(b, -20000));
  EXPECT_TRUE(GetAudioBufferVolume(b, &value));
  EXPECT_EQ(value, kSilentMillibels);
  EXPECT_TRUE(SetAudioBufferPan(b, 12000));
  EXPECT_TRUE(GetAudioBufferPan(b, &value));
  EXPECT_EQ(value, 10000);
  EXPECT_TRUE(SetAudioBufferPan(b, -12000));
  EXPECT_TRUE(GetAudioBufferPan(b, &value));
  EXPECT_EQ(value, -10000);
  EXPECT_FALSE(GetAudioBufferVolume(b, nullptr));
  EXPECT_FALSE(GetAudioBufferPan(b, nullptr));
  // Frequencies: 100 to 200000 Hz, 0 for the buffer's own.
  for (uint32_t hz : {100u, 200000u, 0u}) EXPECT_TRUE(SetAudioBufferFrequency(b, hz)) << hz;
  for (uint32_t hz : {99u, 200001u}) EXPECT_FALSE(SetAudioBufferFrequency(b, hz)) << hz;
  // Notifications: inside the buffer or at its stop, at most the table's.
  constexpr int kNotes = 16;  // a buffer's table of notifications
  AudioNotify notes[kNotes + 1];
  for (AudioNotify& n : notes) n.offset = 396;
  EXPECT_TRUE(SetAudioBufferNotifications(b, notes, kNotes));
  EXPECT_FALSE(SetAudioBufferNotifications(b, notes, kNotes + 1));
  EXPECT_FALSE(SetAudioBufferNotifications(b, notes, -1));
  EXPECT_FALSE(SetAudioBufferNotifications(b, nullptr, 1));
  EXPECT_TRUE(SetAudioBufferNotifications(b, nullptr, 0));
  notes[0].offset = 400;
  EXPECT_FALSE(SetAudioBufferNotifications(b, notes, 1));
  notes[0].offset = 399;
  EXPECT_TRUE(SetAudioBufferNotifications(b, notes, 1));
  notes[0].offset = kAudioNotifyStop;
  EXPECT_TRUE(SetAudioBufferNotifications(b, notes, 1));
  // Playing and stopping.
  EXPECT_FALSE(IsAudioBufferPlaying(b));
  EXPECT_TRUE(PlayAudioBuffer(b, false));
  EXPECT_TRUE(IsAudioBufferPlaying(b));
  EXPECT_TRUE(StopAudioBuffer(b));
  EXPECT_FALSE(IsAudioBufferPlaying(b));
  // A released handle is dead for every call, even once its slot is reused.
  ReleaseAudioBuffer(b);
  AudioBuffer again = Dc(0, 2, kMixerRate, 10);
  ASSERT_NE(again, 0);
  EXPECT_NE(again, b);
  EXPECT_FALSE(PlayAudioBuffer(b, true));
  EXPECT_FALSE(StopAudioBuffer(b));
  EXPECT_FALSE(IsAudioBufferPlaying(b));
  EXPECT_FALSE(SetAudioBufferCursor(b, 0));
  EXPECT_FALSE(GetAudioBufferCursor(b, &at));
  EXPECT_FALSE(SetAudioBufferVolume(b, 0));
  EXPECT_FALSE(SetAudioBufferPan(b, 0));
  EXPECT_FALSE(SetAudioBufferFrequency(b, 0));
  EXPECT_FALSE(SetAudioBufferNotifications(b, nullptr, 0));
  EXPECT_EQ(GetAudioBufferSize(b), 0u);
  EXPECT_FALSE(WriteAudioBuffer(b, 0, notes, 4));
  for (AudioBuffer bad : {AudioBuffer{0}, AudioBuffer{-1}, AudioBuffer{kMaxAudioBuffers + 1}}) {
    EXPECT_FALSE(PlayAudioBuffer(bad, true)) << bad;
  }
  // Every slot taken, one more is refused; a slot freed takes the next.
  std::vector<AudioBuffer> all = {again};
  for (int i = 1; i < kMaxAudioBuffers; ++i) all.push_back(Dc(0, 1, kMixerRate, 2));
  for (AudioBuffer h : all) EXPECT_NE(h, 0);
  AudioBufferDesc one;
  one.bytes = 4;
  EXPECT_EQ(CreateAudioBuffer(one), 0);
  ReleaseAudioBuffer(all[kMaxAudioBuffers - 1]);
  all[kMaxAudioBuffers - 1] = Dc(0, 1, kMixerRate, 2);
  EXPECT_NE(all[kMaxAudioBuffers - 1], 0);
  for (AudioBuffer h : all) ReleaseAudioBuffer(h);
}

}  // namespace

// The sound thread on the pulled output: music loop points, ducking under a
// voice, fades, pitch at other rates, effects and the request rules.
#include "sound/sound_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>

#include "base/frame_clock.h"
#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "sound/sound_requests.h"
#include "support/sound_fixture.h"
#include "system_data/settings.h"

namespace {

using namespace testing_support;

double GainOfVolume(int32_t v) {
  int32_t mb = VolumeToMillibels(v);
  return mb <= -10000 ? 0.0 : std::pow(10.0, mb / 2000.0);
}

// Every frame of the ramp names itself, so a position is known exactly.
int16_t RampLeft(uint32_t frame) { return static_cast<int16_t>(frame & 0x7FFF); }
int16_t RampRight(uint32_t frame) { return static_cast<int16_t>(frame >> 15); }

// The loop end lies in the second block, the loop start in the first: the
// sound goes on from the loop start on the very next frame, again and again.
TEST_F(SoundThreadTest, MusicLoopPointIsSampleExactAcrossBlocks) {
  const uint32_t frames = 200000;
  std::vector<int16_t> ramp;
  for (uint32_t i = 0; i < frames; ++i) {
    ramp.push_back(RampLeft(i));
    ramp.push_back(RampRight(i));
  }
  const uint32_t header = 44;
  const uint32_t start = 500, loop = 1000, end = 140000;
  folder_.WriteFile("bgm/ramp.wav", WavBytes(44100, 2, ramp));
  folder_.WriteText("BGM.ini", "[theme]\nsrc = \"ramp.wav\"\nstart = " + std::to_string(header + start * 4) +
                                   "\nloop = " + std::to_string(header + loop * 4) +
                                   "\nend = " + std::to_string(header + end * 4) + "\n");
  StartThread();
  LoadBgm("theme", 1);
  PlayBgm();
  Sync();
  std::vector<int16_t> out = Pull(2 * 44100 * 3);
  uint32_t frame = start;
  for (size_t k = 0; k < out.size() / 2; ++k) {
    ASSERT_EQ(out[2 * k], RampLeft(frame)) << "output frame " << k;
    ASSERT_EQ(out[2 * k + 1], RampRight(frame)) << "output frame " << k;
    if (++frame == end) frame = loop;
  }
}

// A voice with the duck ratio 1/2 lowers the music to half volume, and the
// music comes back when the voice has ended.
TEST_F(SoundThreadTest, VoiceDucksTheMusicAndReleasesIt) {
  PlayMusicDuckedUnderVoices(22050);
  EXPECT_NEAR(MeanLevel(Pull(4410), 0, 0, 4410), 16000, 2);
  EXPECT_EQ(PlayVoice("v", 3, -1, 10000), 500);
  EXPECT_EQ(IsAnyVoicePlaying(), 1);
  std::vector<int16_t> ducked = Pull(8 * 2205, 2205);  // eight passes
  EXPECT_NEAR(MeanLevel(ducked, 0, 7 * 2205, 8 * 2205), 16000 * GainOfVolume(5000), 2);
  Pull(2205 * 12, 2205);  // the voice's half second is over
  EXPECT_EQ(IsAnyVoicePlaying(), 0);
  EXPECT_NEAR(MeanLevel(Pull(2205), 0, 0, 2205), 16000, 2);
}

// The voice ends and the music comes back with no request in between: the
// thread keeps waking by time while a voice or a duck has work to do.
TEST_F(SoundThreadTest, MusicDuckedUnderAVoiceComesBackWithNoFurtherRequest) {
  PlayMusicDuckedUnderVoices(44100);
  ASSERT_EQ(PlayVoice("v", 3, -1, 10000), 1000);
  std::vector<int16_t> slice(2 * 441);
  bool ducked = false, back = false;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!back && std::chrono::steady_clock::now() < limit) {
    ASSERT_TRUE(platform::PullAudioOutput(slice.data(), 441));
    std::atomic_ref<uint32_t>(g_FrameClock.logicalTime).fetch_add(10, std::memory_order_relaxed);
    ducked = ducked || slice[0] < 12000;
    back = ducked && slice[0] == 16000;
    platform::SleepMs(10);
  }
  EXPECT_TRUE(ducked);
  EXPECT_TRUE(back) << "the music stays at " << slice[0];
}

// With only looping music playing no pass has work by time and the thread
// sleeps; an effect still starts at once on top of the music, the thread
// keeps time while that effect plays, and sleeps again once it has ended.
TEST_F(SoundThreadTest, LoopingMusicAloneLetsTheThreadSleepAndAnEffectStartsAtOnce) {
  folder_.WriteFile("bgm/dc.wav", WavBytes(44100, 2, DcSamples(2, 44100, 16000)));
  folder_.WriteFile("se/beep.wav", WavBytes(22050, 1, DcSamples(1, 2205, 8000)));
  g_SeVolume = 10000;
  StartThread();
  const int32_t id = LoadSoundEffect("beep", -1, 3, 0);
  LoadBgm("dc", 1);
  PlayBgm();
  Sync();
  EXPECT_EQ(Pull(441, 441)[200], 16000);
  uint32_t passes = g_SoundPasses;
  platform::SleepMs(700);
  EXPECT_EQ(g_SoundPasses, passes) << "a pass with nothing to do";
  ASSERT_EQ(PlaySoundEffect(id, 0), 1);
  Sync();
  const std::vector<int16_t> out = Pull(441, 441);
  EXPECT_EQ(out[0], 24000);
  EXPECT_EQ(out[1], 24000);
  passes = g_SoundPasses;
  platform::SleepMs(700);
  EXPECT_GE(g_SoundPasses, passes + 1) << "the effect ends by itself: the thread keeps time";
  EXPECT_EQ(Pull(4410 * 2, 2205)[2 * 4500], 16000) << "the effect has ended";
  passes = g_SoundPasses;
  platform::SleepMs(700);
  EXPECT_EQ(g_SoundPasses, passes);
}

// A fade-out follows 10000 - 10000 x elapsed / ms through the volume law, then stops.
TEST_F(SoundThreadTest, FadeOutFollowsItsCurve) {
  folder_.WriteFile("bgm/dc.wav", WavBytes(44100, 2, DcSamples(2, 44100, 16000)));
  platform::UseManualClock(true, 1000);
  StartThread();
  LoadBgm("dc", 1);
  PlayBgm();
  Sync();
  FadeOutBgm(1000);
  Sync();
  for (uint32_t t : {0u, 100u, 250u, 500u, 750u, 900u}) {
    platform::SetManualTime(1000 + t);
    Sync();
    std::vector<int16_t> out = Pull(64, 64);
    double want = 16000 * GainOfVolume(10000 - static_cast<int32_t>(10000 * t / 1000));
    EXPECT_NEAR(out[100], want, 2.0) << t;
  }
  platform::SetManualTime(2000);
  Sync();
  EXPECT_EQ(Pull(64, 64)[100], 0);
}

// New music takes the old one's place at once, whichever of the two
// channels each is on, and a pause by the system or by the player silences
// it until it is lifted. The clock stands still: nothing ends by a fade.
TEST_F(SoundThreadTest, NewMusicReplacesTheOldAtOnceAndPausesSilenceIt) {
  folder_.WriteFile("bgm/high.wav", WavBytes(44100, 2, DcSamples(2, 44100, 16000)));
  folder_.WriteFile("bgm/low.wav", WavBytes(44100, 2, DcSamples(2, 44100, 3000)));
  platform::UseManualClock(true, 1000);
  StartThread();
  struct Step {
    int32_t mode, on;
    bool heard;
  };
  const Step steps[] = {{1, 1, false}, {1, 0, true}, {0, 0, false}, {0, 0, true}};
  for (const char* name : {"high", "low", "high"}) {
    const double level = name[0] == 'h' ? 16000 : 3000;
    LoadBgm(name, 1);
    PlayBgm();
    Sync();
    EXPECT_NEAR(MeanLevel(Pull(4410), 0, 0, 4410), level, 2) << name;
    for (const Step& step : steps) {
      SetBgmPause(step.mode, step.on);
      Sync();
      EXPECT_NEAR(MeanLevel(Pull(4410), 0, 0, 4410), step.heard ? level : 0, 2)
          << name << " pause mode " << step.mode << " on " << step.on;
    }
  }
}

// A cross-fade hands the music from one channel to the other, either way
// round: once the fade has passed only the new piece is heard, at its level.
TEST_F(SoundThreadTest, ACrossfadeEndsOnTheNewMusicAlone) {
  folder_.WriteFile("bgm/low.wav", WavBytes(44100, 2, DcSamples(2, 44100, 3000)));
  PlaySteadyMusic();
  uint32_t now = 1000;
  for (const char* name : {"low", "high", "low"}) {
    const double level = name[0] == 'h' ? 16000 : 3000;
    LoadBgm(name, 1);
    EXPECT_EQ(CrossfadeBgm(500), 1);
    Sync();
    now += 1000;
    platform::SetManualTime(now);
    Sync();
    EXPECT_NEAR(MeanLevel(Pull(4410), 0, 0, 4410), level, 2) << name;
    EXPECT_NEAR(MeanLevel(Pull(4410), 1, 0, 4410), level, 2) << name;
  }
}

// Muting everything (the window losing focus) silences the music until it is
// lifted, and the music plays on where it was.
TEST_F(SoundThreadTest, MuteAllSilencesTheMusicUntilItIsLifted) {
  PlaySteadyMusic();
  const struct {
    int32_t on;
    bool heard;
  } steps[] = {{1, false}, {0, true}, {5, false}, {0, true}};
  for (const auto& step : steps) {
    EXPECT_EQ(MuteAllSound(step.on), 1);
    Sync();
    EXPECT_NEAR(MeanLevel(Pull(4410), 0, 0, 4410), step.heard ? 16000 : 0, 2) << "mute " << step.on;
  }
}

// Sources at 48 kHz and 22.05 kHz sound at their own pitch.
TEST_F(SoundThreadTest, OtherRatesKeepTheirPitch) {
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"bgm/s48.wav", WavBytes(48000, 2, SineSamples(48000, 2, 1000, 48000 * 2, 12000))},
      {"bgm/s22.wav", WavBytes(22050, 1, SineSamples(22050, 1, 1000, 22050 * 2, 12000))},
      {"bgm/o48.ogg", TestDataFile("sound/tone_1k_48k_mono.ogg")},
      {"bgm/o22.ogg", TestDataFile("sound/tone_1k_22k_stereo.ogg")},
  };
  for (const Case& c : cases) folder_.WriteFile(c.file, c.bytes);
  StartThread();
  for (const Case& c : cases) {
    std::string name = std::string(c.file).substr(4, 3);
    LoadBgm(name.c_str(), 1);
    PlayBgm();
    Sync();
    std::vector<int16_t> out = Pull(44100);
    EXPECT_NEAR(CrossingsPerSecond(out, 0, 44100), 2000.0, 10.0) << c.file;
    EXPECT_NEAR(CrossingsPerSecond(out, 1, 44100), 2000.0, 10.0) << c.file;
    StopBgm();
  }
}

// A full-scale 48 kHz square wave: every step between its two levels spans
// the whole 16-bit range, and each output frame is still the straight line
// between its two source frames, as the resampler's 16.16 position puts it.
TEST_F(SoundThreadTest, FullScaleMusicAtAnotherRateIsInterpolatedExactly) {
  const uint32_t rate = 48000;
  std::vector<int16_t> square;
  for (uint32_t i = 0; i < rate * 2; ++i) {
    int16_t v = (i / 24) % 2 == 0 ? 32767 : -32768;  // 1 kHz
    square.push_back(v);
    square.push_back(static_cast<int16_t>(-1 - v));
  }
  folder_.WriteFile("bgm/loud.wav", WavBytes(rate, 2, square));
  StartThread();
  LoadBgm("loud", 1);
  PlayBgm();
  Sync();
  std::vector<int16_t> out = Pull(44100);
  for (uint32_t j = 0; j < 44100; ++j) {
    const uint64_t p = static_cast<uint64_t>(j) * rate * 65536 / 44100;
    const uint32_t i = static_cast<uint32_t>(p >> 16);
    const int64_t f = static_cast<int64_t>(p & 0xFFFF);
    for (int ch = 0; ch < 2; ++ch) {
      const int64_t a = square[2 * i + ch], b = square[2 * (i + 1) + ch];
      ASSERT_EQ(out[2 * j + ch], static_cast<int16_t>(a + (((b - a) * f) >> 16))) << "frame " << j << " channel " << ch;
    }
  }
}

// Ogg music of intro, loop part and outro with two extra passes, not looping:
// the channel plays on until the outro after the third pass has been heard.
TEST_F(SoundThreadTest, OggOutroIsHeardAfterTheLastPass) {
  for (const char* part : {"bgm/i.ogg", "bgm/l.ogg", "bgm/o.ogg"}) {
    folder_.WriteFile(part, TestDataFile("sound/tone_1k_48k_mono.ogg"));  // 0.5 s each
  }
  folder_.WriteText("BGM.ini",
                    "[song]\nis_ogg = 1\nogg_intro_src = \"i.ogg\"\nogg_loop_src = \"l.ogg\"\n"
                    "ogg_outro_src = \"o.ogg\"\nlcount = 2\n");
  StartThread();
  LoadBgm("song", 0);
  PlayBgm();
  Sync();
  std::vector<int16_t> out = Pull(3 * 44100);
  EXPECT_GT(MeanLevel(out, 0, 44100 * 21 / 10, 44100 * 24 / 10), 5000) << "the outro";
  EXPECT_EQ(MeanLevel(out, 0, 44100 * 27 / 10, 3 * 44100), 0) << "after the outro";
}

// Effects play in their own format through their slot, with volume and pan.
TEST_F(SoundThreadTest, EffectsPlayAndStop) {
  folder_.WriteFile("se/beep.wav", WavBytes(22050, 1, DcSamples(1, 2205, 8000)));
  g_SeVolume = 10000;
  StartThread();
  int32_t id = LoadSoundEffect("beep", -1, 0, 0);  // pan index 0: left only
  EXPECT_EQ(id, 9);
  EXPECT_EQ(PlaySoundEffect(id, 0), 1);
  Sync();
  std::vector<int16_t> out = Pull(4410 * 2, 2205);
  EXPECT_EQ(out[2 * 100], 8000);
  EXPECT_EQ(out[2 * 100 + 1], 0);
  EXPECT_EQ(out[2 * 4500], 0);  // 100 ms at 22.05 kHz take 4410 output frames
  EXPECT_EQ(LoadSoundEffect("beep", -1, 3, 1), 10);
  EXPECT_EQ(LoadSoundEffect("missing", -1, 3, 1), 11);
  g_NextSeId = 0x7fffffff;
  EXPECT_EQ(LoadSoundEffect("beep", -1, 3, 0), 0x7fffffff);
  EXPECT_EQ(g_NextSeId, 9);
}

// An effect loaded into slot 0 while slot 0 plays takes that slot's place:
// playing slot 0 then sounds the new effect alone.
TEST_F(SoundThreadTest, AnEffectLoadedIntoABusySlotReplacesItsSound) {
  folder_.WriteFile("se/low.wav", WavBytes(22050, 1, DcSamples(1, 22050, 3000)));
  folder_.WriteFile("se/high.wav", WavBytes(22050, 1, DcSamples(1, 22050, 9000)));
  g_SeVolume = 10000;
  StartThread();
  LoadSoundEffect("low", 0, 3, 0);
  ASSERT_EQ(PlaySoundEffect(0, 1), 1);
  Sync();
  std::vector<int16_t> before = Pull(4410, 441);
  EXPECT_EQ(before[2 * 2000], 3000);
  LoadSoundEffect("high", 0, 3, 0);
  ASSERT_EQ(PlaySoundEffect(0, 0), 1);
  Sync();
  std::vector<int16_t> out = Pull(4410, 441);
  EXPECT_EQ(out[2 * 2000], 9000);
  EXPECT_EQ(out[2 * 2000 + 1], 9000);
}

TEST_F(SoundThreadTest, RequestsWithoutTheThreadReturnAtOnce) {
  EXPECT_EQ(IsAnyVoicePlaying(), 1);
  EXPECT_EQ(IsVoicePlaying(3), 1);
  EXPECT_EQ(PlayVoice("v", 3, -1, 10000), 0);
  EXPECT_EQ(LoadSoundEffect("x", -1, 3, 0), -1);
  EXPECT_EQ(StopVoice(0, -1), 0);
  EXPECT_EQ(CrossfadeBgm(100), 0);
}

// A machine whose sound cannot start: the thread ends, and no request blocks.
TEST_F(SoundThreadTest, FailedStartBlocksNothing) {
  platform::ChooseAudioOutput(platform::AudioOutputChoice::kFailing);
  StartThread();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20 && !g_SoundThreadEnded; ++i) platform::SleepMs(10);
  EXPECT_EQ(PlayVoice("v", 3, -1, 10000), 0);
  StopBgm();
  LoadBgm("x", 0);
  EXPECT_EQ(IsAnyVoicePlaying(), 0);
  EXPECT_EQ(StopVoice(0, -1), 0);
  // Retrying posts to a thread that has ended would take 13 s here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
  EXPECT_TRUE(g_SoundThreadRunning);  // it stays set until the stop
}

// A voice with a negative id plays but does not count as a voice playing.
TEST_F(SoundThreadTest, VoiceQueries) {
  folder_.WriteFile("voice/v.wav", WavBytes(44100, 1, DcSamples(1, 44100, 100)));
  StartThread();
  EXPECT_EQ(PlayVoice("v", 3, -2, 10000), 1000);
  EXPECT_EQ(IsAnyVoicePlaying(), 0);
  EXPECT_EQ(PlayVoice("v", 3, 7, 10000), 1000);
  EXPECT_EQ(IsAnyVoicePlaying(), 1);
  EXPECT_EQ(IsVoicePlaying(7), 1);
  EXPECT_EQ(IsVoicePlaying(8), 0);
  EXPECT_EQ(PlayVoice("none", 3, 8, 10000), 0);
  EXPECT_EQ(PlayVoice("v", 3, 0, 10000), 1000);  // voice number 0 is a voice like the others
  EXPECT_EQ(IsVoicePlaying(0), 1);
  EXPECT_EQ(StopVoice(0, -1), 1);
  EXPECT_EQ(IsVoicePlaying(7), 0);
  EXPECT_EQ(IsVoicePlaying(0), 0);
  EXPECT_EQ(IsAnyVoicePlaying(), 0);
  // Voice number 0 on its own is a voice playing too.
  EXPECT_EQ(PlayVoice("v", 3, 0, 10000), 1000);
  EXPECT_EQ(IsAnyVoicePlaying(), 1);
}

}  // namespace

// A channel's volume: the law from linear volume to decibels, ducking over
// five passes and its release.
#include "sound/sound_stream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(VolumeLaw, HundredthsOfADecibel) {
  struct Case {
    int32_t volume, millibels;
  };
  // The values fit 2000 x log10(volume / 10000): 5000 gives -602 and 100 gives -4000. Zero and
  // below sit at the floor of -10000, and anything above 10000 counts as full volume, 0.
  for (Case c : {Case{-5, -10000}, Case{0, -10000}, Case{1, -8000}, Case{5000, -602}, Case{9999, 0}, Case{10000, 0},
                 Case{10001, 0}, Case{100, -4000}, Case{2500, -1204}}) {
    EXPECT_EQ(VolumeToMillibels(c.volume), c.millibels) << c.volume;
  }
}

TEST(DuckRatio, FactorOfTheRatioWord) {
  struct Case {
    uint32_t ratio;
    int32_t factor;
  };
  // High word over low word, scaled to 10000: 0x00030004 is 3/4, so 7500. A zero high word counts
  // as 1, a zero low word gives no ducking, and ratios above 1 stop at 10000.
  for (Case c : {Case{0x00010002, 5000}, Case{0x00000002, 5000}, Case{0x00000001, 10000}, Case{0x00030004, 7500},
                 Case{0x00050002, 10000}, Case{0x00010000, 10000}, Case{0x0000FFFF, 0}}) {
    EXPECT_EQ(DuckFactorOfRatio(c.ratio), c.factor) << std::hex << c.ratio;
  }
}

class DuckTest : public ::testing::Test {
 protected:
  DuckTest() : music(kChannelMusic) {
    music.playing = true;
    music.loop = true;
  }
  // Records the factor after each pass, so a list starts with the first step, not the value before
  // it.
  std::vector<int32_t> Passes(int n, bool voicePlaying) {
    std::vector<int32_t> factors;
    for (int i = 0; i < n; ++i) {
      music.Upkeep(voicePlaying);
      factors.push_back(music.duckFactor);
    }
    return factors;
  }
  CSoundStream music;
};

TEST_F(DuckTest, HalvesOverFivePassesAndComesBack) {
  music.StartDuck(0x00010002);
  EXPECT_EQ(music.duckState, kDucking);
  // From 10000 to 5000 in five passes is 1000 a pass.
  EXPECT_EQ(Passes(5, true), (std::vector<int32_t>{9000, 8000, 7000, 6000, 5000}));
  EXPECT_EQ(music.duckState, kDucked);
  EXPECT_EQ(music.ComputeVolume(), 5000);
  // The pass that finds the voice gone only switches the state; the factor starts to climb one
  // pass later.
  EXPECT_EQ(Passes(1, false), (std::vector<int32_t>{5000}));
  EXPECT_EQ(music.duckState, kDuckRestoring);
  EXPECT_EQ(Passes(5, false), (std::vector<int32_t>{6000, 7000, 8000, 9000, 10000}));
  EXPECT_EQ(music.duckState, kDuckNone);
  EXPECT_FALSE(music.ramping);
}

// A voice that no longer counts undoes the ramp in the next pass.
TEST_F(DuckTest, RampWithoutAVoiceTurnsBack) {
  music.StartDuck(0x00010002);
  Passes(1, false);
  EXPECT_EQ(music.duckState, kDuckRestoring);
  EXPECT_EQ(music.duckFactor, 10000);
  // A new voice while restoring ramps down again from where the factor is.
  music.StartDuck(0x00010002);
  EXPECT_EQ(music.duckState, kDucking);
  EXPECT_EQ(music.duckFrom, 10000);
}

TEST_F(DuckTest, RatioChangesWhileDucked) {
  music.StartDuck(0x00010002);
  Passes(5, true);
  // Once ducked, a new ratio applies at once, with no ramp and no pass in between.
  music.ChangeDuckRatio(0x00030004);
  EXPECT_EQ(music.duckFactor, 7500);
  music.StartDuck(0x00010004);
  EXPECT_EQ(music.duckFactor, 2500);
}

TEST_F(DuckTest, PausedChannelWaits) {
  music.StartDuck(0x00010002);
  music.pauseBits = kPauseUser;
  // Unpaused, three passes would have brought the factor down to 7000.
  Passes(3, true);
  EXPECT_EQ(music.duckFactor, 10000);
}

}  // namespace

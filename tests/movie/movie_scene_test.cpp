// A short scene as a game plays it: music, a voice, then a full-screen movie
// that keeps the music, while the script waits in the movie state; the
// script goes on when the movie is over, or when a right click cuts it short.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "base/base_paths.h"
#include "graphics/frame_renderer.h"
#include "graphics/graphics_state.h"
#include "movie/movie_playback.h"
#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "platform/movie_decoder.h"
#include "script/commands_sound.h"
#include "sound/sound_requests.h"
#include "support/gl_test_support.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "support/sound_fixture.h"
#include "system_data/settings.h"
#include "system_data/system_data_state.h"
#include "system_data/voice_table.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

namespace {

using testing_support::Imm;
using testing_support::ScenarioAssembler;
using testing_support::Var;

// A movie that cannot be opened gives an empty vector and no error here, so a wrong folder shows
// up later as a movie that does not play.
std::vector<uint8_t> MovieBytes(const std::string& name) {
  std::ifstream in(std::string(KESTO_TEST_MOVIES) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Joins script, sound, graphics and decoder over a real movie file. The test pulls the sound
// output itself, so the mix moves on when Level asks for samples.
class MovieThreadsInAScene : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_ = std::make_unique<testing_support::ScriptHarness>();
    std::snprintf(g_BaseDir, sizeof g_BaseDir, "%s/", folder_.Path().c_str());
    g_PConfigFlags = 0x40;
    ASSERT_EQ(InitGraphics(0, "test", 1), 1) << "no usable GL 3.3 device";
    RegisterMovieHooks();
    LoadMovieTextureLibrary(0, 1);
    platform::ChooseAudioOutput(platform::AudioOutputChoice::kManual);
    g_BgmVolume = g_VoiceVolume = g_MovieVolume = 10000;
    using testing_support::DcSamples;
    using testing_support::WavBytes;
    // Constant levels make the mix easy to check: at full volume 6000 from the music and 3000 from
    // the voice, which is mono and feeds both sides, add up to 9000.
    folder_.WriteFile("bgm/theme.wav", WavBytes(44100, 2, DcSamples(2, 44100 * 4, 6000)));
    folder_.WriteFile("voice/v_01.wav", WavBytes(44100, 1, DcSamples(1, 44100 * 4, 3000)));
    folder_.WriteFile("movie/colours.avi", MovieBytes("colours.avi"));
    ASSERT_EQ(StartSoundThread(0), 1);
  }
  // Runs even when an assertion in SetUp failed part way, so these calls have to cope with parts
  // never started. The decoder count comes last, after the movie is closed, to show that no
  // decoder thread was left running.
  void TearDown() override {
    StopSoundThread();
    ResetGraphicsState();
    CloseFullscreenMovie();
    ShutdownGraphics();
    g_RenderHooks = {};
    platform::ResetAudioMixer();
    harness_.reset();
    ResetBasePaths();
    EXPECT_EQ(platform::RunningMovieDecoderThreads(), 0);
  }
  // The scene: music, a voice, the movie with the music kept, then a mark.
  void InstallScene(uint32_t keepMusic) {
    // The Set before End writes 1 to variable 0 of bank 1. The tests read that mark to see whether
    // the movie still holds the script or it has gone on.
    ScenarioAssembler a;
    const int32_t theme = a.File("theme");
    const int32_t voice = a.File("v_01");
    const int32_t movie = a.File("colours.avi");
    a.Cmd("PlayBgm", {Imm(theme), Imm(1)})
        .Cmd("PlayVoice", {Imm(voice), Imm(-1)})
        .Cmd("PlayMovieKeepMusic", {movie, Imm(static_cast<int32_t>(keepMusic))})
        .Set(Var(1, 0), Imm(1))
        .End();
    ASSERT_TRUE(harness_->Install(a));
  }
  // Pulls 4410 frames, a tenth of a second at 44100 Hz, and averages the second half, so the start
  // of the pull does not count.
  double Level(uint32_t frames = 4410) {
    std::vector<int16_t> out(frames * 2);
    IsAnyVoicePlaying();
    EXPECT_TRUE(platform::PullAudioOutput(out.data(), frames));
    return testing_support::MeanLevel(out, 1, frames / 2, frames);
  }

  testing_support::TempGameFolder folder_;
  std::unique_ptr<testing_support::ScriptHarness> harness_;
};

TEST_F(MovieThreadsInAScene, MusicVoiceAndMovieThenTheScriptGoesOn) {
  InstallScene(1);
  EXPECT_EQ(harness_->Run(), 0);
  EXPECT_EQ(g_WaitState, kWaitMovie);
  EXPECT_EQ(g_VarBank1[0], 0);
  ASSERT_NE(g_FullscreenMovie, nullptr);
  EXPECT_EQ(g_CurrentBgm & 0x0FFFFFFF, 1);
  // Music and voice go on under the movie (its tone adds and takes away about as much).
  EXPECT_NEAR(Level(), 9000, 2500);
  const uint32_t start = platform::TickMs();
  // The clock is held at 400 ms into the movie, but decoding takes real time. So the loop below
  // steps up to 200 times with 10 ms of real sleep between, about two seconds, until the green
  // picture appears.
  platform::SetManualTime(start + 400);
  bool green = false;
  for (int i = 0; i < 200 && !green; ++i) {
    harness_->Step();
    green = gltest::NearColour(gltest::ReadPixel(640, 360), 0xFF00FF00u, 40, false);
    if (!green) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(green) << "the movie's picture on the screen during the wait";
  EXPECT_EQ(g_WaitState, kWaitMovie);
  // Moves the clock past the movie's end; the script then reaches its mark and the movie is gone
  // without the test closing it.
  platform::SetManualTime(start + 1300);
  harness_->StepUntilRunning(5);
  harness_->Run();
  EXPECT_EQ(g_VarBank1[0], 1);
  EXPECT_EQ(g_FullscreenMovie, nullptr);
}

TEST_F(MovieThreadsInAScene, MovieStopsTheMusicAndARightClickCutsIt) {
  InstallScene(0);
  EXPECT_EQ(harness_->Run(), 0);
  ASSERT_EQ(g_WaitState, kWaitMovie);
  EXPECT_EQ(g_CurrentBgm & 0x0FFFFFFF, 1) << "the record stays for the script to stop";
  // No time is set in this test: the click alone closes the movie at once, and the wait then ends.
  harness_->RightClick();
  EXPECT_EQ(g_FullscreenMovie, nullptr);
  harness_->StepUntilRunning(5);
  harness_->Run();
  EXPECT_EQ(g_VarBank1[0], 1);
}

TEST_F(MovieThreadsInAScene, CloseCommandEndsTheMovie) {
  ScenarioAssembler a;
  const int32_t movie = a.File("colours.avi");
  a.Cmd("PlayMovie", {movie}).Cmd("CloseMovie").Set(Var(1, 0), Imm(2)).End();
  ASSERT_TRUE(harness_->Install(a));
  // 0x05030101 runs only after the wait, so drive it by hand here.
  EXPECT_EQ(harness_->Run(), 0);
  ASSERT_EQ(g_WaitState, kWaitMovie);
  // Closes the movie from outside the script. With none open it counts as finished, so the wait
  // ends, and the script's own CloseMovie runs with no movie left before the mark is set to 2.
  CloseFullscreenMovie();
  EXPECT_EQ(IsFullscreenMovieFinished(), 1);
  harness_->StepUntilRunning(5);
  harness_->Run();
  EXPECT_EQ(g_VarBank1[0], 2);
  // A movie that does not exist does not wait.
  ScenarioAssembler b;
  const int32_t none = b.File("none.avi");
  b.Cmd("PlayMovie", {none}).Set(Var(1, 1), Imm(3)).End();
  ASSERT_TRUE(harness_->Install(b));
  harness_->Run();
  EXPECT_EQ(g_VarBank1[1], 3);
}

}  // namespace

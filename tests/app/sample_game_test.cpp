// The bundled sample game as the build makes it from its sources, played from
// its title screen through each scene to its ending and back, with the
// pointer, clicks, the wheel and the right button as a player uses them, its
// sound pulled from the mixer and its movie decoded on the decoder's thread;
// and the README's example games, made from the README's own text.
#include "support/sample_game.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/app_shell.h"
#include "app/engine_hooks.h"
#include "base/archives.h"
#include "base/base_paths.h"
#include "base/game_ini.h"
#include "base/shared_routines.h"
#include "core/capacities.h"
#include "effects/transitions.h"
#include "graphics/image_worker.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "graphics/render_hooks.h"
#include "graphics/screen_map.h"
#include "movie/movie_playback.h"
#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/window.h"
#include "save/save_slots.h"
#include "script/menu_context.h"
#include "sound/sound_requests.h"
#include "support/gl_test_support.h"
#include "support/layer_fixtures.h"
#include "support/result_digests.h"
#include "support/script_harness.h"
#include "support/sound_fixture.h"
#include "support/stderr_lines.h"
#include "support/temp_game_folder.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_file.h"
#include "system_data/system_data_state.h"
#include "system_data/system_variables.h"
#include "text/message_history.h"
#include "text/text_windows.h"
#include "ui/scroll_bar.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

namespace {

using namespace testing_support;

bool Near(uint32_t got, uint32_t want, int tolerance) {
  for (int shift : {0, 8, 16}) {
    const int d = static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
    if (d < -tolerance || d > tolerance) return false;
  }
  return true;
}

class SamplePlay : public layertest::LayerSceneTest {
 protected:
  void SetUp() override {
    // Every folder reaches the ones above through the hooks the engine's start
    // fills before the graphics start.
    savedHooks_ = g_RenderHooks;
    savedOwned_ = g_ObjectOwnedHooks;
    RegisterEngineHooks();
    layertest::LayerSceneTest::SetUp();
    folder_ = SampleGameFolder();
    ASSERT_FALSE(folder_.empty()) << "no built sample game at " << SampleGameFolder();
    std::snprintf(g_BaseDir, sizeof g_BaseDir, "%s", folder_.c_str());
    harness_ = std::make_unique<ScriptHarness>();
    // The system data the lines write goes to a folder of the test's own,
    // not into the built game or the working folder.
    std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s/", saves_.Path().c_str());
    ASSERT_EQ(InitArchives(), 1);
    // Transitions and weather play, text is revealed and the message
    // window is opaque, as a new installation's settings have it.
    ApplySettingsDefaults(kScreenWidth, kScreenHeight);
    ASSERT_EQ(InitTextSystem(), 1);
    LoadMovieTextureLibrary(0, 1);
    // The thumbnails of the save screen are written by the image worker.
    ASSERT_TRUE(StartImageWorker());
    platform::ChooseAudioOutput(platform::AudioOutputChoice::kManual);
    ASSERT_EQ(StartSoundThread(0), 1);
    // The snow's flakes come from the engine's random numbers, which an
    // earlier case of the program may have drawn on.
    ResetEngineRand();
    // The game plays in a window of its own size, where the pointer maps one
    // to one even with the full-screen setting on; an earlier case's full
    // screen leaves its scale behind.
    PixelRect clip;
    PlaceScreenPicture(0, kScreenWidth, kScreenHeight, &clip);
  }
  void TearDown() override {
    StopImageWorker();
    StopSoundThread();
    CloseFullscreenMovie();
    platform::ResetAudioMixer();
    DestroyAllTextWindows();
    ShutdownTextSystem();
    ReleaseSystemData();
    harness_.reset();
    ShutdownArchives();
    layertest::LayerSceneTest::TearDown();
    g_RenderHooks = savedHooks_;
    g_ObjectOwnedHooks = savedOwned_;
  }

  // The frame the scene shows now.
  void Draw() { harness_->Step(); }
  // A click, then steps until the script stops at its next wait (or ends).
  void ClickOn() {
    harness_->Click(640, 360);
    harness_->StepUntilRunning(10);
  }
  // A click that completes a line still being revealed.
  void FinishLine() {
    if (g_WaitState == kWaitRevealThenClick) ClickOn();
  }
  // Goes on to the next scene and reads its line whole.
  void NextLine() {
    ClickOn();
    FinishLine();
  }
  // Points at (x, y) and clicks there, as a player picks a control.
  void Pick(int x, int y) {
    harness_->MoveTo(x, y);
    Draw();
    harness_->Click(x, y);
    harness_->StepUntilRunning(10);
    harness_->StepFrames(2);
  }
  void OpenMenu() {
    harness_->RightClick();
    harness_->StepFrames(2);
  }
  // The whole screen, the next 0.2 s of sound and a save's bytes against
  // the table of digests beside this file.
  static constexpr const char* kDigests = "tests/app/sample_game_digests.txt";
  static ::testing::AssertionResult ScreenIs(const std::string& checkpoint) {
    return ScreenMatches(kDigests, checkpoint);
  }
  static ::testing::AssertionResult SoundIs(const std::string& checkpoint) {
    return SoundMatches(kDigests, checkpoint, PullSyncedSound(8820));
  }
  ::testing::AssertionResult SaveIs(const std::string& checkpoint, const std::string& file) {
    return FileMatches(kDigests, checkpoint, saves_.Path() + "/" + file);
  }
  // A save's file time is the wall clock's; the load screen prints it, so
  // it is set to a moment of the test's choosing.
  void FixSaveTime(const std::string& file, int64_t seconds) {
    ASSERT_TRUE(platform::SetFileModifiedTime(saves_.Path() + "/" + file, seconds * 1000000000));
  }
  // Pixels of a rectangle near a colour.
  int PixelsNear(int x, int y, int w, int h, uint32_t colour, int tolerance) {
    int n = 0;
    for (uint32_t p : gltest::ReadBack(x, y, w, h)) n += Near(p, colour, tolerance) ? 1 : 0;
    return n;
  }
  uint32_t Pixel(int x, int y) { return gltest::ReadPixel(x, y); }
  // The mean level of the next 0.1 s of the mixer's output.
  double Level() {
    constexpr uint32_t kFrames = 4410;
    std::vector<int16_t> out(kFrames * 2);
    IsAnyVoicePlaying();  // a round trip: the sound thread has taken every request
    EXPECT_TRUE(platform::PullAudioOutput(out.data(), kFrames));
    return MeanLevel(out, 0, 0, kFrames);
  }
  // Steps until the movie shows the colour at the middle of the screen, with
  // the clock held at the time: a step moves the clock on, and the decoder
  // runs in real time on its own thread, slower on a busy machine.
  bool MovieShows(uint32_t colour, uint32_t atMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      platform::SetManualTime(atMs);
      Draw();
      if (Near(Pixel(640, 360), colour, 12)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Near-white pixels of a rectangle: the glyphs of the white text.
  int LitPixels(int x, int y, int w, int h) {
    int n = 0;
    for (uint32_t p : gltest::ReadBack(x, y, w, h)) {
      if ((p & 0xFF) > 0xD0 && ((p >> 8) & 0xFF) > 0xD0 && ((p >> 16) & 0xFF) > 0xD0) ++n;
    }
    return n;
  }

  // Starts the game from its first instruction: the title screen.
  void StartAtTitle() {
    ASSERT_TRUE(harness_->Install(SampleGameScenario()));
    g_ScenarioFormat = ScenarioFormatValue();  // as the program takes it at its start (saves keep it)
    ASSERT_TRUE(AllocateSystemData(harness_->Counts()));
    ASSERT_EQ(harness_->Run(), 0);
    harness_->StepFrames(2);
  }
  // The game started again, as the program starts: the system data read
  // back from its file, the scenario from its first instruction.
  void Restart() {
    ReleaseSystemData();
    ResetSettings();
    LoadSystemData(harness_->Counts());  // the defaults when nothing wrote the file yet
    ASSERT_TRUE(harness_->Install(SampleGameScenario()));
    g_ScenarioFormat = ScenarioFormatValue();  // as the program takes it at its start (saves keep it)
    ASSERT_EQ(harness_->Run(), 0);
    harness_->StepFrames(2);
  }
  // The title's buttons, 300 x 50 from (490, 330), 60 apart: New game,
  // Continue, Load, Settings, Quit. A button's look is read inside its
  // frame, left of its label.
  static constexpr int kTitleNew = 0, kTitleContinue = 1, kTitleLoad = 2, kTitleSettings = 3, kTitleQuit = 4;
  uint32_t TitleLook(int button) { return Pixel(496, 340 + 60 * button); }
  void PickTitle(int button) { Pick(640, 355 + 60 * button); }
  bool AtTitle() { return g_WaitState == kWaitButtonGroup && FindObjectById(kSampleTitleBackgroundId) != nullptr; }
  // Pixels of the white snow in the sky above the hill.
  int SnowPixels() {
    int white = 0;
    for (uint32_t p : gltest::ReadBack(0, 0, 1280, 400)) {
      if ((p & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && ((p >> 16) & 0xFF) > 0xC0) ++white;
    }
    return white;
  }
  // Each channel of got lies between those of a and b (with a little room).
  static bool Between(uint32_t got, uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16}) {
      const int g = (got >> shift) & 0xFF, x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
      if (g < std::min(x, y) - 3 || g > std::max(x, y) + 3) return false;
    }
    return true;
  }
  // A settings row's chosen mark: the frame around the button of column
  // 0-3 of the row whose buttons start at y top.
  bool Marked(int column, int top) { return Near(Pixel(556 + 160 * column, top + 22), kSampleChosen, 8); }
  // Plays another built game folder in place of the sample.
  void PlayFolder(const std::string& folder) {
    ShutdownArchives();
    std::snprintf(g_BaseDir, sizeof g_BaseDir, "%s", folder.c_str());
    ASSERT_EQ(InitArchives(), 1);
    ASSERT_TRUE(harness_->Install(GameFolderScenario(folder)));
    g_ScenarioFormat = ScenarioFormatValue();  // as the program takes it at its start (saves keep it)
    ASSERT_TRUE(AllocateSystemData(harness_->Counts()));
    ASSERT_EQ(harness_->Run(), 0);
  }

  RenderHooks savedHooks_{};
  ObjectOwnedHooks savedOwned_{};
  std::string folder_;
  testing_support::TempGameFolder saves_;
  std::unique_ptr<ScriptHarness> harness_;
};

TEST_F(SamplePlay, FromTheTitleThroughEachSceneToTheEndingAndBack) {
  StartAtTitle();

  // The title screen: its sky, the title in English and Chinese and five
  // buttons; there is no save yet, so Continue is greyed. No music, no
  // message window.
  ASSERT_TRUE(AtTitle());
  Draw();
  EXPECT_TRUE(Near(Pixel(1200, 2), kSampleDuskTop, 3)) << std::hex << Pixel(1200, 2);
  EXPECT_GT(LitPixels(190, 100, 900, 120), 3000) << "the title";
  EXPECT_GT(LitPixels(544, 240, 300, 40), 150) << "its Chinese line";
  for (int button : {kTitleNew, kTitleLoad, kTitleSettings, kTitleQuit}) {
    EXPECT_TRUE(Near(TitleLook(button), kSampleTitleButton, 3)) << button << ": " << std::hex << TitleLook(button);
    EXPECT_GT(LitPixels(490, 330 + 60 * button, 300, 50), 100) << "the label of button " << button;
  }
  EXPECT_TRUE(Near(TitleLook(kTitleContinue), kSampleDisabled, 3)) << std::hex << TitleLook(kTitleContinue);
  for (const auto& [x, y] : {std::pair{81, 650}, std::pair{1198, 650}, std::pair{200, 581}, std::pair{200, 708}}) {
    EXPECT_FALSE(Near(Pixel(x, y), kSampleFrameEdge, 3)) << "no message window at " << x << "," << y;
  }
  EXPECT_TRUE(ScreenIs("title"));
  EXPECT_LT(Level(), 50) << "no music";
  // Each button takes its look under the pointer and gives it back when the
  // pointer leaves; the greyed Continue keeps its look.
  harness_->MoveTo(640, 355);
  harness_->StepFrames(2);
  EXPECT_TRUE(Near(TitleLook(kTitleNew), kSampleTitleButtonHover, 3)) << std::hex << TitleLook(kTitleNew);
  harness_->MoveTo(640, 475);
  harness_->StepFrames(2);
  EXPECT_TRUE(Near(TitleLook(kTitleNew), kSampleTitleButton, 3)) << std::hex << TitleLook(kTitleNew);
  EXPECT_TRUE(Near(TitleLook(kTitleLoad), kSampleTitleButtonHover, 3)) << std::hex << TitleLook(kTitleLoad);
  harness_->MoveTo(640, 415);
  harness_->StepFrames(2);
  EXPECT_TRUE(Near(TitleLook(kTitleContinue), kSampleDisabled, 3)) << std::hex << TitleLook(kTitleContinue);
  EXPECT_TRUE(Near(TitleLook(kTitleLoad), kSampleTitleButton, 3));
  // A click on it does nothing, nor do the right click and the wheel here.
  PickTitle(kTitleContinue);
  EXPECT_TRUE(AtTitle());
  OpenMenu();
  EXPECT_FALSE(Near(Pixel(545, 245), kSampleMenu, 3)) << "no menu on the title";
  harness_->Wheel(120);
  harness_->StepFrames(2);
  EXPECT_EQ(g_InMenuContext, 0) << "no history on the title";
  EXPECT_TRUE(AtTitle());

  // New game.
  PickTitle(kTitleNew);
  EXPECT_EQ(FindObjectById(kSampleTitleBackgroundId), nullptr);

  // Scene 1: the sky alone, the music, and the first line, revealed in the
  // framed message window. Nobody speaks it: no name plate.
  Draw();
  EXPECT_GT(Level(), 500);
  EXPECT_TRUE(SoundIs("the music"));
  ASSERT_NE(FindObjectById(kSampleBackgroundId), nullptr);
  EXPECT_EQ(FindObjectById(kSampleCharacterId), nullptr);
  EXPECT_TRUE(Near(Pixel(1200, 2), kSampleSkyTop, 3)) << std::hex << Pixel(1200, 2);
  const uint32_t skyAtMiddle = Pixel(640, 550);
  EXPECT_EQ(g_WaitState, kWaitRevealThenClick);
  harness_->StepFrames(2);
  for (const auto& [x, y] : {std::pair{81, 650}, std::pair{1198, 650}, std::pair{640, 581}, std::pair{640, 708}}) {
    EXPECT_TRUE(Near(Pixel(x, y), kSampleFrameEdge, 3)) << x << "," << y << ": " << std::hex << Pixel(x, y);
  }
  EXPECT_FALSE(Near(Pixel(97, 558), kSampleFrameEdge, 3)) << "no name plate";
  EXPECT_EQ(PixelsNear(1150, 660, 50, 45, kSampleMark, 8), 0) << "no click mark while the line is revealed";
  // A click completes the line; the click mark then stands at the corner
  // for as long as the game waits.
  ClickOn();
  EXPECT_EQ(g_WaitState, kWaitClick);
  Draw();
  EXPECT_GT(LitPixels(100, 600, 600, 30), 100) << "the first line";
  EXPECT_TRUE(ScreenIs("the first line"));
  for (int frame = 0; frame < 40; ++frame) {
    Draw();
    int markTop = 720;
    for (int y = 660; y < 705 && markTop == 720; ++y) {
      if (Near(Pixel(1172, y), kSampleMark, 8)) markTop = y;
    }
    ASSERT_LT(markTop, 682) << "the mark, frame " << frame;
  }
  // The menu on the first line: a right click opens it; an item takes its
  // look under the pointer; Continue closes it.
  OpenMenu();
  ASSERT_TRUE(Near(Pixel(545, 245), kSampleMenu, 3)) << std::hex << Pixel(545, 245);
  harness_->MoveTo(640, 269);
  harness_->StepFrames(2);
  EXPECT_TRUE(Near(Pixel(554, 254), kSampleMenuItemHover, 3)) << std::hex << Pixel(554, 254);
  EXPECT_TRUE(Near(Pixel(554, 302), kSampleMenuItem, 3)) << std::hex << Pixel(554, 302);
  harness_->MoveTo(640, 317);
  harness_->StepFrames(2);
  EXPECT_TRUE(Near(Pixel(554, 254), kSampleMenuItem, 3)) << std::hex << Pixel(554, 254);
  EXPECT_TRUE(Near(Pixel(554, 302), kSampleMenuItemHover, 3)) << std::hex << Pixel(554, 302);
  EXPECT_TRUE(ScreenIs("the menu, Load under the pointer"));
  Pick(640, 413);
  EXPECT_EQ(g_WaitState, kWaitClick);
  EXPECT_FALSE(Near(Pixel(545, 245), kSampleMenu, 3));
  // The history on the first line: the wheel is bound, but no line is
  // finished yet, so nothing opens and the line waits on.
  harness_->Wheel(120);
  harness_->StepFrames(2);
  EXPECT_EQ(g_InMenuContext, 0);
  EXPECT_EQ(g_WaitState, kWaitClick);

  // Scene 2: she comes in a cross-fade and stands in the middle, drawn from
  // the archive, and speaks under her name plate. Halfway she is faint over
  // the sky.
  ClickOn();
  harness_->StepFrames(18);
  EXPECT_TRUE(Between(Pixel(640, 550), skyAtMiddle, kSampleDress)) << std::hex << Pixel(640, 550);
  EXPECT_FALSE(Near(Pixel(640, 550), skyAtMiddle, 20)) << std::hex << Pixel(640, 550);
  EXPECT_FALSE(Near(Pixel(640, 550), kSampleDress, 20)) << std::hex << Pixel(640, 550);
  EXPECT_TRUE(ScreenIs("she fades in, halfway"));
  harness_->StepFrames(40);
  FinishLine();
  ASSERT_EQ(g_WaitState, kWaitClick);
  Draw();
  const GraphicObject* girl = FindObjectById(kSampleCharacterId);
  ASSERT_NE(girl, nullptr);
  EXPECT_EQ(girl->priority, 4);
  EXPECT_TRUE(Near(Pixel(640, 550), kSampleDress, 2)) << std::hex << Pixel(640, 550);
  EXPECT_TRUE(Near(Pixel(520, 550), Pixel(480, 550), 2));  // the sky around her
  EXPECT_FALSE(Near(skyAtMiddle, kSampleDress, 20));
  // Her picture's edge is soft: a few pixels from the side of her dress the
  // sky shows through it, and just beyond it the sky is untouched.
  for (int x : {605, 675}) {
    EXPECT_TRUE(Between(Pixel(x, 550), skyAtMiddle, kSampleDress)) << x << ": " << std::hex << Pixel(x, 550);
    EXPECT_FALSE(Near(Pixel(x, 550), kSampleDress, 20)) << x << ": " << std::hex << Pixel(x, 550);
    EXPECT_FALSE(Near(Pixel(x, 550), skyAtMiddle, 20)) << x << ": " << std::hex << Pixel(x, 550);
  }
  for (int x : {598, 682}) EXPECT_TRUE(Near(Pixel(x, 550), skyAtMiddle, 2)) << x << ": " << std::hex << Pixel(x, 550);
  EXPECT_TRUE(Near(Pixel(97, 558), kSampleFrameEdge, 3)) << std::hex << Pixel(97, 558);
  EXPECT_TRUE(Near(Pixel(104, 545), kSamplePlate, 3)) << std::hex << Pixel(104, 545);
  EXPECT_GT(LitPixels(96, 540, 160, 36), 20) << "Aki";
  EXPECT_TRUE(ScreenIs("her first line"));
  // The history on the second line: the first line at the bottom of the
  // page (a short page starts at the top), with its jump-back button; too short for its scroll bar. A right
  // click closes it.
  harness_->Wheel(120);
  harness_->StepFrames(3);
  ASSERT_EQ(g_InMenuContext, 1);
  EXPECT_EQ(CountBacklogEntries(), 1);
  EXPECT_GT(LitPixels(120, 81, 980, 32), 100) << "the first line";
  EXPECT_GT(PixelsNear(1160, 65, 100, 40, kSampleJump, 3), 1500) << "its jump-back button";
  EXPECT_EQ(g_BacklogScrollBar, nullptr);
  EXPECT_TRUE(ScreenIs("the history of one line"));
  harness_->RightClick();
  harness_->StepFrames(2);
  EXPECT_EQ(g_InMenuContext, 0);
  EXPECT_EQ(g_WaitState, kWaitClick);

  // Scene 3: she steps to the left and her friend stands on the right.
  NextLine();
  Draw();
  ASSERT_NE(FindObjectById(kSampleFriendId), nullptr);
  EXPECT_TRUE(Near(Pixel(400, 550), kSampleDress, 2)) << std::hex << Pixel(400, 550);
  EXPECT_TRUE(Near(Pixel(880, 550), kSampleCoat, 2)) << std::hex << Pixel(880, 550);
  EXPECT_TRUE(Near(Pixel(640, 550), skyAtMiddle, 2)) << std::hex << Pixel(640, 550);
  EXPECT_TRUE(ScreenIs("she and her friend"));

  // Scene 4: dusk, and she is alone again.
  NextLine();
  Draw();
  EXPECT_EQ(FindObjectById(kSampleFriendId), nullptr);
  EXPECT_TRUE(Near(Pixel(1200, 2), kSampleDuskTop, 3)) << std::hex << Pixel(1200, 2);
  EXPECT_TRUE(Near(Pixel(400, 550), kSampleDress, 2)) << std::hex << Pixel(400, 550);
  EXPECT_TRUE(ScreenIs("dusk"));

  // Scene 5: night comes in a cross-fade: halfway the sky is neither dusk
  // nor night, at the end it is night.
  ClickOn();
  harness_->StepFrames(18);
  const uint32_t halfway = Pixel(1200, 2);
  EXPECT_FALSE(Near(halfway, kSampleDuskTop, 8)) << std::hex << halfway;
  EXPECT_FALSE(Near(halfway, kSampleNightTop, 8)) << std::hex << halfway;
  EXPECT_TRUE(Between(halfway, kSampleDuskTop, kSampleNightTop)) << std::hex << halfway;
  EXPECT_TRUE(ScreenIs("night comes, halfway"));
  harness_->StepFrames(40);
  FinishLine();
  EXPECT_EQ(g_WaitState, kWaitClick);
  Draw();
  EXPECT_TRUE(Near(Pixel(1200, 2), kSampleNightTop, 3)) << std::hex << Pixel(1200, 2);

  // Scene 6: snow falls in front of the night sky.
  ClickOn();
  harness_->StepFrames(90);
  FinishLine();
  EXPECT_GT(SnowPixels(), 50);
  EXPECT_TRUE(ScreenIs("snow"));

  // Scene 7: her first line with her voice is revealed; her name is also
  // printed into the hidden name window, for the history. The snow goes on
  // falling while she says it is snowing. A click completes it, the next
  // goes on to the second line, when the snow stops.
  ClickOn();
  EXPECT_EQ(g_WaitState, kWaitRevealThenClick);
  EXPECT_EQ(IsAnyVoicePlaying(), 1) << "her voice with the first line";
  harness_->StepFrames(2);
  const int early = LitPixels(100, 600, 400, 30);
  EXPECT_GT(SnowPixels(), 50) << "snow as her line begins";
  EXPECT_TRUE(ScreenIs("her line begins in the snow"));
  EXPECT_TRUE(SoundIs("her voice over the music"));
  ClickOn();
  EXPECT_EQ(g_WaitState, kWaitClick);
  for (int frame = 0; frame < 60; ++frame) Draw();
  EXPECT_GT(SnowPixels(), 50) << "and a second later, while it waits";
  const CTextWindow* name = FindTextWindow(1);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name->text.data()), 3), "Aki");
  EXPECT_EQ(IsTextWindowVisible(name), 0);
  EXPECT_GT(LitPixels(96, 540, 160, 36), 20) << "her name plate";
  const int whole = LitPixels(100, 600, 400, 30);
  EXPECT_TRUE(ScreenIs("her line in the snow"));
  EXPECT_GT(whole, early);
  ClickOn();
  EXPECT_EQ(g_WaitState, kWaitRevealThenClick);
  harness_->StepFrames(2);
  EXPECT_LT(SnowPixels(), 5) << "the snow has stopped";
  ClickOn();
  EXPECT_EQ(g_WaitState, kWaitClick);

  // Scene 8: the game saves and loads itself back: the second pass through
  // the save point goes on, with the scene, her last line and the music.
  ClickOn();
  EXPECT_EQ(g_WaitState, kWaitClick);
  EXPECT_EQ(g_VarBank2[10], 2);
  EXPECT_EQ(SaveSlotExists(0), 1);
  Draw();
  EXPECT_TRUE(Near(Pixel(1200, 2), kSampleNightTop, 3)) << std::hex << Pixel(1200, 2);
  EXPECT_GT(LitPixels(100, 600, 400, 30), 20) << "her last line, brought back";
  EXPECT_GT(Level(), 500) << "the music, restarted by the load";
  EXPECT_TRUE(ScreenIs("loaded back"));
  EXPECT_TRUE(SoundIs("the music, restarted by the load"));
  EXPECT_TRUE(SaveIs("the scene's own save", "save000.sav"));

  // Scene 9: she asks which way; clicking the second answer leads through
  // the town. The answers are rows of 480 x 40 centred from y 206, 48 apart.
  platform::UseManualPointer(true);
  platform::SetManualPointer(640, 360);
  ClickOn();
  ClickOn();
  ClickOn();
  ASSERT_EQ(g_WaitState, kWaitChoice);
  // The pointer glides from where it was to the middle of the first answer:
  // on its way after a few frames, there after 20.
  int32_t px = 0, py = 0;
  harness_->StepFrames(2);
  ASSERT_TRUE(platform::GetPointerPosition(0, &px, &py));
  EXPECT_GT(py, 226) << "still on its way";
  EXPECT_LT(py, 360) << "on its way";
  harness_->StepFrames(30);
  ASSERT_TRUE(platform::GetPointerPosition(0, &px, &py));
  EXPECT_EQ(px, 640);
  EXPECT_EQ(py, 226);
  EXPECT_TRUE(Near(Pixel(410, 278), kSampleChoice, 3)) << std::hex << Pixel(410, 278);
  harness_->MoveTo(410, 270);
  Draw();
  EXPECT_TRUE(Near(Pixel(410, 278), kSampleChoiceHover, 3)) << std::hex << Pixel(410, 278);
  EXPECT_TRUE(ScreenIs("the answers, the second under the pointer"));
  harness_->Click(410, 270);
  harness_->StepUntilRunning(10);
  EXPECT_EQ(g_VarBank1[12], 2);
  EXPECT_TRUE(IsBranchFlagSet(1));
  EXPECT_EQ(g_WaitState, kWaitRevealThenClick);
  ClickOn();
  EXPECT_EQ(g_WaitState, kWaitClick);

  // Scene 10: the line about the history; then the wheel opens it.
  ClickOn();
  ClickOn();
  EXPECT_EQ(g_WaitState, kWaitClick);
  // The history comes over the scene. The lines since the load
  // have a button that goes back to them (a save keeps no line's copy): her
  // answer about the town is the newest line, at the bottom of the page.
  g_VarBank1[12] = 7;
  ASSERT_EQ(CountBacklogEntries(), 10);
  harness_->Wheel(120);
  harness_->StepFrames(3);
  ASSERT_EQ(g_InMenuContext, 1);
  EXPECT_TRUE(Near(Pixel(1163, 547), kSampleJump, 3)) << std::hex << Pixel(1163, 547);
  EXPECT_TRUE(Near(Pixel(1163, 611), kSampleJump, 3)) << std::hex << Pixel(1163, 611);
  EXPECT_GT(LitPixels(1160, 591, 100, 40), 20) << "the button's label";
  EXPECT_FALSE(Near(Pixel(1163, 483), kSampleJump, 3)) << "no copy, no button";
  EXPECT_GT(LitPixels(120, 607, 980, 32), 100) << "her answer's line";
  EXPECT_GT(PixelsNear(0, 597, 120, 50, kSampleHistoryName, 40), 30) << "with her name beside it";
  EXPECT_EQ(PixelsNear(0, 341, 120, 50, kSampleHistoryName, 40), 0) << "a line nobody says has no name";
  EXPECT_TRUE(ScreenIs("the history of ten lines"));
  // A jump-back button takes its look under the pointer.
  harness_->MoveTo(1200, 611);
  harness_->StepFrames(2);
  EXPECT_TRUE(Near(Pixel(1163, 611), kSampleJumpHover, 3)) << std::hex << Pixel(1163, 611);
  EXPECT_TRUE(Near(Pixel(1163, 547), kSampleJump, 3)) << std::hex << Pixel(1163, 547);
  harness_->Click(1200, 611);
  harness_->StepUntilRunning(10);
  // Back at that line: the menu is gone, her answer is said again with the
  // banks of that moment, and the history ends before it.
  EXPECT_EQ(g_InMenuContext, 0);
  EXPECT_EQ(g_VarBank1[12], 2);
  EXPECT_EQ(CountBacklogEntries(), 9);
  EXPECT_EQ(g_WaitState, kWaitRevealThenClick);
  ClickOn();
  EXPECT_EQ(g_WaitState, kWaitClick);
  ClickOn();  // the line about the history again
  ClickOn();
  EXPECT_EQ(g_WaitState, kWaitClick);

  // Scene 11: her line about the menu. A right click opens it over the
  // scene: four labelled items, Save, Load, Settings and Continue, which
  // only closes it.
  NextLine();
  ASSERT_EQ(g_WaitState, kWaitClick);
  Draw();
  EXPECT_FALSE(Near(Pixel(545, 245), kSampleMenu, 3));
  OpenMenu();
  EXPECT_TRUE(Near(Pixel(545, 245), kSampleMenu, 3)) << std::hex << Pixel(545, 245);
  for (int item = 0; item < 4; ++item) {
    const int top = 250 + 48 * item;
    EXPECT_GT(PixelsNear(550, top, 180, 38, kSampleMenuItem, 3), 4000) << "item " << item;
    EXPECT_GT(LitPixels(550, top, 180, 38), 40) << "the label of item " << item;
  }
  EXPECT_TRUE(ScreenIs("the menu over her line about it"));
  Pick(640, 413);
  EXPECT_EQ(g_WaitState, kWaitClick);
  EXPECT_FALSE(Near(Pixel(545, 245), kSampleMenu, 3));

  // Save: the save screen covers the scene with three empty slots; the
  // first takes the game as it stands, with a thumbnail of the scene.
  const uint32_t sceneTop = Pixel(20, 20);
  OpenMenu();
  Pick(640, 269);
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  EXPECT_TRUE(Near(Pixel(40, 400), kSamplePanel, 3)) << std::hex << Pixel(40, 400);
  EXPECT_GT(LitPixels(80, 40, 200, 40), 40) << "its title";
  for (int slot = 0; slot < 3; ++slot) {
    const int top = 110 + 190 * slot;
    EXPECT_TRUE(Near(Pixel(141, top + 80), kSampleSlotEdge, 3)) << "slot " << slot + 1;
    EXPECT_GT(LitPixels(430, top + 16, 200, 30), 40) << "Empty";
  }
  EXPECT_EQ(PixelsNear(80, 580, 1120, 130, kSampleFrameEdge, 3), 0) << "the message window is hidden";
  EXPECT_EQ(SaveSlotExists(1), 0);
  EXPECT_TRUE(ScreenIs("the save screen"));
  Pick(640, 195);
  EXPECT_EQ(g_WaitState, kWaitClick);
  EXPECT_EQ(SaveSlotExists(1), 1);
  Draw();
  EXPECT_FALSE(Near(Pixel(40, 400), kSamplePanel, 3)) << "the scene again";
  EXPECT_TRUE(Near(Pixel(81, 650), kSampleFrameEdge, 3)) << "and its message window";
  EXPECT_GT(LitPixels(100, 600, 600, 30), 100) << "with the line";
  EXPECT_TRUE(SaveIs("the save from the menu", "save001.sav"));
  const std::string thumbnail = saves_.Path() + "/thumb001.gra";
  // The image worker writes it on its own thread, slower on a busy machine;
  // the game's frames wait for it, so that what follows does not depend on
  // how long it took.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(thumbnail) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(std::filesystem::exists(thumbnail));
  EXPECT_TRUE(SaveIs("the thumbnail of the save", "thumb001.gra"));
  // The scene's own save stays the older one.
  FixSaveTime("save000.sav", 1767323045 - 3600);
  FixSaveTime("save001.sav", 1767323045);

  // Load: slot 1 shows the thumbnail, the date and time of the save and the
  // line it was saved at; the others are empty. Picking it loads the game
  // back at that line.
  OpenMenu();
  Pick(640, 317);
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  EXPECT_GT(LitPixels(80, 40, 200, 40), 40) << "its title";
  EXPECT_TRUE(Near(Pixel(160, 133), sceneTop, 16))
      << "the thumbnail: " << std::hex << Pixel(160, 133) << " " << sceneTop;
  EXPECT_FALSE(Near(Pixel(160, 133), kSampleSlotEdge, 16));
  EXPECT_GT(LitPixels(430, 126, 300, 60), 150) << "the date and time";
  EXPECT_GT(LitPixels(430, 194, 700, 30), 150) << "the line";
  EXPECT_GT(LitPixels(430, 316, 200, 30), 40) << "slot 2 is empty";
  EXPECT_TRUE(ScreenIs("the load screen"));
  Pick(640, 195);
  EXPECT_EQ(g_WaitState, kWaitRevealThenClick) << "her line again, from its start";
  FinishLine();
  EXPECT_EQ(g_WaitState, kWaitClick);
  Draw();
  EXPECT_FALSE(Near(Pixel(40, 400), kSamplePanel, 3));
  EXPECT_GT(LitPixels(100, 600, 600, 30), 100);
  // A load deletes every scroll bar; the history makes its own again as it
  // opens, its thumb at the bottom.
  harness_->Wheel(120);
  harness_->StepFrames(3);
  ASSERT_EQ(g_InMenuContext, 1);
  ASSERT_NE(g_BacklogScrollBar, nullptr) << CountBacklogEntries() << " lines";
  EXPECT_GT(PixelsNear(1264, 600, 12, 60, kSampleScrollThumb, 3), 300) << "the thumb at the bottom";
  EXPECT_TRUE(ScreenIs("the history after the load"));
  harness_->RightClick();
  harness_->StepFrames(2);
  EXPECT_EQ(g_InMenuContext, 0);
  EXPECT_EQ(g_WaitState, kWaitClick);

  // Settings: each choice applies at once and the screen shows the new
  // value; the music gets quieter and loud again, the text speed changes.
  const double loud = Level();
  OpenMenu();
  Pick(640, 365);
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  EXPECT_GT(LitPixels(80, 40, 200, 40), 40) << "its title";
  // Each row's value is marked on its button: normal speed, both volumes
  // full, a window.
  for (const auto& [column, top] : {std::pair{1, 140}, std::pair{3, 240}, std::pair{3, 340}, std::pair{0, 440}}) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(Marked(c, top), c == column) << "row " << top << ", button " << c;
  }
  const int speedLabel = LitPixels(120, 150, 420, 30);
  EXPECT_GT(speedLabel, 100);
  EXPECT_TRUE(ScreenIs("the settings screen"));
  // The buttons take their look under the pointer.
  harness_->MoveTo(795, 262);
  harness_->StepFrames(2);
  EXPECT_TRUE(Near(Pixel(724, 244), kSampleButtonHover, 3)) << std::hex << Pixel(724, 244);
  EXPECT_TRUE(Near(Pixel(884, 244), kSampleButton, 3)) << std::hex << Pixel(884, 244);
  Pick(795, 262);
  EXPECT_EQ(g_BgmVolume, 2500);
  EXPECT_EQ(g_WaitState, kWaitButtonGroup);
  EXPECT_TRUE(Marked(1, 240));
  EXPECT_FALSE(Marked(3, 240));
  EXPECT_LT(Level(), loud * 0.7) << "quieter music";
  EXPECT_TRUE(SoundIs("the music at a quarter"));
  EXPECT_TRUE(ScreenIs("the settings, music at a quarter"));
  Pick(1115, 262);
  EXPECT_EQ(g_BgmVolume, 10000);
  EXPECT_GT(Level(), loud * 0.8);
  Pick(1115, 162);
  EXPECT_EQ(g_TextSpeed, 0);
  Draw();
  EXPECT_NE(LitPixels(120, 150, 420, 30), speedLabel) << "the new value";
  EXPECT_TRUE(Marked(3, 140));
  EXPECT_FALSE(Marked(1, 140));
  Pick(795, 162);
  EXPECT_EQ(g_TextSpeed, 50);
  EXPECT_EQ(LitPixels(120, 150, 420, 30), speedLabel) << "normal again";
  Pick(795, 362);
  EXPECT_EQ(g_VoiceVolume, 2500);
  Pick(1115, 362);
  EXPECT_EQ(g_VoiceVolume, 10000);
  // Display: the screen comes back once the switch has been taken, its row
  // reading the window's state.
  Pick(635, 462);
  EXPECT_EQ(g_WaitState, kWaitButtonGroup);
  EXPECT_FALSE(IsFullScreenSetting());
  Draw();
  EXPECT_GT(LitPixels(120, 450, 420, 30), 100) << "the display row";
  Pick(1115, 682);
  EXPECT_EQ(g_WaitState, kWaitClick);
  Draw();
  EXPECT_FALSE(Near(Pixel(40, 400), kSamplePanel, 3));
  EXPECT_TRUE(Near(Pixel(81, 650), kSampleFrameEdge, 3));

  // Scene 12: the movie of the day fills the screen over the music. No
  // digest from here on: the decoder shows its frames in real time on its
  // own thread, so the frames stepped until it shows each colour, and with
  // them the frame clock, vary from run to run.
  ClickOn();
  ASSERT_EQ(g_WaitState, kWaitMovie);
  const uint32_t start = platform::TickMs();
  EXPECT_TRUE(MovieShows(kSampleSkyBottom, start + 200)) << std::hex << Pixel(640, 360);
  for (const auto& [x, y] : {std::pair{4, 4}, std::pair{1275, 4}, std::pair{4, 715}, std::pair{1275, 715}}) {
    EXPECT_TRUE(Near(Pixel(x, y), kSampleSkyBottom, 12)) << x << "," << y << ": " << std::hex << Pixel(x, y);
  }
  EXPECT_GT(Level(), 500) << "the music goes on under the movie";
  EXPECT_TRUE(MovieShows(kSampleDuskBottom, start + 600)) << std::hex << Pixel(640, 360);
  EXPECT_TRUE(MovieShows(kSampleNightBottom, start + 1000)) << std::hex << Pixel(640, 360);
  EXPECT_EQ(g_WaitState, kWaitMovie);
  platform::SetManualTime(start + 1400);
  harness_->StepUntilRunning(10);

  // Scene 13: the ending's line.
  EXPECT_EQ(g_WaitState, kWaitRevealThenClick);
  ClickOn();
  EXPECT_EQ(g_WaitState, kWaitClick);
  Draw();
  EXPECT_GT(LitPixels(100, 600, 400, 30), 20) << "The End";
  // The history on the last line, after a load and a jump back: taller than
  // the screen now, with its scroll bar, whose thumb stands at the bottom
  // (the newest line); the wheel moves the page and the thumb up.
  const int entries = CountBacklogEntries();
  harness_->Wheel(120);
  harness_->StepFrames(3);
  ASSERT_EQ(g_InMenuContext, 1);
  ASSERT_NE(g_BacklogScrollBar, nullptr) << entries << " lines";
  EXPECT_GT(PixelsNear(1264, 600, 12, 60, kSampleScrollThumb, 3), 300) << "the thumb at the bottom";
  const std::vector<uint32_t> page = gltest::ReadBack(120, 65, 980, 590);
  harness_->Wheel(120);
  harness_->StepFrames(2);
  EXPECT_GT(g_BacklogScrollBar->value, 0);
  EXPECT_LT(PixelsNear(1264, 600, 12, 60, kSampleScrollThumb, 3), 300) << "the thumb moved up";
  EXPECT_NE(gltest::ReadBack(120, 65, 980, 590), page) << "the page moved";
  harness_->RightClick();
  harness_->StepFrames(2);
  EXPECT_EQ(g_InMenuContext, 0);
  // The menu on the last line.
  OpenMenu();
  EXPECT_TRUE(Near(Pixel(545, 245), kSampleMenu, 3)) << std::hex << Pixel(545, 245);
  Pick(640, 413);
  EXPECT_EQ(g_WaitState, kWaitClick);

  // The next click goes back to the title, where Continue now has a save to
  // load: the newest, slot 1 (the scene's own save of slot 0 is older).
  ClickOn();
  Draw();  // the message window hides in one redraw
  ASSERT_TRUE(AtTitle());
  EXPECT_EQ(FindObjectById(kSampleBackgroundId), nullptr);
  EXPECT_EQ(FindObjectById(kSampleCharacterId), nullptr);
  Draw();
  EXPECT_FALSE(Near(Pixel(81, 650), kSampleFrameEdge, 3)) << "no message window";
  EXPECT_TRUE(Near(TitleLook(kTitleContinue), kSampleTitleButton, 3)) << std::hex << TitleLook(kTitleContinue);
  harness_->MoveTo(640, 415);
  harness_->StepFrames(2);
  EXPECT_TRUE(Near(TitleLook(kTitleContinue), kSampleTitleButtonHover, 3)) << std::hex << TitleLook(kTitleContinue);
  OpenMenu();
  EXPECT_FALSE(Near(Pixel(545, 245), kSampleMenu, 3)) << "no menu on the title";
  const auto older = std::filesystem::last_write_time(saves_.Path() + "/save001.sav") - std::chrono::hours(1);
  std::filesystem::last_write_time(saves_.Path() + "/save000.sav", older);
  PickTitle(kTitleContinue);
  EXPECT_EQ(g_WaitState, kWaitRevealThenClick) << "her line about the menu, from its start";
  FinishLine();
  EXPECT_EQ(g_WaitState, kWaitClick);
  Draw();
  EXPECT_EQ(FindObjectById(kSampleTitleBackgroundId), nullptr);
  EXPECT_TRUE(Near(Pixel(1200, 2), kSampleNightTop, 3)) << std::hex << Pixel(1200, 2);
  EXPECT_GT(LitPixels(100, 600, 600, 30), 100) << "the line";
  OpenMenu();
  EXPECT_TRUE(Near(Pixel(545, 245), kSampleMenu, 3)) << "the menu is bound again";
}

// The right-click menu takes a click on its own frame, between its items:
// the menu closes and the line stays. A click beside the menu goes on.
TEST_F(SamplePlay, AClickOnTheMenusFrameStaysWithTheMenu) {
  StartAtTitle();
  PickTitle(kTitleNew);
  FinishLine();
  ASSERT_EQ(g_WaitState, kWaitClick);
  OpenMenu();
  ASSERT_TRUE(Near(Pixel(545, 245), kSampleMenu, 3)) << std::hex << Pixel(545, 245);
  // Between Save and Load.
  Pick(640, 293);
  EXPECT_FALSE(Near(Pixel(545, 245), kSampleMenu, 3)) << "the menu closed";
  EXPECT_EQ(g_WaitState, kWaitClick) << "the first line waits on";
  harness_->StepFrames(20);
  EXPECT_EQ(FindObjectById(kSampleCharacterId), nullptr) << "she has not come in";

  OpenMenu();
  ASSERT_TRUE(Near(Pixel(545, 245), kSampleMenu, 3));
  Pick(300, 300);
  EXPECT_FALSE(Near(Pixel(545, 245), kSampleMenu, 3));
  harness_->StepFrames(20);
  EXPECT_NE(FindObjectById(kSampleCharacterId), nullptr) << "the next scene";
}

// The settings as a player reads them: each row's value in words or a
// percentage, its button marked; the same after Back, from the title, and
// after a new start that reads the system data again.
TEST_F(SamplePlay, SettingsReadAsWordsAndKeepTheirMarks) {
  StartAtTitle();
  const auto marks = [this](std::array<int, 4> columns) {
    const int tops[4] = {140, 240, 340, 440};
    for (int row = 0; row < 4; ++row) {
      for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(Marked(c, tops[row]), c == columns[row]) << "row " << row << ", button " << c;
      }
    }
  };
  PickTitle(kTitleSettings);
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  Draw();
  EXPECT_TRUE(Near(Pixel(40, 400), kSamplePanel, 3)) << std::hex << Pixel(40, 400);
  // New settings: normal speed, both volumes full, a window.
  marks({1, 3, 3, 0});
  // Each value follows its row's name in half-width letters: "normal",
  // "100%" (four cells, not the five wide digits of 10000), "window".
  EXPECT_GT(LitPixels(264, 150, 80, 30), 30) << "normal";
  EXPECT_GT(LitPixels(288, 250, 48, 30), 30) << "100%";
  EXPECT_EQ(LitPixels(338, 250, 200, 30), 0) << "nothing after 100%";
  EXPECT_GT(LitPixels(228, 450, 72, 30), 30) << "window";
  const int fullVolume = LitPixels(288, 250, 48, 30);
  Pick(955, 162);
  Pick(795, 262);
  Pick(635, 362);
  EXPECT_EQ(g_TextSpeed, 20);
  EXPECT_EQ(g_BgmVolume, 2500);
  EXPECT_EQ(g_VoiceVolume, 0);
  Draw();
  marks({2, 1, 0, 0});
  EXPECT_NE(LitPixels(288, 250, 48, 30), fullVolume) << "25%";
  EXPECT_GT(LitPixels(288, 250, 36, 30), 30) << "25%";
  EXPECT_EQ(LitPixels(326, 250, 200, 30), 0) << "nothing after 25%";
  // Back goes to the title, where the screen opens again with the same marks.
  Pick(1115, 682);
  Draw();
  ASSERT_TRUE(AtTitle());
  EXPECT_FALSE(Near(Pixel(40, 400), kSamplePanel, 3));
  PickTitle(kTitleSettings);
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  Draw();
  marks({2, 1, 0, 0});
  Pick(1115, 682);
  Draw();
  ASSERT_TRUE(AtTitle());

  // A new start: the settings come back from the system data file.
  Restart();
  EXPECT_EQ(g_TextSpeed, 20);
  ASSERT_TRUE(AtTitle());
  PickTitle(kTitleSettings);
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  Draw();
  marks({2, 1, 0, 0});
  EXPECT_TRUE(ScreenIs("the settings after a new start"));

  // Full screen, as the window's switch leaves the setting, is kept by Back
  // and read on the next start: its row marks Full screen and says so.
  SetFullScreenSetting(true);
  Pick(1115, 682);
  Draw();
  ASSERT_TRUE(AtTitle());
  Restart();
  ASSERT_TRUE(IsFullScreenSetting());
  PickTitle(kTitleSettings);
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  Draw();
  marks({2, 1, 0, 1});
  EXPECT_GT(LitPixels(312, 450, 48, 30), 30) << "full screen, longer than custom";
}

// Load from the title: an empty slot leaves the screen as it is, Back goes
// to the title; after a save (and a new start) its slot loads the game at
// the line it was saved at, with the menu bound again.
TEST_F(SamplePlay, LoadFromTheTitle) {
  StartAtTitle();
  PickTitle(kTitleLoad);
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  Draw();
  EXPECT_TRUE(Near(Pixel(40, 400), kSamplePanel, 3)) << std::hex << Pixel(40, 400);
  for (int slot = 0; slot < 3; ++slot) EXPECT_GT(LitPixels(430, 126 + 190 * slot, 200, 30), 40) << "Empty";
  // The slots take their look under the pointer.
  harness_->MoveTo(640, 195);
  harness_->StepFrames(2);
  EXPECT_TRUE(Near(Pixel(141, 190), 0xFFFFFFFFu, 3)) << std::hex << Pixel(141, 190);
  EXPECT_TRUE(Near(Pixel(141, 380), kSampleSlotEdge, 3)) << std::hex << Pixel(141, 380);
  // Back stands clear of the third slot: the panel shows between them.
  for (int y = 660; y < 666; ++y)
    EXPECT_TRUE(Near(Pixel(1100, y), kSamplePanel, 3)) << y << ": " << std::hex << Pixel(1100, y);
  Pick(640, 195);
  ASSERT_EQ(g_WaitState, kWaitButtonGroup) << "nothing to load";
  EXPECT_TRUE(Near(Pixel(40, 400), kSamplePanel, 3));
  Pick(1115, 682);
  Draw();
  ASSERT_TRUE(AtTitle());

  // A game saved into slot 2 on its first line.
  PickTitle(kTitleNew);
  FinishLine();
  ASSERT_EQ(g_WaitState, kWaitClick);
  OpenMenu();
  Pick(640, 269);
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  Pick(640, 385);
  ASSERT_EQ(g_WaitState, kWaitClick);
  ASSERT_EQ(SaveSlotExists(2), 1);
  EXPECT_TRUE(SaveIs("the save of the first line", "save002.sav"));
  // The load screen shows its thumbnail, which the image worker writes.
  const std::string thumbnail = saves_.Path() + "/thumb002.gra";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(thumbnail) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FixSaveTime("save002.sav", 1767323045);

  // The next start: the title's Load screen shows the slot and loads it.
  Restart();
  ASSERT_TRUE(AtTitle());
  PickTitle(kTitleLoad);
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  Draw();
  EXPECT_GT(LitPixels(430, 384, 700, 30), 150) << "the line it was saved at";
  EXPECT_TRUE(ScreenIs("the load screen with slot 2"));
  Pick(640, 385);
  EXPECT_EQ(g_WaitState, kWaitRevealThenClick) << "the first line again";
  FinishLine();
  Draw();
  EXPECT_EQ(FindObjectById(kSampleTitleBackgroundId), nullptr);
  EXPECT_TRUE(Near(Pixel(1200, 2), kSampleSkyTop, 3)) << std::hex << Pixel(1200, 2);
  EXPECT_GT(LitPixels(100, 600, 600, 30), 100) << "the line";
  OpenMenu();
  EXPECT_TRUE(Near(Pixel(545, 245), kSampleMenu, 3)) << "the menu is bound";
}

// Quit asks first, over the title: Stay goes back to it, Quit ends the game.
TEST_F(SamplePlay, QuitAsksFirst) {
  StartAtTitle();
  PickTitle(kTitleQuit);
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  Draw();
  EXPECT_TRUE(Near(Pixel(350, 310), kSampleDialog, 3)) << std::hex << Pixel(350, 310);
  EXPECT_GT(LitPixels(380, 340, 520, 40), 100) << "the question";
  EXPECT_GT(LitPixels(460, 440, 150, 44), 40) << "Quit";
  EXPECT_GT(LitPixels(670, 440, 150, 44), 40) << "Stay";
  EXPECT_TRUE(ScreenIs("the question"));
  harness_->MoveTo(745, 462);
  harness_->StepFrames(2);
  EXPECT_TRUE(Near(Pixel(674, 444), kSampleButtonHover, 3)) << std::hex << Pixel(674, 444);
  EXPECT_TRUE(Near(Pixel(464, 444), kSampleButton, 3)) << std::hex << Pixel(464, 444);
  Pick(745, 462);
  ASSERT_TRUE(AtTitle());
  EXPECT_FALSE(Near(Pixel(350, 310), kSampleDialog, 3));
  EXPECT_TRUE(Near(TitleLook(kTitleNew), kSampleTitleButton, 3)) << std::hex << TitleLook(kTitleNew);
  PickTitle(kTitleQuit);
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  Pick(535, 462);
  EXPECT_EQ(g_WaitState, kWaitEnd);
}

// The limit a child process runs under: an address space of that many bytes
// (under the address sanitizer, whose shadow takes terabytes of address
// space, its largest allocation instead, set before the child starts).
void LimitMemoryOfChildren(uint64_t bytes, std::string* savedOptions) {
#if defined(__SANITIZE_ADDRESS__)
  const char* options = std::getenv("ASAN_OPTIONS");
  *savedOptions = options ? options : "";
  const std::string limited =
      *savedOptions + ":allocator_may_return_null=1:max_allocation_size_mb=" + std::to_string(bytes >> 20);
  setenv("ASAN_OPTIONS", limited.c_str(), 1);
#else
  (void)bytes;
  savedOptions->clear();
#endif
}
void LimitMemoryHere(uint64_t bytes) {
#if !defined(__SANITIZE_ADDRESS__)
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_AS, &limit);
#else
  (void)bytes;
#endif
}
void RestoreChildOptions(const std::string& savedOptions) {
#if defined(__SANITIZE_ADDRESS__)
  setenv("ASAN_OPTIONS", savedOptions.c_str(), 1);
#else
  (void)savedOptions;
#endif
}

// A slot file far larger than any save (3.5 GB, sparse) under a 3 GB memory
// limit: the title asks for the newest save at once, and the slot is refused
// by its size before anything is allocated for it, said once, and the title
// comes up with nothing to continue.
TEST_F(SamplePlay, AHugeSlotIsRefusedByItsSizeAndTheTitleComesUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string slot = saves_.Path() + "/save001.sav";
  std::ofstream(slot).close();
  std::filesystem::resize_file(slot, 3584ull << 20);
  std::string saved;
  LimitMemoryOfChildren(3ull << 30, &saved);
  EXPECT_EXIT(
      {
        LimitMemoryHere(3ull << 30);
        testing::internal::CaptureStderr();
        StartAtTitle();
        Draw();
        const std::string err = testing::internal::GetCapturedStderr();
        std::fputs(err.c_str(), stderr);
        const bool refusedOnce = LinesNaming(err, "save001.sav") == 1;
        const bool title = AtTitle() && FindObjectById(62) != nullptr;  // Continue greyed
        std::fflush(stderr);
        _exit(refusedOnce && title ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "kesto: save \"[^\"]*save001.sav\" is too large \\(3758096384 bytes; at most [0-9]+\\)");
  RestoreChildOptions(saved);
}

// A FIFO in place of a picture and of a slot would block the reads of the
// title screen for ever: the title comes up without them, each said once.
// A game that hangs ends on the alarm.
TEST_F(SamplePlay, FifosInPlaceOfAPictureAndASlotDoNotHangTheTitle) {
  TempGameFolder game;
  std::filesystem::copy(folder_, game.Path(), std::filesystem::copy_options::recursive);
  const std::string picture = game.PathOf("graph/title_bg.tga");
  ASSERT_TRUE(std::filesystem::remove(picture));
  ASSERT_EQ(mkfifo(picture.c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((saves_.Path() + "/save001.sav").c_str(), 0644), 0);
  alarm(120);
  testing::internal::CaptureStderr();
  PlayFolder(game.Path() + "/");
  harness_->StepFrames(2);
  Draw();
  // The title's buttons are there without its background, and nothing to continue.
  EXPECT_EQ(g_WaitState, kWaitButtonGroup);
  EXPECT_NE(FindObjectById(62), nullptr);
  EXPECT_TRUE(Near(TitleLook(kTitleNew), kSampleTitleButton, 3)) << std::hex << TitleLook(kTitleNew);
  // The load screen reads every slot: the FIFO is said once, and shows empty.
  PickTitle(kTitleLoad);
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  Draw();
  EXPECT_GT(LitPixels(430, 126, 200, 30), 40) << "Empty";
  const std::string err = testing::internal::GetCapturedStderr();
  alarm(0);
  EXPECT_EQ(LinesNaming(err, "title_bg"), 1) << err;
  EXPECT_EQ(LinesNaming(err, "save001.sav\" is not a regular file"), 1) << err;
}

// The window's caption names the game in English and Chinese.
TEST_F(SamplePlay, CaptionSaysWhatTheGameIs) {
  GameIniData ini{};
  ASSERT_EQ(LoadGameIni(&ini), 1);
  EXPECT_EQ(platform::MultibyteToUtf8(ini.caption), "A Day on the Hill 山丘上的一天");
}

// The README's two example games, made from the README's own text as an
// author would: its files written out, its ffmpeg and shell lines run in a
// work folder, kesto-build run on the result; then played here.
class ReadmeGame {
 public:
  explicit ReadmeGame(const std::string& work) : work_(work) {}

  // Follows the README's section under the heading: each code block whose
  // paragraph starts with a `file` name goes to that file of game, a block
  // of commands is run line by line (kesto-build from this build, the
  // engine's own start left to the test). False with the reason in error().
  bool Make(const std::string& heading, const std::string& game) {
    std::ifstream in(SourceTreeFolder() + "README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const size_t start = readme.find("### " + heading);
    if (start == std::string::npos) return Fail("no section " + heading);
    const size_t end = readme.find("\n### ", start + 4);
    std::istringstream section(readme.substr(start, end == std::string::npos ? std::string::npos : end - start));
    // paragraph: the first line of the text before the block.
    std::string line, paragraph;
    bool after_blank = true;
    while (std::getline(section, line)) {
      if (line != "```") {
        if (!line.empty() && after_blank) paragraph = line;
        after_blank = line.empty();
        continue;
      }
      std::vector<std::string> block;
      while (std::getline(section, line) && line != "```") block.push_back(line);
      if (!Take(paragraph, block, game)) return false;
      paragraph.clear();
      after_blank = true;
    }
    return true;
  }
  const std::string& error() const { return error_; }

 private:
  bool Fail(const std::string& why) {
    error_ = why;
    return false;
  }
  static bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

  bool Take(const std::string& paragraph, const std::vector<std::string>& block, const std::string& game) {
    if (block.empty()) return true;
    const std::string& first = block.front();
    if (StartsWith(first, "mkdir ") || StartsWith(first, "cp ") || StartsWith(first, "ffmpeg ") ||
        StartsWith(first, "python3 ") || StartsWith(first, "build/release/")) {
      for (const std::string& command : block) {
        if (!Run(command)) return false;
      }
      return true;
    }
    // `name`, `name` (...) or `name`, ...: a file of the game.
    if (paragraph.size() < 3 || paragraph[0] != '`') return true;
    const size_t close = paragraph.find('`', 1);
    const std::string name = paragraph.substr(1, close - 1);
    if (close == std::string::npos || name.empty() || name.back() == '/' || name.find(' ') != std::string::npos) {
      return true;
    }
    const std::filesystem::path path = std::filesystem::path(work_) / game / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    for (const std::string& l : block) out << l << "\n";
    return out.good() || Fail("cannot write " + path.string());
  }

  bool Run(std::string command) {
    if (StartsWith(command, "build/release/kesto ")) return true;  // playing is the test's part
    if (StartsWith(command, "build/release/kesto-build ")) {
      command = BuildFolder() + "kesto-build " + command.substr(std::strlen("build/release/kesto-build "));
    } else if (StartsWith(command, "ffmpeg ")) {
      command = "ffmpeg -v error -y " + command.substr(7);
    }
    const std::string line = "cd '" + work_ + "' && " + command;
    return std::system(line.c_str()) == 0 || Fail("failed: " + command);
  }

  std::string work_, error_;
};

// The smallest game works as written: Mia's line under her name plate, the
// music, a click on the hovered answer, and the branch it leads to.
TEST_F(SamplePlay, ReadmeSmallestGamePlaysAsWritten) {
  testing_support::TempGameFolder work;
  ReadmeGame readme(work.Path());
  ASSERT_TRUE(readme.Make("The smallest game", "mygame")) << readme.error();
  PlayFolder(work.Path() + "/mygame-out/");

  Draw();
  EXPECT_GT(Level(), 500) << "the music";
  EXPECT_TRUE(Near(Pixel(640, 100), 0xFF87CEEBu, 8)) << "the sky: " << std::hex << Pixel(640, 100);
  ASSERT_EQ(g_WaitState, kWaitRevealThenClick);
  ClickOn();
  ASSERT_EQ(g_WaitState, kWaitClick);
  Draw();
  EXPECT_GT(LitPixels(100, 600, 400, 30), 50) << "Hello there.";
  EXPECT_GT(PixelsNear(100, 556, 160, 36, 0xFF000080u, 12), 2000) << "her name plate";
  EXPECT_GT(LitPixels(100, 556, 160, 36), 20) << "Mia on it";
  EXPECT_TRUE(ScreenIs("her line"));
  ClickOn();
  ASSERT_EQ(g_WaitState, kWaitChoice);
  harness_->MoveTo(410, 270);
  Draw();
  EXPECT_TRUE(Near(Pixel(410, 278), 0xFF4169E1u, 8))
      << "the second answer under the pointer: " << std::hex << Pixel(410, 278);
  EXPECT_TRUE(ScreenIs("the answers"));
  harness_->Click(410, 270);
  harness_->StepUntilRunning(10);
  ASSERT_EQ(g_WaitState, kWaitRevealThenClick) << "a line after the choice";
  FinishLine();
  const CTextWindow* message = FindTextWindow(2);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(message->text.data()), 7), "See you") << "Go home's line";
  ClickOn();
  EXPECT_EQ(g_WaitState, kWaitEnd);
}

// The third game: the title's buttons light under the pointer, Start
// jumps to the scene, and the history shows Mia's name beside her line.
TEST_F(SamplePlay, ReadmeTitleScreenPlaysAsWritten) {
  testing_support::TempGameFolder work;
  ReadmeGame readme(work.Path());
  ASSERT_TRUE(readme.Make("The smallest game", "mygame")) << readme.error();
  ASSERT_TRUE(readme.Make("A second game", "mygame2")) << readme.error();
  ASSERT_TRUE(readme.Make("A title screen with buttons", "mygame3")) << readme.error();
  PlayFolder(work.Path() + "/mygame3-out/");

  Draw();
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  EXPECT_GT(PixelsNear(490, 330, 300, 40, 0xFF000080u, 12), 8000) << "Start";
  EXPECT_GT(PixelsNear(490, 400, 300, 40, 0xFF000080u, 12), 8000) << "Quit";
  harness_->MoveTo(640, 350);
  harness_->StepFrames(3);
  Draw();
  EXPECT_GT(PixelsNear(490, 330, 300, 40, 0xFF4169E1u, 12), 8000) << "Start under the pointer";
  EXPECT_GT(PixelsNear(490, 400, 300, 40, 0xFF000080u, 12), 8000) << "Quit as it was";
  EXPECT_TRUE(ScreenIs("start under the pointer"));
  harness_->Click(640, 350);
  harness_->StepUntilRunning(10);
  ASSERT_EQ(g_WaitState, kWaitRevealThenClick) << "Start's scene";
  FinishLine();
  ClickOn();
  FinishLine();
  ASSERT_EQ(g_WaitState, kWaitClick);
  harness_->Wheel(120);
  harness_->StepFrames(3);
  ASSERT_EQ(g_InMenuContext, 1);
  Draw();
  EXPECT_GT(PixelsNear(0, 65, 130, 60, 0xFF80FFFFu, 40), 30) << "Mia's name beside her line";
  EXPECT_GT(LitPixels(130, 65, 400, 60), 100) << "Hello there.";
  EXPECT_TRUE(ScreenIs("the history"));
}

// The second game: the menu saves and loads, the sky fades to dusk, the
// second line has its voice, the wheel opens the history.
TEST_F(SamplePlay, ReadmeSecondGamePlaysAsWritten) {
  testing_support::TempGameFolder work;
  ReadmeGame readme(work.Path());
  ASSERT_TRUE(readme.Make("The smallest game", "mygame")) << readme.error();
  ASSERT_TRUE(readme.Make("A second game", "mygame2")) << readme.error();
  PlayFolder(work.Path() + "/mygame2-out/");

  Draw();
  ClickOn();
  ASSERT_EQ(g_WaitState, kWaitClick);
  // Save from the menu at the first line.
  OpenMenu();
  ASSERT_TRUE(Near(Pixel(545, 265), 0xFF191970u, 8)) << "the menu: " << std::hex << Pixel(545, 265);
  EXPECT_GT(LitPixels(550, 270, 180, 40), 20) << "Save";
  Pick(640, 290);
  EXPECT_EQ(g_WaitState, kWaitClick);
  EXPECT_EQ(SaveSlotExists(1), 1);
  EXPECT_TRUE(SaveIs("the save from the menu", "save001.sav"));
  EXPECT_FALSE(Near(Pixel(545, 265), 0xFF191970u, 8)) << "the menu closed";
  // The second line comes after the cross-fade to dusk, with its voice.
  ClickOn();
  harness_->StepFrames(24);
  EXPECT_TRUE(Between(Pixel(640, 100), 0xFF87CEEBu, 0xFFFF8C00u)) << "halfway: " << std::hex << Pixel(640, 100);
  EXPECT_FALSE(Near(Pixel(640, 100), 0xFF87CEEBu, 20)) << std::hex << Pixel(640, 100);
  harness_->StepFrames(40);
  EXPECT_EQ(IsAnyVoicePlaying(), 1) << "her voice";
  EXPECT_TRUE(SoundIs("her voice"));
  FinishLine();
  ASSERT_EQ(g_WaitState, kWaitClick);
  Draw();
  EXPECT_TRUE(Near(Pixel(640, 100), 0xFFFF8C00u, 8)) << "dusk: " << std::hex << Pixel(640, 100);
  EXPECT_TRUE(ScreenIs("dusk"));
  // The history: the first line; a right click closes it.
  harness_->Wheel(120);
  harness_->StepFrames(3);
  ASSERT_EQ(g_InMenuContext, 1);
  EXPECT_GT(LitPixels(0, 65, 1280, 60), 100) << "Hello there.";
  EXPECT_TRUE(ScreenIs("the history"));
  harness_->RightClick();
  harness_->StepFrames(2);
  EXPECT_EQ(g_InMenuContext, 0);
  // Load goes back to the first line, under the sky.
  OpenMenu();
  Pick(640, 340);
  EXPECT_EQ(g_WaitState, kWaitRevealThenClick);
  FinishLine();
  Draw();
  EXPECT_TRUE(Near(Pixel(640, 100), 0xFF87CEEBu, 8)) << "the sky again: " << std::hex << Pixel(640, 100);
  const CTextWindow* message = FindTextWindow(2);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(message->text.data()), 5), "Hello");
}

}  // namespace

// The bundled sample game as the build makes it from its sources, played from
// its start to its end with clicks for each scene and its menu's screens, its
// sound pulled from the mixer and its movie decoded on the decoder's thread.
#include "support/sample_game.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/archives.h"
#include "core/capacities.h"
#include "base/base_paths.h"
#include "graphics/image_worker.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "movie/movie_playback.h"
#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "save/save_slots.h"
#include "script/menu_context.h"
#include "sound/sound_requests.h"
#include "support/gl_test_support.h"
#include "support/layer_fixtures.h"
#include "support/script_harness.h"
#include "support/sound_fixture.h"
#include "support/temp_game_folder.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "system_data/system_data_state.h"
#include "system_data/system_variables.h"
#include "text/message_history.h"
#include "text/text_windows.h"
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

  std::string folder_;
  testing_support::TempGameFolder saves_;
  std::unique_ptr<ScriptHarness> harness_;
};

TEST_F(SamplePlay, EachSceneShowsItsPicturesUntilTheEnd) {
  ASSERT_TRUE(harness_->Install(SampleGameScenario()));
  ASSERT_TRUE(AllocateSystemData(harness_->Counts()));
  ASSERT_EQ(harness_->Run(), 0);

  // Scene 1: the sky alone, the music, and the first line, revealed in the
  // framed message window. Nobody speaks it: no name plate.
  Draw();
  EXPECT_GT(Level(), 500);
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
  for (int frame = 0; frame < 40; ++frame) {
    Draw();
    int markTop = 720;
    for (int y = 660; y < 705 && markTop == 720; ++y) {
      if (Near(Pixel(1172, y), kSampleMark, 8)) markTop = y;
    }
    ASSERT_LT(markTop, 682) << "the mark, frame " << frame;
  }

  // Scene 2: she stands in the middle, drawn from the archive, and speaks
  // under her name plate.
  NextLine();
  Draw();
  const GraphicObject* girl = FindObjectById(kSampleCharacterId);
  ASSERT_NE(girl, nullptr);
  EXPECT_EQ(girl->priority, 4);
  EXPECT_TRUE(Near(Pixel(640, 550), kSampleDress, 2)) << std::hex << Pixel(640, 550);
  EXPECT_TRUE(Near(Pixel(520, 550), Pixel(480, 550), 2));  // the sky around her
  EXPECT_FALSE(Near(skyAtMiddle, kSampleDress, 20));
  EXPECT_TRUE(Near(Pixel(97, 558), kSampleFrameEdge, 3)) << std::hex << Pixel(97, 558);
  EXPECT_TRUE(Near(Pixel(104, 545), kSamplePlate, 3)) << std::hex << Pixel(104, 545);
  EXPECT_GT(LitPixels(96, 540, 160, 36), 20) << "Aki";

  // Scene 3: she steps to the left and her friend stands on the right.
  NextLine();
  Draw();
  ASSERT_NE(FindObjectById(kSampleFriendId), nullptr);
  EXPECT_TRUE(Near(Pixel(400, 550), kSampleDress, 2)) << std::hex << Pixel(400, 550);
  EXPECT_TRUE(Near(Pixel(880, 550), kSampleCoat, 2)) << std::hex << Pixel(880, 550);
  EXPECT_TRUE(Near(Pixel(640, 550), skyAtMiddle, 2)) << std::hex << Pixel(640, 550);

  // Scene 4: dusk, and she is alone again.
  NextLine();
  Draw();
  EXPECT_EQ(FindObjectById(kSampleFriendId), nullptr);
  EXPECT_TRUE(Near(Pixel(1200, 2), kSampleDuskTop, 3)) << std::hex << Pixel(1200, 2);
  EXPECT_TRUE(Near(Pixel(400, 550), kSampleDress, 2)) << std::hex << Pixel(400, 550);

  // Scene 5: night comes in a cross-fade: halfway the sky is neither dusk
  // nor night, at the end it is night.
  ClickOn();
  harness_->StepFrames(18);
  const uint32_t halfway = Pixel(1200, 2);
  EXPECT_FALSE(Near(halfway, kSampleDuskTop, 8)) << std::hex << halfway;
  EXPECT_FALSE(Near(halfway, kSampleNightTop, 8)) << std::hex << halfway;
  harness_->StepFrames(40);
  FinishLine();
  EXPECT_EQ(g_WaitState, kWaitClick);
  Draw();
  EXPECT_TRUE(Near(Pixel(1200, 2), kSampleNightTop, 3)) << std::hex << Pixel(1200, 2);

  // Scene 6: snow falls in front of the night sky.
  ClickOn();
  harness_->StepFrames(90);
  FinishLine();
  const std::vector<uint32_t> sky = gltest::ReadBack(0, 0, 1280, 400);
  int white = 0;
  for (uint32_t p : sky) {
    if ((p & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) > 0xC0 && ((p >> 16) & 0xFF) > 0xC0) ++white;
  }
  EXPECT_GT(white, 50);

  // Scene 7: her first line with her voice is revealed; her name is also
  // printed into the hidden name window, for the history. A click completes
  // it, the next goes on to the second line.
  ClickOn();
  EXPECT_EQ(g_WaitState, kWaitRevealThenClick);
  EXPECT_EQ(IsAnyVoicePlaying(), 1) << "her voice with the first line";
  harness_->StepFrames(2);
  const int early = LitPixels(100, 600, 400, 30);
  ClickOn();
  EXPECT_EQ(g_WaitState, kWaitClick);
  Draw();
  const CTextWindow* name = FindTextWindow(1);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name->text.data()), 3), "Aki");
  EXPECT_EQ(IsTextWindowVisible(name), 0);
  EXPECT_GT(LitPixels(96, 540, 160, 36), 20) << "her name plate";
  const int whole = LitPixels(100, 600, 400, 30);
  EXPECT_GT(whole, early);
  ClickOn();
  EXPECT_EQ(g_WaitState, kWaitRevealThenClick);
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
  EXPECT_TRUE(Near(Pixel(1200, 502), kSampleJump, 3)) << std::hex << Pixel(1200, 502);
  EXPECT_TRUE(Near(Pixel(1200, 554), kSampleJump, 3)) << std::hex << Pixel(1200, 554);
  EXPECT_FALSE(Near(Pixel(1200, 450), kSampleJump, 3)) << "no copy, no button";
  EXPECT_GT(LitPixels(120, 544, 980, 30), 100) << "her answer's line";
  EXPECT_GT(PixelsNear(0, 534, 120, 50, kSampleHistoryName, 40), 30) << "with her name beside it";
  EXPECT_EQ(PixelsNear(0, 274, 120, 50, kSampleHistoryName, 40), 0) << "a line nobody says has no name";
  harness_->MoveTo(1200, 554);
  Draw();
  harness_->Click(1200, 554);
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
  Pick(640, 195);
  EXPECT_EQ(g_WaitState, kWaitClick);
  EXPECT_EQ(SaveSlotExists(1), 1);
  Draw();
  EXPECT_FALSE(Near(Pixel(40, 400), kSamplePanel, 3)) << "the scene again";
  EXPECT_TRUE(Near(Pixel(81, 650), kSampleFrameEdge, 3)) << "and its message window";
  EXPECT_GT(LitPixels(100, 600, 600, 30), 100) << "with the line";
  const std::string thumbnail = saves_.Path() + "/thumb001.gra";
  // The image worker writes it on its own thread, slower on a busy machine.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(thumbnail) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Draw();
  }
  EXPECT_TRUE(std::filesystem::exists(thumbnail));

  // Load: slot 1 shows the thumbnail, the date and time of the save and the
  // line it was saved at; the others are empty. Picking it loads the game
  // back at that line.
  OpenMenu();
  Pick(640, 317);
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  EXPECT_GT(LitPixels(80, 40, 200, 40), 40) << "its title";
  EXPECT_TRUE(Near(Pixel(160, 133), sceneTop, 16)) << "the thumbnail: " << std::hex << Pixel(160, 133) << " "
                                                  << sceneTop;
  EXPECT_FALSE(Near(Pixel(160, 133), kSampleSlotEdge, 16));
  EXPECT_GT(LitPixels(430, 126, 300, 60), 150) << "the date and time";
  EXPECT_GT(LitPixels(430, 194, 700, 30), 150) << "the line";
  EXPECT_GT(LitPixels(430, 316, 200, 30), 40) << "slot 2 is empty";
  Pick(640, 195);
  EXPECT_EQ(g_WaitState, kWaitRevealThenClick) << "her line again, from its start";
  FinishLine();
  EXPECT_EQ(g_WaitState, kWaitClick);
  Draw();
  EXPECT_FALSE(Near(Pixel(40, 400), kSamplePanel, 3));
  EXPECT_GT(LitPixels(100, 600, 600, 30), 100);

  // Settings: each choice applies at once and the screen shows the new
  // value; the music gets quieter and loud again, the text speed changes.
  const double loud = Level();
  OpenMenu();
  Pick(640, 365);
  ASSERT_EQ(g_WaitState, kWaitButtonGroup);
  EXPECT_GT(LitPixels(80, 40, 200, 40), 40) << "its title";
  const int speedLabel = LitPixels(120, 150, 420, 30);
  EXPECT_GT(speedLabel, 100);
  Pick(795, 262);
  EXPECT_EQ(g_BgmVolume, 2500);
  EXPECT_EQ(g_WaitState, kWaitButtonGroup);
  EXPECT_LT(Level(), loud * 0.7) << "quieter music";
  Pick(1115, 262);
  EXPECT_EQ(g_BgmVolume, 10000);
  EXPECT_GT(Level(), loud * 0.8);
  Pick(1115, 162);
  EXPECT_EQ(g_TextSpeed, 0);
  Draw();
  EXPECT_NE(LitPixels(120, 150, 420, 30), speedLabel) << "the new value";
  Pick(795, 162);
  EXPECT_EQ(g_TextSpeed, 50);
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

  // Scene 12: the movie of the day fills the screen over the music.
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

  // Scene 13: the ending's line; the next click ends the game.
  EXPECT_EQ(g_WaitState, kWaitRevealThenClick);
  ClickOn();
  EXPECT_EQ(g_WaitState, kWaitClick);
  Draw();
  EXPECT_GT(LitPixels(100, 600, 400, 30), 20) << "The End";
  ClickOn();
  EXPECT_EQ(g_WaitState, kWaitEnd);
}

}  // namespace

// Movies decoded for real: tiny clips that ffmpeg made at build time (red,
// green, then blue for 0.4 s each over a 1 kHz tone) played full screen and
// on a layer, their pictures read back from the screen at known clock times;
// a clip inside an archive; damaged files refused; the sound in the mixer.
// Every case joins the decoding threads it started (suite names begin with
// "MovieThreads" for a thread-checking build).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/frame_clock.h"
#include "effects/effects_hooks.h"
#include "effects/transitions.h"
#include "graphics/frame_renderer.h"
#include "graphics/graphic_object.h"
#include "graphics/graphics_state.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "movie/movie_playback.h"
#include "platform/audio_mixer.h"
#include "platform/clock.h"
#include "platform/gl_context.h"
#include "platform/movie_decoder.h"
#include "platform/window.h"
#include "support/archive_writer.h"
#include "support/game_data_fixture.h"
#include "support/gl_test_support.h"
#include "support/sound_fixture.h"
#include "system_data/settings.h"
#include "system_data/system_data_state.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kStart = 1000;  // manual clock at the start of play

std::vector<uint8_t> MovieBytes(const std::string& name) {
  std::ifstream in(std::string(KESTO_TEST_MOVIES) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Draws until the pixel shows the colour (the decoder runs on its own thread
// and may still be on its way to the picture); false after two seconds.
bool Shows(int x, int y, uint32_t colour, const std::function<void()>& draw) {
  for (int i = 0; i < 200; ++i) {
    draw();
    if (gltest::NearColour(gltest::ReadPixel(x, y), colour, 40, false)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Each point of the screen shows its colour.
struct ColourAt {
  int x, y;
  uint32_t colour;
};
void ExpectColoursAt(std::initializer_list<ColourAt> points) {
  for (const ColourAt& p : points) {
    EXPECT_TRUE(gltest::NearColour(gltest::ReadPixel(p.x, p.y), p.colour, 40, false)) << p.x << "," << p.y;
  }
}

class MovieThreadsOnScreen : public testing_support::GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    ReleaseSystemData();
    g_PConfigFlags = 0x40;
    ASSERT_EQ(InitGraphics(0, "test", 1), 1) << "no usable GL 3.3 device";
    RegisterMovieHooks();
    LoadMovieTextureLibrary(0, 1);
    platform::ChooseAudioOutput(platform::AudioOutputChoice::kManual);
    ASSERT_EQ(platform::OpenAudioOutput(), 1);
    platform::UseManualClock(true, kStart);
    colours_ = MovieBytes("colours.avi");
    ASSERT_GT(colours_.size(), 1000u) << "the test movies are made by ffmpeg at build time";
  }
  void TearDown() override {
    ResetGraphicsState();  // frees the layers' players
    ReleaseAllMovies();
    ShutdownGraphics();
    g_RenderHooks = {};
    platform::ResetAudioMixer();
    platform::UseManualClock(false);
    GameDataTest::TearDown();
    EXPECT_EQ(platform::RunningMovieDecoderThreads(), 0);
  }
  static void At(uint32_t ms) { platform::SetManualTime(kStart + ms); }

  std::vector<uint8_t> colours_;
};

// The three colours in turn, centred on the screen at 64x32 with black
// around them or filling it, and the movie over after its 1.2 s (one that
// states no length once its decoder has run out of pictures).
enum class Shown { kCentred, kFillingTheScreen };
void ExpectFullscreenColours(bool statesItsLength = true, Shown shown = Shown::kCentred) {
  auto step = [] { IsFullscreenMovieFinished(); };
  const struct {
    uint32_t ms;
    uint32_t colour;
  } frames[] = {{50, kRed}, {450, kGreen}, {850, kBlue}, {1150, kBlue}};
  for (const auto& f : frames) {
    platform::SetManualTime(kStart + f.ms);
    EXPECT_TRUE(Shows(640, 360, f.colour, step)) << f.ms << " ms";
    if (shown == Shown::kFillingTheScreen) {
      ExpectColoursAt({{2, 2, f.colour}, {1277, 717, f.colour}});
      continue;
    }
    EXPECT_TRUE(gltest::NearColour(gltest::ReadPixel(612, 348), f.colour, 40, false)) << f.ms << " ms";
    EXPECT_TRUE(gltest::NearColour(gltest::ReadPixel(600, 340), kBlack, 8, false)) << f.ms << " ms";
  }
  platform::SetManualTime(kStart + 1300);
  int32_t finished = IsFullscreenMovieFinished();
  for (int i = 0; i < 200 && !statesItsLength && finished != 1; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    finished = IsFullscreenMovieFinished();
  }
  EXPECT_EQ(finished, 1);
}

TEST_F(MovieThreadsOnScreen, FullscreenMovieShowsEachPictureAtItsTime) {
  game_.WriteFile("movie/colours.avi", colours_);
  CMoviePlayer* p = PlayFullscreenMovie("colours.avi", 0);
  ASSERT_NE(p, nullptr);
  const int32_t block[5] = {64, 32, 1, 64, 32};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p->fullscreenBlock[i], block[i]) << i;
  EXPECT_NEAR(p->info.endTime, 1.2, 0.05);
  ExpectFullscreenColours();
  CloseFullscreenMovie();
}

// A bare picture stream states neither a start time nor a length: its
// pictures still come at their times from the first, and it ends with them.
TEST_F(MovieThreadsOnScreen, MovieWithoutAStartTimeShowsEachPictureAtItsTime) {
  game_.WriteFile("movie/colours.mjpeg", MovieBytes("colours.mjpeg"));
  ASSERT_NE(PlayFullscreenMovie("colours.mjpeg", 0), nullptr);
  ExpectFullscreenColours(false);
  CloseFullscreenMovie();
}

// A movie whose pictures change size midway, larger (128x64) then smaller
// (32x16) than its first (64x32), shows each whole at the first's size.
TEST_F(MovieThreadsOnScreen, PicturesOfOtherSizesShowWholeAtTheMoviesSize) {
  game_.WriteFile("movie/sizes.avi", MovieBytes("sizes.avi"));
  ASSERT_NE(PlayFullscreenMovie("sizes.avi", 0), nullptr);
  ExpectFullscreenColours();
  CloseFullscreenMovie();
}

// Pictures larger than the screen's decode on two threads, each shown at
// its time (the first, decoded as the movie opened, included), filling the
// screen, and the movie ends with its last.
TEST_F(MovieThreadsOnScreen, MovieLargerThanTheScreenShowsEachPictureAtItsTime) {
  game_.WriteFile("movie/big.avi", MovieBytes("big.avi"));
  ASSERT_NE(PlayFullscreenMovie("big.avi", 0), nullptr);
  ExpectFullscreenColours(true, Shown::kFillingTheScreen);
  CloseFullscreenMovie();
}

// A movie of the screen's size fills it as it was made: each quarter in its
// colour up to the screen's corners and edges, the right way up.
TEST_F(MovieThreadsOnScreen, MovieOfTheScreenSizeFillsTheScreenTheRightWayUp) {
  game_.WriteFile("movie/quarters.avi", MovieBytes("quarters.avi"));
  ASSERT_NE(PlayFullscreenMovie("quarters.avi", 0), nullptr);
  constexpr uint32_t kWhite = 0xFFFFFFFFu;
  auto step = [] { IsFullscreenMovieFinished(); };
  At(50);
  ASSERT_TRUE(Shows(320, 180, kRed, step));
  ExpectColoursAt({
      {0, 0, kRed},
      {320, 180, kRed},
      {630, 350, kRed},
      {1279, 0, kGreen},
      {960, 180, kGreen},
      {650, 350, kGreen},
      {0, 719, kBlue},
      {320, 540, kBlue},
      {630, 370, kBlue},
      {1279, 719, kWhite},
      {960, 540, kWhite},
      {650, 370, kWhite},
  });
  CloseFullscreenMovie();
}

// A movie of the screen's size in a window of that size: after the first,
// its pictures go straight to the window, and the back buffer, read after
// each, holds it row for row the right way up.
LRESULT Quiet(platform::WindowHandle, uint32_t, WPARAM, LPARAM) { return 0; }

class MovieThreadsInAWindow : public MovieThreadsOnScreen {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::InitWindowSystem());
    window_ = platform::CreateMainWindow("movie", 0, 0, 1280, 720, false, &Quiet);
    ASSERT_NE(window_, 0u);
    platform::ShowWindow(window_, true);
    platform::gpu::SetMainWindow(window_);
    MovieThreadsOnScreen::SetUp();
  }
  void TearDown() override {
    MovieThreadsOnScreen::TearDown();
    platform::gpu::SetMainWindow(0);
    if (window_ != 0) platform::DestroyWindow(window_);
  }
  platform::WindowHandle window_ = 0;
};

TEST_F(MovieThreadsInAWindow, LaterPicturesOfTheScreenSizeShowRowForRow) {
  game_.WriteFile("movie/screencolours.avi", MovieBytes("screencolours.avi"));
  ASSERT_NE(PlayFullscreenMovie("screencolours.avi", 0), nullptr);
  constexpr uint32_t kWhite = 0xFFFFFFFFu;
  auto step = [] { IsFullscreenMovieFinished(); };
  for (const auto& [ms, colour] : {std::pair{50u, kRed}, std::pair{450u, kGreen}, std::pair{850u, kBlue}}) {
    At(ms);
    ASSERT_TRUE(Shows(640, 360, colour, step)) << ms << " ms";
    SCOPED_TRACE(testing::Message() << ms << " ms");
    ExpectColoursAt({{0, 0, colour}, {1279, 0, colour}, {640, 703, colour}, {640, 704, kWhite}, {0, 719, kWhite}});
  }
  CloseFullscreenMovie();
}

// Every row of a picture shows in its own colour, down to the last two rows
// of a picture 50 rows high: stripes 16 rows high of red, green and blue,
// then two white rows, centred on the screen with black below them.
TEST_F(MovieThreadsOnScreen, EveryRowOfAPictureShowsDownToItsLast) {
  game_.WriteFile("movie/stripes.avi", MovieBytes("stripes.avi"));
  ASSERT_NE(PlayFullscreenMovie("stripes.avi", 0), nullptr);
  constexpr uint32_t kWhite = 0xFFFFFFFFu;
  auto step = [] { IsFullscreenMovieFinished(); };
  At(50);
  constexpr int kTop = (720 - 50) / 2;
  ASSERT_TRUE(Shows(640, kTop + 8, kRed, step));
  const struct {
    int row;
    uint32_t colour;
  } rows[] = {{0, kRed}, {15, kRed}, {16, kGreen}, {31, kGreen}, {32, kBlue}, {47, kBlue}, {48, kWhite}, {49, kWhite}};
  for (const auto& r : rows) {
    EXPECT_TRUE(gltest::NearColour(gltest::ReadPixel(640, kTop + r.row), r.colour, 40, false)) << "row " << r.row;
  }
  EXPECT_TRUE(gltest::NearColour(gltest::ReadPixel(640, kTop + 50), kBlack, 8, false));
  CloseFullscreenMovie();
}

// A movie whose pictures are half transparent shows them blended over the
// black screen, not copied with their alpha dropped.
TEST_F(MovieThreadsOnScreen, HalfTransparentMovieBlendsOverTheBlackScreen) {
  game_.WriteFile("movie/halfred.avi", MovieBytes("halfred.avi"));
  ASSERT_NE(PlayFullscreenMovie("halfred.avi", 0), nullptr);
  auto step = [] { IsFullscreenMovieFinished(); };
  At(50);
  for (int i = 0; i < 3; ++i) step();
  EXPECT_TRUE(Shows(640, 360, 0xFF800000u, step)) << std::hex << gltest::ReadPixel(640, 360);
  EXPECT_TRUE(gltest::NearColour(gltest::ReadPixel(0, 0), 0xFF800000u, 8, false));
  EXPECT_TRUE(gltest::NearColour(gltest::ReadPixel(1279, 719), 0xFF800000u, 8, false));
  CloseFullscreenMovie();
}

// An entry of "movie.dat" behind another entry: the clip reads only its own bytes.
TEST_F(MovieThreadsOnScreen, MovieInsideAnArchivePlays) {
  testing_support::WriteArchive(game_, "movie.dat",
                                {{"pad.bin", std::vector<uint8_t>(777, 0xEE)}, {"packed.avi", colours_}});
  ASSERT_NE(PlayFullscreenMovie("packed.avi", 0), nullptr);
  ExpectFullscreenColours();
}

// The main loop's pass sleeps while a full-screen movie plays until its next
// picture is due, or its end when no picture is left: waking then shows the
// change, and a millisecond sooner nothing is due.
TEST_F(MovieThreadsOnScreen, FullscreenMovieSleepsUntilItsNextPictureOrItsEnd) {
  game_.WriteFile("movie/colours.avi", colours_);
  CMoviePlayer* p = PlayFullscreenMovie("colours.avi", 0);
  ASSERT_NE(p, nullptr);
  auto step = [] { EXPECT_EQ(IsFullscreenMovieFinished(), 0); };
  // Pictures every 100 ms: red, green from 400 ms, blue from 800 ms.
  const struct {
    uint32_t at, wait;
    uint32_t shown, next;
  } cases[] = {{10, 90, kRed, kRed}, {350, 50, kRed, kGreen}, {720, 80, kGreen, kBlue}};
  for (const auto& c : cases) {
    At(c.at);
    ASSERT_TRUE(Shows(640, 360, c.shown, step)) << c.at;
    // The decoder runs on its own thread: wait for it to have the next one.
    uint32_t wait = 0;
    for (int i = 0; i < 200 && (wait = FullscreenMovieWaitMs(1000)) != c.wait; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(wait, c.wait) << c.at;
    At(c.at + c.wait - 1);
    EXPECT_EQ(FullscreenMovieWaitMs(1000), 1u) << c.at;
    At(c.at + c.wait);
    EXPECT_TRUE(Shows(640, 360, c.next, step)) << c.at;
  }
  // After the last picture, the end of the clip.
  At(1130);
  ASSERT_TRUE(Shows(640, 360, kBlue, step));
  const uint32_t toEnd = static_cast<uint32_t>(std::ceil((p->info.endTime - 1.13) * 1000.0));
  uint32_t wait = 0;
  for (int i = 0; i < 200 && (wait = FullscreenMovieWaitMs(1000)) != toEnd; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(wait, toEnd);
  At(1130 + toEnd);
  EXPECT_EQ(IsFullscreenMovieFinished(), 1);
  CloseFullscreenMovie();
  // Nothing playing: the longest wait asked for.
  EXPECT_EQ(FullscreenMovieWaitMs(40), 40u);
}

// Three pictures at ten a second and no sound: the last one is shown for its
// whole tenth, however late the clock is when it is decoded, and the movie
// is over at 0.3 s.
TEST_F(MovieThreadsOnScreen, SilentMovieShowsItsLastPictureForItsWholeTime) {
  game_.WriteFile("movie/white.avi", MovieBytes("white.avi"));
  ASSERT_NE(PlayFullscreenMovie("white.avi", 0), nullptr);
  auto step = [] { EXPECT_EQ(IsFullscreenMovieFinished(), 0); };
  At(290);
  // The decoder gets the time to reach the end of the data.
  for (int i = 0; i < 40; ++i) {
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(Shows(640, 360, 0xFFFFFFFFu, step));
  EXPECT_TRUE(gltest::NearColour(gltest::ReadPixel(600, 340), kBlack, 8, false));
  At(299);
  step();
  At(300);
  EXPECT_EQ(IsFullscreenMovieFinished(), 1);
  CloseFullscreenMovie();
}

TEST_F(MovieThreadsOnScreen, EndlessMovieStartsAgain) {
  game_.WriteFile("movie/colours.avi", colours_);
  ASSERT_NE(PlayFullscreenMovie("colours.avi", 1), nullptr);
  auto step = [] { EXPECT_EQ(IsFullscreenMovieFinished(), 0); };
  At(850);
  EXPECT_TRUE(Shows(640, 360, kBlue, step));
  At(1250);  // past the end: rewound at this time
  step();
  At(1250 + 100);
  EXPECT_TRUE(Shows(640, 360, kRed, step));
}

// A movie layer made from its definition shows the picture due at the clock
// where the layer stands; with loop set it plays on past the end.
TEST_F(MovieThreadsOnScreen, MovieLayerFromItsDefinition) {
  game_.WriteFile("movie/colours.avi", colours_);
  game_.WriteText("graph/mv.def", "src = colours.avi\r\nlayer = v_none\r\nxpos = 100\r\nypos = 200\r\nloop = 1\r\n");
  ASSERT_NE(CreateNamedObject("mv", 0, 1, 0), 0);
  GraphicObject* o = FindObjectById(1);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->movie, nullptr);
  EXPECT_EQ(o->width, 64);
  EXPECT_EQ(o->height, 32);
  EXPECT_EQ(o->textureWidth, 64);
  auto draw = [] { RedrawScreen(0); };
  const struct {
    uint32_t ms;
    uint32_t colour;
  } frames[] = {{50, kRed}, {450, kGreen}, {850, kBlue}};
  for (const auto& f : frames) {
    At(f.ms);
    EXPECT_TRUE(Shows(132, 216, f.colour, draw)) << f.ms;
    EXPECT_TRUE(gltest::NearColour(gltest::ReadPixel(90, 216), kBlack, 8, false)) << f.ms;
  }
  At(1250);
  draw();
  At(1350);
  EXPECT_TRUE(Shows(132, 216, kRed, draw)) << "second pass";
  EXPECT_TRUE(o->movie->playing);
}

// A crossfade from a scene with a movie layer to one without it: the old
// frame holds the layer's picture, which fades out over the transition.
TEST_F(MovieThreadsOnScreen, ACrossFadeFadesOutAMovieLayerTheNewSceneHasNot) {
  RegisterEffectsHooks();
  ASSERT_TRUE(InitScreenTiles());
  game_.WriteFile("movie/colours.avi", colours_);
  game_.WriteText("graph/mv.def", "src = colours.avi\r\nlayer = v_none\r\nxpos = 100\r\nypos = 200\r\n");
  ASSERT_NE(CreateNamedObject("mv", 0, 1, 0), 0);
  At(50);
  ASSERT_TRUE(Shows(132, 216, kRed, [] { RedrawScreen(0); }));
  DeleteObject(FindObjectById(1));
  AdvanceFrameClock();  // a start time of 0 means "not started"
  const int32_t start = BeginTransition(1, 1000, 0, 0);
  ASSERT_NE(start, 0);
  const struct {
    int32_t at;
    uint32_t colour;
  } steps[] = {{0, kRed}, {500, 0xFF800000u}, {1000, kBlack}};
  for (const auto& step : steps) {
    ASSERT_EQ(StepTransition(start, start + step.at), 0) << step.at;
    EXPECT_TRUE(gltest::NearColour(gltest::ReadPixel(132, 216), step.colour, 40, false)) << step.at << " ms";
    EXPECT_TRUE(gltest::NearColour(gltest::ReadPixel(90, 216), kBlack, 8, false)) << step.at << " ms";
  }
  FinishTransition();
  EXPECT_TRUE(gltest::NearColour(gltest::ReadPixel(132, 216), kBlack, 8, false));
}

TEST_F(MovieThreadsOnScreen, MovieLayerThatCannotOpenIsNotMade) {
  game_.WriteText("graph/gone.def", "src = gone.avi\r\nlayer = v_none\r\n");
  game_.WriteText("graph/nosrc.def", "layer = v_none\r\n");
  EXPECT_EQ(CreateNamedObject("gone", 0, 1, 0), 0);
  EXPECT_EQ(CreateNamedObject("nosrc", 0, 2, 0), 0);
  EXPECT_EQ(CountMoviePlayers(), 0);
}

// Damaged files: none opens into a crash, and what opens plays out.
TEST_F(MovieThreadsOnScreen, DamagedMoviesAreRefusedOrPlayOut) {
  std::vector<uint8_t> flipped = colours_;
  for (size_t i = flipped.size() / 3; i < flipped.size() / 3 + 4000 && i < flipped.size(); ++i) flipped[i] ^= 0x5A;
  std::vector<uint8_t> noise(20000);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool refused;
  } cases[] = {
      {"empty", {}, true},
      {"noise", noise, true},
      {"header only", std::vector<uint8_t>(colours_.begin(), colours_.begin() + 200), true},
      {"cut in the middle", std::vector<uint8_t>(colours_.begin(), colours_.begin() + colours_.size() / 2), false},
      {"bytes flipped in the middle", flipped, false},
  };
  for (const auto& c : cases) {
    game_.WriteFile("movie/bad.avi", c.bytes);
    platform::SetManualTime(kStart);
    testing::internal::CaptureStderr();
    CMoviePlayer* p = PlayFullscreenMovie("bad.avi", 0);
    const std::string said = testing::internal::GetCapturedStderr();
    if (c.refused) {
      EXPECT_EQ(p, nullptr) << c.what;
      // One line, naming the file.
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
      EXPECT_NE(said.find("movie \"" + game_.PathOf("movie/bad.avi") + "\" refused: "), std::string::npos)
          << c.what << ": " << said;
      continue;
    }
    EXPECT_NE(p, nullptr) << c.what << " still has pictures to show";
    if (!p) continue;
    for (uint32_t ms = 0; ms <= 1400 && !IsFullscreenMovieFinished(); ms += 100) {
      At(ms);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    At(5000);
    EXPECT_EQ(IsFullscreenMovieFinished(), 1) << c.what;
    CloseFullscreenMovie();
  }
  EXPECT_EQ(platform::RunningMovieDecoderThreads(), 0);
}

// A file cut short while its header still claims 1.2 s (its index lies at
// the front): the movie is over soon after its last picture at 0.5 s, not
// frozen on it until the claimed length.
TEST_F(MovieThreadsOnScreen, MovieCutShortEndsWhereItsDataEnds) {
  std::vector<uint8_t> whole = testing_support::TestDataFile("movie/colours_faststart.mp4");
  ASSERT_GT(whole.size(), 1000u);
  game_.WriteFile("movie/cut.mp4", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() * 7 / 10));
  ASSERT_NE(PlayFullscreenMovie("cut.mp4", 0), nullptr);
  uint32_t finishedAt = 0;
  for (uint32_t ms = 0; ms <= 1400 && finishedAt == 0; ms += 50) {
    At(ms);
    // The decoder gets the time to reach the end of the data.
    for (int i = 0; i < 20 && !IsFullscreenMovieFinished(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (IsFullscreenMovieFinished()) finishedAt = ms;
  }
  EXPECT_GT(finishedAt, 0u) << "never finished";
  EXPECT_LT(finishedAt, 1000u);
  CloseFullscreenMovie();
}

// The clip with the sound header of its AVI file ("auds" stream, then its
// WAVEFORMATEX) claiming another rate and channel count.
std::vector<uint8_t> WithSoundHeader(std::vector<uint8_t> avi, uint32_t rate, uint16_t channels) {
  const auto find = [&avi](const char* tag, size_t from) {
    return std::search(avi.begin() + static_cast<std::ptrdiff_t>(from), avi.end(), tag, tag + 4) - avi.begin();
  };
  const size_t format = static_cast<size_t>(find("strf", static_cast<size_t>(find("auds", 0)))) + 8;
  if (format + 8 > avi.size()) return {};
  std::memcpy(&avi[format + 2], &channels, 2);
  std::memcpy(&avi[format + 4], &rate, 4);
  return avi;
}

// A clip whose sound claims what no movie carries (a damaged header) opens at
// once and plays its pictures without the sound, saying so once; setting a
// billion samples a second up used to hold the window for seconds.
TEST_F(MovieThreadsOnScreen, SoundClaimingWhatNoMovieCarriesIsLeftOut) {
  const struct {
    const char* what;
    uint32_t rate;
    uint16_t channels;
  } cases[] = {
      {"a billion samples a second", 1040187423u, 1},
      {"one sample a second", 1, 1},
      {"forty channels", 44100, 40},
  };
  g_MovieVolume = 10000;
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = WithSoundHeader(colours_, c.rate, c.channels);
    ASSERT_FALSE(bytes.empty());
    game_.WriteFile("movie/odd.avi", bytes);
    platform::SetManualTime(kStart);
    testing::internal::CaptureStderr();
    const auto begun = std::chrono::steady_clock::now();
    CMoviePlayer* p = PlayFullscreenMovie("odd.avi", 0);
    EXPECT_NE(p, nullptr) << c.what;
    if (p) {
      ExpectFullscreenColours();
      std::vector<int16_t> out(4410 * 2);
      ASSERT_EQ(platform::PullAudioOutput(out.data(), 4410), 1);
      EXPECT_EQ(testing_support::MeanLevel(out, 0, 0, 4410), 0) << c.what;
      CloseFullscreenMovie();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    const std::string said = testing::internal::GetCapturedStderr();
    // The old set-up took some 19 s; the bound leaves room for a loaded
    // machine under ThreadSanitizer.
    EXPECT_LT(seconds, 5.0) << c.what;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
    EXPECT_NE(said.find("movie/odd.avi"), std::string::npos) << said;
    EXPECT_NE(said.find(std::to_string(c.rate) + " Hz"), std::string::npos) << said;
  }
}

// Little-endian words, chunks of a RIFF file and the checks of FLAC, for a
// clip built here: what ffmpeg writes always agrees with its own header.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }
size_t BeginChunk(std::vector<uint8_t>& b, const char* tag, const char* list = nullptr) {
  PutTag(b, tag);
  const size_t at = b.size();
  Put32(b, 0);
  if (list) PutTag(b, list);
  return at;
}
void EndChunk(std::vector<uint8_t>& b, size_t at) {
  const uint32_t size = static_cast<uint32_t>(b.size() - at - 4);
  std::memcpy(&b[at], &size, 4);
  if (size & 1) b.push_back(0);
}
uint32_t FlacCrc(const std::vector<uint8_t>& b, size_t from, uint32_t poly, int bits) {
  uint32_t crc = 0;
  const uint32_t top = 1u << (bits - 1), mask = (1u << bits) - 1;
  for (size_t i = from; i < b.size(); ++i) {
    crc ^= static_cast<uint32_t>(b[i]) << (bits - 8);
    for (int k = 0; k < 8; ++k) crc = ((crc & top) ? (crc << 1) ^ poly : crc << 1) & mask;
  }
  return crc;
}

// One FLAC frame of 16-bit mono samples stored as they are, whose header
// gives its rate in tens of hertz.
std::vector<uint8_t> FlacFrame(uint8_t number, const std::vector<int16_t>& samples, uint32_t tensOfHertz) {
  std::vector<uint8_t> f = {0xFF, 0xF8, 0x7E, 0x08, number};
  const uint32_t last = static_cast<uint32_t>(samples.size() - 1);
  f.insert(f.end(), {static_cast<uint8_t>(last >> 8), static_cast<uint8_t>(last),
                     static_cast<uint8_t>(tensOfHertz >> 8), static_cast<uint8_t>(tensOfHertz)});
  f.push_back(static_cast<uint8_t>(FlacCrc(f, 0, 0x07, 8)));
  f.push_back(0x02);  // a verbatim subframe
  for (int16_t v : samples) {
    f.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
    f.push_back(static_cast<uint8_t>(v));
  }
  const uint32_t crc = FlacCrc(f, 0, 0x8005, 16);
  f.push_back(static_cast<uint8_t>(crc >> 8));
  f.push_back(static_cast<uint8_t>(crc));
  return f;
}

// An AVI file of pictures stored uncompressed, one colour each (0xRRGGBB),
// 10 a second; with sound frames, a sound stream whose header says mono FLAC
// at 44.1 kHz, a frame of 0.1 s with each picture.
std::vector<uint8_t> RawAvi(uint32_t width, uint32_t height, const std::vector<uint32_t>& colours,
                            const std::vector<std::vector<uint8_t>>& sound) {
  const uint32_t pictures = static_cast<uint32_t>(colours.size()), pictureBytes = width * height * 3;
  std::vector<uint8_t> b;
  const size_t riff = BeginChunk(b, "RIFF", "AVI ");
  const size_t hdrl = BeginChunk(b, "LIST", "hdrl");
  const size_t avih = BeginChunk(b, "avih");
  const uint32_t streams = sound.empty() ? 1 : 2;
  for (uint32_t v : {100000u, 0u, 0u, 0x10u, pictures, 0u, streams, pictureBytes, width, height, 0u, 0u, 0u, 0u})
    Put32(b, v);
  EndChunk(b, avih);
  const auto stream = [&](const char* type, uint32_t scale, uint32_t rate, uint32_t bytes,
                          const std::vector<uint8_t>& format) {
    const size_t strl = BeginChunk(b, "LIST", "strl");
    const size_t strh = BeginChunk(b, "strh");
    PutTag(b, type);
    for (uint32_t v : {0u, 0u, 0u, 0u, scale, rate, 0u, pictures, bytes, 0xFFFFFFFFu, 0u}) Put32(b, v);
    for (uint32_t v : {0u, 0u, width, height}) Put16(b, v);
    EndChunk(b, strh);
    const size_t strf = BeginChunk(b, "strf");
    b.insert(b.end(), format.begin(), format.end());
    EndChunk(b, strf);
    EndChunk(b, strl);
  };
  std::vector<uint8_t> bitmap, wave;
  for (uint32_t v : {40u, width, height}) Put32(bitmap, v);
  Put16(bitmap, 1);
  Put16(bitmap, 24);
  for (uint32_t v : {0u, pictureBytes, 0u, 0u, 0u, 0u}) Put32(bitmap, v);
  for (uint32_t v : {0xF1ACu, 1u}) Put16(wave, v);
  for (uint32_t v : {44100u, 88200u}) Put32(wave, v);
  for (uint32_t v : {0u, 16u, 0u}) Put16(wave, v);
  stream("vids", 1, 10, pictureBytes, bitmap);
  if (!sound.empty()) stream("auds", 4410, 44100, 0, wave);
  EndChunk(b, hdrl);
  const size_t movi = BeginChunk(b, "LIST", "movi");
  std::vector<uint8_t> index;
  const auto chunk = [&](const char* tag, const std::vector<uint8_t>& data) {
    PutTag(index, tag);
    Put32(index, 0x10);
    Put32(index, static_cast<uint32_t>(b.size() - movi - 4));
    Put32(index, static_cast<uint32_t>(data.size()));
    const size_t at = BeginChunk(b, tag);
    b.insert(b.end(), data.begin(), data.end());
    EndChunk(b, at);
  };
  for (uint32_t n = 0; n < pictures; ++n) {
    const uint8_t bgr[3] = {static_cast<uint8_t>(colours[n]), static_cast<uint8_t>(colours[n] >> 8),
                            static_cast<uint8_t>(colours[n] >> 16)};
    std::vector<uint8_t> picture;
    picture.reserve(pictureBytes);
    for (uint32_t i = 0; i < width * height; ++i) picture.insert(picture.end(), bgr, bgr + 3);
    chunk("00db", picture);
    if (n < sound.size()) chunk("01wb", sound[n]);
  }
  EndChunk(b, movi);
  const size_t idx1 = BeginChunk(b, "idx1");
  b.insert(b.end(), index.begin(), index.end());
  EndChunk(b, idx1);
  EndChunk(b, riff);
  return b;
}

// 64x32 pictures, red, green then blue for 0.4 s each, over a 1 kHz square
// wave whose FLAC frames say tensOfHertz x 10 Hz.
std::vector<uint8_t> ColoursOverFlac(uint32_t tensOfHertz) {
  std::vector<int16_t> square(4410);
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 22) % 2 ? 12000 : -12000;
  std::vector<uint32_t> colours;
  std::vector<std::vector<uint8_t>> sound;
  for (uint8_t n = 0; n < 12; ++n) {
    colours.push_back(n < 4 ? 0xFF0000u : n < 8 ? 0x00FF00u : 0x0000FFu);
    sound.push_back(FlacFrame(n, square, tensOfHertz));
  }
  return RawAvi(64, 32, colours, sound);
}

// A clip whose sound header is a movie's (mono, 44.1 kHz) but whose sound
// data claims a rate no movie has: its pictures play, silent, and stderr says
// so once when the first such sound is decoded. The same clip at its
// header's rate plays its tone.
TEST_F(MovieThreadsOnScreen, SoundDataContradictingItsHeaderIsLeftOut) {
  const struct {
    const char* what;
    uint32_t tensOfHertz;
    bool heard;
  } cases[] = {
      {"as its header says", 4410, true},
      {"655350 Hz in its frames", 65535, false},
  };
  g_MovieVolume = 10000;
  for (const auto& c : cases) {
    game_.WriteFile("movie/flac.avi", ColoursOverFlac(c.tensOfHertz));
    platform::SetManualTime(kStart);
    testing::internal::CaptureStderr();
    CMoviePlayer* p = PlayFullscreenMovie("flac.avi", 0);
    EXPECT_NE(p, nullptr) << c.what;
    if (!p) {
      testing::internal::GetCapturedStderr();
      continue;
    }
    // Sound is pulled as the pictures play, once the decoder has had time to
    // reach it; a loaded machine may take a while to give the first sound.
    std::vector<int16_t> out(4410 * 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(platform::PullAudioOutput(out.data(), 4410), 1);
    for (int tries = 0; c.heard && tries < 100 && testing_support::MeanLevel(out, 0, 0, 4410) <= 1000; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ASSERT_EQ(platform::PullAudioOutput(out.data(), 4410), 1);
    }
    ExpectFullscreenColours();
    CloseFullscreenMovie();
    const std::string said = testing::internal::GetCapturedStderr();
    if (c.heard) {
      EXPECT_GT(testing_support::MeanLevel(out, 0, 0, 4410), 1000) << c.what;
      EXPECT_EQ(said, "") << c.what;
      continue;
    }
    EXPECT_EQ(testing_support::MeanLevel(out, 0, 0, 4410), 0) << c.what;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
    EXPECT_NE(said.find("movie/flac.avi\" plays without its sound: 655350 Hz"), std::string::npos) << said;
  }
}

// A movie shows each of its pictures at its time, the first (decoded as the
// movie opened) included, and so do those after as many as the decoder
// keeps ahead.
TEST_F(MovieThreadsOnScreen, LargeMovieShowsEveryPictureAtItsTime) {
  const uint32_t eight[] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu, 0xFFFF00u, 0x00FFFFu, 0xFF00FFu, 0x808080u};
  std::vector<uint32_t> colours;
  for (int n = 0; n < 20; ++n) colours.push_back(eight[n % 8]);
  game_.WriteFile("movie/large.avi", RawAvi(640, 480, colours, {}));
  platform::SetManualTime(kStart);
  ASSERT_NE(PlayFullscreenMovie("large.avi", 0), nullptr);
  auto step = [] { IsFullscreenMovieFinished(); };
  for (uint32_t n = 0; n < colours.size(); ++n) {
    At(n * 100 + 50);
    EXPECT_TRUE(Shows(640, 360, 0xFF000000u | colours[n], step)) << "picture " << n;
  }
  At(static_cast<uint32_t>(colours.size()) * 100);
  EXPECT_EQ(IsFullscreenMovieFinished(), 1);
  CloseFullscreenMovie();
}

// The pictures keep to the sound the mixer has played, not to the wall
// clock: a movie whose grey counts its pictures, with a beep at the start of
// every 30th, pulled from the output 10 ms at a time while the wall clock
// runs 10% faster than the sound (an output a little slow, as devices are).
// After every pull the picture shown is the one due at the sound played, and
// every 30th picture first shows where its beep begins in the output.
TEST_F(MovieThreadsOnScreen, PicturesKeepToTheSoundPlayed) {
  game_.WriteFile("movie/beeps.avi", MovieBytes("beeps.avi"));
  g_MovieVolume = 10000;
  ASSERT_NE(PlayFullscreenMovie("beeps.avi", 0), nullptr);
  constexpr uint32_t kChunk = 441;
  constexpr uint64_t kRate = 44100;
  // Grey 16 + 7n in luma: n pictures after the last 30th.
  auto shownPicture = [] {
    const uint32_t pixel = gltest::ReadPixel(640, 360);
    return static_cast<int>(std::lround(static_cast<double>((pixel >> 16) & 0xFF) / 8.15));
  };
  // Steps until every picture due is shown: the next one decoded is still to come.
  auto showDue = [] {
    for (int i = 0; i < 200; ++i) {
      const uint32_t wait = FullscreenMovieWaitMs(1000);
      if (wait > 0 && wait < 1000) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  };
  std::vector<int16_t> out(kChunk * 2);
  std::vector<uint64_t> beeps, thirtieths;  // output frames where each began
  uint64_t pulled = 0;
  uint32_t wall = 0;
  int64_t lastLoud = -100000;
  int previous = -1, mismatches = 0;
  showDue();
  while (pulled + kChunk <= kRate * 2 + kRate / 20) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the decoder fills its ring meanwhile
    wall += 11;
    At(wall);
    ASSERT_EQ(platform::PullAudioOutput(out.data(), kChunk), 1);
    // A beep begins with a loud sample after 20 ms of quiet.
    for (uint32_t i = 0; i < kChunk; ++i) {
      if (std::abs(out[i * 2]) <= 8000) continue;
      const int64_t at = static_cast<int64_t>(pulled + i);
      if (at - lastLoud > 882) beeps.push_back(static_cast<uint64_t>(at));
      lastLoud = at;
    }
    pulled += kChunk;
    showDue();
    const int shown = shownPicture();
    // The picture due at the sound played (a millisecond of slack at its edges).
    const int early = static_cast<int>((static_cast<double>(pulled) / kRate - 0.001) * 30) % 30;
    const int late = static_cast<int>((static_cast<double>(pulled) / kRate + 0.001) * 30) % 30;
    if (shown != early && shown != late && ++mismatches <= 3) {
      ADD_FAILURE() << "after " << pulled << " frames of sound picture " << shown << " shows, not " << late;
    }
    if (shown == 0 && previous != 0) thirtieths.push_back(pulled);
    previous = shown;
  }
  EXPECT_EQ(mismatches, 0);
  ASSERT_EQ(beeps.size(), 3u);
  ASSERT_EQ(thirtieths.size(), 3u);
  // The sound starts as the decoder gets to it, within a pull or two.
  EXPECT_LT(beeps[0], 2 * kChunk);
  for (size_t k = 0; k < beeps.size(); ++k) {
    // On a loaded machine the decoder can reach the first beep a pull late;
    // the later ones keep their second apart within that pull.
    EXPECT_NEAR(static_cast<double>(beeps[k] - beeps[0]), static_cast<double>(k * kRate), kChunk + 100.0) << k;
    // Pictures are looked at after every pull: a 30th shows by the end of the pull its beep begins in.
    EXPECT_LE(thirtieths[k], beeps[k] + kChunk) << k;
    EXPECT_GE(thirtieths[k] + kChunk, beeps[k]) << k;
  }
  CloseFullscreenMovie();
}

// The tone of the movie reaches the mixer's output at the movie volume.
TEST_F(MovieThreadsOnScreen, SoundPlaysThroughTheMixer) {
  game_.WriteFile("movie/colours.avi", colours_);
  g_MovieVolume = 10000;
  ASSERT_NE(PlayFullscreenMovie("colours.avi", 0), nullptr);
  std::vector<int16_t> out(4410 * 2);
  // The decoder thread is slow to start under the thread checker: wait (by
  // wall time, pulling one frame at a time) for its first sound, then give
  // it time to fill its ring before a tenth of a second is heard whole.
  int16_t first[2] = {0, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (first[0] == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(platform::PullAudioOutput(first, 1), 1);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(platform::PullAudioOutput(out.data(), 4410), 1);
  EXPECT_NEAR(testing_support::CrossingsPerSecond(out, 0, 44100), 2000, 40);
  EXPECT_GT(testing_support::MeanLevel(out, 0, 0, 4410), 1000);
  SetMovieVolume(nullptr, 0);
  ASSERT_EQ(platform::PullAudioOutput(out.data(), 4410), 1);
  EXPECT_EQ(testing_support::MeanLevel(out, 0, 0, 4410), 0);
  SetMovieVolume(nullptr, 10000);
  SetMoviesMuted(1);
  ASSERT_EQ(platform::PullAudioOutput(out.data(), 4410), 1);
  EXPECT_EQ(testing_support::MeanLevel(out, 1, 0, 4410), 0);
}

}  // namespace

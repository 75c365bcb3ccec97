// Rain, falling images and snow stepped frame by frame on the engine's
// repeatable random numbers; the image effects on the real device.
#include "effects/weather.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "app/app_state.h"
#include "base/frame_clock.h"
#include "base/shared_routines.h"
#include "effects/effects_hooks.h"
#include "effects/effects_state.h"
#include "effects/transitions.h"
#include "graphics/display_layer.h"
#include "graphics/frame_renderer.h"
#include "support/gl_test_support.h"
#include "support/layer_fixtures.h"
#include "support/result_digests.h"

namespace {

class Weather : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineState();
    EngineSeedRand(1);
  }
  void TearDown() override { ResetEngineState(); }
};

struct ParamCase {
  char effect;  // 'r' rain, 'p' falling images, 's' snow
  int32_t number;
  bool known;
};

bool SetParam(char effect, int32_t number, int32_t value) {
  switch (effect) {
    case 'r': return SetRainParam(number, value);
    case 'p': return SetPetalParam(number, value);
    default: return SetSnowParam(number, value);
  }
}

TEST_F(Weather, ParameterNumbersOutsideTheTableAreRefused) {
  const ParamCase cases[] = {
      {'r', 0, true},  {'r', 2, true},  {'r', 6, false},  {'r', 10, true}, {'r', 11, false}, {'r', -1, false},
      {'p', 6, false}, {'p', 12, true}, {'p', 13, false}, {'s', 6, false}, {'s', 8, true},   {'s', 9, false},
  };
  for (const ParamCase& c : cases) {
    EXPECT_EQ(SetParam(c.effect, c.number, 5), c.known) << c.effect << " " << c.number;
  }
}

TEST_F(Weather, CountsAreLimitedToTheArrays) {
  struct {
    char effect;
    int32_t value, stored;
  } const cases[] = {{'r', 20000, 10000}, {'r', -3, 0},    {'r', 77, 77}, {'p', 300, 256},
                     {'p', -1, 0},        {'s', 257, 256}, {'s', 12, 12}};
  for (const auto& c : cases) {
    ASSERT_TRUE(SetParam(c.effect, 5, c.value));
    const int32_t got = c.effect == 'r' ? g_Rain.count : (c.effect == 'p' ? g_Petals.count : g_Snow.count);
    EXPECT_EQ(got, c.stored) << c.effect << " " << c.value;
  }
}

TEST_F(Weather, RainParametersConvertToTheirUnits) {
  ResetRain();
  EXPECT_FLOAT_EQ(g_Rain.speed, 10.0f);
  EXPECT_FLOAT_EQ(g_Rain.direction, 90.0f);
  EXPECT_FLOAT_EQ(g_Rain.spread, 10.0f);
  SetRainParam(4, 2000);
  SetRainParam(9, 0);  // straight down
  SetRainParam(10, 900);
  EXPECT_FLOAT_EQ(g_Rain.speed, 200.0f);
  EXPECT_NEAR(g_Rain.direction, 3.14159265f / 2, 1e-6);
  EXPECT_NEAR(g_Rain.spread, 3.14159265f / 2, 1e-6);
}

// Each frame brings one more streak into play; a streak in play moves by its
// velocity, its tail takes the old head, and it lands on the screen through
// the scale fixed at its start.
TEST_F(Weather, RainStreaksFallFrameByFrame) {
  ResetRain();
  SetRainParam(5, 3);
  SetRainParam(9, 0);
  SetRainParam(10, 0);
  StartRain(0);
  ASSERT_EQ(g_Rain.running, 1);
  const RainStreak first = g_Rain.streaks[0];
  EXPECT_NEAR(first.dx, 0.0f, 1e-3);
  EXPECT_GT(first.dy, 9.7f);
  EXPECT_LT(first.dy, 10.3f);
  struct Row {
    int frame;
    int32_t active;
  } const rows[] = {{1, 1}, {2, 2}, {3, 3}, {4, 3}, {5, 3}};
  for (const Row& row : rows) {
    UpdateRain();
    EXPECT_EQ(g_Rain.active, row.active) << row.frame;
    const RainStreak& s = g_Rain.streaks[0];
    EXPECT_FLOAT_EQ(s.y, first.y + first.dy * static_cast<float>(row.frame)) << row.frame;
    EXPECT_FLOAT_EQ(s.tailY, s.y - first.dy);
    EXPECT_FLOAT_EQ(s.cornerX[0], s.scale * 1.5f * s.x + 512.0f);
    EXPECT_FLOAT_EQ(s.cornerY[0], s.scale * s.y + 307.0f);
    // Straight down, the streak is as wide on one side of its line as on the other.
    EXPECT_GT(s.cornerX[1], s.cornerX[0] + 0.1f) << row.frame;
    EXPECT_NEAR(s.cornerX[1] - s.cornerX[0], s.cornerX[0] - s.cornerX[2], 1e-3) << row.frame;
    EXPECT_FLOAT_EQ(s.cornerY[1], s.cornerY[2]) << row.frame;
  }
  EXPECT_EQ(g_Rain.streaks[3].inUse, 0);
}

// Rain blown straight sideways (direction 900, no spread) has no fall to
// shift its start by: every streak starts inside the spawn band and moves
// along x only.
TEST_F(Weather, SidewaysRainStartsInsideItsBand) {
  ResetRain();
  SetRainParam(5, 8);
  SetRainParam(9, 900);
  SetRainParam(10, 0);
  StartRain(0);
  ASSERT_EQ(g_Rain.running, 1);
  for (int i = 0; i < 8; ++i) {
    const RainStreak& s = g_Rain.streaks[i];
    EXPECT_GE(s.x, -1000.0f) << i;
    EXPECT_LE(s.x, 1000.0f) << i;
    EXPECT_GT(s.dx, 9.0f) << i;
    EXPECT_NEAR(s.dy, 0.0f, 1e-3) << i;
  }
}

TEST_F(Weather, RainAdvancedAtStartIsInPlayAtOnce) {
  ResetRain();
  SetRainParam(5, 50);
  EngineSeedRand(7);
  StartRain(0);
  const RainStreak before = g_Rain.streaks[10];
  ClearRain();
  ResetRain();
  SetRainParam(5, 50);
  EngineSeedRand(7);
  StartRain(30);
  EXPECT_EQ(g_Rain.active, 50);
  const RainStreak& after = g_Rain.streaks[10];
  EXPECT_EQ(after.inUse, 1);
  if (after.y == before.y + 30 * before.dy) {
    EXPECT_GE(after.brightness, after.layer == 0 ? 50 : 100);
  } else {
    EXPECT_LT(after.y, 0.0f);  // went past the bottom and started again at the top
  }
}

TEST_F(Weather, StartingARunningEffectChangesNothing) {
  ResetRain();
  StartRain(0);
  for (int i = 0; i < 5; ++i) UpdateRain();
  const float y = g_Rain.streaks[0].y;
  StartRain(0);
  EXPECT_EQ(g_Rain.active, 5);
  EXPECT_FLOAT_EQ(g_Rain.streaks[0].y, y);
  StopRain();
  UpdateRain();
  EXPECT_FLOAT_EQ(g_Rain.streaks[0].y, y);  // stopped: nothing moves
  StartRain(0);
  EXPECT_EQ(g_Rain.active, 0);  // started again: every streak anew
  EXPECT_EQ(g_Rain.count, 256);
}

TEST_F(Weather, ZeroStreakSizesAreSafe) {
  ResetRain();
  SetRainParam(7, 0);
  SetRainParam(8, 0);
  StartRain(5);
  EXPECT_EQ(g_Rain.streaks[0].length, 0);
  EXPECT_FLOAT_EQ(g_Rain.streaks[0].width, 0.0f);
}

TEST_F(Weather, FramePeriodsFollowTheStripMode) {
  struct {
    int32_t mode, low, high;
  } const cases[] = {{0, 8, 31}, {2, 1, 20}};
  for (const auto& c : cases) {
    ResetPetals(nullptr);
    SetPetalParam(12, c.mode);
    StartPetals();
    int32_t lo = 1000, hi = -1000;
    for (const FallingImage& e : g_Petals.elements) {
      lo = std::min(lo, e.framePeriod);
      hi = std::max(hi, e.framePeriod);
      EXPECT_LT(e.strip, c.mode == 2 ? 5 : 4);
    }
    EXPECT_GE(lo, c.low) << c.mode;
    EXPECT_LE(hi, c.high) << c.mode;
    ClearPetals();
  }
}

TEST_F(Weather, StripsPlayTheirCellsOfTheImage) {
  ResetPetals(nullptr);
  SetPetalParam(12, 2);
  StartPetals();
  const PetalStrip& s = g_Petals.strips[1];  // starts at cell 9: column 3, row 1
  EXPECT_EQ(s.cellSize, 40);
  EXPECT_FLOAT_EQ(s.u[0], (1 + 42 * 3) / 256.0f);
  EXPECT_FLOAT_EQ(s.v[0], (1 + 42 * 1) / 256.0f);
  EXPECT_FLOAT_EQ(s.u[8], (1 + 42 * (17 % 6)) / 256.0f);   // cell 17, the far end
  EXPECT_FLOAT_EQ(s.u[15], (1 + 42 * (10 % 6)) / 256.0f);  // back at cell 10
  ClearPetals();
  ResetPetals(nullptr);
  StartPetals();
  EXPECT_FLOAT_EQ(g_Petals.strips[0].u[5], (1 + 63) / 256.0f);
  EXPECT_FLOAT_EQ(g_Petals.strips[0].v[5], (1 + 63) / 256.0f);
  EXPECT_FLOAT_EQ(g_Petals.strips[0].step, 63.0f / 256.0f);
}

// An image that leaves at the bottom fades out over ten frames and comes
// back at the top.
TEST_F(Weather, ALeavingImageFadesBeforeItComesBack) {
  ResetPetals(nullptr);
  SetPetalParam(5, 1);
  StartPetals();
  UpdatePetals();
  FallingImage& e = g_Petals.elements[0];
  e.fade = 1.0f;
  e.y = 900.0f;
  e.vy = e.targetVy = 1.0f;
  int frames = 0;
  while (e.y > 800.0f && frames < 50) {
    UpdatePetals();
    ++frames;
  }
  EXPECT_GE(frames, 9);
  EXPECT_LE(frames, 11);
  EXPECT_LE(e.y, 0.0f);
  EXPECT_FLOAT_EQ(e.fade, 0.0f);
}

// In its rare fast flutter an image spins up from the turn it was given
// toward three times that, a fiftieth of the way each frame.
TEST_F(Weather, AFastFlutterSpinsUpToThreeTimesTheTurn) {
  ResetPetals(nullptr);
  SetPetalParam(5, 1);
  SetPetalParam(10, 2000);
  StartPetals();
  FallingImage& e = g_Petals.elements[0];
  const float turn = e.rotationSpeed;
  ASSERT_GT(std::fabs(turn), 0.01f);
  e.flutter = 2;
  UpdatePetals();
  ASSERT_EQ(e.flutter, 3);
  EXPECT_FLOAT_EQ(e.rotation, turn);
  float step = turn;
  int frames = 0;
  while (e.flutter == 3) {
    const float before = e.rotation;
    UpdatePetals();
    EXPECT_NEAR(e.rotation - before, step, 1e-5f) << frames;
    step += (3.0f * turn - step) * 0.02f;
    ++frames;
  }
  EXPECT_GE(frames, 3);
}

// A flake in play moves by the velocity it had, which then eases toward its
// target; a table of the first flake's frames.
TEST_F(Weather, SnowflakesDriftDownAndComeIntoView) {
  ResetSnow(nullptr);
  SetSnowParam(5, 64);
  StartSnow();
  struct Row {
    float x, y, vx, vy;
  };
  std::vector<Row> rows;
  for (int frame = 0; frame < 6; ++frame) {
    const Snowflake& f = g_Snow.flakes[0];
    rows.push_back(Row{f.x, f.y, f.vx, f.vy});
    UpdateSnow();
  }
  for (size_t t = 1; t < rows.size(); ++t) {
    EXPECT_FLOAT_EQ(rows[t].x, rows[t - 1].x + rows[t - 1].vx) << t;
    EXPECT_FLOAT_EQ(rows[t].y, rows[t - 1].y + rows[t - 1].vy) << t;
    EXPECT_GT(rows[t].vy, 11.7f);
    EXPECT_LT(rows[t].vy, 12.3f);
  }
  ClearSnow();
  ResetSnow(nullptr);
  SetSnowParam(5, 64);
  StartSnow();
  std::vector<float> startY;
  for (const Snowflake& f : g_Snow.flakes) startY.push_back(f.y);
  for (int i = 0; i < 400; ++i) UpdateSnow();
  EXPECT_EQ(g_Snow.active, 64);
  int moved = 0;
  for (int i = 0; i < 64; ++i) {
    if (g_Snow.flakes[i].inUse && g_Snow.flakes[i].y != startY[static_cast<size_t>(i)]) ++moved;
  }
  EXPECT_EQ(moved, 64);
  for (int i = 64; i < kSnowFlakes; ++i) EXPECT_EQ(g_Snow.flakes[i].inUse, 0) << i;
}

// Snow with no tilt given is seen straight on: each flake's place on the
// screen is its own x and y over its depth. A flake that has just fallen out
// keeps its last place, so a few may differ.
TEST_F(Weather, SnowWithoutATiltIsSeenStraightOn) {
  ResetSnow(nullptr);
  SetSnowParam(5, 256);
  StartSnow();
  for (int i = 0; i < 300; ++i) UpdateSnow();
  int same = 0, other = 0;
  for (const Snowflake& f : g_Snow.flakes) {
    if (!f.inUse || !f.visible) continue;
    const float scale = 1.0f / (-f.z * 0.0045f);
    const int32_t x = static_cast<int32_t>(scale * 1.78f * f.x + 640.0f - 16.0f);
    const int32_t y = static_cast<int32_t>(f.y * scale + 360.0f - 16.0f);
    (f.screenX == x && f.screenY == y ? same : other) += 1;
  }
  EXPECT_GT(same, 40);
  EXPECT_LE(other * 20, same) << other << " flakes away from their places, " << same << " in them";
  ClearSnow();
}

TEST_F(Weather, SnowWithAFadeInStartsAdvancedAndFadesIn) {
  ResetSnow(nullptr);
  SetSnowParam(7, 1000);
  StartSnow();
  EXPECT_EQ(g_Snow.active, 100);
  EXPECT_EQ(g_Snow.globalAlpha, 0);
  ClearSnow();
  ResetSnow(nullptr);
  StartSnow();
  EXPECT_EQ(g_Snow.active, 0);
  EXPECT_EQ(g_Snow.globalAlpha, 255);
}

TEST_F(Weather, ClearEmptiesEveryEffect) {
  ResetRain();
  StartRain(10);
  ResetSnow(nullptr);
  StartSnow();
  ClearRain();
  ClearSnow();
  EXPECT_EQ(g_Rain.running, 0);
  EXPECT_EQ(g_Rain.active, 0);
  EXPECT_EQ(g_Rain.streaks[0].inUse, 0);
  EXPECT_EQ(g_Snow.running, 0);
}

// On the device: a white flake image falling over a black screen.
class WeatherOnScreen : public layertest::LayerSceneTest {
 protected:
  void SetUp() override {
    ResetEngineState();
    RegisterEffectsHooks();
    LayerSceneTest::SetUp();
    EngineSeedRand(3);
    WriteImage("snow.epa", 32, 32, 0xFFFFFFFF);
    WriteImage("petal.epa", 256, 256, 0xFFFF0000);
  }
  void TearDown() override {
    ResetEffectsState();  // the images go while the device is there
    LayerSceneTest::TearDown();
  }
};

TEST_F(WeatherOnScreen, SnowflakesAreDrawnWhereTheyWerePlaced) {
  ASSERT_TRUE(ResetSnow("snow.epa"));
  EXPECT_EQ(g_Snow.imageWidth, 32);
  StartSnow();
  for (int i = 0; i < 300; ++i) UpdateSnow();
  RenderFrame(0, 1, 1);
  const std::vector<uint32_t> screen = gltest::ReadBack(0, 0, 1280, 720);
  int checked = 0;
  for (const Snowflake& f : g_Snow.flakes) {
    if (!f.inUse || !f.visible || f.drawnSize < 8 || f.alpha < 200) continue;
    const int cx = f.screenX + static_cast<int>(f.drawnSize / 2);
    const int cy = f.screenY + static_cast<int>(f.drawnSize / 2);
    if (cx < 0 || cy < 0 || cx >= 1280 || cy >= 720) continue;
    const uint32_t p = screen[static_cast<size_t>(cy) * 1280 + static_cast<size_t>(cx)];
    EXPECT_GT(p & 0xFF, 0xA0u) << cx << "," << cy;
    ++checked;
  }
  EXPECT_GT(checked, 3);
  EXPECT_EQ(screen[0] & 0xFFFFFF, 0u) << "a corner far from every flake stays black";
  EXPECT_TRUE(testing_support::ScreenMatches("tests/effects/screen_digests.txt", "snow after 300 frames"));
}

TEST_F(WeatherOnScreen, FallingImagesAreDrawnAtTheirPlaces) {
  ASSERT_TRUE(ResetPetals("petal.epa"));
  EXPECT_FLOAT_EQ(g_Petals.size, 63.0f);
  StartPetals();
  for (int i = 0; i < 200; ++i) UpdatePetals();
  RenderFrame(0, 1, 1);
  const std::vector<uint32_t> screen = gltest::ReadBack(0, 0, 1280, 720);
  int checked = 0;
  for (const FallingImage& e : g_Petals.elements) {
    if (!e.inUse || !e.visible || e.drawnSize < 8 || e.alpha < 200) continue;
    const int cx = e.screenX + static_cast<int>(e.drawnSize / 2);
    const int cy = e.screenY + static_cast<int>(e.drawnSize / 2);
    if (cx < 0 || cy < 0 || cx >= 1280 || cy >= 720) continue;
    const uint32_t p = screen[static_cast<size_t>(cy) * 1280 + static_cast<size_t>(cx)];
    EXPECT_GT((p >> 16) & 0xFF, 0xA0u) << cx << "," << cy;
    EXPECT_LT(p & 0xFF, 0x40u) << cx << "," << cy;
    ++checked;
  }
  EXPECT_GT(checked, 0);
  EXPECT_TRUE(testing_support::ScreenMatches("tests/effects/screen_digests.txt", "falling images after 200 frames"));
  ClearPetals();
  EXPECT_EQ(g_Petals.image, nullptr);
  EXPECT_FALSE(ResetPetals("missing.epa"));
}

// Streaks are grey, brighter in front; without rain the screen stays black.
TEST_F(WeatherOnScreen, RainStreaksAreGreyOnTheScreen) {
  auto litPixels = [] {
    RenderFrame(0, 1, 1);
    int lit = 0, coloured = 0;
    for (uint32_t p : gltest::ReadBack(0, 0, 1280, 720)) {
      const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (r | g | b) ++lit;
      if (r != g || g != b) ++coloured;
    }
    EXPECT_EQ(coloured, 0);
    return lit;
  };
  EXPECT_EQ(litPixels(), 0);
  ResetRain();
  SetRainParam(5, 3000);
  StartRain(60);
  for (int i = 0; i < 5; ++i) UpdateRain();
  int visible = 0;
  for (const RainStreak& s : g_Rain.streaks) visible += s.inUse && s.visible;
  EXPECT_GT(visible, 100);
  EXPECT_GT(litPixels(), 100);
  ClearRain();
  EXPECT_EQ(litPixels(), 0);
}

// The frame draws each half of the weather as snow, rain, then the falling
// images, and the back half before the front half: where a flake and a
// falling image cover the same pixels, the later one is seen.
TEST_F(WeatherOnScreen, FallingImagesCoverSnowInTheirHalfAndTheFrontHalfCoversTheBack) {
  struct Case {
    int32_t snowLayer, petalLayer;
    bool snowSeen;
  };
  const Case cases[] = {{0, 0, false}, {1, 1, false}, {0, 1, false}, {1, 0, true}};
  ASSERT_TRUE(ResetSnow("snow.epa"));
  ASSERT_TRUE(ResetPetals("petal.epa"));
  StartSnow();
  StartPetals();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "snow " << c.snowLayer << ", falling image " << c.petalLayer);
    for (Snowflake& f : g_Snow.flakes) f.inUse = 0;
    for (FallingImage& e : g_Petals.elements) e.inUse = 0;
    g_Snow.globalAlpha = g_Petals.globalAlpha = 255;
    Snowflake& flake = g_Snow.flakes[0];
    flake.inUse = flake.visible = 1;
    flake.layer = c.snowLayer;
    flake.alpha = 255;
    flake.screenX = flake.screenY = 100;
    flake.drawnSize = 32.0f;
    FallingImage& image = g_Petals.elements[0];
    image.inUse = image.visible = 1;
    image.layer = c.petalLayer;
    image.alpha = 255;
    image.screenX = image.screenY = 100;
    image.drawnSize = 32.0f;
    image.rotation = 0.0f;
    image.strip = image.frame = 0;
    RenderFrame(0, 1, 1);
    const uint32_t centre = gltest::ReadPixel(116, 116);
    EXPECT_TRUE(gltest::NearColour(centre, c.snowSeen ? 0xFFFFFFFFu : 0xFFFF0000u, 8, false));
  }
}

// The weather is drawn from its own state into both frames a transition
// captures: a flake that falls when a crossfade starts stays on the screen,
// white over black, from the first step to the last.
TEST_F(WeatherOnScreen, SnowStaysOnTheScreenThroughACrossFade) {
  ResetFrameClock();  // a start time of 0 means "not started"
  AdvanceFrameClock();
  RenderFrame(0, 1, 1);
  ASSERT_TRUE(ResetSnow("snow.epa"));
  StartSnow();
  for (Snowflake& f : g_Snow.flakes) f.inUse = 0;
  g_Snow.globalAlpha = 255;
  Snowflake& flake = g_Snow.flakes[0];
  flake.inUse = flake.visible = 1;
  flake.alpha = 255;
  flake.screenX = flake.screenY = 100;
  flake.drawnSize = 32.0f;
  const int32_t start = BeginTransition(1, 1000, 0, 0);
  ASSERT_NE(start, 0);
  for (int32_t at : {0, 500, 1000}) {
    ASSERT_EQ(StepTransition(start, start + at), 0) << at;
    EXPECT_TRUE(gltest::NearColour(gltest::ReadPixel(116, 116), 0xFFFFFFFFu, 4, false)) << at << " ms";
    EXPECT_TRUE(gltest::NearColour(gltest::ReadPixel(300, 300), 0xFF000000u, 0, false)) << at << " ms";
  }
  FinishTransition();
}

}  // namespace

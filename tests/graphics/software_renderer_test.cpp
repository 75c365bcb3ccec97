#include "graphics/software_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <ostream>
#include <vector>

#include "core/capacities.h"
#include "graphics/frame_renderer.h"
#include "graphics/graphic_pool.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "graphics/pixel_surfaces.h"
#include "graphics/software_blend.h"
#include "graphics/software_transitions.h"
#include "support/gl_test_support.h"
#include "system_data/settings.h"
#include "system_data/system_data_state.h"

namespace {

constexpr uint32_t kModeSoftware = 3;
constexpr uint32_t kModeDevice = 1;
constexpr int kW = kScreenWidth;
// A full-alpha opaque red layer: a = (255 x 255) >> 8 = 254, so the drawn
// channel is (255 x 254) >> 8, a step short of the source.
constexpr uint32_t kDrawnRed = 0xFFFD0000u;
constexpr uint32_t kDrawnGreen = 0xFF00FD00u;
constexpr uint32_t kDrawnBlue = 0xFF0000FDu;

uint32_t Drawn(uint32_t source) { return BlendPixelSoftware(0, 0, source, 255); }

int Chan(uint32_t p, int c) { return static_cast<int>((p >> (8 * c)) & 0xFF); }

// --- the blend kinds --------------------------------------------------------

struct KindCase {
  int kind;
  uint32_t source;  // ARGB
  int alpha;
  uint32_t target;
  uint32_t expected;
};

TEST(SoftwareBlend, KindsGiveTheirChannelArithmetic) {
  const KindCase cases[] = {
      {5, 0xFFC8C8C8u, 255, 0xFF646464u, 0xFFFFFFFFu},  // 100 + 200 saturates
      {7, 0xFFC8C8C8u, 255, 0xFF646464u, 0xFFFFFFFFu},  // kind 7 is kind 5
      {6, 0xFFC8C8C8u, 255, 0xFF646464u, 0xFF000000u},  // 100 - 200 stops at 0
      {0, 0xFFFFFFFFu, 0, 0x00646464u, 0xFF636363u},    // d x 255 >> 8, alpha 255
      {0, 0xFF000000u, 255, 0xFF808080u, 0xFF000000u},  // (255 x 255) >> 8 of the frame is 0
      {1, 0xFF808080u, 255, 0xFFFFFFFFu, 0xFF808080u},  // multiply: 255 x (255 - 126) >> 8
      {2, 0xFF000000u, 255, 0xFF404040u, 0xFF414141u},  // screen with black: 255 - (255 x 191 >> 8)
      {3, 0xFFFFFFFFu, 255, 0xFF101010u, 0xFFFFFFFFu},  // dodge at s 255 is 255
      {3, 0xFF000000u, 255, 0xFF101010u, 0xFF101010u},  // dodge with black keeps the frame
      {4, 0xFFFFFFFFu, 255, 0xFF204080u, 0xFFDDBD7Eu},  // inversion: (d + 254 x (255 - d)) >> 8
      {4, 0xFFFFFFFFu, 0, 0xFF204080u, 0xFF1F3F7Fu},
      {0, 0x80FF0000u, 255, 0xFF0000FFu, 0xFF7E007Fu},  // source alpha 128: a = 127
      {0, 0xFFFF0000u, 400, 0xFF000000u, 0xFFFD0000u},  // alpha clamps to 255; a = 254, 253 drawn
      {9, 0xFFFFFFFFu, 255, 0xFF123456u, 0xFF123456u},  // no such kind: untouched
  };
  for (const KindCase& c : cases) {
    EXPECT_EQ(BlendPixelSoftware(c.kind, c.target, c.source, c.alpha), c.expected)
        << "kind " << c.kind << " source " << std::hex << c.source;
  }
}

// The plain blend works on two channels in one word: every pixel must still
// be the per-channel (s x a >> 8) + (d x (255 - a) >> 8).
TEST(SoftwareBlend, PlainBlendIsPerChannelForAnyPixels) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed;
  };
  std::vector<uint32_t> source(4096), target(4096);
  for (size_t i = 0; i < source.size(); ++i) {
    source[i] = next();
    target[i] = next();
  }
  for (int alpha : {0, 1, 127, 128, 254, 255}) {
    std::vector<uint32_t> out = target;
    BlendRectSoftware(0, out.data(), 64, source.data(), 64, 64, 64, alpha);
    for (size_t i = 0; i < out.size(); ++i) {
      const uint32_t a = (static_cast<uint32_t>(alpha) * (source[i] >> 24)) >> 8;
      uint32_t want = 0xFF000000u;
      for (int c = 0; c < 3; ++c) {
        const uint32_t sc = (source[i] >> (8 * c)) & 0xFF, dc = (target[i] >> (8 * c)) & 0xFF;
        want |= (((sc * a) >> 8) + ((dc * (255 - a)) >> 8)) << (8 * c);
      }
      ASSERT_EQ(out[i], want) << "alpha " << alpha << " pixel " << i;
    }
  }
}

TEST(SoftwareBlend, DrawModeWordsChooseTheKind) {
  const std::pair<uint32_t, int> cases[] = {{0, 0},           {5, 5},          {7, 7},
                                            {8, -1},          {0x13010000, 0}, {0x13010006, 6},
                                            {0x13010008, -1}, {0x20000, -1},   {0x13020000, -1}};
  for (auto [word, kind] : cases) EXPECT_EQ(SoftBlendKindOf(word), kind) << std::hex << word;
}

TEST(SoftwareBlend, MultiplyTableIsTheShiftedProduct) {
  BuildSoftMultiplyTable();
  EXPECT_EQ(g_SoftMultiplyTable[255][255], 254);
  EXPECT_EQ(g_SoftMultiplyTable[128][200], 100);
  EXPECT_EQ(g_SoftMultiplyTable[0][255], 0);
}

// --- display modes ------------------------------------------------------------

struct FakeDisplay {
  static inline std::vector<DisplayModeRecord> changes;
  static inline int answer = 0;
  static void Desktop(DisplayModeRecord* d) {
    d->pelsWidth = 1920;
    d->pelsHeight = 1080;
    d->bitsPerPel = 32;
    d->displayFrequency = 60;
  }
  static int Change(const DisplayModeRecord& mode, bool testOnly) {
    if (!testOnly) changes.push_back(mode);
    return answer;
  }
};

class DisplayModes : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = g_DisplayModeSystem;
    g_DisplayModeSystem = DisplayModeSystem{&FakeDisplay::Desktop, &FakeDisplay::Change};
    FakeDisplay::changes.clear();
    FakeDisplay::answer = 0;
  }
  void TearDown() override { g_DisplayModeSystem = saved_; }
  DisplayModeSystem saved_{};
};

TEST_F(DisplayModes, SizesFromThePairsOrTheDesktop) {
  struct Case {
    int w, h;
    int result;
    uint32_t width, height;
  };
  const Case cases[] = {{0, 600, 0, 800, 600},     {1024, 0, 0, 1024, 768}, {0, 0, 0, 1920, 1080},
                        {1280, 720, 0, 1280, 720}, {0, 700, -2, 0, 0},      {1000, 0, -2, 0, 0}};
  for (const Case& c : cases) {
    FakeDisplay::changes.clear();
    CDisplayMode mode;
    EXPECT_EQ(mode.SetMode(c.w, c.h, 0), c.result) << c.w << "x" << c.h;
    if (c.result != 0) {
      EXPECT_TRUE(FakeDisplay::changes.empty());
      continue;
    }
    ASSERT_EQ(FakeDisplay::changes.size(), 1u);
    EXPECT_EQ(FakeDisplay::changes[0].pelsWidth, c.width);
    EXPECT_EQ(FakeDisplay::changes[0].pelsHeight, c.height);
    EXPECT_EQ(FakeDisplay::changes[0].fields, 0x180000u);
    EXPECT_EQ(mode.Desktop().fields, 0x580000u);  // the refresh rate is known
  }
}

TEST_F(DisplayModes, ASecondChangeWaitsForTheRevert) {
  CDisplayMode mode;
  EXPECT_EQ(mode.SetMode(1280, 720, 32), 0);
  EXPECT_EQ(mode.Requested().fields, 0x1C0000u);
  EXPECT_EQ(mode.Desktop().fields, 0x5C0000u);
  EXPECT_EQ(mode.SetMode(800, 600, 0), -5);
  mode.RevertAndDisarm();
  ASSERT_EQ(FakeDisplay::changes.size(), 2u);
  EXPECT_EQ(FakeDisplay::changes[1].pelsWidth, 1920u);  // back to the desktop
  EXPECT_EQ(mode.SetMode(800, 600, 0), 0);
}

TEST_F(DisplayModes, AFullScreenStartThatCannotChangeTheModeGoesOnInAWindow) {
  FakeDisplay::answer = -2;
  ReleaseSystemData();
  SetFullScreenSetting(true);
  ASSERT_EQ(InitGraphics(0, "test", 0x80000000u | kModeSoftware), 1);
  EXPECT_FALSE(IsFullScreenSetting());
  EXPECT_EQ(SoftwareDisplayMode(), nullptr);
  EXPECT_NE(g_SoftwareFrame, nullptr);
  ShutdownGraphics();
  g_RenderBackend = 0;
}

// --- the software frame -------------------------------------------------------

std::vector<uint32_t> Solid(int w, int h, uint32_t argb) {
  return std::vector<uint32_t>(static_cast<size_t>(w) * h, argb);
}

// Smooth enough that a resampled copy differs from a filtered one by little.
std::vector<uint32_t> Gradient(int w, int h, int alphaStep = 0) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t a = alphaStep ? static_cast<uint32_t>(40 + (x * alphaStep) % 200) : 255u;
      const uint32_t r = static_cast<uint32_t>(x * 255 / (w - 1)), g = static_cast<uint32_t>(y * 255 / (h - 1));
      px[static_cast<size_t>(y) * w + x] = (a << 24) | (r << 16) | (g << 8) | 0x40u;
    }
  }
  return px;
}

GraphicObject* Layer(const std::vector<uint32_t>& px, int w, int h, int32_t priority, float x, float y) {
  const uint32_t id = CreatePixelObject(px.data(), w, h, priority, 0);
  GraphicObject* o = id ? FindObjectById(static_cast<int32_t>(id)) : nullptr;
  EXPECT_NE(o, nullptr);
  if (o) SetObjectPosition(o, x, y, 0);
  return o;
}

class SoftwareFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseSystemData();
    ASSERT_EQ(InitGraphics(0, "test", kModeSoftware), 1);
    ASSERT_NE(g_SoftwareFrame, nullptr);
  }
  void TearDown() override {
    ShutdownGraphics();
    g_RenderBackend = 0;
  }
  static uint32_t At(int x, int y) { return g_SoftwareFrame->pixels[static_cast<size_t>(y) * kW + x]; }
};

TEST_F(SoftwareFrame, ImagesKeepTheirPixelsAndNoTiles) {
  GraphicObject* o = Layer(Solid(8, 8, 0xFF112233u), 8, 8, 5, 0, 0);
  ASSERT_NE(o, nullptr);
  ASSERT_NE(o->image, nullptr);
  EXPECT_EQ(o->image->flags & kImageTiled, 0u);
  EXPECT_EQ(o->image->textures, nullptr);
  EXPECT_NE(o->image->pixels, nullptr);
  EXPECT_TRUE(IsSoftwareBackend());
}

TEST_F(SoftwareFrame, ZoomKeepsThePivotInPlace) {
  GraphicObject* o = Layer(Solid(20, 20, 0xFFFF0000u), 20, 20, 5, 100, 100);
  SetObjectPivot(o, 10, 10);
  SetObjectZoom(o, 200, 0);
  RedrawScreen(0);
  // 100 + 10 - 2 x 10 = 90, and 40 pixels wide.
  EXPECT_EQ(At(89, 95) & 0xFFFFFFu, 0u);
  EXPECT_EQ(At(90, 90), kDrawnRed);
  EXPECT_EQ(At(129, 129), kDrawnRed);
  EXPECT_EQ(At(130, 100) & 0xFFFFFFu, 0u);
  EXPECT_EQ(At(100, 130) & 0xFFFFFFu, 0u);
  int wrong = 0;
  for (int y = 80; y < 140; ++y) {
    for (int x = 80; x < 140; ++x) {
      const bool inside = x >= 90 && x < 130 && y >= 90 && y < 130;
      wrong += (At(x, y) & 0xFFFFFFu) != (inside ? kDrawnRed & 0xFFFFFFu : 0u);
    }
  }
  EXPECT_EQ(wrong, 0);  // every pixel of the zoomed square, none beside it
  // Back at 100 % the buffer goes and the layer sits at its position.
  SetObjectZoom(o, 100, 0);
  RedrawScreen(0);
  EXPECT_EQ(o->current.softwarePixels, nullptr);
  EXPECT_EQ(At(99, 105) & 0xFFFFFFu, 0u);
  EXPECT_EQ(At(100, 100), kDrawnRed);
  EXPECT_EQ(At(119, 119), kDrawnRed);
  EXPECT_EQ(At(120, 110) & 0xFFFFFFu, 0u);
}

// A picture written into a zoomed layer (an animation frame, a pasted
// buffer) shows at the next frame, though the layer itself did not move.
TEST_F(SoftwareFrame, AZoomedLayerShowsWhatIsWrittenIntoItsImage) {
  GraphicObject* o = Layer(Solid(20, 20, 0xFFFF0000u), 20, 20, 5, 100, 100);
  ASSERT_NE(o, nullptr);
  SetObjectZoom(o, 200, 0);
  RedrawScreen(0);
  ASSERT_EQ(At(110, 110), kDrawnRed);
  const std::vector<uint32_t> green = Solid(20, 20, 0xFF00FF00u);
  o->image->flags &= ~kImageShareable;  // its own picture, as a layer with image commands has
  WritePixelsToImage(o->image, 0, 0, 20, 20, green.data(), 0, 0, 20 * 4);
  RedrawScreen(0);
  EXPECT_EQ(At(110, 110) & 0xFF0000u, 0u);
  EXPECT_GT(At(110, 110) & 0x00FF00u, 0x00F000u);
}

TEST_F(SoftwareFrame, LayersAreClippedToTheFrameAndTheirView) {
  std::vector<uint32_t> px = Gradient(64, 32);
  GraphicObject* off = Layer(px, 64, 32, 5, -10, 700);  // hangs off the left and the bottom
  GraphicObject* viewed = Layer(px, 64, 32, 6, 300, 300);
  SetObjectViewRect(viewed, ObjectRect{8, 4, 40, 20}, 0);
  RedrawScreen(0);
  EXPECT_EQ(At(0, 700), Drawn(px[10]));
  EXPECT_EQ(At(53, 719), Drawn(px[19 * 64 + 63]));
  EXPECT_EQ(At(307, 310) & 0xFFFFFFu, 0u);
  EXPECT_EQ(At(308, 304), Drawn(px[4 * 64 + 8]));
  EXPECT_EQ(At(339, 319), Drawn(px[19 * 64 + 39]));
  EXPECT_EQ(At(340, 310) & 0xFFFFFFu, 0u);
  EXPECT_EQ(At(320, 320) & 0xFFFFFFu, 0u);
  (void)off;
}

TEST_F(SoftwareFrame, WhatItDoesNotDraw) {
  GraphicObject* hidden = Layer(Solid(10, 10, 0xFFFFFFFFu), 10, 10, 5, 0, 0);
  hidden->current.bits &= ~kStateBitShown;
  GraphicObject* clear = Layer(Solid(10, 10, 0xFFFFFFFFu), 10, 10, 5, 20, 0);
  SetObjectAlpha(clear, 0, 0);
  GraphicObject* unknown = Layer(Solid(10, 10, 0xFFFFFFFFu), 10, 10, 5, 40, 0);
  unknown->drawMode = 0x20000;  // a shader word: not one of the eight kinds
  GraphicObject* turned = Layer(Solid(10, 10, 0xFF00FF00u), 10, 10, 5, 60, 0);
  SetObjectRotation(turned, 45, 0);  // drawn, but not turned
  RedrawScreen(0);
  for (int x : {5, 25, 45}) EXPECT_EQ(At(x, 5) & 0xFFFFFFu, 0u) << x;
  EXPECT_EQ(At(60, 0), kDrawnGreen);
  EXPECT_EQ(At(69, 9), kDrawnGreen);
}

TEST_F(SoftwareFrame, GlyphsComeAfterPriorities40And80) {
  static std::vector<std::pair<int, int>> calls;  // band, objects drawn before it
  calls.clear();
  std::vector<GraphicObject*> layers;
  for (int p : {3, 39, 40, 79, 80})
    layers.push_back(Layer(Solid(1, 1, 0xFFFFFFFFu), 1, 1, p, static_cast<float>(p), 0));
  const RenderHooks saved = g_RenderHooks;
  g_RenderHooks.drawTextSprites = [](int band, int, int map) {
    EXPECT_EQ(map, 0);
    int drawn = 0;
    for (int p : {3, 39, 40, 79, 80}) drawn += (g_SoftwareFrame->pixels[p] & 0xFFFFFF) ? 1 : 0;
    calls.emplace_back(band, drawn);
  };
  RedrawScreen(0);
  g_RenderHooks = saved;
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], std::make_pair(0, 2));
  EXPECT_EQ(calls[1], std::make_pair(1, 4));
}

TEST_F(SoftwareFrame, ObjectRangeFlattensOnlyItsPriorities) {
  Layer(Solid(4, 4, 0xFFFF0000u), 4, 4, 5, 0, 0);
  Layer(Solid(4, 4, 0xFF00FF00u), 4, 4, 20, 10, 0);
  RedrawScreen(0);
  DrawObjectRange(10, 30);
  EXPECT_EQ(At(1, 1) & 0xFFFFFFu, 0u);
  EXPECT_EQ(At(11, 1), kDrawnGreen);
}

TEST_F(SoftwareFrame, ColourLayersAreImagesOfTheirColour) {
  const uint32_t id = CreateColorScreenObject(0, 0x80FF0000u, 10, 0);
  ASSERT_NE(id, 0u);
  GraphicObject* o = FindObjectById(static_cast<int32_t>(id));
  ASSERT_NE(o->image, nullptr);
  RedrawScreen(0);
  EXPECT_EQ(At(640, 360), 0xFF7E0000u);  // a = (255 x 128) >> 8 = 127 over black
}

// --- transitions --------------------------------------------------------------

TEST_F(SoftwareFrame, CrossFadeBlendsTheCapturedFramesAndEndsOnTheNewOne) {
  GraphicObject* o = Layer(Solid(kW, 720, 0xFF0000FFu), kW, 720, 5, 0, 0);
  RedrawScreen(0);
  SetObjectAlpha(o, 0, 0);
  GraphicObject* red = Layer(Solid(kW, 720, 0xFFFF0000u), kW, 720, 6, 0, 0);
  const int32_t start = StartTransitionSoftware(4, 1000, 0);  // 4 draws as 1
  EXPECT_EQ(g_SoftwareTransition.kind, 1u);
  EXPECT_EQ(At(10, 10), kDrawnBlue);  // the old frame is shown again
  EXPECT_EQ(StepTransitionSoftware(start, start + 500), 0);
  const uint32_t mid = At(10, 10);
  EXPECT_NEAR(Chan(mid, 2), 127, 1);
  EXPECT_NEAR(Chan(mid, 0), 127, 1);
  EXPECT_EQ(StepTransitionSoftware(start, start + 1001), 1);
  FinishTransition();
  EXPECT_EQ(At(10, 10), kDrawnRed);
  // The shortest one still shows its first frame: only 0 ms ends at once.
  SetObjectAlpha(o, 255, 0);
  SetObjectAlpha(red, 0, 0);
  const int32_t brief = StartTransitionSoftware(1, 1, 0);
  EXPECT_EQ(StepTransitionSoftware(brief, brief), 0);
  EXPECT_EQ(At(10, 10), kDrawnRed);
  EXPECT_EQ(StepTransitionSoftware(brief, brief + 2), 1);
  FinishTransition();
  EXPECT_EQ(At(10, 10), kDrawnBlue);
  EXPECT_EQ(StepTransitionSoftware(StartTransitionSoftware(1, 0, 0), 0), 1);
  FinishTransition();
}

// A zoom cut short keeps the picture last shown: a transition started at
// once goes on from it, with no jump to the zoom's end.
TEST_F(SoftwareFrame, ATransitionAfterAZoomCutShortStartsFromThePictureLastShown) {
  for (uint32_t zoom : {6u, 7u}) {
    GraphicObject* blue = Layer(Solid(kW, 720, 0xFF0000FFu), kW, 720, 5, 0, 0);
    RedrawScreen(0);
    SetObjectAlpha(blue, 0, 0);
    Layer(Solid(kW, 720, 0xFFFF0000u), kW, 720, 6, 0, 0);
    const int32_t start = StartTransitionSoftware(zoom, 1000, 0);
    EXPECT_EQ(StepTransitionSoftware(start, start + 500), 0);
    const uint32_t shown = At(640, 360);
    EXPECT_NEAR(Chan(shown, 0), 127, 2) << zoom;
    EXPECT_NEAR(Chan(shown, 2), 127, 2) << zoom;
    FinishTransition();
    StartTransitionSoftware(1, 1000, 0);
    EXPECT_EQ(At(640, 360), shown) << zoom;
    FinishTransition();
    EXPECT_EQ(At(640, 360), kDrawnRed) << zoom;
    DestroyAllObjects();
  }
}

TEST_F(SoftwareFrame, SlidesAndBlindsComposeFromBothFrames) {
  GraphicObject* o = Layer(Solid(kW, 720, 0xFF0000FFu), kW, 720, 5, 0, 0);
  RedrawScreen(0);
  SetObjectAlpha(o, 0, 0);
  GraphicObject* green = Layer(Solid(kW, 720, 0xFF00FF00u), kW, 720, 6, 0, 0);
  int32_t start = StartTransitionSoftware(20, 720, 0);  // the new frame pushes the old one down
  StepTransitionSoftware(start, start + 100);
  EXPECT_EQ(At(10, 99), kDrawnGreen);
  EXPECT_EQ(At(10, 100), kDrawnBlue);
  EXPECT_EQ(At(10, 719), kDrawnBlue);
  FinishTransition();
  SetObjectAlpha(o, 255, 0);
  SetObjectAlpha(green, 0, 0);
  RedrawScreen(0);
  SetObjectAlpha(o, 0, 0);
  SetObjectAlpha(green, 255, 0);
  start = StartTransitionSoftware(2, 610, 0);
  EXPECT_EQ(g_SoftwareTransition.stepCount, 61);
  // After one step the first blind has grown two lines from the top and the
  // second one line at 16.
  StepTransitionSoftware(start, start + 10);
  const int rows[] = {0, 1, 2, 15, 16, 17};
  const bool fresh[] = {true, true, false, false, true, false};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(At(10, rows[i]), fresh[i] ? kDrawnGreen : kDrawnBlue) << "row " << rows[i];
  StepTransitionSoftware(start, start + 600);  // 60 steps: every row is new
  EXPECT_EQ(At(10, 700), kDrawnGreen);
  FinishTransition();
}

// Every pixel of a slide a quarter of the way: the old frame pushed by n
// lines or columns, the new one coming in behind it.
TEST_F(SoftwareFrame, SlidesMoveEveryLineOfBothFrames) {
  constexpr int kH = kScreenHeight;
  // No two pixels of either picture alike, nor any pixel in both.
  auto unique = [](uint32_t flip) {
    std::vector<uint32_t> px(static_cast<size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        px[static_cast<size_t>(y) * kW + x] = 0xFF000000u | (static_cast<uint32_t>((x >> 8) | ((y >> 8) << 4)) << 16) |
                                              (static_cast<uint32_t>(y & 0xFF) << 8) | static_cast<uint32_t>(x & 0xFF);
    for (uint32_t& p : px) p ^= flip;
    return px;
  };
  GraphicObject* oldLayer = Layer(unique(0), kW, kH, 5, 0, 0);
  GraphicObject* newLayer = Layer(unique(0x00FFFFFFu), kW, kH, 6, 0, 0);
  auto frame = [] { return std::vector<uint32_t>(g_SoftwareFrame->pixels, g_SoftwareFrame->pixels + kW * kH); };
  for (uint32_t kind : {20u, 21u, 22u, 23u}) {
    SetObjectAlpha(oldLayer, 255, 0);
    SetObjectAlpha(newLayer, 0, 0);
    RedrawScreen(0);
    const std::vector<uint32_t> before = frame();
    SetObjectAlpha(oldLayer, 0, 0);
    SetObjectAlpha(newLayer, 255, 0);
    const int32_t start = StartTransitionSoftware(kind, 1000, 0);
    const int n = (g_SoftwareTransition.stepCount * 250 + 500) / 1000;
    ASSERT_GT(n, 0) << kind;
    StepTransitionSoftware(start, start + 250);
    const std::vector<uint32_t> mid = frame();
    StepTransitionSoftware(start, start + 1001);
    FinishTransition();
    const std::vector<uint32_t> after = frame();
    ASSERT_NE(before[0], after[0]) << kind;
    int wrong = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        auto at = [](const std::vector<uint32_t>& f, int fx, int fy) { return f[static_cast<size_t>(fy) * kW + fx]; };
        uint32_t want = 0;
        switch (kind) {
          case 20: want = y < n ? at(after, x, y + kH - n) : at(before, x, y - n); break;
          case 21: want = y < kH - n ? at(before, x, y + n) : at(after, x, y - (kH - n)); break;
          case 22: want = x < n ? at(after, x + kW - n, y) : at(before, x - n, y); break;
          default: want = x < kW - n ? at(before, x + n, y) : at(after, x - (kW - n), y); break;
        }
        if (at(mid, x, y) == want) continue;
        if (wrong++ == 0) {
          firstX = x;
          firstY = y;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << "kind " << kind << ", first at " << firstX << ", " << firstY;
  }
}

TEST_F(SoftwareFrame, FadeFromColourThinsItsLayer) {
  Layer(Solid(kW, 720, 0xFF00FF00u), kW, 720, 5, 0, 0);
  const int32_t start = StartFadeFromColorSoftware(1, 1000, 0x000000FFu);
  ASSERT_NE(g_SoftwareTransition.layer, nullptr);
  EXPECT_EQ(g_SoftwareTransition.layer->priority, 33);
  StepTransitionSoftware(start, start);
  EXPECT_EQ(At(5, 5), kDrawnBlue);  // the colour layer at 255
  StepTransitionSoftware(start, start + 1000);
  EXPECT_EQ(At(5, 5), kDrawnGreen);
  FinishTransition();
  EXPECT_EQ(g_SoftwareTransition.layer, nullptr);
}

// A frame step seldom lands on a fade's last millisecond: whatever step was
// drawn last, the frame the fade ends on shows its colour layer at its end
// value, and the fade from a colour ends on the scene itself.
TEST_F(SoftwareFrame, AColourFadeEndsOnItsEndValueWhateverStepCameLast) {
  Layer(Solid(kW, 720, 0xFFFF00FFu), kW, 720, 5, 0, 0);
  struct Case {
    bool toColour;
    int32_t lastStep;
    uint32_t end;
  };
  const Case cases[] = {{true, 990, 0xFF000000u},
                        {true, 984, 0xFF000000u},
                        {false, 990, Drawn(0xFFFF00FFu)},
                        {false, 984, Drawn(0xFFFF00FFu)}};
  for (const Case& c : cases) {
    RedrawScreen(0);
    const int32_t start = c.toColour ? StartFadeToColorSoftware(1, 1000, 0) : StartFadeFromColorSoftware(1, 1000, 0);
    EXPECT_EQ(StepTransitionSoftware(start, start + c.lastStep), 0);
    EXPECT_NE(At(5, 5), c.end) << c.toColour << " " << c.lastStep;  // not there yet
    EXPECT_EQ(StepTransitionSoftware(start, start + 1007), 1);
    FinishTransition();
    EXPECT_EQ(At(5, 5), c.end) << c.toColour << " " << c.lastStep;
    EXPECT_EQ(At(1279, 719), c.end) << c.toColour << " " << c.lastStep;
    EXPECT_EQ(g_SoftwareTransition.layer, nullptr);
  }
}

// Every kind with a software picture starts on the old frame and ends on the
// new one; the others (and the kinds mapped to the cross-fade) run as well.
TEST_F(SoftwareFrame, EachKindRunsFromTheOldFrameToTheNewOne) {
  GraphicObject* blue = Layer(Solid(kW, 720, 0xFF0000FFu), kW, 720, 5, 0, 0);
  GraphicObject* green = Layer(Solid(kW, 720, 0xFF00FF00u), kW, 720, 6, 0, 0);
  const uint32_t kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20, 21, 22, 23};
  const int probes[][2] = {{1, 1}, {639, 359}, {1279, 719}, {100, 650}, {1200, 30}};
  for (uint32_t kind : kinds) {
    SetObjectAlpha(blue, 255, 0);
    SetObjectAlpha(green, 0, 0);
    RedrawScreen(0);  // the old scene is shown
    SetObjectAlpha(blue, 0, 0);
    SetObjectAlpha(green, 255, 0);
    const int32_t start = StartTransitionSoftware(kind, 1000, 0);
    StepTransitionSoftware(start, start);
    for (const auto& p : probes) EXPECT_EQ(At(p[0], p[1]), kDrawnBlue) << "kind " << kind << " at the start";
    StepTransitionSoftware(start, start + 1000);
    for (const auto& p : probes) EXPECT_EQ(At(p[0], p[1]), kDrawnGreen) << "kind " << kind << " at the end";
    EXPECT_EQ(StepTransitionSoftware(start, start + 1001), 1);
    FinishTransition();
    EXPECT_EQ(g_SoftwareTransition.kind, 0u);
  }
}

// A kind without a software picture of its own ends on the scene as it is
// now: not on a frame a transition before it captured, nor on the scene as
// it was when it started.
TEST_F(SoftwareFrame, KindsWithoutAPictureEndOnTheCurrentScene) {
  GraphicObject* red = Layer(Solid(kW, 720, 0xFFFF0000u), kW, 720, 5, 0, 0);
  GraphicObject* blue = Layer(Solid(kW, 720, 0xFF0000FFu), kW, 720, 6, 0, 0);
  GraphicObject* green = Layer(Solid(kW, 720, 0xFF00FF00u), kW, 720, 7, 0, 0);
  auto show = [&](GraphicObject* shown) {
    for (GraphicObject* o : {red, blue, green}) SetObjectAlpha(o, o == shown ? 255 : 0, 0);
  };
  for (uint32_t kind : {0u, 24u, 30u, 14u, 1001u}) {
    show(red);
    RedrawScreen(0);
    show(blue);
    int32_t start = StartTransitionSoftware(1, 100, 0);  // captures blue as its new frame
    StepTransitionSoftware(start, start + 100);
    FinishTransition();
    ASSERT_EQ(At(10, 10), kDrawnBlue);
    start = StartTransitionSoftware(kind, 1000, 0);
    show(green);
    EXPECT_EQ(StepTransitionSoftware(start, start + 500), 0) << kind;
    EXPECT_EQ(StepTransitionSoftware(start, start + 1001), 1) << kind;
    FinishTransition();
    EXPECT_EQ(At(10, 10), kDrawnGreen) << "kind " << kind;
    EXPECT_EQ(At(1270, 710), kDrawnGreen) << "kind " << kind;
  }
}

TEST_F(SoftwareFrame, PresentingWithoutAWindowDoesNothing) {
  Layer(Solid(4, 4, 0xFFFF0000u), 4, 4, 5, 0, 0);
  RedrawScreen(0);
  PresentScreen(0);
  RepaintScreenRect(Rect{0, 0, 10, 10});
  EXPECT_EQ(At(1, 1), kDrawnRed);
}

// --- both back-ends -------------------------------------------------------------

// Draws the scene on one back-end and returns the frame.
std::vector<uint32_t> DrawOn(uint32_t mode, const std::function<void()>& build) {
  setenv("LP_NUM_THREADS", "0", 0);
  ReleaseSystemData();
  g_PConfigFlags = 0x40;
  std::vector<uint32_t> frame;
  if (InitGraphics(0, "test", mode) != 1) {
    ADD_FAILURE() << "back-end " << mode << " did not start";
    return frame;
  }
  build();
  RedrawScreen(0);
  if (mode == kModeDevice) {
    frame = gltest::ReadBack(0, 0, kW, kScreenHeight);
  } else {
    frame.assign(g_SoftwareFrame->pixels, g_SoftwareFrame->pixels + static_cast<size_t>(kW) * kScreenHeight);
  }
  ShutdownGraphics();
  g_RenderBackend = 0;
  return frame;
}

struct Diff {
  int worst = 0;
  int x = -1, y = -1;
};

Diff Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int x0, int y0, int x1, int y1) {
  Diff d;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const size_t i = static_cast<size_t>(y) * kW + x;
      for (int c = 0; c < 3; ++c) {
        const int v = std::abs(Chan(a[i], c) - Chan(b[i], c));
        if (v > d.worst) d = Diff{v, x, y};
      }
    }
  }
  return d;
}

TEST(BothBackEnds, LayersWithAlphaAndTintMatch) {
  auto build = [](bool tint) {
    return [tint] {
      Layer(Gradient(320, 180), 320, 180, 5, 40, 30);
      GraphicObject* over = Layer(Gradient(200, 120, 3), 200, 120, 6, 100, 60);
      SetObjectAlpha(over, 180, 0);
      GraphicObject* tinted = Layer(Gradient(100, 100), 100, 100, 7, 600, 100);
      if (tint) SetObjectColor(tinted, 255, 64, 0, 0);
      CreateColorScreenObject(0, 0x60FFFFFFu, 8, 0);
    };
  };
  const std::vector<uint32_t> device = DrawOn(kModeDevice, build(false));
  const std::vector<uint32_t> software = DrawOn(kModeSoftware, build(true));
  ASSERT_EQ(device.size(), software.size());
  // Integer >> 8 arithmetic against the device's rounding: up to two steps
  // a blend, and the picture is at most three blends deep.
  const Diff d = Compare(device, software, 0, 0, kW, kScreenHeight);
  EXPECT_LE(d.worst, 6) << "at " << d.x << "," << d.y;
  const Diff single = Compare(device, software, 40, 30, 100, 60);  // the gradient under the white veil only
  EXPECT_LE(single.worst, 4) << "at " << single.x << "," << single.y;
}

TEST(BothBackEnds, ZoomedLayersDifferOnlyByResampling) {
  auto build = [] {
    GraphicObject* o = Layer(Gradient(64, 48), 64, 48, 5, 300, 200);
    SetObjectPivot(o, 10, 10);
    SetObjectZoomXY(o, 250, 150, 0);
  };
  const std::vector<uint32_t> device = DrawOn(kModeDevice, build);
  const std::vector<uint32_t> software = DrawOn(kModeSoftware, build);
  ASSERT_EQ(device.size(), software.size());
  // Both cover (300 + 10 - 25, 200 + 10 - 15) to 160 x 72 further; away from
  // the edges the two filters differ by less than a source pixel's step.
  const int left = 285, top = 195, right = left + 160, bottom = top + 72;
  const Diff inside = Compare(device, software, left + 3, top + 3, right - 3, bottom - 3);
  EXPECT_LE(inside.worst, 8) << "at " << inside.x << "," << inside.y;
  const Diff outside = Compare(device, software, 0, 0, kW, top - 2);
  EXPECT_EQ(outside.worst, 0);
  EXPECT_EQ(Chan(software[static_cast<size_t>(top + 10) * kW + left - 1], 2), 0);
  EXPECT_GT(Chan(software[static_cast<size_t>(top + 10) * kW + left + 1], 0), 0);
}

// The first and last columns and rows a layer covers (colour channel red or
// green above 8), -1 when it covers none.
struct Cover {
  int left = -1, right = -1, top = -1, bottom = -1;
  bool operator==(const Cover&) const = default;
};

Cover Covered(const std::vector<uint32_t>& frame, int x0, int y0, int x1, int y1) {
  Cover c;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = frame[static_cast<size_t>(y) * kW + x];
      if (Chan(p, 2) <= 8 && Chan(p, 1) <= 8) continue;
      if (c.left < 0 || x < c.left) c.left = x;
      if (x > c.right) c.right = x;
      if (c.top < 0) c.top = y;
      c.bottom = y;
    }
  }
  return c;
}

std::ostream& operator<<(std::ostream& out, const Cover& c) {
  return out << "(" << c.left << ", " << c.top << ") to (" << c.right << ", " << c.bottom << ")";
}

// Fractional positions go to the same pixels on both back-ends: a layer at
// 300.6 starts at 301, one at 500.4 at 500 and one at 300.5 at 300.
TEST(BothBackEnds, FractionalPositionsCoverTheSamePixels) {
  auto build = [] {
    Layer(Solid(40, 20, 0xFFFF0000u), 40, 20, 5, 300.6f, 200.4f);
    Layer(Solid(40, 20, 0xFF00FF00u), 40, 20, 5, 500.4f, 300.5f);
  };
  const std::vector<uint32_t> device = DrawOn(kModeDevice, build);
  const std::vector<uint32_t> software = DrawOn(kModeSoftware, build);
  ASSERT_EQ(device.size(), software.size());
  for (int x0 : {250, 450}) {
    const Cover d = Covered(device, x0, 150, x0 + 150, 350), s = Covered(software, x0, 150, x0 + 150, 350);
    EXPECT_EQ(d, s) << "device " << d << ", software " << s;
  }
  EXPECT_EQ(Covered(software, 250, 150, 400, 250), (Cover{301, 340, 200, 219}));
  EXPECT_EQ(Covered(software, 450, 250, 600, 350), (Cover{500, 539, 300, 319}));
}

// A reduced layer covers the pixel centres its quad covers on the device,
// wherever its edges fall between two pixels.
TEST(BothBackEnds, ReducedLayersCoverTheSamePixels) {
  struct Case {
    int zoom;
    float x, y;
  };
  const Case cases[] = {{37, 20, 20}, {37, 20.5f, 20.3f}, {37, 21.7f, 20.6f},
                        {50, 20, 20}, {50, 20.5f, 20.5f}, {50, 20.2f, 20.8f},
                        {61, 20, 20}, {61, 20.5f, 20.4f}, {61, 20.9f, 20.1f}};
  constexpr int kCell = 240, kSide = 333, kTall = 257;
  auto build = [&] {
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      const float x = static_cast<float>(kCell * static_cast<int>(i % 5)) + c.x;
      const float y = static_cast<float>(kCell * static_cast<int>(i / 5)) + c.y;
      GraphicObject* o = Layer(Solid(kSide, kTall, 0xFFFF0000u), kSide, kTall, 5, x, y);
      SetObjectPivot(o, 0, 0);
      SetObjectZoom(o, static_cast<float>(c.zoom), 0);
    }
  };
  const std::vector<uint32_t> device = DrawOn(kModeDevice, build);
  const std::vector<uint32_t> software = DrawOn(kModeSoftware, build);
  ASSERT_EQ(device.size(), software.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const int x0 = kCell * static_cast<int>(i % 5), y0 = kCell * static_cast<int>(i / 5);
    const Cover d = Covered(device, x0, y0, x0 + kCell, y0 + kCell);
    const Cover s = Covered(software, x0, y0, x0 + kCell, y0 + kCell);
    EXPECT_NE(d.left, -1) << i;
    EXPECT_EQ(d, s) << cases[i].zoom << "% at " << cases[i].x << "," << cases[i].y << ": device " << d << ", software "
                    << s;
  }
}

// A mirrored zoom draws the picture turned about its pivot on both.
TEST(BothBackEnds, AMirroredZoomDrawsTheMirroredPicture) {
  auto build = [] {
    GraphicObject* o = Layer(Gradient(64, 48), 64, 48, 5, 300, 200);
    SetObjectPivot(o, 16, 0);
    SetObjectZoomXY(o, -100, 100, 0);
  };
  const std::vector<uint32_t> device = DrawOn(kModeDevice, build);
  const std::vector<uint32_t> software = DrawOn(kModeSoftware, build);
  ASSERT_EQ(device.size(), software.size());
  const Cover d = Covered(device, 0, 0, kW, kScreenHeight), s = Covered(software, 0, 0, kW, kScreenHeight);
  EXPECT_EQ(d, s) << "device " << d << ", software " << s;
  EXPECT_EQ(s, (Cover{268, 331, 200, 247}));
  const Diff inside = Compare(device, software, 269, 201, 331, 247);
  EXPECT_LE(inside.worst, 8) << "at " << inside.x << "," << inside.y;
  // Red grows to the left.
  EXPECT_GT(Chan(software[static_cast<size_t>(220) * kW + 270], 2), 200);
  EXPECT_LT(Chan(software[static_cast<size_t>(220) * kW + 330], 2), 40);
}

// A zoomed layer that shows part of its picture takes its edge pixels from
// the picture, as the device's filter does, not from transparent ones.
TEST(BothBackEnds, AZoomWithASourceOffsetKeepsThePicturesEdge) {
  auto build = [] {
    GraphicObject* o = Layer(Gradient(64, 48), 64, 48, 5, 300, 200);
    SetObjectSourceOffset(o, 16, 8, 0);
    SetObjectZoomXY(o, 200, 200, 0);
  };
  const std::vector<uint32_t> device = DrawOn(kModeDevice, build);
  const std::vector<uint32_t> software = DrawOn(kModeSoftware, build);
  ASSERT_EQ(device.size(), software.size());
  const Cover d = Covered(device, 0, 0, kW, kScreenHeight), s = Covered(software, 0, 0, kW, kScreenHeight);
  EXPECT_EQ(d, s) << "device " << d << ", software " << s;
  const Diff all = Compare(device, software, 300, 200, 300 + 128, 200 + 96);
  EXPECT_LE(all.worst, 8) << "at " << all.x << "," << all.y;
}

// Each kind over a grey ramp. Multiply, screen, additive and the plain blend
// are the same pictures on both back-ends; dodge, inversion, the saturated
// add and the subtraction are the software back-end's own arithmetic, which
// the device's blend pairs only approach.
TEST(BothBackEnds, BlendKinds) {
  constexpr uint32_t kSource = 0xFF80C040u;
  auto build = [] {
    std::vector<uint32_t> ramp(static_cast<size_t>(256) * 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 256; ++x) ramp[static_cast<size_t>(y) * 256 + x] = 0xFF000000u | (x * 0x010101u);
    for (int kind = 0; kind < 8; ++kind) {
      Layer(ramp, 256, 16, 5, 0, static_cast<float>(20 * kind));
      GraphicObject* o = Layer(Solid(256, 16, kSource), 256, 16, 6, 0, static_cast<float>(20 * kind));
      o->drawMode = static_cast<uint32_t>(kind);
    }
  };
  const std::vector<uint32_t> device = DrawOn(kModeDevice, build);
  const std::vector<uint32_t> software = DrawOn(kModeSoftware, build);
  ASSERT_EQ(device.size(), software.size());
  const bool same[8] = {true, true, true, false, false, false, false, true};
  for (int kind = 0; kind < 8; ++kind) {
    const int y = 20 * kind + 8;
    for (int x = 0; x < 256; x += 5) {
      // The ramp itself went through the plain blend first.
      const uint32_t d = Drawn(0xFF000000u | (static_cast<uint32_t>(x) * 0x010101u));
      const uint32_t sw = software[static_cast<size_t>(y) * kW + x];
      EXPECT_EQ(sw, BlendPixelSoftware(kind, d, kSource, 255)) << "kind " << kind << " x " << x;
      if (!same[kind]) continue;
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(Chan(device[static_cast<size_t>(y) * kW + x], c), Chan(sw, c), 4) << "kind " << kind << " x " << x;
    }
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graphics/display_pixels.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "graphics/screen_map.h"
#include "platform/gl_context.h"
#include "platform/gl_device.h"
#include "support/renderer_fixture.h"
#include "support/result_digests.h"
#include "system_data/settings.h"

namespace {

using rendertest::NearRgb;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;

// 300 x 200: red left of x 150, green from there. Bordered tiles of 256
// with a step of 254 make it two tiles wide.
std::vector<uint32_t> SplitImage() {
  std::vector<uint32_t> px(300 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) px[y * 300 + x] = x < 150 ? kRed : kGreen;
  }
  return px;
}

uint32_t Grey(uint32_t argb) {
  const float r = ((argb >> 16) & 0xFF) / 255.0f, g = ((argb >> 8) & 0xFF) / 255.0f, b = (argb & 0xFF) / 255.0f;
  const int y = static_cast<int>(std::lround((0.299f * r + 0.587f * g + 0.114f * b) * 255.0f));
  return 0xFF000000u | (y << 16) | (y << 8) | y;
}

class Scene : public rendertest::Renderer {
 protected:
  // Screen point of an image pixel of the zoomed layer (zoom 200 about (0, 0)).
  static int ScreenX(int ix) { return 10 + 2 * ix; }
  static int ScreenY(int iy) { return 20 + 2 * iy; }

  void BuildScene() {
    image = ImageLayer(5, 300, 200, SplitImage(), 10, 20);
    ASSERT_GE(image->quadCount, 2);
    image->current.pivotX = image->current.pivotY = 0;
    image->current.zoomX = image->current.zoomY = 200.0f;
    colour = ColourLayer(40, 100, 50, 0x80FF0000u, 700, 500);
  }
  GraphicObject* image = nullptr;
  GraphicObject* colour = nullptr;
};

TEST_F(Scene, ZoomedTiledImageAndColourQuad) {
  BuildScene();
  RedrawScreen(0);
  EXPECT_TRUE(NearRgb(Pixel(ScreenX(40), ScreenY(50)), kRed, 2));
  EXPECT_TRUE(NearRgb(Pixel(ScreenX(200), ScreenY(150)), kGreen, 2));
  // Across the tile seam (image x 254) the picture goes on without a gap.
  for (int ix : {252, 253, 254, 255, 256}) EXPECT_TRUE(NearRgb(Pixel(ScreenX(ix), ScreenY(100)), kGreen, 2)) << ix;
  // The image ends at 10 + 600 and 20 + 400.
  EXPECT_TRUE(NearRgb(Pixel(ScreenX(300) + 2, ScreenY(100)), 0, 0));
  EXPECT_TRUE(NearRgb(Pixel(ScreenX(100), ScreenY(200) + 2), 0, 0));
  // Half-transparent red over the cleared black: 255 * 128 / 255.
  EXPECT_TRUE(NearRgb(Pixel(750, 525), 0xFF800000u, 2));
  EXPECT_TRUE(NearRgb(Pixel(699, 525), 0, 0));
  EXPECT_TRUE(NearRgb(Pixel(800, 525), 0, 0));
  EXPECT_TRUE(testing_support::ScreenMatches("tests/graphics/screen_digests.txt", "the zoomed picture and the quad"));
}

// Puts the window and its mode back however a test ends.
struct WindowedAfterwards {
  int32_t mode = g_FullscreenMode;
  ~WindowedAfterwards() {
    g_FullscreenMode = mode;
    SetFullScreenSetting(false);
  }
};

// The screen pixel showing a game point, wherever full screen puts it.
uint32_t PixelAtGamePoint(int x, int y) {
  float sx = static_cast<float>(x), sy = static_cast<float>(y);
  MapPointToScreen(&sx, &sy);
  return gltest::ReadPixel(static_cast<int>(sx), static_cast<int>(sy));
}

TEST_F(Scene, GreyFilterOverTheLayersBelowIt) {
  WindowedAfterwards windowed;
  g_FullscreenMode = 2;
  for (bool fullscreen : {false, true}) {
    SetFullScreenSetting(fullscreen);
    ASSERT_EQ(ResetDisplayDevice(1), 1) << fullscreen;
    for (bool direct : {true, false}) {
      // A second grey filter whose capture opens after the first's and
      // whose wrapper closes after it: the two overlap without nesting.
      for (bool overlapping : {false, true}) {
        SCOPED_TRACE(testing::Message() << "fullscreen " << fullscreen << " direct " << direct << " overlapping "
                                        << overlapping);
        BuildScene();
        GraphicObject* captures[2] = {FilterPair(33, 0x60508)->chainedSuccessor, nullptr};
        if (overlapping) captures[1] = FilterPair(36, 0x60508, 3)->chainedSuccessor;
        for (GraphicObject* capture : captures) {
          if (capture && !direct) capture->image->flags &= ~kImageDrawnDirectly;
        }
        RedrawScreen(0);
        EXPECT_TRUE(NearRgb(PixelAtGamePoint(ScreenX(40), ScreenY(50)), Grey(kRed), 2));
        EXPECT_TRUE(NearRgb(PixelAtGamePoint(ScreenX(200), ScreenY(150)), Grey(kGreen), 2));
        // The colour layer lies above the filters and keeps its colour, in
        // its place on the full-screen picture too.
        EXPECT_TRUE(NearRgb(PixelAtGamePoint(750, 525), 0xFF800000u, 2));
        EXPECT_TRUE(NearRgb(PixelAtGamePoint(690, 525), 0, 0));
        EXPECT_EQ(g_ScreenMapSuspendCount, 0);
        DestroyAllObjects();
      }
    }
  }
}

// A fade shows every step of it, down to the faintest: a white layer over
// the cleared black is as bright as its alpha.
TEST_F(Scene, AFadedLayerShowsAtEveryStepOfItsAlpha) {
  std::vector<uint32_t> white(64 * 64, 0xFFFFFFFFu);
  GraphicObject* o = ImageLayer(5, 64, 64, white, 100, 100);
  for (int32_t alpha : {255, 128, 2, 1, 0}) {
    SetObjectAlpha(o, alpha, 0);
    RedrawScreen(0);
    const uint32_t grey = static_cast<uint32_t>(alpha) * 0x010101u;
    EXPECT_TRUE(NearRgb(Pixel(132, 132), grey, alpha > 2 ? 1 : 0)) << alpha;
  }
}

// The tall test picture: red counts the row within its 256, green the 256
// block (never below 64, so black always tells), blue a fifth of the column.
constexpr int kTallW = 1280, kTallH = 16384;
uint32_t TallPixel(int x, int y) {
  return 0xFF000000u | static_cast<uint32_t>((y & 0xFF) << 16) | static_cast<uint32_t>((64 + (y >> 8)) << 8) |
         static_cast<uint32_t>(x / 5);
}

// Whether each channel lies within one of the range the tall picture takes
// over image columns x0-x1 and rows y0-y1 (what filtering may blend).
bool WithinTallRange(uint32_t got, int x0, int x1, int y0, int y1) {
  auto near = [](int v, int lo, int hi) { return v >= lo - 1 && v <= hi + 1; };
  const int r = static_cast<int>((got >> 16) & 0xFF), g = static_cast<int>((got >> 8) & 0xFF),
            b = static_cast<int>(got & 0xFF);
  const bool oneBlock = (y0 >> 8) == (y1 >> 8);
  return near(r, oneBlock ? (y0 & 0xFF) : 0, oneBlock ? (y1 & 0xFF) : 255) && near(g, 64 + (y0 >> 8), 64 + (y1 >> 8)) &&
         near(b, x0 / 5, x1 / 5);
}

// Where a layer of the tall picture stands: position, pivot, zoom and turn.
struct TallPose {
  const char* name;
  float x, y, pivotX, pivotY, zoom, turn;
};

// Screen rows read back one by one against the image point each shows; "first"
// names the first wrong one.
int WrongTallPixels(const TallPose& p, const std::vector<uint32_t>& screen, std::string* first) {
  const double a = p.turn * 3.14159265358979 / 180.0, c = std::cos(a), sn = std::sin(a);
  const double zoom = p.zoom / 100.0, reach = 1.5 / zoom;
  int wrong = 0;
  for (int y = 1; y < 720; y += 7) {
    const uint32_t* row = screen.data() + static_cast<size_t>(y) * kTallW;
    for (int x = 2; x < kTallW; x += 11) {
      // Undo the turn, then the zoom, about the pivot.
      const double dx = x + 0.5 - p.x - p.pivotX, dy = y + 0.5 - p.y - p.pivotY;
      const double u = p.pivotX + (c * dx - sn * dy) / zoom, v = p.pivotY + (sn * dx + c * dy) / zoom;
      const bool inside = u > reach && u < kTallW - reach && v > reach && v < kTallH - reach;
      const bool outside = u < -reach || u > kTallW + reach || v < -reach || v > kTallH + reach;
      if (!inside && !outside) continue;  // on the picture's edge
      const bool right = inside ? WithinTallRange(row[x], static_cast<int>(u - reach), static_cast<int>(u + reach),
                                                  static_cast<int>(v - reach), static_cast<int>(v + reach))
                                : NearRgb(row[x], 0xFF000000u, 0);
      if (!right && wrong++ == 0) *first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(row[x]);
    }
  }
  return wrong;
}

// A picture taller than the device's largest texture has a texture a tile,
// more of them than a layer has quads: far down the picture (and at its
// end, where the screen shows nothing below it) it still shows whole, and
// so it does when the layer is moved, zoomed out or turned instead.
TEST_F(Scene, APictureLargerThanTheLargestTextureShowsWholeAtAnyOffset) {
  std::vector<uint32_t> px(static_cast<size_t>(kTallW) * kTallH);
  for (int y = 0; y < kTallH; ++y) {
    for (int x = 0; x < kTallW; ++x) px[static_cast<size_t>(y) * kTallW + x] = TallPixel(x, y);
  }
  const TallPose poses[] = {
      {"moved up 10300", 0, -10300, 640, 8192, 100, 0},
      {"moved up 15000", 0, -15000, 640, 8192, 100, 0},
      {"zoomed to 4% about its corner", 0, 0, 0, 0, 4, 0},
      {"turned a quarter about its centre", -2448, -8112, 640, 8192, 100, 90},
      {"turned 30 degrees about its corner", -5914, -9712, 0, 0, 100, 30},
      {"zoomed to 30% and turned 200 degrees", 391, -6759, 640, 8192, 30, 200},
  };
  const int saved = g_MaxTextureSize;
  for (int largest : {16384, 8192, 4096}) {
    g_MaxTextureSize = largest;
    GraphicObject* o = ImageLayer(5, kTallW, kTallH, px, 0, 0);
    ASSERT_NE(o, nullptr);
    ASSERT_GT(o->image->textureCount, kMaxObjectQuads) << largest;
    for (int offset : {7000, 15684}) {
      SetObjectSourceOffset(o, 0, offset, 0);
      RedrawScreen(0);
      std::string first;
      const TallPose shifted{"source offset", 0, static_cast<float>(-offset), 0, 0, 100, 0};
      EXPECT_EQ(WrongTallPixels(shifted, ReadBack(0, 0, kTallW, 720), &first), 0)
          << "largest texture " << largest << ", offset " << offset << ", first at " << first;
    }
    SetObjectSourceOffset(o, 0, 0, 0);
    for (const TallPose& p : poses) {
      SetObjectPosition(o, p.x, p.y, 0);
      SetObjectPivot(o, p.pivotX, p.pivotY);
      SetObjectZoom(o, p.zoom, 0);
      SetObjectRotation(o, p.turn, 0);
      RedrawScreen(0);
      std::string first;
      EXPECT_EQ(WrongTallPixels(p, ReadBack(0, 0, kTallW, 720), &first), 0)
          << "largest texture " << largest << ", " << p.name << ", first at " << first;
    }
    DeleteAllObjects();
    RedrawScreen(0);
    RedrawScreen(0);
  }
  g_MaxTextureSize = saved;
}

TEST_F(Scene, RepeatedImageFillsTheRowFromItsStart) {
  // 300 wide at x 100: copies start at -200, then 100, 400, 700, 1000.
  GraphicObject* o = ImageLayer(5, 300, 8, SplitImage(), 100, 300);
  o->repeat = 1;
  RedrawScreen(0);
  struct Probe {
    int x;
    uint32_t colour;
  };
  const Probe probes[] = {{20, kGreen}, {120, kRed}, {300, kGreen}, {450, kRed}, {1120, kRed}, {1270, kGreen}};
  for (const Probe& p : probes) EXPECT_TRUE(NearRgb(Pixel(p.x, 304), p.colour, 2)) << p.x;
}

TEST_F(Scene, WaveShiftsTheRowsByItsSine) {
  // Phase a quarter turn and no step: every row moves sin(pi / 2) * 10 right.
  std::vector<uint32_t> red(64 * 16, kRed);
  GraphicObject* o = ImageLayer(5, 64, 16, red, 100, 300);
  o->current.wave.active = 1;
  o->current.wave.amplitude = 10.0f;
  o->current.wave.phase = 1.5707963f;
  for (int map : {1, 0}) {  // strips on the screen, one line a row in game coordinates
    RenderFrame(0, 1, map);
    for (int row : {300, 307, 315}) {
      EXPECT_TRUE(NearRgb(Pixel(108, row), 0, 0)) << map << " " << row;
      EXPECT_TRUE(NearRgb(Pixel(112, row), kRed, 2)) << map << " " << row;
      EXPECT_TRUE(NearRgb(Pixel(172, row), kRed, 2)) << map << " " << row;
      EXPECT_TRUE(NearRgb(Pixel(176, row), 0, 0)) << map << " " << row;
    }
    EXPECT_TRUE(NearRgb(Pixel(140, 317), 0, 0)) << map;
  }
}

// A wave over a picture drawn a texture a tile (wider than the device's
// largest texture): each row of every tile moves by the same sine, so the
// picture stays whole across the seams.
TEST_F(Scene, AWaveMovesEachRowWholeAcrossTheTiles) {
  constexpr float kStep = 3.14159265f / 16;
  const int saved = g_MaxTextureSize;
  g_MaxTextureSize = 256;
  GraphicObject* o = ImageLayer(5, 300, 16, std::vector<uint32_t>(300 * 16, kRed), 100, 300);
  g_MaxTextureSize = saved;
  ASSERT_GE(o->image->textureCount, 2);
  o->current.wave.active = 1;
  o->current.wave.amplitude = 10.0f;
  o->current.wave.phase = 1.5707963f;
  o->current.wave.step = kStep;
  for (int map : {1, 0}) {
    RenderFrame(0, 1, map);
    for (int row : {0, 4, 8, 15}) {
      const int shift = static_cast<int>(std::lround(10.0f * std::sin(1.5707963f + kStep * row)));
      const int y = 300 + row;
      EXPECT_TRUE(NearRgb(Pixel(100 + shift - 3, y), 0, 0)) << map << " " << row;
      EXPECT_TRUE(NearRgb(Pixel(100 + shift + 2, y), kRed, 2)) << map << " " << row;
      EXPECT_TRUE(NearRgb(Pixel(400 + shift - 3, y), kRed, 2)) << map << " " << row;
      EXPECT_TRUE(NearRgb(Pixel(400 + shift + 2, y), 0, 0)) << map << " " << row;
    }
  }
}

TEST_F(Scene, DrawObjectRangeDrawsOnlyTheWindow) {
  BuildScene();
  DrawObjectRange(0, 10);
  EXPECT_TRUE(NearRgb(Pixel(ScreenX(40), ScreenY(50)), kRed, 2));
  EXPECT_TRUE(NearRgb(Pixel(750, 525), 0, 0));
  DrawObjectRange(11, 50);
  EXPECT_TRUE(NearRgb(Pixel(ScreenX(40), ScreenY(50)), 0, 0));
  EXPECT_TRUE(NearRgb(Pixel(750, 525), 0xFF800000u, 2));
}

TEST_F(Scene, ThumbnailIsTheScaledScene) {
  BuildScene();
  ASSERT_EQ(DrawThumbnailObjects(320, 180), 1);
  // A quarter of the size: the image's red part at (10 + 2 * 40) / 4.
  EXPECT_TRUE(NearRgb(Pixel((10 + 80) / 4, (20 + 100) / 4), kRed, 4));
  EXPECT_TRUE(NearRgb(Pixel((10 + 400) / 4, (20 + 300) / 4), kGreen, 4));
  // Priority 40 and above stay out of thumbnails.
  EXPECT_TRUE(NearRgb(Pixel(750 / 4, 525 / 4), 0, 0));
}

TEST_F(Scene, SameFrameAfterADeviceLoss) {
  BuildScene();
  FilterPair(33, 0x60508);
  RedrawScreen(0);
  const std::vector<uint32_t> before = ReadBack(0, 0, 1280, 720);
  platform::gpu::SimulateDeviceLoss();
  EXPECT_EQ(HandleDeviceLost(0), 0);  // still lost
  EXPECT_EQ(HandleDeviceLost(0), 1);  // reset and restored
  RedrawScreen(0);
  const std::vector<uint32_t> after = ReadBack(0, 0, 1280, 720);
  ASSERT_EQ(before.size(), after.size());
  size_t differing = 0;
  for (size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i];
  EXPECT_EQ(differing, 0u);
}

// Counts the steps of the device-reset chain that the subsystems hook in.
int g_ResetSteps = 0;
int g_MovieRestores = 0;
int g_GlyphFailuresLeft = 0;

void CountResetSteps() {
  RenderHooks& h = g_RenderHooks;
  g_ResetSteps = g_MovieRestores = 0;
  h.prepareMoviesForDeviceReset = [] { ++g_ResetSteps; };
  h.releaseTransitionForDeviceReset = [] { ++g_ResetSteps; };
  h.releaseGlyphAtlasTextures = [] { ++g_ResetSteps; };
  h.restoreGlyphAtlasTextures = [] {
    ++g_ResetSteps;
    if (g_GlyphFailuresLeft <= 0) return true;
    --g_GlyphFailuresLeft;
    return false;
  };
  h.restoreTransitionAfterDeviceReset = [] {
    ++g_ResetSteps;
    return true;
  };
  h.restoreMoviesAfterDeviceReset = [] {
    ++g_ResetSteps;
    ++g_MovieRestores;
    return true;
  };
}

// Going to full screen and back changes how the picture is shown, nothing
// else: the layers keep their textures and what those hold.
TEST_F(Scene, AFullScreenToggleKeepsEveryTexture) {
  CountResetSteps();
  std::vector<uint32_t> red(64 * 64, kRed);
  GraphicObject* o = ImageLayer(5, 64, 64, red, 100, 100);
  ASSERT_EQ(o->quadCount, 1);
  DisplayTexture* texture = o->textures[0];
  // Green written straight into the texture: a texture made again from the
  // pool's pixels would be red.
  const std::vector<uint32_t> green(66 * 66, kGreen);
  ASSERT_TRUE(UploadPixels(green.data(), texture, PixelRect{0, 0, 66, 66}, PixelPoint{0, 0}, 66 * 4));
  WindowedAfterwards windowed;
  uint32_t desktopW = 0, desktopH = 0;
  ASSERT_TRUE(platform::gpu::GetDesktopSize(&desktopW, &desktopH));
  g_FullscreenMode = 2;
  for (bool fullscreen : {true, false}) {
    SetFullScreenSetting(fullscreen);
    ASSERT_EQ(ResetDisplayDevice(1), 1) << fullscreen;
    EXPECT_EQ(platform::gpu::BackBufferWidth(), fullscreen ? static_cast<int>(desktopW) : 1280) << fullscreen;
    EXPECT_EQ(o->textures[0], texture);
    EXPECT_EQ(g_ResetSteps, 0) << fullscreen;
    RedrawScreen(0);
    float x = 132, y = 132;  // the layer's centre
    MapPointToScreen(&x, &y);
    EXPECT_TRUE(NearRgb(Pixel(static_cast<int>(x), static_cast<int>(y)), kGreen, 2)) << fullscreen;
  }
  // A real loss does run the chain, and the texture is made again.
  platform::gpu::SimulateDeviceLoss();
  EXPECT_EQ(ResetDisplayDevice(1), 1);
  EXPECT_EQ(g_ResetSteps, 6);
  RedrawScreen(0);
  EXPECT_TRUE(NearRgb(Pixel(132, 132), kRed, 2));
}

// A reset whose restore fails leaves the device not reset: the main loop
// goes on skipping frames and asks again until everything is back.
TEST_F(Scene, ARestoreThatFailsIsTriedAgain) {
  CountResetSteps();
  g_GlyphFailuresLeft = 1;
  BuildScene();
  RedrawScreen(0);
  const std::vector<uint32_t> before = ReadBack(0, 0, 1280, 720);
  platform::gpu::SimulateDeviceLoss();
  EXPECT_EQ(CheckDisplayDevice(), platform::gpu::kErrDeviceLost);
  EXPECT_EQ(CheckDisplayDevice(), platform::gpu::kErrDeviceNotReset);
  EXPECT_EQ(HandleDeviceLost(0), 0);  // the glyph restore fails
  EXPECT_EQ(g_MovieRestores, 0);
  EXPECT_EQ(CheckDisplayDevice(), platform::gpu::kErrDeviceNotReset);
  EXPECT_EQ(HandleDeviceLost(0), 1);
  EXPECT_EQ(g_MovieRestores, 1);
  EXPECT_EQ(CheckDisplayDevice(), 0);
  RedrawScreen(0);
  EXPECT_EQ(ReadBack(0, 0, 1280, 720), before);
}

// A screen capture holds the game picture at 1280 x 720 however large the
// full-screen picture is shown.
TEST_F(Scene, AFullScreenCaptureHoldsTheGamePicture) {
  // Quadrants: red, green / blue, white.
  ColourLayer(5, 640, 360, kRed, 0, 0);
  ColourLayer(5, 640, 360, kGreen, 640, 0);
  ColourLayer(5, 640, 360, 0xFF0000FFu, 0, 360);
  ColourLayer(5, 640, 360, 0xFFFFFFFFu, 640, 360);
  WindowedAfterwards windowed;
  g_FullscreenMode = 2;
  SetFullScreenSetting(true);
  ASSERT_EQ(ResetDisplayDevice(1), 1);
  RedrawScreen(0);
  ASSERT_NE(CreateScreenCaptureObject(30, 40), 0u);
  const GraphicObject* capture = FindObjectById(30);
  ASSERT_NE(capture, nullptr);
  ASSERT_EQ(capture->width, 1280);
  ASSERT_EQ(capture->height, 720);
  const GraphicImage* image = capture->image;
  auto at = [&](int x, int y) { return image->pixels[static_cast<size_t>(y + 1) * image->stride + x + 1]; };
  struct Probe {
    int x, y;
    uint32_t colour;
  } probes[] = {
      {300, 150, kRed}, {700, 100, kGreen}, {100, 500, 0xFF0000FFu}, {700, 400, 0xFFFFFFFFu},
      {2, 2, kRed},     {1277, 2, kGreen},  {2, 717, 0xFF0000FFu},   {1277, 717, 0xFFFFFFFFu},
  };
  for (const Probe& p : probes) EXPECT_TRUE(NearRgb(at(p.x, p.y), p.colour, 2)) << p.x << "," << p.y;
}

}  // namespace

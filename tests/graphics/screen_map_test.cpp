/*
 * Checks where the game's 1280 x 720 picture lands on a back buffer of another size, and how
 * points, spans and mouse positions convert between the two. PlaceScreenPicture writes scale,
 * offset and border quads into globals, which the mapping functions then read, so a placement has
 * to come before any mapping. The table test checks those globals directly, while the fixture
 * tests set a placement and check the conversions that follow from it.
 */
#include "graphics/screen_map.h"

#include <gtest/gtest.h>

#include "graphics/display_state.h"
#include "system_data/settings.h"

namespace {

struct Quad {
  float left, top, right, bottom;
};

// Vertex 0 is the top left corner and vertex 3 the bottom right, so these two give the whole
// rectangle.
Quad QuadOf(int i) {
  const ScreenVertex* v = g_BorderQuads[i];
  return Quad{v[0].x, v[0].y, v[3].x, v[3].y};
}

// One scale is expected on both axes. Only the first `quads` entries of `quad` are compared, and
// `clip` only when `confine` is true.
struct PlacementCase {
  int mode;
  uint32_t w, h;
  float scale, offsetX, offsetY;
  int quads;
  Quad quad[4];
  bool confine;
  PixelRect clip;
};

TEST(ScreenPlacement, Table) {
  // For mode 2 at 1920 x 1200 the smaller ratio wins: 1920 / 1280 = 1.5 against 1200 / 720 = 1.67.
  // The picture is then 1080 high, leaving (1200 - 1080) / 2 = 60 above and below. Border quads
  // reach one pixel past the back buffer, hence -1 and 1921.
  const PlacementCase cases[] = {
      {0, 1280, 720, 1.0f, 0, 0, 0, {}, false, {0, 0, 0, 0}},
      {2, 1920, 1080, 1.5f, 0, 0, 2, {{-1, -1, 1921, 0}, {-1, 1080, 1921, 1081}}, true, {0, 0, 1920, 1080}},
      {2, 1920, 1200, 1.5f, 0, 60, 2, {{-1, -1, 1921, 60}, {-1, 1140, 1921, 1201}}, true, {0, 60, 1920, 1140}},
      {1, 2560, 1080, 1.5f, 320, 0, 2, {{-1, -1, 320, 1081}, {2240, -1, 2561, 1081}}, true, {320, 0, 2240, 1080}},
      {3,
       1680,
       1050,
       1.0f,
       200,
       165,
       4,
       {{-1, -1, 200, 1051}, {1480, -1, 1681, 1051}, {-1, -1, 1681, 165}, {-1, 885, 1681, 1051}},
       true,
       {200, 165, 1480, 885}},
      {3, 1280, 720, 1.0f, 0, 0, 0, {}, false, {0, 0, 0, 0}},
      {3, 1280, 1024, 1.0f, 0, 152, 2, {{-1, -1, 1281, 152}, {-1, 872, 1281, 1025}}, true, {0, 152, 1280, 872}},
  };
  for (const PlacementCase& c : cases) {
    // No expected edge is 9, so a rectangle left unwritten fails the comparison.
    PixelRect clip{9, 9, 9, 9};
    bool confine = PlaceScreenPicture(c.mode, c.w, c.h, &clip);
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.w << "x" << c.h);
    EXPECT_FLOAT_EQ(g_ScreenScaleX, c.scale);
    EXPECT_FLOAT_EQ(g_ScreenScaleY, c.scale);
    EXPECT_FLOAT_EQ(g_ScreenOffsetX, c.offsetX);
    EXPECT_FLOAT_EQ(g_ScreenOffsetY, c.offsetY);
    ASSERT_EQ(g_BorderQuadCount, c.quads);
    for (int i = 0; i < c.quads; ++i) {
      Quad q = QuadOf(i);
      EXPECT_FLOAT_EQ(q.left, c.quad[i].left) << i;
      EXPECT_FLOAT_EQ(q.top, c.quad[i].top) << i;
      EXPECT_FLOAT_EQ(q.right, c.quad[i].right) << i;
      EXPECT_FLOAT_EQ(q.bottom, c.quad[i].bottom) << i;
      EXPECT_EQ(g_BorderQuads[i][1].diffuse, 0xFF000000u);
      EXPECT_EQ(g_BorderQuads[i][2].rhw, 1.0f);
    }
    EXPECT_EQ(confine, c.confine);
    if (c.confine) {
      EXPECT_EQ(clip.left, c.clip.left);
      EXPECT_EQ(clip.top, c.clip.top);
      EXPECT_EQ(clip.right, c.clip.right);
      EXPECT_EQ(clip.bottom, c.clip.bottom);
    }
  }
}

class ScreenMaps : public ::testing::Test {
 protected:
  // The placement lives in globals that outlast a test, so each test starts again from the
  // identity.
  void SetUp() override {
    g_SettingsFlags = 0;
    g_FullscreenMode = 1;
    g_ScreenMapSuspendCount = 0;
    PlaceScreenPicture(0, 1280, 720, nullptr);
  }
  void FullScreen(int mode, uint32_t w, uint32_t h) {
    g_SettingsFlags = 0x80000000u;
    g_FullscreenMode = mode;
    g_BackBufferWidth = w;
    g_BackBufferHeight = h;
    PlaceScreenPicture(mode, w, h, nullptr);
  }
};

TEST_F(ScreenMaps, WindowedIsTheIdentity) {
  EXPECT_FLOAT_EQ(MapPixelXToScreen(0), -0.5f);
  EXPECT_FLOAT_EQ(MapPixelYToScreen(719), 718.5f);
  float l, r;
  GetCenteredSpanX(&l, &r, 1280);
  EXPECT_FLOAT_EQ(l, 0);
  EXPECT_FLOAT_EQ(r, 1280);
  GetCenteredSpanX(&l, &r, 0);
  EXPECT_FLOAT_EQ(l, 640);
  EXPECT_FLOAT_EQ(r, 640);
  int x = 0, y = 0;
  // The low word is x and the high word y, read here as signed: 0xFFFF gives -1.
  MapMouseToGame(0x0010FFFFu, &x, &y);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, 16);
  EXPECT_TRUE(IsPointOnScreen({0, 0}));
  EXPECT_TRUE(IsPointOnScreen({1279, 719}));
  EXPECT_FALSE(IsPointOnScreen({1280, 0}));
  EXPECT_FALSE(IsPointOnScreen({0, -1}));
}

TEST_F(ScreenMaps, ScaledFullScreen) {
  FullScreen(2, 1920, 1200);
  float x = 100, y = 100;
  MapPointToScreen(&x, &y);
  EXPECT_FLOAT_EQ(x, 150);
  EXPECT_FLOAT_EQ(y, 210);
  // The half pixel comes off after scaling: 0 * 1.5 + 60 - 0.5.
  EXPECT_FLOAT_EQ(MapPixelYToScreen(0), 59.5f);
  float t, b;
  GetCenteredSpanY(&t, &b, 720);
  EXPECT_FLOAT_EQ(t, 60);
  EXPECT_FLOAT_EQ(b, 1140);
  int mx = 0, my = 0;
  // Under a scaled picture the words are read as unsigned, so 0xFFFF is 65535, not -1.
  MapMouseToGame(0xFFFFFFFFu, &mx, &my);
  EXPECT_EQ(mx, static_cast<int>(65535.0f / 1.5f));
  EXPECT_EQ(my, static_cast<int>((65535.0f - 60.0f) / 1.5f));
  MapMouseToGame((60u << 16) | 3u, &mx, nullptr);
  EXPECT_EQ(mx, 2);
  EXPECT_TRUE(IsPointOnScreen({1919, 1199}));
  EXPECT_FALSE(IsPointOnScreen({1920, 0}));
}

TEST_F(ScreenMaps, CentredFullScreenAndSuspension) {
  FullScreen(3, 1680, 1050);
  EXPECT_FLOAT_EQ(MapXToScreen(0), 200);
  int mx = 0, my = 0;
  MapMouseToGame((165u << 16) | 0xFFFFu, &mx, &my);
  EXPECT_EQ(mx, 65535 - 200);
  EXPECT_EQ(my, 0);
  SuspendScreenMap();
  EXPECT_FLOAT_EQ(MapXToScreen(0), 0);
  EXPECT_FALSE(IsPointOnScreen({1280, 0}));
  MapMouseToGame((165u << 16) | 200u, &mx, &my);  // the count does not matter here
  EXPECT_EQ(mx, 0);
  ResumeScreenMap();
  // One resume more than there were suspensions must leave the count at 0.
  ResumeScreenMap();
  EXPECT_EQ(g_ScreenMapSuspendCount, 0);
  EXPECT_FLOAT_EQ(MapYToScreen(0), 165);
  EXPECT_TRUE(IsPointOnScreen({1679, 0}));
}

// With the full-screen flag set but mode 0, mouse words are signed again, as in a window.
TEST_F(ScreenMaps, ModeZeroFullScreenIsTheIdentity) {
  FullScreen(0, 1280, 720);
  EXPECT_FLOAT_EQ(MapXToScreen(10), 10);
  int mx = 0;
  MapMouseToGame(0xFFFFu, &mx, nullptr);
  EXPECT_EQ(mx, -1);
  EXPECT_FALSE(IsPointOnScreen({1280, 0}));
}

}  // namespace

// The two-phase screen effect read back from the screen, and the rule
// transition through a mask found by its extensions.
#include "effects/screen_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "effects/region_set.h"
#include "graphics/frame_renderer.h"
#include "graphics/object_creation.h"
#include "graphics/object_table.h"
#include "support/effects_screen.h"

namespace {

using fxtest::Mix;
using fxtest::NewAt;
using fxtest::OldAt;

// The value one pattern gives at x, y (pixel centres), progress f of 1.
double PatternValue(int kind, double f, double x, double y) {
  f = std::clamp(f, 0.0, 1.0);
  auto band = [](double v) { return std::clamp(v, 0.0, 128.0); };
  switch (kind) {
    case 1: return 128 * f;
    case 2: {
      const double pos = std::trunc(1408 * f);
      return x >= pos ? 0 : band(pos - x);
    }
    case 3: {
      const double pos = std::trunc(1408 * f);
      return x < 1280 - pos ? 0 : band(x - (1280 - pos));
    }
    case 4: {
      const double pos = std::trunc(848 * f);
      return y >= pos ? 0 : band(pos - y);
    }
    case 5: {
      const double pos = std::trunc(848 * f);
      return y < 720 - pos ? 0 : band(y - (720 - pos));
    }
    default: return 0;
  }
}

class ScreenEffect : public fxtest::EffectsScreen {};

TEST_F(ScreenEffect, TwoPhasesAddUp) {
  struct Case {
    int in, out, phase, offset;
    std::vector<int> times;
  };
  const Case cases[] = {
      {2, 0, 1000, 0, {0, 500, 1000}},          // the out kind 0 leaves half opacity
      {1, 1, 1000, 0, {250, 1000}},             // together they reach 255
      {4, 3, 400, 600, {200, 500, 800, 1000}},  // half opacity between the phases
      {5, 2, 600, 300, {300, 700}},
  };
  for (const Case& c : cases) {
    OldThenNewScene();
    const int32_t start = BeginScreenEffect(c.in, c.out, c.phase, c.offset, 0);
    ASSERT_NE(start, 0);
    for (int e : c.times) {
      ASSERT_EQ(StepScreenEffect(start + e), 0) << e;
      auto expected = [&](int x, int y) {
        const double px = x + 0.5, py = y + 0.5;
        const double first = e > c.phase ? 128 : PatternValue(c.in, static_cast<double>(e) / c.phase, px, py);
        const int e2 = e - c.offset;
        const double second = e2 > 0 ? PatternValue(c.out, static_cast<double>(e2) / c.phase, px, py) : 0;
        return Mix(NewAt(x, y), OldAt(x, y), std::min(255.0, std::round(first + second)) / 255.0);
      };
      EXPECT_TRUE(fxtest::ScreenMatches(Screen(), expected, 4)) << c.in << "/" << c.out << " at " << e;
    }
    EXPECT_EQ(StepScreenEffect(start + c.phase + c.offset + 1), 1);
    FinishScreenEffect();
    EXPECT_TRUE(fxtest::ScreenMatches(
        Screen(), [](int x, int y) { return NewAt(x, y); }, 2));
    DeleteAllObjects();
    RedrawScreen(0);
  }
}

// The patterns reach the screen's first and last rows and columns, which
// the whole-screen samples above never read; the times put a band's trailing
// edge one pixel in from the screen's.
TEST_F(ScreenEffect, PatternsReachTheEdgesOfTheScreen) {
  struct Case {
    int kind, t, phase;
  };
  const Case cases[] = {{2, 500, 1000},   {3, 500, 1000},   {4, 500, 1000},  {5, 500, 1000},
                        {2, 1295, 14080}, {3, 1295, 14080}, {4, 1295, 8480}, {5, 1295, 8480}};
  for (const Case& c : cases) {
    OldThenNewScene();
    const int32_t start = BeginScreenEffect(c.kind, 0, c.phase, 0, 0);
    ASSERT_NE(start, 0);
    ASSERT_EQ(StepScreenEffect(start + c.t), 0);
    const std::vector<uint32_t> s = Screen();
    const double f = static_cast<double>(c.t) / c.phase;
    auto expected = [&](int x, int y) {
      const double v = PatternValue(c.kind, f, x + 0.5, y + 0.5);
      return Mix(NewAt(x, y), OldAt(x, y), std::round(v) / 255.0);
    };
    int wrong = 0;
    std::ostringstream first;
    auto check = [&](int x, int y) {
      const uint32_t want = expected(x, y);
      // Where the band starts, the rasteriser may put a pixel either side.
      for (int d = -2; d <= 2; ++d) {
        if (!rendertest::NearRgb(expected(std::clamp(x + d, 0, fxtest::kW - 1), std::clamp(y + d, 0, fxtest::kH - 1)),
                                 want, 12))
          return;
      }
      const uint32_t got = s[static_cast<size_t>(y) * fxtest::kW + x];
      if (rendertest::NearRgb(got, want, 4)) return;
      if (wrong++ == 0) first << x << ", " << y << ": " << std::hex << got << " not " << want;
    };
    for (int y = 0; y < fxtest::kH; ++y) {
      for (int x : {0, 1, fxtest::kW - 2, fxtest::kW - 1}) check(x, y);
    }
    for (int x = 0; x < fxtest::kW; ++x) {
      for (int y : {0, 1, fxtest::kH - 2, fxtest::kH - 1}) check(x, y);
    }
    EXPECT_EQ(wrong, 0) << "kind " << c.kind << " at " << c.t << " of " << c.phase << ": " << first.str();
    FinishScreenEffect();
    DeleteAllObjects();
    RedrawScreen(0);
  }
}

// The pattern pieces as the step builds them, without drawing.
TEST_F(ScreenEffect, PatternPieces) {
  struct Case {
    int kind;
    int t;
    double area128;  // area at value 128
    double total;    // area of all pieces
  };
  const Case cases[] = {
      {2, 0, 0, 0},  // nothing yet: the band is off the screen
      {2, 1000, 1280.0 * 720, 1280.0 * 720},
      {2, 500, 576.0 * 720, 704.0 * 720},
      {5, 500, 296.0 * 720 / 720 * 1280, 424.0 * 1280},
      {1, 0, 0, 1280.0 * 720},
  };
  for (const Case& c : cases) {
    RegionSet set;
    AddScreenEffectPattern(&set, 1, c.kind, c.t, 1000);
    set.BuildOverlaps();
    set.ResetCursors();
    double full = 0, all = 0;
    while (const RegionRect* r = set.Next(3)) {
      const double a = (r->x1 - r->x0) * (r->y1 - r->y0);
      all += a;
      if (r->tl == 128 && r->tr == 128 && r->bl == 128 && r->br == 128) full += a;
      ASSERT_GE(r->tile, 0);
      ASSERT_LT(r->tile, kScreenTileCount);
    }
    EXPECT_DOUBLE_EQ(full, c.area128) << c.kind << " at " << c.t;
    EXPECT_DOUBLE_EQ(all, c.total) << c.kind << " at " << c.t;
  }
}

class RuleTransition : public fxtest::EffectsGame {};

// A mask that exists only as ".tga": left half dark (changes first), right
// half light.
TEST_F(RuleTransition, MaskFoundByItsExtension) {
  std::vector<uint32_t> mask(static_cast<size_t>(fxtest::kW) * fxtest::kH);
  for (int y = 0; y < fxtest::kH; ++y) {
    for (int x = 0; x < fxtest::kW; ++x)
      mask[static_cast<size_t>(y) * fxtest::kW + x] = x < 640 ? 0xFF000000u : 0xFFFFFFFFu;
  }
  game_.WriteFile("graph/wipe.tga", testing_support::BuildTga(mask, fxtest::kW, fxtest::kH, 32));
  GraphicObject* o = CreateObjectFromPixelsDefault(fxtest::Picture(&OldAt).data(), fxtest::kW, fxtest::kH, 1);
  ASSERT_NE(RegisterObject(o, 0), 0u);
  RedrawScreen(0);
  DeleteAllObjects();
  GraphicObject* n = CreateObjectFromPixelsDefault(fxtest::Picture(&NewAt).data(), fxtest::kW, fxtest::kH, 1);
  ASSERT_NE(RegisterObject(n, 0), 0u);
  EXPECT_EQ(BeginRuleTransition("none", 1000, 0), 0);
  EXPECT_EQ(g_Transition.mask, nullptr);
  const int32_t start = BeginRuleTransition("wipe", 1000, 0);
  ASSERT_NE(start, 0);
  EXPECT_EQ(g_Transition.kind, kTransitionRule);
  ASSERT_EQ(StepTransition(start, start), 0);
  std::vector<uint32_t> s = Screen();
  EXPECT_TRUE(rendertest::NearRgb(s[100 * fxtest::kW + 100], OldAt(100, 100), 3));
  EXPECT_TRUE(rendertest::NearRgb(s[100 * fxtest::kW + 1000], OldAt(1000, 100), 3));
  ASSERT_EQ(StepTransition(start, start + 1000), 0);
  s = Screen();
  EXPECT_TRUE(rendertest::NearRgb(s[100 * fxtest::kW + 100], NewAt(100, 100), 3));
  EXPECT_TRUE(rendertest::NearRgb(s[100 * fxtest::kW + 1000], NewAt(1000, 100), 3));
  // In the middle the dark half has changed and the light half not yet.
  ASSERT_EQ(StepTransition(start, start + 500), 0);
  s = Screen();
  EXPECT_TRUE(rendertest::NearRgb(s[100 * fxtest::kW + 100], NewAt(100, 100), 6));
  EXPECT_TRUE(rendertest::NearRgb(s[100 * fxtest::kW + 1000], OldAt(1000, 100), 6));
  FinishTransition();
  EXPECT_EQ(g_Transition.mask, nullptr);
  EXPECT_EQ(g_Transition.oldSurface, nullptr);
}

}  // namespace

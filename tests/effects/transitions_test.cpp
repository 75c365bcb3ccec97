// Every built-in transition kind at its start, middle and end, read back
// from the screen and compared with the picture its rule gives.
#include "effects/transitions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

#include "graphics/frame_renderer.h"
#include "graphics/object_properties.h"
#include "platform/gl_device.h"
#include "support/effects_screen.h"
#include "ui/hit_regions.h"

namespace {

using fxtest::kH;
using fxtest::kW;
using fxtest::Mix;
using fxtest::NewAt;
using fxtest::OldAt;
using fxtest::Rgb;

constexpr int32_t kD = 1000;

int Round(int64_t a, int64_t b) { return static_cast<int>((2 * a + b) / (2 * b)); }
int P(int e) { return std::min(255, Round(255LL * e, kD)); }
int N(int steps, int e) { return std::min(steps, Round(static_cast<int64_t>(steps) * e, kD)); }

// The new frame's coverage of a blind row (or column) at position v.
bool BlindNew(int v, int n) {
  const int k = n - v / 16;
  return k >= 0 && v % 16 <= k;
}

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

uint32_t CheckerAt(int x, int y, int p, bool fromLeft) {
  const int tx = std::min(x / 254, 5), ty = std::min(y / 254, 2);
  const double lx = x - 254.0 * tx, ly = y - 254.0 * ty;
  const int c = static_cast<int>(lx / 31.75), r = static_cast<int>(ly / 31.75);
  const bool first = ((r + c) & 1) == 0;
  int q;
  if (p < 128) {
    if (!first) return OldAt(x, y);
    q = p;
  } else {
    q = first ? 255 : p - 128;
  }
  int lead, trail;
  if (q == 255) {
    lead = trail = 255;
  } else if (q < 64) {
    lead = 4 * q;
    trail = 0;
  } else {
    lead = 255;
    trail = 4 * (q % 64);
  }
  const double f = fromLeft ? (lx - 31.75 * c + 0.5) / 31.75 : (ly - 31.75 * r + 0.5) / 31.75;
  const double a = lead + (trail - lead) * f;
  return Mix(NewAt(x, y), OldAt(x, y), a / 255.0);
}

// Alpha of the new frame in a soft wipe at position v (pixel centre).
double WipeAlpha(double v, int n, int far, bool forward) {
  const double s = forward ? n - v - 0.5 : v + 0.5 - (far - n);
  return Clamp(s * 8, 0, 255) / 255.0;
}

bool InSpiral(int x, int y, int n, bool outwards) {
  for (int i = 0; i < n; ++i) {
    const SpiralTile& t = g_SpiralTable[outwards ? 259 - i : i];
    if (x >= t.x && x < t.x + 64 && y >= t.y && y < t.y + 64) return true;
  }
  return false;
}

uint32_t SlideAt(uint32_t kind, int x, int y, int n) {
  switch ((kind - 20) % 4) {
    case 0: return y >= n ? OldAt(x, y - n) : NewAt(x, y + kH - n);
    case 1: return y < kH - n ? OldAt(x, y + n) : NewAt(x, y - (kH - n));
    case 2: return x >= n ? OldAt(x - n, y) : NewAt(x + kW - n, y);
    default: return x < kW - n ? OldAt(x + n, y) : NewAt(x - (kW - n), y);
  }
}

// The picture of a kind at elapsed time e of kD, straight from its rule.
fxtest::Expected ExpectedPicture(uint32_t kind, int e) {
  const int p = P(e);
  switch (kind) {
    case 1: return [=](int x, int y) { return Mix(NewAt(x, y), OldAt(x, y), p / 255.0); };
    case 2: return [=](int x, int y) { return BlindNew(y, N(61, e)) ? NewAt(x, y) : OldAt(x, y); };
    case 3: return [=](int x, int y) { return BlindNew(x, N(96, e)) ? NewAt(x, y) : OldAt(x, y); };
    case 4: return [=](int x, int y) { return CheckerAt(x, y, p, false); };
    case 5: return [=](int x, int y) { return CheckerAt(x, y, p, true); };
    case 6:
      return [=](int x, int y) {
        const double s = (p + 100) / 100.0;
        return Mix(OldAt((x - 640) / s + 640, (y - 360) / s + 360), NewAt(x, y), (255 - p) / 255.0);
      };
    case 7:
      return [=](int x, int y) {
        const double s = (355 - p) / 100.0;
        return Mix(NewAt((x - 640) / s + 640, (y - 360) / s + 360), OldAt(x, y), p / 255.0);
      };
    case 8: return [=](int x, int y) { return Mix(NewAt(x, y), OldAt(x, y), WipeAlpha(x, N(1312, e), kW, true)); };
    case 9: return [=](int x, int y) { return Mix(NewAt(x, y), OldAt(x, y), WipeAlpha(x, N(1312, e), kW, false)); };
    case 10: return [=](int x, int y) { return Mix(NewAt(x, y), OldAt(x, y), WipeAlpha(y, N(752, e), kH, true)); };
    case 11: return [=](int x, int y) { return Mix(NewAt(x, y), OldAt(x, y), WipeAlpha(y, N(752, e), kH, false)); };
    case 12: return [=](int x, int y) { return InSpiral(x, y, N(260, e), false) ? NewAt(x, y) : OldAt(x, y); };
    case 13: return [=](int x, int y) { return InSpiral(x, y, N(260, e), true) ? NewAt(x, y) : OldAt(x, y); };
    case 20:
    case 21: return [=](int x, int y) { return SlideAt(kind, x, y, N(720, e)); };
    case 22:
    case 23: return [=](int x, int y) { return SlideAt(kind, x, y, N(1280, e)); };
    case 24:
    case 25:
    case 26:
    case 27:
      return [=](int x, int y) {
        const uint32_t slide = SlideAt(kind, x, y, N(kind < 26 ? 720 : 1280, e));
        return p < 255 ? Mix(OldAt(x, y), slide, (255 - p) / 255.0) : slide;
      };
    default: return [](int, int) { return 0u; };
  }
}

class Transitions : public fxtest::EffectsScreen {};

TEST_F(Transitions, EveryKindAtItsStartMiddleAndEnd) {
  struct Case {
    uint32_t kind;
    int tolerance;
  };
  const Case cases[] = {{1, 3},  {2, 3},  {3, 3},  {4, 6},  {5, 6},  {6, 4},  {7, 4},
                        {8, 7},  {9, 7},  {10, 7}, {11, 7}, {12, 3}, {13, 3}, {20, 3},
                        {21, 3}, {22, 3}, {23, 3}, {24, 3}, {25, 3}, {26, 3}, {27, 3}};
  for (const Case& c : cases) {
    OldThenNewScene();
    const int32_t start = BeginTransition(c.kind, kD, 0, 0);
    ASSERT_NE(start, 0) << c.kind;
    // The extra times put the checkerboard on both sides of its switch.
    for (int e : {0, 250, 498, 502, 760, 1000}) {
      ASSERT_EQ(StepTransition(start, start + e), 0) << c.kind << " at " << e;
      EXPECT_TRUE(fxtest::ScreenMatches(Screen(), ExpectedPicture(c.kind, e), c.tolerance))
          << "kind " << c.kind << " at " << e << " ms";
    }
    EXPECT_EQ(StepTransition(start, start + kD + 1), 1) << c.kind;
    FinishTransition();
    RemoveOwnerRegions(1, -1);
    EXPECT_EQ(g_Transition.kind, 0u);
    EXPECT_TRUE(fxtest::ScreenMatches(
        Screen(), [](int x, int y) { return NewAt(x, y); }, 2))
        << c.kind;
    DeleteAllObjects();
    RedrawScreen(0);
  }
}

// The zooming frame shows from its first step of alpha: at 1 of 255, white
// over black reads 1 (kind 7 at p 1, kind 6 at 255 - p = 1).
TEST_F(Transitions, AZoomingFrameAtAlphaOneStillShows) {
  using At = uint32_t (*)(double, double);
  const At white = [](double, double) { return Rgb(255, 255, 255); };
  const At black = [](double, double) { return Rgb(0, 0, 0); };
  struct Case {
    uint32_t kind;
    int e;
    At before, after;
  };
  const Case cases[] = {{7, 4, black, white}, {6, 996, white, black}};
  for (const Case& c : cases) {
    oldLayer_ = ImageLayer(1, kW, kH, fxtest::Picture(c.before), 0, 0);
    RedrawScreen(0);
    DeleteObject(oldLayer_);
    newLayer_ = ImageLayer(1, kW, kH, fxtest::Picture(c.after), 0, 0);
    const int32_t start = BeginTransition(c.kind, kD, 0, 0);
    ASSERT_NE(start, 0) << c.kind;
    ASSERT_EQ(StepTransition(start, start + c.e), 0) << c.kind;
    for (const auto& [x, y] : {std::pair{640, 360}, std::pair{10, 10}, std::pair{1270, 710}}) {
      const uint32_t px = Pixel(x, y);
      for (int shift : {0, 8, 16}) {
        EXPECT_GE(fxtest::Ch(px, shift), 1) << "kind " << c.kind << " at " << x << ", " << y;
        EXPECT_LE(fxtest::Ch(px, shift), 2) << "kind " << c.kind << " at " << x << ", " << y;
      }
    }
    FinishTransition();
    RemoveOwnerRegions(1, -1);
    DeleteAllObjects();
    RedrawScreen(0);
  }
}

// The wave: old and new frames swing in rows, in opposite directions.
TEST_F(Transitions, WaveDissolve) {
  OldThenNewScene();
  const int32_t start = BeginTransition(30, kD, 0, 0);
  auto shift = [](double amplitude, int y, int o, int sign) {
    return amplitude * (std::sin(0.1 * (sign * y + o)) + std::sin(0.1 * (sign * (y + 1) + o))) / 2;
  };
  struct Case {
    int e;
    fxtest::Expected expected;
  };
  const Case cases[] = {
      {0, [](int x, int y) { return OldAt(x, y); }},
      {750,
       [&](int x, int y) {
         // The swinging edges are left out.
         if (x < 160 || x >= 1120) return 0u;
         const int o = 750 / 33;
         const uint32_t oldPart = Mix(OldAt(x - shift(150, y, o, 1), y), 0xFF000000u, 127 / 255.0);
         const uint32_t newPart = NewAt(x + shift(50, y, -o, 1) * -1, y);
         return Mix(newPart, oldPart, 128 / 255.0);
       }},
      {1000, [](int x, int y) { return NewAt(x, y); }},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(StepTransition(start, start + c.e), 0);
    EXPECT_TRUE(fxtest::ScreenMatches(Screen(), c.expected, 4)) << c.e;
  }
}

// The star wipe's picture at elapsed time e, from its rule: the bands, their
// tint, bars and gradients.
fxtest::Expected StarPicture(int which, int e) {
  struct Band {
    int top, bottom;
  };
  static const Band bands[8] = {{-9, 111},  {111, 157}, {157, 235}, {235, 281},
                                {281, 441}, {441, 519}, {519, 679}, {679, 725}};
  static const double starts[2][8] = {{1310, -640, 0, -960, -320, 2400, 1440, 2080},
                                      {-30, 1920, 1280, 2240, 1600, -1120, -160, -800}};
  static const int dirs[2][8] = {{-1, 1, 1, 1, 1, -1, -1, -1}, {1, -1, -1, -1, -1, 1, 1, 1}};
  int a = 288 - Round(288LL * e, kD);
  a = a < 0 ? 0 : (a > 255 ? 255 : a);
  return [=](int x, int y) {
    const double speed = (200.0 + 100.0 + 2560.0) / kD, w1 = 100, w2 = 200;
    int k = 0;
    while (k < 7 && y >= bands[k].bottom) ++k;
    const double edge = starts[which][k] + e * speed * dirs[which][k];
    const bool right = dirs[which][k] > 0;
    const double px = x + 0.5;
    const bool passed = right ? px < edge : px >= edge;
    uint32_t c = passed ? Mix(0xFFFFFFFFu, NewAt(x, y), a / 255.0) : OldAt(x, y);
    const double behind = right ? edge - px : px - edge;
    if (behind > 0 && behind <= w1) c = 0xFFFFFFFFu;
    if (behind > w1 && behind <= w1 + w2) c = Mix(0xFFFFFFFFu, c, 1.0 - (behind - w1) / w2);
    return c;
  };
}

// Star wipes without their star images: the bands, their tint, bars and
// gradients.
TEST_F(Transitions, StarWipeBands) {
  for (int which = 0; which < 2; ++which) {
    OldThenNewScene();
    SetStarWipeColor(0xFFFFFFFF);
    EXPECT_EQ(g_Transition.starColour, 0xFFFFFFu);
    const int32_t start = BeginTransition(1001 + which, kD, 0, 0);
    for (int e : {0, 500, 1000}) {
      ASSERT_EQ(StepTransition(start, start + e), 0);
      const fxtest::Expected expected = StarPicture(which, e);
      EXPECT_TRUE(fxtest::ScreenMatches(Screen(), expected, 5)) << (1001 + which) << " at " << e;
    }
    FinishTransition();
    RemoveOwnerRegions(1, -1);
    DeleteAllObjects();
    RedrawScreen(0);
  }
}

// The star wipes reach the screen's first and last columns, which the
// whole-screen samples never read: bands whose edge has not come in yet or
// has gone by show the right frame there too.
TEST_F(Transitions, StarWipesReachTheFirstAndLastColumns) {
  for (int which = 0; which < 2; ++which) {
    OldThenNewScene();
    SetStarWipeColor(0xFFFFFF);
    const int32_t start = BeginTransition(1001 + which, kD, 0, 0);
    for (int e : {0, 300, 700, 1000}) {
      ASSERT_EQ(StepTransition(start, start + e), 0);
      const std::vector<uint32_t> s = Screen();
      const fxtest::Expected want = StarPicture(which, e);
      int wrong = 0, checked = 0;
      std::ostringstream first;
      for (int x : {0, kW - 1}) {
        const int in = x == 0 ? 2 : kW - 3;
        for (int y = 0; y < kH; ++y) {
          const uint32_t w = want(x, y);
          // Left out: rows next to a band's edge and columns the picture
          // changes across.
          const bool steady = rendertest::NearRgb(want(x, y - 2), w, 3) && rendertest::NearRgb(want(x, y + 2), w, 3) &&
                              rendertest::NearRgb(want(in, y), w, 3);
          if (!steady) continue;
          ++checked;
          const uint32_t got = s[static_cast<size_t>(y) * kW + x];
          if (rendertest::NearRgb(got, w, 5)) continue;
          if (wrong++ == 0) first << x << ", " << y << ": " << std::hex << got << " not " << w;
        }
      }
      EXPECT_GT(checked, 400) << (1001 + which) << " at " << e;
      EXPECT_EQ(wrong, 0) << (1001 + which) << " at " << e << ": " << first.str();
    }
    FinishTransition();
    RemoveOwnerRegions(1, -1);
    DeleteAllObjects();
    RedrawScreen(0);
  }
}

TEST_F(Transitions, StepCountsAndTheEnd) {
  OldThenNewScene();
  const int32_t start = BeginTransition(2, kD, 0, 0);
  EXPECT_EQ(g_Transition.stepCount, 61);
  // Elapsed equal to the duration still draws; past it the step ends.
  EXPECT_EQ(StepTransition(start, start + kD), 0);
  EXPECT_EQ(StepTransition(start, start + kD + 1), 1);
  // A duration of 0 has no frames at all.
  const int32_t again = BeginTransition(3, 0, 0, 0);
  EXPECT_EQ(g_Transition.stepCount, 96);
  EXPECT_EQ(StepTransition(again, again), 1);
  // Kinds without a step count keep the one in force.
  BeginTransition(1, kD, 0, 0);
  EXPECT_EQ(g_Transition.stepCount, 96);
}

TEST_F(Transitions, GuardRegionWhileRunning) {
  OldThenNewScene();
  BeginTransition(1, kD, 2, 0);
  HitRegion* guard = nullptr;
  for (HitRegion* r = g_HitRegions; r; r = r->next) {
    if (r->kind == kOwnerTransitionGuard) guard = r;
  }
  ASSERT_NE(guard, nullptr);
  EXPECT_EQ(guard->owner, 1u);
  EXPECT_EQ(guard->priority, 10);
  EXPECT_EQ(guard->level, 2);
  EXPECT_EQ(guard->disabled, 0);
  // The guard takes every point outside the screen's rectangle.
  EXPECT_EQ(guard->HitTest(640, 360, 2), -1);
  EXPECT_EQ(guard->HitTest(1300, 360, 2), 0);
  FinishTransition();
  RemoveOwnerRegions(1, -1);
  for (HitRegion* r = g_HitRegions; r; r = r->next) EXPECT_NE(r->kind, kOwnerTransitionGuard);
}

TEST_F(Transitions, FadeFromAndToColour) {
  oldLayer_ = ImageLayer(1, kW, kH, fxtest::Picture(&NewAt), 0, 0);
  ColourLayer(40, 100, 100, 0xFF00FF00u, 100, 100);  // above the colour layer
  RedrawScreen(0);
  const uint32_t red = 0xFFFF0000u;
  struct Case {
    bool from;
    int e;
    double redShare;
  };
  const Case cases[] = {{true, 0, 1.0},  {true, 500, (255 - 128) / 255.0}, {true, 1000, 0.0},
                        {false, 0, 0.0}, {false, 500, 128 / 255.0},        {false, 1000, 1.0}};
  for (const Case& c : cases) {
    const int32_t start = c.from ? BeginFadeFromColor(1, kD, 0xFF0000) : BeginFadeToColor(1, kD, 0xFF0000);
    ASSERT_NE(start, 0);
    ASSERT_NE(g_Transition.fadeLayer, nullptr);
    EXPECT_EQ(g_Transition.fadeLayer->priority, 33);
    ASSERT_EQ(StepTransition(start, start + c.e), 0);
    auto expected = [&](int x, int y) {
      if (x >= 100 && x < 200 && y >= 100 && y < 200) return 0xFF00FF00u;
      return Mix(red, NewAt(x, y), c.redShare);
    };
    EXPECT_TRUE(fxtest::ScreenMatches(Screen(), expected, 3)) << c.from << " " << c.e;
    FinishTransition();
    EXPECT_EQ(g_Transition.fadeLayer, nullptr);
    int32_t position = 0;
    EXPECT_EQ(FindObjectAtPriority(33, &position), nullptr);
  }
}

// A device lost in the middle of a transition: the tiles are made and
// captured again and the transition goes on from the same time.
TEST_F(Transitions, DeviceLossInTheMiddle) {
  for (uint32_t kind : {1u, 22u, 1001u}) {
    OldThenNewScene();
    const int32_t start = BeginTransition(kind, kD, 0, 0);
    ASSERT_EQ(StepTransition(start, start + 400), 0);
    platform::gpu::SimulateDeviceLoss();
    EXPECT_EQ(StepTransition(start, start + 417), 0);  // drawing into a lost device does nothing harmful
    int tries = 0;
    while (HandleDeviceLost(0) != 1 && tries < 5) ++tries;
    ASSERT_LT(tries, 5);
    ASSERT_EQ(StepTransition(start, start + 500), 0);
    if (kind != 1001) {
      EXPECT_TRUE(fxtest::ScreenMatches(Screen(), ExpectedPicture(kind, 500), 3)) << kind;
    } else {
      // The band of rows 157-235 has passed the screen: the new frame under
      // the star colour's tint (288 - 144 of 255).
      const std::vector<uint32_t> s = Screen();
      EXPECT_TRUE(rendertest::NearRgb(s[200 * kW + 100], Mix(0xFFFFFFFFu, NewAt(100, 200), 144 / 255.0), 3));
    }
    FinishTransition();
    RemoveOwnerRegions(1, -1);
    DeleteAllObjects();
    RedrawScreen(0);
  }
}

TEST_F(Transitions, GraphicsNotReady) {
  ShutdownGraphics();
  EXPECT_EQ(BeginTransition(1, kD, 0, 0), 0);
  EXPECT_EQ(BeginFadeFromColor(1, kD, 0), 0);
  EXPECT_EQ(BeginRuleTransition("mask", kD, 0), 0);
  EXPECT_EQ(StepTransition(0, 10), 1);
  ASSERT_EQ(InitGraphics(0, "test", 1), 1);
}

// Kinds 20-27 leave the layers marked for it out of both frames; every
// other kind shows them in both, as on the screen before and after.
TEST_F(Transitions, OnlySlidesLeaveOutUncapturedLayers) {
  struct Case {
    uint32_t kind;
    uint32_t want;
  };
  const Case cases[] = {
      {22, SlideAt(22, 650, 350, N(1280, 500))},
      {26, ExpectedPicture(26, 500)(650, 350)},
      {1, 0xFF00FF00u},
      {3, 0xFF00FF00u},
      {12, 0xFF00FF00u},
  };
  for (const Case& c : cases) {
    GraphicObject* marked = ColourLayer(40, 100, 100, 0xFF00FF00u, 600, 300);
    marked->defFlags |= kDefFlagNoCapture;
    OldThenNewScene();
    const int32_t start = BeginTransition(c.kind, kD, 0, 0);
    ASSERT_NE(start, 0) << c.kind;
    ASSERT_EQ(StepTransition(start, start + 500), 0) << c.kind;
    const std::vector<uint32_t> s = Screen();
    EXPECT_TRUE(rendertest::NearRgb(s[350 * kW + 650], c.want, 3))
        << "kind " << c.kind << ": " << std::hex << s[350 * kW + 650] << " not " << c.want;
    FinishTransition();
    RemoveOwnerRegions(1, -1);
    DeleteAllObjects();
    RedrawScreen(0);
  }
}

// The pushed pictures reach every edge of the screen: its first and last rows
// and columns too, which the whole-screen samples above never read.
TEST_F(Transitions, SlidesReachTheEdgesOfTheScreen) {
  for (uint32_t kind = 20; kind <= 23; ++kind) {
    OldThenNewScene();
    const int32_t start = BeginTransition(kind, kD, 0, 0);
    ASSERT_NE(start, 0) << kind;
    ASSERT_EQ(StepTransition(start, start + 500), 0) << kind;
    const std::vector<uint32_t> s = Screen();
    const int n = N(kind < 22 ? 720 : 1280, 500);
    const int seam = kind == 20 ? n : kind == 21 ? kH - n : kind == 22 ? n : kW - n;
    int wrong = 0;
    std::ostringstream first;
    auto check = [&](int x, int y) {
      if (std::abs((kind < 22 ? y : x) - seam) <= 2) return;  // where the pictures meet
      const uint32_t got = s[static_cast<size_t>(y) * kW + x], want = SlideAt(kind, x, y, n);
      if (rendertest::NearRgb(got, want, 3)) return;
      if (wrong++ == 0) first << x << ", " << y << ": " << std::hex << got << " not " << want;
    };
    for (int y = 0; y < kH; y += 7) {
      check(0, y);
      check(kW - 1, y);
    }
    for (int x = 0; x < kW; x += 7) {
      check(x, 0);
      check(x, kH - 1);
    }
    EXPECT_EQ(wrong, 0) << "kind " << kind << ": " << first.str();
    FinishTransition();
    RemoveOwnerRegions(1, -1);
    DeleteAllObjects();
    RedrawScreen(0);
  }
}

// Late in a star wipe the gradients behind two bars fade out to nothing at
// their far ends: one drawn leftwards, one rightwards, over a black scene.
// Their far columns are compared on average, finer than a pixel's rounding.
TEST_F(Transitions, StarWipeGradientsFadeOutAtTheirFarEnds) {
  GraphicObject* old = ColourLayer(1, kW, kH, 0xFF000000u, 0, 0);
  RedrawScreen(0);
  DeleteObject(old);
  ColourLayer(1, kW, kH, 0xFF000000u, 0, 0);
  SetStarWipeColor(0xFFFFFF);
  const int32_t start = BeginTransition(1001, kD, 0, 0);
  const int e = 850, tint = 288 - Round(288LL * e, kD);
  ASSERT_EQ(StepTransition(start, start + e), 0);
  const std::vector<uint32_t> s = Screen();
  const double moved = e * (200.0 + 100.0 + 2560.0) / kD;
  struct Band {
    int top, bottom;
    double farEnd;  // where the gradient's alpha reaches 0
    int dir;
  };
  const Band bands[] = {{238, 278, -960 + moved - 300, 1}, {444, 516, 2400 - moved + 300, -1}};
  for (const Band& b : bands) {
    double sum = 0;
    int n = 0, wrong = 0;
    std::ostringstream first;
    for (int y = b.top; y < b.bottom; ++y) {
      for (int x = 0; x < kW; ++x) {
        const double into = b.dir > 0 ? x + 0.5 - b.farEnd : b.farEnd - x - 0.5;
        if (std::abs(into - 200) < 2) continue;  // where the gradient meets the bar
        const double a = into > 200 ? 255 : Clamp(into / 200 * 255, 0, 255);
        const double want = tint + (255 - tint) * a / 255;
        const int got = fxtest::Ch(s[static_cast<size_t>(y) * kW + x], 0);
        if (std::abs(got - want) > 1.5 && wrong++ == 0) first << x << ", " << y << ": " << got << " not " << want;
        if (into >= 0 && into < 24) {
          sum += got - want;
          ++n;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << first.str();
    ASSERT_GT(n, 0);
    EXPECT_LT(std::abs(sum / n), 0.35) << "far end of the band from row " << b.top;
  }
  FinishTransition();
}

class StarImages : public fxtest::EffectsGame {};

// Each band of a star wipe carries its own one of the four star images at its
// edge, whichever way the wipe runs.
TEST_F(StarImages, EachBandCarriesItsStarAtItsEdge) {
  const uint32_t colours[4] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 255, 0)};
  for (int i = 0; i < 4; ++i) WriteImage("SYS_STARWIPE0" + std::to_string(i + 1) + ".epa", 40, 40, colours[i]);
  struct Band {
    int top, bottom, star;
  };
  const Band bands[8] = {{-9, 111, 2},  {111, 157, 0}, {157, 235, 1}, {235, 281, 0},
                         {281, 441, 3}, {441, 519, 1}, {519, 679, 3}, {679, 725, 0}};
  const double starts[2][8] = {{1310, -640, 0, -960, -320, 2400, 1440, 2080},
                               {-30, 1920, 1280, 2240, 1600, -1120, -160, -800}};
  const int dirs[2][8] = {{-1, 1, 1, 1, 1, -1, -1, -1}, {1, -1, -1, -1, -1, 1, 1, 1}};
  const double speed = (200.0 + 100.0 + 2560.0) / kD;
  for (int which = 0; which < 2; ++which) {
    RedrawScreen(0);
    const int32_t start = BeginTransition(1001 + which, kD, 0, 0);
    ASSERT_NE(start, 0);
    bool seen[8] = {};
    for (int e : {200, 300, 500, 700}) {
      ASSERT_EQ(StepTransition(start, start + e), 0);
      const std::vector<uint32_t> s = Screen();
      for (int k = 0; k < 8; ++k) {
        const int x = static_cast<int>(std::lround(starts[which][k] + e * speed * dirs[which][k]));
        const int y = (bands[k].top + bands[k].bottom) / 2;
        if (x < 20 || x >= kW - 20 || y < 0 || y >= kH) continue;
        seen[k] = true;
        EXPECT_TRUE(rendertest::NearRgb(s[static_cast<size_t>(y) * kW + x], colours[bands[k].star], 8))
            << (1001 + which) << " at " << e << " band " << k << ": " << std::hex << s[static_cast<size_t>(y) * kW + x];
      }
    }
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(seen[k]) << (1001 + which) << " band " << k;
    FinishTransition();
    RemoveOwnerRegions(1, -1);
  }
}

// Frames full of single-pixel detail, captured into the screen's tiles, come
// back whole wherever a kind shows one frame alone: a tile's seam one pixel
// off, or a tile stretched by one, shows at once.
TEST_F(Transitions, CapturedFramesKeepEveryPixelInPlace) {
  auto detail = [](int x, int y, int salt) {
    return Rgb((x * 37 + y * 11 + salt) & 0xFF, (x * 5 + y * 53) & 0xFF, ((x ^ y) * 3 + salt) & 0xFF);
  };
  std::vector<uint32_t> oldPixels(static_cast<size_t>(kW) * kH), newPixels(oldPixels.size());
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      oldPixels[static_cast<size_t>(y) * kW + x] = detail(x, y, 0);
      newPixels[static_cast<size_t>(y) * kW + x] = detail(x, y, 128);
    }
  }
  struct Case {
    uint32_t kind;
    int e;
    bool old;
  };
  // The cross-fade draws whole tiles; the blinds and the fading slide draw
  // parts of them.
  const Case cases[] = {{1, 0, true}, {1, kD, false}, {2, kD, false}, {24, 0, true}, {24, kD, false}};
  for (const Case& c : cases) {
    GraphicObject* old = ImageLayer(1, kW, kH, oldPixels, 0, 0);
    RedrawScreen(0);
    DeleteObject(old);
    ImageLayer(1, kW, kH, newPixels, 0, 0);
    const int32_t start = BeginTransition(c.kind, kD, 0, 0);
    ASSERT_EQ(StepTransition(start, start + c.e), 0);
    const std::vector<uint32_t> s = Screen();
    const std::vector<uint32_t>& want = c.old ? oldPixels : newPixels;
    int wrong = 0;
    std::ostringstream first;
    for (size_t i = 0; i < s.size(); ++i) {
      if (rendertest::NearRgb(s[i], want[i], 1)) continue;
      if (wrong++ == 0) first << i % kW << ", " << i / kW << ": " << std::hex << s[i] << " not " << want[i];
    }
    EXPECT_EQ(wrong, 0) << "kind " << c.kind << " at " << c.e << ": " << first.str();
    FinishTransition();
    RemoveOwnerRegions(1, -1);
    DeleteAllObjects();
    RedrawScreen(0);
  }
}

}  // namespace

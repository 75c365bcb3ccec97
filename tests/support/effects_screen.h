// The renderer started with the effects' hooks, full-screen test pictures
// and a comparison of the whole screen against an expected picture.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <sstream>
#include <vector>

#include "base/frame_clock.h"
#include "effects/effects_hooks.h"
#include "effects/effects_state.h"
#include "effects/transitions.h"
#include "graphics/object_table.h"
#include "support/renderer_fixture.h"
#include "ui/hit_regions.h"

namespace fxtest {

constexpr int kW = 1280;
constexpr int kH = 720;

inline uint32_t Rgb(int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  return 0xFF000000u | (c(r) << 16) | (c(g) << 8) | c(b);
}
inline int Ch(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// a * t + b * (1 - t) per channel.
inline uint32_t Mix(uint32_t a, uint32_t b, double t) {
  auto m = [&](int s) { return static_cast<int>(std::lround(Ch(a, s) * t + Ch(b, s) * (1.0 - t))); };
  return Rgb(m(16), m(8), m(0));
}

// The old scene: red across, green down. The new one: red down, blue across.
inline uint32_t OldAt(double x, double y) {
  if (x < 0 || y < 0 || x >= kW || y >= kH) return 0xFF000000u;
  return Rgb(static_cast<int>(std::lround(x * 255 / 1279)), static_cast<int>(std::lround(y * 255 / 719)), 0x30);
}
inline uint32_t NewAt(double x, double y) {
  if (x < 0 || y < 0 || x >= kW || y >= kH) return 0xFF000000u;
  return Rgb(static_cast<int>(std::lround(y * 255 / 719)), 0x20, static_cast<int>(std::lround(x * 255 / 1279)));
}

inline std::vector<uint32_t> Picture(uint32_t (*at)(double, double)) {
  std::vector<uint32_t> px(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) px[static_cast<size_t>(y) * kW + x] = at(x, y);
  }
  return px;
}

using Expected = std::function<uint32_t(int x, int y)>;

// Compares samples of the screen with the expected picture. Samples where
// the expected picture jumps within 2 pixels (edges the rasteriser may put
// a pixel either side of) are left out; at least `minChecked` must remain.
inline ::testing::AssertionResult ScreenMatches(const std::vector<uint32_t>& screen, const Expected& expected,
                                                int tolerance, int step = 23, int minChecked = 300) {
  int checked = 0, failed = 0;
  std::ostringstream first;
  for (int y = 2; y < kH - 2; y += step) {
    for (int x = 2; x < kW - 2; x += step) {
      const uint32_t e = expected(x, y);
      if ((e >> 24) == 0) continue;  // not part of the comparison
      bool smooth = true;
      for (int dy = -2; dy <= 2 && smooth; dy += 2) {
        for (int dx = -2; dx <= 2 && smooth; dx += 2) {
          const uint32_t n = expected(x + dx, y + dy);
          for (int s = 0; s < 24; s += 8) {
            if (std::abs(Ch(n, s) - Ch(e, s)) > tolerance + 8) smooth = false;
          }
        }
      }
      if (!smooth) continue;
      ++checked;
      const uint32_t a = screen[static_cast<size_t>(y) * kW + x];
      bool ok = true;
      for (int s = 0; s < 24; s += 8) {
        if (std::abs(Ch(a, s) - Ch(e, s)) > tolerance) ok = false;
      }
      if (!ok && failed++ == 0)
        first << std::hex << "at (" << std::dec << x << ", " << y << ") got 0x" << std::hex << a << " expected 0x" << e;
    }
  }
  if (failed)
    return ::testing::AssertionFailure() << failed << " of " << checked << " samples differ, first " << first.str();
  if (checked < minChecked) return ::testing::AssertionFailure() << "only " << checked << " samples checked";
  return ::testing::AssertionSuccess();
}

class EffectsScreen : public rendertest::Renderer {
 protected:
  void SetUp() override {
    savedHooks_ = g_RenderHooks;
    savedOwned_ = g_ObjectOwnedHooks;
    ResetEffectsState();
    DestroyAllHitRegions();
    RegisterEffectsHooks();
    rendertest::Renderer::SetUp();
    // Start times of 0 mean "not started": the clock stands at its first frame.
    ResetFrameClock();
    AdvanceFrameClock();
  }
  void TearDown() override {
    ShutdownGraphics();
    ResetEffectsState();
    DestroyAllHitRegions();
    g_RenderHooks = savedHooks_;
    g_ObjectOwnedHooks = savedOwned_;
  }

  // Draws the old scene (which the frame end keeps as the backup frame) and
  // puts the new one in its place.
  void OldThenNewScene() {
    oldLayer_ = ImageLayer(1, kW, kH, Picture(&OldAt), 0, 0);
    RedrawScreen(0);
    DeleteObject(oldLayer_);
    newLayer_ = ImageLayer(1, kW, kH, Picture(&NewAt), 0, 0);
  }
  static std::vector<uint32_t> Screen() { return ReadBack(0, 0, kW, kH); }

  GraphicObject* oldLayer_ = nullptr;
  GraphicObject* newLayer_ = nullptr;

 private:
  RenderHooks savedHooks_{};
  ObjectOwnedHooks savedOwned_{};
};

}  // namespace fxtest

#include <optional>

#include "support/layer_fixtures.h"
#include "support/script_harness.h"
#include "system_data/settings.h"

namespace fxtest {

// A game folder as g_BaseDir, a script machine on the manual clock and the
// renderer with the effects' hooks; the scenario is the test's to install.
class EffectsGame : public layertest::LayerSceneTest {
 protected:
  void SetUp() override {
    savedHooks_ = g_RenderHooks;
    savedOwned_ = g_ObjectOwnedHooks;
    DestroyAllHitRegions();
    harness_.emplace();
    RegisterEffectsHooks();
    layertest::LayerSceneTest::SetUp();
    g_SettingsFlags |= kSettingsGroupMotion;
    ResetFrameClock();
    AdvanceFrameClock();
  }
  void TearDown() override {
    ShutdownGraphics();
    harness_.reset();
    DestroyAllHitRegions();
    g_RenderHooks = savedHooks_;
    g_ObjectOwnedHooks = savedOwned_;
    layertest::LayerSceneTest::TearDown();
  }
  testing_support::ScriptHarness& H() { return *harness_; }
  static std::vector<uint32_t> Screen() { return gltest::ReadBack(0, 0, kW, kH); }
  // A full-screen image of the picture in graph/<file>.
  void WritePicture(const std::string& file, uint32_t (*at)(double, double)) {
    game_.WriteFile("graph/" + file, testing_support::EpaFromPixels(Picture(at), kW, kH));
  }

 private:
  std::optional<testing_support::ScriptHarness> harness_;
  RenderHooks savedHooks_{};
  ObjectOwnedHooks savedOwned_{};
};

}  // namespace fxtest

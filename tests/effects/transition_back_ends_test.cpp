// Every built-in kind run on the device and on the software back-end: the
// same step count, the same frames where the software back-end draws the
// kind, the cross-fade's frames where it draws that in its place, the shown
// frame held where it has no picture, and the new scene at the end on both.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

#include "effects/effects_hooks.h"
#include "effects/effects_state.h"
#include "effects/transitions.h"
#include "graphics/frame_renderer.h"
#include "graphics/graphics_hooks.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "graphics/pixel_surfaces.h"
#include "graphics/render_state.h"
#include "graphics/software_renderer.h"
#include "graphics/software_transitions.h"
#include "graphics/transition_codes.h"
#include "support/effects_screen.h"
#include "support/gl_test_support.h"
#include "system_data/settings.h"
#include "system_data/system_data_state.h"
#include "ui/hit_regions.h"

namespace {

using fxtest::Ch;
using fxtest::kH;
using fxtest::kW;
using fxtest::NewAt;
using fxtest::OldAt;

constexpr uint32_t kModeDevice = 1;
constexpr uint32_t kModeSoftware = 3;
constexpr int32_t kD = 1000;
constexpr int kTimes[] = {0, 250, 500, 750, 1000};
constexpr int kStep = 23;

// A frame read at every kStep-th pixel, with the points two pixels around
// each so that samples at an edge can be left out.
struct Samples {
  std::vector<uint32_t> at;  // the sample points
  std::vector<bool> steady;  // no edge within two pixels
};

Samples Sample(const uint32_t* frame) {
  Samples s;
  for (int y = 2; y < kH - 2; y += kStep) {
    for (int x = 2; x < kW - 2; x += kStep) {
      const uint32_t c = frame[static_cast<size_t>(y) * kW + x];
      bool steady = true;
      for (int dy = -2; dy <= 2; dy += 2) {
        for (int dx = -2; dx <= 2; dx += 2) {
          const uint32_t n = frame[static_cast<size_t>(y + dy) * kW + x + dx];
          for (int b = 0; b < 24; b += 8) steady = steady && std::abs(Ch(n, b) - Ch(c, b)) <= 10;
        }
      }
      s.at.push_back(c);
      s.steady.push_back(steady);
    }
  }
  return s;
}

Samples SamplePicture(uint32_t (*at)(double, double)) { return Sample(fxtest::Picture(at).data()); }

// Where both are steady the two agree within the tolerance; most samples
// must be steady.
::testing::AssertionResult SameFrame(const Samples& a, const Samples& b, int tolerance) {
  int checked = 0, failed = 0;
  std::ostringstream first;
  for (size_t i = 0; i < a.at.size(); ++i) {
    if (!a.steady[i] || !b.steady[i]) continue;
    ++checked;
    bool ok = true;
    for (int s = 0; s < 24; s += 8) ok = ok && std::abs(Ch(a.at[i], s) - Ch(b.at[i], s)) <= tolerance;
    if (!ok && failed++ == 0) first << "sample " << i << ": 0x" << std::hex << a.at[i] << " and 0x" << b.at[i];
  }
  if (failed) return ::testing::AssertionFailure() << failed << " of " << checked << " differ, first " << first.str();
  if (checked < 600) return ::testing::AssertionFailure() << "only " << checked << " samples steady";
  return ::testing::AssertionSuccess();
}

struct KindRun {
  int32_t steps = 0;
  std::vector<Samples> frames;  // at kTimes
  int lastStep = 0;             // the step's answer past the duration
  Samples end;                  // after the transition finished
};

uint32_t* SoftwarePixels() { return g_SoftwareFrame ? g_SoftwareFrame->pixels : nullptr; }

Samples Shown(uint32_t mode) {
  if (mode == kModeDevice) return Sample(gltest::ReadBack(0, 0, kW, kH).data());
  return Sample(SoftwarePixels());
}

GraphicObject* Layer(const std::vector<uint32_t>& px) {
  const uint32_t id = CreatePixelObject(px.data(), kW, kH, 1, 0);
  return id ? FindObjectById(static_cast<int32_t>(id)) : nullptr;
}

// Each kind on one back-end, from the old scene shown to the new one.
std::map<uint32_t, KindRun> RunKinds(uint32_t mode, const std::vector<uint32_t>& kinds) {
  std::map<uint32_t, KindRun> runs;
  const std::vector<uint32_t> oldPixels = fxtest::Picture(&OldAt), newPixels = fxtest::Picture(&NewAt);
  const RenderHooks savedHooks = g_RenderHooks;
  const ObjectOwnedHooks savedOwned = g_ObjectOwnedHooks;
  ReleaseSystemData();
  ResetEffectsState();
  DestroyAllHitRegions();
  RegisterEffectsHooks();
  RegisterGraphicsHooks();
  g_PConfigFlags = 0x40;
  if (InitGraphics(0, "test", mode) != 1) {
    ADD_FAILURE() << "back-end " << mode << " did not start";
    return runs;
  }
  ResetFrameClock();
  AdvanceFrameClock();
  for (uint32_t kind : kinds) {
    KindRun& run = runs[kind];
    GraphicObject* old = Layer(oldPixels);
    RedrawScreen(0);
    DeleteObject(old);
    Layer(newPixels);
    const int32_t start = BeginTransition(kind, kD, 0, 0);
    EXPECT_NE(start, 0) << "kind " << kind << " on " << mode;
    run.steps = mode == kModeDevice ? g_Transition.stepCount : g_SoftwareTransition.stepCount;
    for (int e : kTimes) {
      EXPECT_EQ(StepTransition(start, start + e), 0) << "kind " << kind << " on " << mode << " at " << e;
      run.frames.push_back(Shown(mode));
    }
    run.lastStep = StepTransition(start, start + kD + 1);
    FinishTransition();
    RemoveOwnerRegions(1, -1);
    run.end = Shown(mode);
    DeleteAllObjects();
    RedrawScreen(0);
  }
  ShutdownGraphics();
  g_RenderBackend = 0;
  ResetEffectsState();
  DestroyAllHitRegions();
  g_RenderHooks = savedHooks;
  g_ObjectOwnedHooks = savedOwned;
  return runs;
}

TEST(TransitionBackEnds, EveryKindAgreesWithItsRow) {
  setenv("LP_NUM_THREADS", "0", 0);
  std::vector<uint32_t> kinds;
  for (uint32_t kind = 0; kind <= kTransitionLastBuiltIn; ++kind) kinds.push_back(kind);
  kinds.push_back(kTransitionStarWipe);
  kinds.push_back(kTransitionStarWipeBack);
  const std::map<uint32_t, KindRun> device = RunKinds(kModeDevice, kinds);
  const std::map<uint32_t, KindRun> software = RunKinds(kModeSoftware, kinds);
  ASSERT_EQ(device.size(), kinds.size());
  ASSERT_EQ(software.size(), kinds.size());
  const Samples oldScene = SamplePicture(&OldAt), newScene = SamplePicture(&NewAt);
  for (uint32_t kind : kinds) {
    const KindRun& d = device.at(kind);
    const KindRun& s = software.at(kind);
    EXPECT_EQ(d.steps, s.steps) << "kind " << kind;
    EXPECT_EQ(d.lastStep, 1) << "kind " << kind;
    EXPECT_EQ(s.lastStep, 1) << "kind " << kind;
    EXPECT_TRUE(SameFrame(d.end, newScene, 2)) << "device, kind " << kind;
    EXPECT_TRUE(SameFrame(s.end, newScene, 2)) << "software, kind " << kind;
    const SoftwarePicture picture = TransitionKindRowOf(kind).software;
    for (size_t i = 0; i < std::size(kTimes); ++i) {
      const Samples& got = s.frames[i];
      if (kind == kTransitionWait) {
        // A plain wait draws the scene as it is on both.
        EXPECT_TRUE(SameFrame(d.frames[i], newScene, 2)) << "device at " << kTimes[i];
        EXPECT_TRUE(SameFrame(got, newScene, 2)) << "software at " << kTimes[i];
      } else if (picture == SoftwarePicture::kSamePicture) {
        EXPECT_TRUE(SameFrame(got, d.frames[i], 5)) << "kind " << kind << " at " << kTimes[i];
      } else if (picture == SoftwarePicture::kAsCrossFade) {
        EXPECT_TRUE(SameFrame(got, device.at(kTransitionCrossFade).frames[i], 5))
            << "kind " << kind << " at " << kTimes[i];
      } else {
        EXPECT_TRUE(SameFrame(got, oldScene, 2)) << "kind " << kind << " at " << kTimes[i];
      }
    }
  }
}

}  // namespace

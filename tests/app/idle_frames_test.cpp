// The main loop keeps the frame on the screen while the game waits on a click
// with nothing moving, and builds it again on the very next pass after
// anything it is built from changes.
#include "app/idle_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/main_loop.h"
#include "app/main_window.h"
#include "core/capacities.h"
#include "effects/weather.h"
#include "graphics/display_pixels.h"
#include "graphics/frame_reuse.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/object_table.h"
#include "graphics/render_hooks.h"
#include "graphics/render_state.h"
#include "graphics/screen_map.h"
#include "platform/clock.h"
#include "platform/gl_device.h"
#include "platform/message_box.h"
#include "platform/platform_state.h"
#include "platform/window.h"
#include "support/gl_test_support.h"
#include "support/script_harness.h"
#include "support/text_fixture.h"
#include "text/text_windows.h"
#include "vm/interpreter.h"

namespace {

using testing_support::Imm;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kLayerId = 7;
constexpr int kIdlePasses = 6;

// Every frame that is built draws the pop-up menus' overlay once.
int g_Builds = 0;
void (*g_DrawMenus)() = nullptr;
void CountingDrawMenus() {
  ++g_Builds;
  if (g_DrawMenus) g_DrawMenus();
}

class IdleFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    platform::ResetPlatformState();
    platform::UseManualClock(true, 0);
    platform::UseRecordingMessageBoxes(true);
    ScenarioAssembler a;
    a.ClickWait(Imm(0)).End();
    ASSERT_TRUE(harness_.Install(a));
    window_ = platform::CreateMainWindow("KESTO", 0, 0, kScreenWidth, kScreenHeight, false, &MainWindowProc);
    ASSERT_NE(window_, 0u);
    g_DrawMenus = g_RenderHooks.drawAllPopupMenus;
    g_RenderHooks.drawAllPopupMenus = &CountingDrawMenus;
    g_Builds = 0;
    const std::vector<uint32_t> red(64 * 64, kRed);
    ASSERT_NE(CreatePixelObject(red.data(), 64, 64, 5, kLayerId), 0u);
    layer_ = FindObjectById(kLayerId);
    ASSERT_NE(layer_, nullptr);
    SetObjectPosition(layer_, 100, 100, 0);
    ASSERT_EQ(RunFramePass(window_), 1);  // the script comes to its click wait
    ASSERT_EQ(g_WaitState, kWaitClick);
  }
  void TearDown() override {
    g_RenderHooks.drawAllPopupMenus = g_DrawMenus;
    if (platform::IsWindow(window_)) platform::DestroyWindow(window_);
    platform::ShutdownWindowSystem();
    platform::ResetPlatformState();
  }
  void Passes(int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(RunFramePass(window_), 1);
  }
  // The screen at a point of the game's 1280 x 720.
  uint32_t Seen(float x, float y) {
    MapPointToScreen(&x, &y);
    return gltest::ReadPixel(static_cast<int>(x), static_cast<int>(y));
  }
  ScriptHarness harness_;
  platform::WindowHandle window_ = 0;
  GraphicObject* layer_ = nullptr;
};

TEST_F(IdleFrames, IdlePassesDoNotBuildTheFrame) {
  Passes(kIdlePasses);
  const int built = g_Builds;
  EXPECT_LE(built, 3);  // the change itself, then one build that repeats it
  Passes(kIdlePasses);
  EXPECT_EQ(g_Builds, built);
  EXPECT_TRUE(gltest::NearColour(Seen(132, 132), kRed, 2, false));
  // Without the reuse every pass builds again.
  UseIdleFrameReuse(false);
  Passes(3);
  EXPECT_EQ(g_Builds, built + 3);
}

struct Change {
  const char* what;
  std::function<void(IdleFrames*, GraphicObject*)> make;
  float x, y;
  uint32_t expected;  // kChanged: anything but what was seen before
  int passes;         // passes after the change before the screen is read
};
constexpr uint32_t kChanged = 1;

class IdleFrameChanges : public IdleFrames, public ::testing::WithParamInterface<int> {};

const std::vector<Change>& Changes() {
  static const std::vector<Change> changes = {
      {"layer moved", [](IdleFrames*, GraphicObject* o) { SetObjectPosition(o, 300, 300, 0); }, 332, 332, kRed, 1},
      {"layer recoloured", [](IdleFrames*, GraphicObject* o) { SetObjectColor(o, 128, 255, 255, 0); }, 132, 132,
       0xFF800000u, 1},
      {"layer faded out", [](IdleFrames*, GraphicObject* o) { SetObjectAlpha(o, 0, 0); }, 132, 132, 0xFF000000u, 1},
      {"layer's picture written",
       [](IdleFrames*, GraphicObject* o) {
         const std::vector<uint32_t> green(64 * 64, kGreen);
         UploadPixels(green.data(), o->textures[0], PixelRect{0, 0, 64, 64}, PixelPoint{0, 0}, 64 * 4);
       },
       132, 132, kGreen, 1},
      {"layer added",
       [](IdleFrames*, GraphicObject*) {
         const std::vector<uint32_t> blue(32 * 32, kBlue);
         GraphicObject* o = FindObjectById(CreatePixelObject(blue.data(), 32, 32, 6, 8));
         SetObjectPosition(o, 600, 400, 0);
       },
       616, 416, kBlue, 1},
      {"layer deleted", [](IdleFrames*, GraphicObject* o) { DeleteObject(o); }, 132, 132, 0xFF000000u, 1},
      {"clear colour", [](IdleFrames*, GraphicObject*) { g_ClearColor = 0xFF00FF00u; }, 900, 600, kGreen, 1},
      // The layer's picture tiles across the screen.
      {"layer repeated", [](IdleFrames*, GraphicObject* o) { o->repeat = 1; }, 180, 132, kRed, 1},
      {"text printed in a window",
       [](IdleFrames*, GraphicObject*) {
         TextWindowDesc d = texttest::StandardDesc(40);
         d.x = 700;
         d.y = 300;
         // Listed, so that the engine's end frees it.
         CTextWindow* w = FindTextWindow(CreateTextWindow(d, 0));
         ASSERT_NE(w, nullptr);
         // Two full blocks, shown at once.
         PrintTextWindowString(w, "\xA1\xF6\xA1\xF6", 1);
       },
       712, 312, kChanged, 2},
      // The device comes back after a few passes; the layer is drawn again.
      {"device lost and reset", [](IdleFrames*, GraphicObject*) { platform::gpu::SimulateDeviceLoss(); }, 132, 132,
       kRed, 4},
  };
  return changes;
}

TEST_P(IdleFrameChanges, ShowOnTheNextFrame) {
  const Change& c = Changes()[static_cast<size_t>(GetParam())];
  Passes(kIdlePasses);
  const int built = g_Builds;
  Passes(2);
  ASSERT_EQ(g_Builds, built) << "the idle passes built the frame";
  const uint32_t before = Seen(c.x, c.y);
  c.make(this, layer_);
  Passes(c.passes);
  auto shown = [&] {
    const uint32_t now = Seen(c.x, c.y);
    return c.expected == kChanged ? !gltest::NearColour(now, before, 2, false)
                                  : gltest::NearColour(now, c.expected, 2, false);
  };
  EXPECT_TRUE(shown()) << c.what;
  EXPECT_GT(g_Builds, built) << c.what;
  // And it stays shown once the passes are idle again.
  Passes(kIdlePasses);
  EXPECT_TRUE(shown()) << c.what;
}

// What moves by itself is told by the folder it belongs to: while it runs,
// every pass builds its frame; once it stops, the passes are idle again.
struct Mover {
  const char* what;
  std::function<void()> start, stop;
};

class IdleFrameMovers : public IdleFrames, public ::testing::WithParamInterface<int> {};

const std::vector<Mover>& Movers() {
  static const std::vector<Mover> movers = {
      {"snow", [] { StartSnow(); }, [] { ClearSnow(); }},
      {"a weather effect the script asked for", [] { g_PendingFx |= 0x2; }, [] { g_PendingFx = 0; }},
  };
  return movers;
}

TEST_P(IdleFrameMovers, BuildEveryFrameWhileTheyRun) {
  const Mover& m = Movers()[static_cast<size_t>(GetParam())];
  Passes(kIdlePasses);
  ASSERT_FALSE(AnythingMovesByItself());
  m.start();
  EXPECT_TRUE(AnythingMovesByItself()) << m.what;
  const int built = g_Builds;
  Passes(3);
  EXPECT_EQ(g_Builds, built + 3) << m.what;
  m.stop();
  Passes(kIdlePasses);
  const int settled = g_Builds;
  Passes(3);
  EXPECT_EQ(g_Builds, settled) << m.what;
}

INSTANTIATE_TEST_SUITE_P(Each, IdleFrameMovers, ::testing::Range(0, static_cast<int>(Movers().size())));

INSTANTIATE_TEST_SUITE_P(Each, IdleFrameChanges, ::testing::Range(0, static_cast<int>(Changes().size())));

}  // namespace

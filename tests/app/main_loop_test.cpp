#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "app/main_window.h"
#include "base/frame_clock.h"
#include "core/capacities.h"
#include "graphics/display_pixels.h"
#include "graphics/object_creation.h"
#include "graphics/object_properties.h"
#include "graphics/screen_map.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/platform_state.h"
#include "platform/window.h"
#include "save/save_image.h"
#include "support/gl_test_support.h"
#include "support/script_harness.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "vm/interpreter.h"

namespace {

using testing_support::Imm;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;

TEST(MainLoop, WaitUntilTimeSleepsToTheDeadline) {
  platform::UseManualClock(true, 500);
  ResetFrameClock();
  EXPECT_EQ(WaitUntilTime(10), 1);
  EXPECT_EQ(GetRealElapsedTime(), 9u);          // within a millisecond of it
  EXPECT_EQ(platform::ManualSleepCount(), 1u);  // in one sleep, not one per millisecond
  EXPECT_EQ(WaitUntilTime(9), 0);               // reached: at once
  EXPECT_EQ(WaitUntilTime(5), 0);               // passed
  EXPECT_EQ(GetRealElapsedTime(), 9u);
  platform::UseManualClock(false);
}

TEST(MainLoop, LateFrameIsDrawnButNotPresented) {
  platform::UseManualClock(true, 0);
  ResetFrameClock();
  uint32_t deadline = NextFrameDeadline();
  EXPECT_EQ(FinishDrawnFrame(0, deadline), 1);
  EXPECT_EQ(GetFrameTime(), 17u);
  EXPECT_GE(GetRealElapsedTime(), 16u);

  deadline = NextFrameDeadline();
  platform::AdvanceManualTime(40);  // the frame took too long after its deadline was set
  EXPECT_EQ(FinishDrawnFrame(0, deadline), 0);
  EXPECT_EQ(GetFrameTime(), 34u);  // the clock still moves one frame
  platform::UseManualClock(false);
}

// One pass against a real window: a scenario that halts keeps the loop going.
class MainLoopPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No GL driver threads left to race the exit-time leak check.
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    // A window closed by an earlier test leaves its quit message behind.
    platform::ResetPlatformState();
    platform::UseManualClock(true, 0);  // the harness's clock, as it made it
    platform::UseRecordingMessageBoxes(true);
    ScenarioAssembler a;
    a.ClickWait(Imm(0)).End();
    ASSERT_TRUE(harness_.Install(a));
    window_ = platform::CreateMainWindow("KESTO", 0, 0, kScreenWidth, kScreenHeight, false, &MainWindowProc);
    ASSERT_NE(window_, 0u);
    ASSERT_EQ(g_hWnd, window_);
  }
  void TearDown() override {
    if (platform::IsWindow(window_)) platform::DestroyWindow(window_);
    platform::ShutdownWindowSystem();
    platform::ResetPlatformState();
  }
  ScriptHarness harness_;  // manual clock
  platform::WindowHandle window_ = 0;
};

TEST_F(MainLoopPassTest, OnTimePassPresentsAndRunsTheScript) {
  uint32_t frame = GetFrameTime();
  uint32_t ip = g_ScriptIP;
  // A running script draws nothing: the clock stays, the script runs to its wait.
  EXPECT_EQ(RunFramePass(window_), 1);
  EXPECT_EQ(GetFrameTime(), frame);
  EXPECT_EQ(g_WaitState, kWaitClick);
  EXPECT_GT(g_ScriptIP, ip);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(RunFramePass(window_), 1);
    EXPECT_EQ(GetFrameTime(), frame + 17u * i);
    // Presented a millisecond before its deadline: on the 17 ms grid.
    EXPECT_EQ(GetRealElapsedTime() + 1, GetFrameTime());
  }
}

TEST_F(MainLoopPassTest, DeviceNotReadySleepsAndRunsNothing) {
  g_MediaSuspended = 1;
  uint32_t t = platform::TickMs();
  uint32_t frame = GetFrameTime();
  uint32_t ip = g_ScriptIP;
  EXPECT_EQ(RunFramePass(window_), 1);
  EXPECT_EQ(platform::TickMs() - t, 17u);
  EXPECT_EQ(GetFrameTime(), frame);
  EXPECT_EQ(g_ScriptIP, ip);
  g_MediaSuspended = 0;
}

TEST_F(MainLoopPassTest, HaltedScriptWaitsInsteadOfSpinning) {
  g_WaitState = kWaitHalt;
  uint32_t frame = GetFrameTime();
  uint32_t ip = g_ScriptIP;
  // The new window's own events end the wait at once until they are taken;
  // then the pass sleeps until the next step of the 17 ms grid.
  uint32_t waited = 0;
  int32_t code = 0;
  for (int i = 0; i < 50 && waited == 0; ++i) {
    platform::PumpMessages(&code);
    const uint32_t t = platform::TickMs();
    EXPECT_EQ(RunFramePass(window_), 1);
    waited = platform::TickMs() - t;
  }
  EXPECT_GT(waited, 0u);
  EXPECT_LE(waited, 17u);
  EXPECT_EQ(GetRealElapsedTime() % 17u, 0u);
  EXPECT_EQ(GetFrameTime(), frame);
  EXPECT_EQ(g_ScriptIP, ip);
  // A running script does not wait.
  g_WaitState = kWaitRun;
  const uint32_t t = platform::TickMs();
  RunFramePass(window_);
  EXPECT_EQ(g_WaitState, kWaitClick);
  EXPECT_EQ(platform::TickMs(), t);
}

TEST_F(MainLoopPassTest, QuitResultClosesTheWindowAndEndsTheLoop) {
  g_WaitState = kWaitEnd;
  EXPECT_EQ(RunFramePass(window_), 0);
  EXPECT_FALSE(platform::IsWindow(window_));
  EXPECT_EQ(g_hWnd, 0u);
  EXPECT_EQ(RunMainLoop(window_), 0);  // the quit message is waiting
}

TEST_F(MainLoopPassTest, EndOfScriptClosesTheWindow) {
  RunFramePass(window_);   // stops at the click wait
  g_WaitState = kWaitRun;  // go on to the end instruction
  g_ScriptIP = 0;
  EXPECT_EQ(RunFramePass(window_), 0);
  EXPECT_FALSE(platform::IsWindow(window_));
}

TEST_F(MainLoopPassTest, EngineMessagesFromTheQueue) {
  // Full screen is asked for by target: a second request for the same state does nothing.
  platform::PostWindowMessage(window_, WM_KESTO_TOGGLE_FULLSCREEN, 1, 0);
  platform::PostWindowMessage(window_, WM_KESTO_TOGGLE_FULLSCREEN, 1, 0);
  int32_t code = -1;
  EXPECT_EQ(platform::PumpMessages(&code), 1);
  EXPECT_TRUE(IsFullScreenSetting());
  platform::PostWindowMessage(window_, WM_KESTO_TOGGLE_FULLSCREEN, 0, 0);
  EXPECT_EQ(platform::PumpMessages(&code), 1);
  EXPECT_FALSE(IsFullScreenSetting());

  // Alt+F4 in full screen closes without asking.
  g_SettingsFlags |= 0x80000000u;
  platform::ClearRecordedMessageBoxes();
  MainWindowProc(window_, WM_SYSKEYDOWN, VK_F1 + 3, 1 << 29);
  EXPECT_FALSE(platform::IsWindow(window_));
  EXPECT_TRUE(platform::RecordedMessageBoxes().empty());
  g_SettingsFlags = 0;
  EXPECT_EQ(platform::PumpMessages(&code), 0);
  EXPECT_EQ(code, 0);
}

// Alt+Enter changes how the picture is shown and nothing else: a layer
// keeps its texture and what it holds (a texture made again from the pool's
// pixels would be red, not the green written straight into it).
TEST_F(MainLoopPassTest, FullScreenToggleKeepsTheLayersTextures) {
  const std::vector<uint32_t> red(64 * 64, 0xFFFF0000u), green(66 * 66, 0xFF00FF00u);
  ASSERT_NE(CreatePixelObject(red.data(), 64, 64, 5, 7), 0u);
  GraphicObject* layer = FindObjectById(7);
  ASSERT_NE(layer, nullptr);
  SetObjectPosition(layer, 100, 100, 0);
  DisplayTexture* texture = layer->textures[0];
  ASSERT_TRUE(UploadPixels(green.data(), texture, PixelRect{0, 0, 66, 66}, PixelPoint{0, 0}, 66 * 4));
  const int32_t mode = g_FullscreenMode;
  g_FullscreenMode = 2;
  for (bool fullscreen : {true, false}) {
    MainWindowProc(window_, WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
    ASSERT_EQ(IsFullScreenSetting(), fullscreen);
    EXPECT_EQ(CheckDisplayDevice(), 0);
    EXPECT_EQ(layer->textures[0], texture) << fullscreen;
    RedrawScreen(0);
    float x = 132, y = 132;  // the layer's centre
    MapPointToScreen(&x, &y);
    const uint32_t seen = gltest::ReadPixel(static_cast<int>(x), static_cast<int>(y));
    EXPECT_TRUE(gltest::NearColour(seen, 0xFF00FF00u, 2, false)) << fullscreen;
  }
  g_FullscreenMode = mode;
}

TEST_F(MainLoopPassTest, CloseMessageDestroysAtOnce) {
  platform::PostWindowMessage(window_, WM_KESTO_CLOSE, 0, 0);
  platform::PostWindowMessage(window_, WM_KESTO_ERROR, 0, 0);  // posted late, during shutdown
  int32_t code = -1;
  EXPECT_EQ(platform::PumpMessages(&code), 0);
  EXPECT_FALSE(platform::IsWindow(window_));
  EXPECT_TRUE(platform::RecordedMessageBoxes().empty());  // dropped with its window
}

}  // namespace

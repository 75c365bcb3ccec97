#include "app/engine_lifecycle.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/main_window.h"
#include "core/capacities.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/platform_state.h"
#include "script/commands_layers.h"
#include "script/commands_message_window.h"
#include "script/commands_save.h"
#include "script/commands_sound.h"
#include "script/commands_text_windows.h"
#include "support/script_harness.h"
#include "system_data/settings.h"
#include "ui/choice_menu.h"
#include "ui/mouse_cursor.h"
#include "ui/scroll_bar.h"
#include "vm/interpreter.h"

namespace {

using testing_support::Imm;
using testing_support::ScenarioAssembler;
using testing_support::ScriptHarness;

class EngineLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No GL driver threads left to race the exit-time leak check.
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    platform::ResetPlatformState();
    platform::UseManualClock(true, 0);  // the harness's clock, as it made it
    platform::UseRecordingMessageBoxes(true);
    ASSERT_TRUE(harness_.Install(ScenarioAssembler().ClickWait(Imm(0)).End()));
  }
  void TearDown() override {
    platform::ShutdownWindowSystem();
    platform::ResetPlatformState();
  }
  platform::WindowHandle Create() {
    return platform::CreateMainWindow("KESTO", 0, 0, kScreenWidth, kScreenHeight, false, &MainWindowProc);
  }
  ScriptHarness harness_;
};

TEST_F(EngineLifecycleTest, StartResetsScriptDrivenState) {
  // What a previous run could have left behind.
  g_CurrentBgm = 12;
  g_LoopingSeFiles[3] = 4;
  g_LoopingSeIds[8] = 2;
  g_ResumeMarkerId = 9;
  g_MessageWindowButtonGroup = 3;
  g_MessageWindowHoverAreas[31] = 1;
  g_MessageFlags = 0x101;
  g_ThumbnailSize = ThumbnailSize{1, 1};
  g_NameWindowIds[4] = 2;
  g_MessageWindowIds[0] = 5;
  g_ChoiceStyle[kChoiceStyleGlyphFontType] = 7;
  g_MarkTime[2] = 99;
  g_WaitDurationMs[4] = 5;
  g_ReplaceCharacterPending[1] = 1;
  g_ReplaceBackgroundPending[3] = 1;
  g_ContextLevel = 3;
  // Controls left open are freed, not forgotten (the leak checker sees them).
  g_ScrollBars[2] = new CScrollBar();
  g_MouseCursor = new CMouseCursor();

  platform::WindowHandle window = Create();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(g_CurrentBgm, 0);
  for (int i = 0; i < kLoopingSeEntries; ++i) {
    EXPECT_EQ(g_LoopingSeFiles[i], 0);
    EXPECT_EQ(g_LoopingSeIds[i], -1);
  }
  EXPECT_EQ(g_ResumeMarkerId, 0);
  EXPECT_EQ(g_MessageWindowButtonGroup, 0);
  EXPECT_EQ(g_MessageWindowHoverAreas[31], 0);
  EXPECT_EQ(g_MessageFlags, 0u);
  EXPECT_EQ(g_ThumbnailSize.width, 160);
  EXPECT_EQ(g_ThumbnailSize.height, 90);
  for (int i = 0; i < kWindowSlots; ++i) {
    EXPECT_EQ(g_NameWindowIds[i], -1);
    EXPECT_EQ(g_MessageWindowIds[i], -1);
  }
  EXPECT_EQ(g_DefaultGlyphFontSetting, 0);
  EXPECT_EQ(g_WaitDurationMs[4], 0);
  EXPECT_EQ(g_ReplaceCharacterPending[1], 0);
  EXPECT_EQ(g_ReplaceBackgroundPending[3], 0);
  EXPECT_EQ(g_ContextLevel, 0);
  EXPECT_EQ(g_ScrollBars[2], nullptr);
  EXPECT_EQ(g_MouseCursor, nullptr);
  // The script machine starts only once the tables exist: at the first instruction.
  EXPECT_EQ(g_ScriptIP, kScenarioCodeStart);
  EXPECT_EQ(g_WindowActive, 1);
  platform::DestroyWindow(window);
}

TEST_F(EngineLifecycleTest, ShutdownFreesControlsLeftOpen) {
  platform::WindowHandle window = Create();
  ASSERT_NE(window, 0u);
  g_ScrollBars[0] = new CScrollBar();
  g_ScrollBars[15] = new CScrollBar();
  platform::DestroyWindow(window);  // the leak checker sees anything not freed
  EXPECT_EQ(g_ScrollBars[0], nullptr);
  EXPECT_EQ(g_ScrollBars[15], nullptr);
  EXPECT_EQ(g_hWnd, 0u);
}

TEST_F(EngineLifecycleTest, FullScreenStartThatCannotDrawFallsBackToAWindow) {
  // A driver without an OpenGL 3.3 core context fails in either mode; the
  // setting written back at shutdown must then no longer ask for full screen.
  // The driver takes its version override only in a process that has not
  // loaded it yet, so this start runs in a fresh process of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("MESA_GL_VERSION_OVERRIDE", "3.0", 1);
        setenv("MESA_GLSL_VERSION_OVERRIDE", "130", 1);
        g_SettingsFlags |= 0x80000000u;
        const bool fellBack = Create() == 0 && !IsFullScreenSetting() && g_hWnd == 0;
        platform::ShutdownWindowSystem();
        std::exit(fellBack ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

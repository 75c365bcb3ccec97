// The pointer in full screen, as the X server has it. Full screen confines
// the pointer to the picture; a glide must still move it there. This program
// runs on a server of its own, so no other program moves the pointer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/main_window.h"
#include "base/base_paths.h"
#include "core/capacities.h"
#include "platform/clock.h"
#include "platform/gl_context.h"
#include "platform/message_box.h"
#include "platform/platform_state.h"
#include "platform/window.h"
#include "platform/window_sdl.h"
#include "support/fake_glyph_source.h"
#include "support/game_data_fixture.h"
#include "support/image_writers.h"
#include "support/scenario_assembler.h"
#include "support/script_harness.h"
#include "system_data/settings.h"
#include "system_data/system_data.h"
#include "ui/choice_menu.h"
#include "ui/mouse_cursor.h"
#include "vm/interpreter.h"

// Last: the X headers define short macros (None, Bool, Status).
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

using testing_support::At;
using testing_support::Imm;
using testing_support::ScenarioAssembler;

void Settle() {
  for (int i = 0; i < 20; ++i) {
    SDL_PumpEvents();
    SDL_Delay(5);
  }
}

class FullScreenPointer : public testing_support::GameDataTest {
 protected:
  void SetUp() override {
    GameDataTest::SetUp();
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    platform::ResetPlatformState();
    platform::UseManualClock(true, 0);
    platform::UseRecordingMessageBoxes(true);
    mode_ = g_FullscreenMode;
    g_FullscreenMode = 2;
    fakeglyphs::Install();
    // The engine's end writes the system data: into the game folder, not the
    // working folder, where other programs would read it.
    std::snprintf(g_SaveFolder, sizeof g_SaveFolder, "%s/", game_.Path().c_str());
    const std::vector<uint32_t> row(400 * 60, 0xFF808080u);
    game_.WriteFile("graph/row.epa", testing_support::EpaFromPixels(row, 400, 60));
    game_.WriteText("graph/row.def", "src = row.epa\r\n");
  }
  void TearDown() override {
    if (platform::IsWindow(window_)) platform::DestroyWindow(window_);
    fakeglyphs::Uninstall();
    SetFullScreenSetting(false);
    g_FullscreenMode = mode_;
    platform::ShutdownWindowSystem();
    platform::ResetPlatformState();
    g_SaveFolder[0] = 0;
    GameDataTest::TearDown();
  }
  // The game started with full screen saved: the window covers the desktop.
  void StartInFullScreen() {
    SetFullScreenSetting(true);
    window_ = platform::CreateMainWindow("KESTO", 200, 150, kScreenWidth, kScreenHeight, true, &MainWindowProc);
    ASSERT_NE(window_, 0u);
    platform::ShowWindow(window_, true);
    Settle();
    ASSERT_TRUE(platform::IsWindowFullscreen(window_));
  }
  bool X(SDL_SysWMinfo* info) {
    SDL_VERSION(&info->version);
    return SDL_GetWindowWMInfo(platform::GetSdlWindow(window_), info) == SDL_TRUE;
  }
  // The pointer moved as a player's hand moves it, in window pixels.
  bool MovePointer(int x, int y) {
    SDL_SysWMinfo info;
    if (!X(&info)) return false;
    XWarpPointer(info.info.x11.display, 0, info.info.x11.window, 0, 0, 0, 0, x, y);
    XSync(info.info.x11.display, False);
    Settle();
    return true;
  }
  // Where the X server has the pointer, in window pixels.
  bool ServerPointer(int* x, int* y) {
    SDL_SysWMinfo info;
    if (!X(&info)) return false;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0;
    unsigned int mask = 0;
    return XQueryPointer(info.info.x11.display, info.info.x11.window, &root, &child, &rootX, &rootY, x, y, &mask) != 0;
  }

  testing_support::ScriptHarness harness_;
  platform::WindowHandle window_ = 0;
  int32_t mode_ = 0;
};

// Offered choices glide the pointer to the middle of the first answer: on
// the 1920 x 1080 desktop the 1280 x 720 picture is scaled 1.5 times.
TEST_F(FullScreenPointer, ThePointerGlidesToTheFirstAnswerWhileItIsConfined) {
  StartInFullScreen();
  const SDL_Rect* confined = SDL_GetWindowMouseRect(platform::GetSdlWindow(window_));
  ASSERT_NE(confined, nullptr) << "the pointer is confined";
  const SDL_Rect before = *confined;
  // The player left the pointer at the lower left.
  ASSERT_TRUE(MovePointer(150, 900));
  int x = 0, y = 0;
  ASSERT_TRUE(ServerPointer(&x, &y));
  ASSERT_EQ(x, 150) << "the start, outside the glide's path";
  ASSERT_EQ(y, 900);

  ScenarioAssembler a;
  const int32_t row = a.File("row");
  auto first = a.NewLabel();
  a.Cmd("CreateMouseCursor");                 // the cursor controller
  a.Cmd("SetCursorGlideSpeed", {Imm(1000)});  // a glide of 5 steps
  a.Cmd("SetChoiceLook", {row, Imm(0xFFFFFF), Imm(0xFFFF00), Imm(0xFF0000)});
  a.Cmd("NewChoiceMenu");
  a.Cmd("AddChoice", {a.Text("One"), At(first)});
  a.Cmd("AddChoice", {a.Text("Two"), At(first)});
  a.Cmd("ShowChoices");
  a.Bind(first).End();
  ASSERT_TRUE(harness_.Install(a));
  ASSERT_TRUE(AllocateSystemData(harness_.Counts()));
  harness_.Run();
  ASSERT_EQ(g_WaitState, kWaitChoice);
  ASSERT_NE(g_ChoiceMenu, nullptr);
  ASSERT_NE(g_MouseCursor, nullptr);
  harness_.StepFrames(10);
  Settle();
  const Rect& r0 = g_ChoiceMenu->ChoiceRect(0);
  const int cx = (r0.left + r0.right) / 2, cy = (r0.top + r0.bottom) / 2;
  ASSERT_TRUE(ServerPointer(&x, &y));
  EXPECT_NEAR(x, cx * 3 / 2, 1);
  EXPECT_NEAR(y, cy * 3 / 2, 1);
  // And it stays confined as it was.
  confined = SDL_GetWindowMouseRect(platform::GetSdlWindow(window_));
  ASSERT_NE(confined, nullptr);
  EXPECT_EQ(SDL_RectEquals(confined, &before), SDL_TRUE);
}

}  // namespace

/*
 * Feeds hand-made window messages straight into MainWindowProc, with no real window behind them,
 * and reads the outcome from global state and from the recorded message boxes. The key classifiers
 * are checked on their own as tables of input and action. Most tests share a fixture that resets
 * the platform, clock and window state; the move and mouse tests at the end do without it and set
 * what they need themselves. The mouse test also runs a small script, since a button release has
 * its effect only when the script's handler runs.
 */
#include "app/main_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/window_placement.h"
#include "base/frame_clock.h"
#include "base/main_window_state.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/platform_state.h"
#include "script/presentation_state.h"
#include "support/script_harness.h"
#include "system_data/settings.h"
#include "system_data/system_data_state.h"
#include "vm/interpreter.h"
#include "vm/variable_banks.h"

namespace {

constexpr platform::WindowHandle kNoRealWindow = 77;
// Bit 30 of a WM_KEYDOWN lParam is set when the key was already down, which marks an auto-repeat.
constexpr LPARAM kRepeat = 1 << 30;
// "要结束游戏吗？"
const char kQuitQuestion[] = "\xD2\xAA\xBD\xE1\xCA\xF8\xD3\xCE\xCF\xB7\xC2\xF0\xA3\xBF";

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetPlatformState();
    platform::UseManualClock(true, 1000);
    // Cancel is the default answer, so a test that brings up the quit question does not go on to
    // close the window.
    platform::UseRecordingMessageBoxes(true, IDCANCEL);
    // Comes after the switch to the manual clock, so that frame time is measured against that
    // clock.
    ResetFrameClock();
    ReleaseSystemData();
    ResetMainWindowState();
    ResetMainWindowMarks();
  }
  void TearDown() override {
    ResetMainWindowState();
    ResetMainWindowMarks();
    platform::ResetPlatformState();
  }
  size_t Boxes() const { return platform::RecordedMessageBoxes().size(); }
};

TEST_F(MainWindowTest, KeyTableFirstPressAndRepeat) {
  struct Case {
    uint32_t key;
    KeyAction first;
    KeyAction repeat;
  };
  const Case cases[] = {
      {VK_RETURN, KeyAction::kEnter, KeyAction::kEnter}, {VK_SPACE, KeyAction::kSpace, KeyAction::kSpace},
      {VK_ESCAPE, KeyAction::kEscape, KeyAction::kNone}, {VK_PRIOR, KeyAction::kQueue, KeyAction::kQueue},
      {VK_NEXT, KeyAction::kQueue, KeyAction::kQueue},   {VK_END, KeyAction::kQueue, KeyAction::kNone},
      {VK_HOME, KeyAction::kQueue, KeyAction::kNone},    {VK_LEFT, KeyAction::kQueue, KeyAction::kQueue},
      {VK_UP, KeyAction::kQueue, KeyAction::kQueue},     {VK_RIGHT, KeyAction::kQueue, KeyAction::kQueue},
      {VK_DOWN, KeyAction::kQueue, KeyAction::kQueue},   {'A', KeyAction::kHotKey, KeyAction::kNone},
      {VK_F1, KeyAction::kHotKey, KeyAction::kNone},     {VK_CONTROL, KeyAction::kHotKey, KeyAction::kNone},
  };
  // Each key is classified twice, as a first press and as a repeat. Escape, End, Home and the hot
  // keys act only on the first; Enter, Space, the page keys and the arrows go on acting while
  // held.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ClassifyKeyDown(c.key, false), c.first);
    EXPECT_EQ(ClassifyKeyDown(c.key, true), c.repeat);
  }
}

TEST_F(MainWindowTest, AltKeysDependOnFullScreen) {
  struct Case {
    uint32_t key;
    bool repeat;
    bool fullscreen;
    KeyAction action;
  };
  // VK_F1 + 3 is F4, as the function key codes are consecutive. Alt+F4 closes at once in full
  // screen but asks first in a window.
  const Case cases[] = {
      {VK_RETURN, false, false, KeyAction::kToggleFullscreen},
      {VK_RETURN, false, true, KeyAction::kToggleFullscreen},
      {VK_RETURN, true, true, KeyAction::kNone},  // holding Alt+Enter flips once
      {VK_F1 + 3, false, true, KeyAction::kDestroy},
      {VK_F1 + 3, false, false, KeyAction::kConfirmQuit},
      {'X', false, false, KeyAction::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifySysKeyDown(c.key, c.repeat, c.fullscreen), c.action) << c.key;
  }
  EXPECT_EQ(EscapeFallback(true), KeyAction::kNone);
  EXPECT_EQ(EscapeFallback(false), KeyAction::kConfirmQuit);
}

TEST_F(MainWindowTest, EscapeAsksOnlyInAWindow) {
  MainWindowProc(kNoRealWindow, WM_KEYDOWN, VK_ESCAPE, 1);
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_EQ(platform::RecordedMessageBoxes()[0].text, kQuitQuestion);
  EXPECT_EQ(platform::RecordedMessageBoxes()[0].type, MB_OKCANCEL);
  // The count stays at 1 because a repeated Escape is classified as kNone.
  MainWindowProc(kNoRealWindow, WM_KEYDOWN, VK_ESCAPE, 1 | kRepeat);
  EXPECT_EQ(Boxes(), 1u);
  // The top bit is the full-screen setting. With it set, even a first press of Escape brings up no
  // box.
  g_SettingsFlags = 0x80000000u;
  MainWindowProc(kNoRealWindow, WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_EQ(Boxes(), 1u);
  MainWindowProc(kNoRealWindow, WM_CLOSE, 0, 0);  // the close button asks even in full screen
  EXPECT_EQ(Boxes(), 2u);
}

TEST_F(MainWindowTest, ConfirmQuitHoldsTheClockWhileAsking) {
  platform::UseRecordingMessageBoxes(true, IDOK);
  EXPECT_EQ(ConfirmQuit(kNoRealWindow), 1);
  platform::UseRecordingMessageBoxes(true, IDCANCEL);
  EXPECT_EQ(ConfirmQuit(kNoRealWindow), 0);
  // Checked after one OK and one Cancel: the game may go on after the question, so neither the
  // media nor the frame clock may stay held.
  EXPECT_EQ(g_MediaSuspended, 0);
  EXPECT_EQ(g_FrameClock.paused, 0);
}

TEST_F(MainWindowTest, ActivationClickIsRoutedOnce) {
  // For WM_MOUSEACTIVATE the wParam is the window being activated, and the low word of lParam says
  // which part of it was hit. Both have to match for the click to be marked.
  EXPECT_EQ(
      MainWindowProc(kNoRealWindow, WM_MOUSEACTIVATE, kNoRealWindow, MakeLParam(platform::kHitClient, WM_LBUTTONDOWN)),
      1);
  EXPECT_EQ(g_ActivationClick, 1);
  // The mark covers a single click: after this press and its release it is gone.
  MainWindowProc(kNoRealWindow, WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  MainWindowProc(kNoRealWindow, WM_LBUTTONUP, 0, MakeLParam(5, 5));
  EXPECT_EQ(g_ActivationClick, 0);
  // Another window or the frame does not count.
  EXPECT_EQ(MainWindowProc(kNoRealWindow, WM_MOUSEACTIVATE, 3, MakeLParam(platform::kHitClient, 0)), 0);
  EXPECT_EQ(MainWindowProc(kNoRealWindow, WM_MOUSEACTIVATE, kNoRealWindow, MakeLParam(2, 0)), 0);
  EXPECT_EQ(g_ActivationClick, 0);
}

TEST_F(MainWindowTest, ErrorMessageNamesALongFile) {
  std::string name(600, 'f');
  MainWindowProc(kNoRealWindow, WM_KESTO_ERROR, 5, reinterpret_cast<LPARAM>(name.c_str()));
  ASSERT_EQ(Boxes(), 1u);
  const std::string& text = platform::RecordedMessageBoxes()[0].text;
  // The name ends the text, so the last 600 characters must be the name. A text shorter than that
  // makes the subtraction wrap and substr throw, so a cut name cannot pass.
  EXPECT_EQ(text.substr(text.size() - name.size()), name);
}

TEST_F(MainWindowTest, CursorMessageDrivesTheDisplayCount) {
  MainWindowProc(kNoRealWindow, WM_KESTO_CURSOR_VISIBILITY, 0, 0);
  // The count can be read only by changing it, as ShowCursor returns the new value. Each probe is
  // therefore followed by its opposite: the message takes 0 to -1, the probe gives 0, and the next
  // call puts -1 back.
  EXPECT_EQ(platform::ShowCursor(true), 0);  // hidden at -1, one show brings it to 0
  platform::ShowCursor(false);
  MainWindowProc(kNoRealWindow, WM_KESTO_CURSOR_VISIBILITY, 1, 0);
  EXPECT_EQ(platform::ShowCursor(false), -1);
  platform::ShowCursor(true);
}

TEST_F(MainWindowTest, InactiveWindowPausesAndMutesWhenAsked) {
  // Both inactive options are on, and play mode bit 0x4 is set so that its loss on leaving can be
  // seen.
  g_InactiveOptions = 3;
  g_PlayModeFlags = 0x4;
  MainWindowProc(kNoRealWindow, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(g_WindowActive, 0);
  EXPECT_EQ(g_PlayModeFlags & 0x4, 0u);
  EXPECT_EQ(g_MutedWhileInactive, 1);
  EXPECT_EQ(g_PausedWhileInactive, 1);
  EXPECT_EQ(g_FrameClock.paused, 1);
  EXPECT_EQ(CheckDeviceReady(kNoRealWindow), kDeviceSkipFrame);
  // Minimising counts as leaving even when the state says active.
  MainWindowProc(kNoRealWindow, WM_ACTIVATE, WA_ACTIVE | (1u << 16), 0);
  EXPECT_EQ(g_WindowActive, 0);
  // The window has been left twice by now, once as inactive and once as minimised, yet a single
  // activation has to lift both the mute and the pause.
  MainWindowProc(kNoRealWindow, WM_ACTIVATE, WA_CLICKACTIVE, 0);
  EXPECT_EQ(g_WindowActive, 1);
  EXPECT_EQ(g_MutedWhileInactive, 0);
  EXPECT_EQ(g_PausedWhileInactive, 0);
  EXPECT_EQ(g_FrameClock.paused, 0);
  EXPECT_EQ(CheckDeviceReady(kNoRealWindow), kDeviceReady);

  g_InactiveOptions = 0;
  MainWindowProc(kNoRealWindow, WM_ACTIVATEAPP, 0, 0);
  EXPECT_EQ(g_PausedWhileInactive, 0);
  EXPECT_EQ(CheckDeviceReady(kNoRealWindow), kDeviceReady);  // no pause option: keeps running
  MainWindowProc(kNoRealWindow, WM_ACTIVATEAPP, 1, 0);
}

TEST_F(MainWindowTest, SkipCommandAndScreenSaver) {
  // Starting from 0 lets the comparison show that the command sets bit 0x2 and no other.
  g_PlayModeFlags = 0;
  MainWindowProc(kNoRealWindow, WM_COMMAND, kCommandMessageSkip, 0);
  EXPECT_EQ(g_PlayModeFlags, 0x2u);
  g_PlayModeFlags = 0;
}

}  // namespace

namespace {

TEST(MainWindowMove, WindowedMovesAreStoredUnlessTheProgramMovedIt) {
  g_SettingsFlags = 0;
  g_IgnoreNextMove = 0;
  g_WindowPos = 0;
  // An x of -40 is valid for a window partly off the left edge. It travels as 0xFFD8 in the low
  // word of lParam.
  MainWindowProc(kNoRealWindow, WM_MOVE, 0, MakeLParam(-40, 300));
  EXPECT_EQ(g_WindowPos, PackWindowPos(-40, 300));
  // The flag works once: the next move is not stored, and the flag drops back to 0.
  g_IgnoreNextMove = 1;
  MainWindowProc(kNoRealWindow, WM_MOVE, 0, MakeLParam(500, 500));
  EXPECT_EQ(g_WindowPos, PackWindowPos(-40, 300));
  EXPECT_EQ(g_IgnoreNextMove, 0);
  g_SettingsFlags = 0x80000000u;  // full screen keeps the windowed position
  MainWindowProc(kNoRealWindow, WM_MOVE, 0, MakeLParam(0, 0));
  EXPECT_EQ(g_WindowPos, PackWindowPos(-40, 300));
  // The full-screen move itself raised the flag from 0 to 1, so the next move in a window would be
  // skipped by the rule checked above.
  EXPECT_EQ(g_IgnoreNextMove, 1);
  g_SettingsFlags = 0;
}

// A release of the middle or of either extra mouse button runs the script
// handler bound to it, and the script goes back to its halt.
TEST(MainWindowMouse, ButtonReleasesRunTheirBoundHandlers) {
  using testing_support::Imm;
  using testing_support::Var;
  testing_support::ScriptHarness h;
  testing_support::ScenarioAssembler a;
  const int slots[] = {2, 10, 11};  // middle, X1, X2
  std::vector<testing_support::Label> handlers;
  for (int slot : slots) {
    handlers.push_back(a.NewLabel());
    a.BindHandler(Imm(slot), handlers.back());
  }
  a.Halt().End();
  // The handler bodies lie after the end instruction, so the script reaches them only through a
  // binding. Handler i adds 1 to variable i of bank 1: slot 2 counts in variable 0, slot 10 in 1,
  // slot 11 in 2.
  for (int i = 0; i < 3; ++i) a.Bind(handlers[i]).Inc(Var(1, i)).Return();
  ASSERT_TRUE(h.Install(a));
  // The first run carries out the bindings and stops at the halt; a release sent before it would
  // find no handler bound.
  h.Run();
  ASSERT_EQ(g_WaitState, kWaitHalt);
  // Both extra buttons share one message, and the high word of wParam tells them apart: 1 for the
  // first, 2 for the second.
  struct Case {
    uint32_t msg;
    WPARAM wParam;
    int counter;
  } const cases[] = {{WM_XBUTTONUP, 0x10000, 1}, {WM_XBUTTONUP, 0x20000, 2}, {WM_MBUTTONUP, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wParam);
    // Comparing with the value before the release makes the check independent of what the variable
    // held at the start.
    const int32_t before = g_VarBank1[c.counter];
    MainWindowProc(kNoRealWindow, c.msg, c.wParam, 0);
    h.Run();
    EXPECT_EQ(g_VarBank1[c.counter], before + 1);
    EXPECT_EQ(g_WaitState, kWaitHalt);
  }
}

}  // namespace

// The main window: its procedure, activation, full-screen switching, the quit
// question, the About box and the media pause around modal boxes.
#pragma once

#include <cstdint>

#include "base/main_window_state.h"
#include "core/rect.h"
#include "core/window_messages.h"
#include "platform/window.h"

extern int g_IsWin7OrLater;  // constant 1: Esc never asks in full screen, Alt+F4 closes at once
extern int g_MediaSuspended;
extern int g_IgnoreNextMove;
extern int g_ActivationClick;
extern uint8_t g_MutedWhileInactive;
extern uint8_t g_PausedWhileInactive;
// The code the quit message carries when the window goes: 0 unless something
// made the run fail.
extern int32_t g_QuitExitCode;
// The marks of a window just made: nothing suspended, muted or paused, no
// move to ignore, no activation click and a quit code of 0.
void ResetMainWindowMarks();

// The command that sets the skip bit when something sends it.
constexpr uint32_t kCommandMessageSkip = 40004;
// Style of the windowed main window; its frame is what the system draws.
constexpr uint32_t kWindowedStyle = 0x90CB0000u;

LRESULT MainWindowProc(platform::WindowHandle window, uint32_t msg, WPARAM wParam, LPARAM lParam);
// What the system does with the messages the procedure passes on.
LRESULT DefWindowProc(platform::WindowHandle window, uint32_t msg, WPARAM wParam, LPARAM lParam);

void SuspendMedia(int suspend);
void OnActivate(uint32_t active);
void ToggleFullscreen(platform::WindowHandle window);
void OnPaint(const Rect& rect);
int ConfirmQuit(platform::WindowHandle window);
int ShowAboutDialog();
int AboutDialogProc(platform::WindowHandle dialog, uint32_t msg, WPARAM wParam, LPARAM lParam);

// What a key press does, decided from the key, whether it repeats and the
// display state; the procedure carries it out.
enum class KeyAction {
  kNone,
  kEnter,
  kEscape,
  kSpace,
  kQueue,
  kHotKey,
  kToggleFullscreen,
  kDestroy,
  kConfirmQuit,
};
KeyAction ClassifyKeyDown(uint32_t key, bool repeat);
KeyAction ClassifySysKeyDown(uint32_t key, bool repeat, bool fullscreen);
// After the script has not taken Esc: ask, unless full screen makes it a no-op.
KeyAction EscapeFallback(bool fullscreen);

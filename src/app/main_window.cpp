/*
 * Receives the main window's messages and turns them into engine calls. MainWindowProc sorts them
 * into small handlers: creation starts the engine, destruction stops it and posts the exit code,
 * and keys are first classified into a KeyAction and then run. Activation, full-screen switches
 * and modal boxes pause or resume sound, movies and the frame clock. The handlers share a few
 * global marks that carry a fact from one message to a later one, such as a window move to ignore
 * or a mute to undo.
 */
#include "app/main_window.h"

#include "app/engine_lifecycle.h"
#include "app/error_messages.h"
#include "app/window_placement.h"
#include "base/archives.h"
#include "base/frame_clock.h"
#include "base/game_files.h"
#include "base/game_ini.h"
#include "core/capacities.h"
#include "graphics/display_layer.h"
#include "graphics/frame_renderer.h"
#include "movie/movie_playback.h"
#include "platform/gl_context.h"
#include "platform/message_box.h"
#include "script/input_handlers.h"
#include "script/presentation_state.h"
#include "script/wait_states.h"
#include "sound/sound_requests.h"
#include "system_data/settings.h"
#include "ui/mouse_cursor.h"
#include "ui/popup_menu.h"
#include "vm/interpreter.h"

// Matters together with full screen: Esc then has no fallback, and Alt+F4 closes without asking.
int g_IsWin7OrLater = 1;
// Set between SuspendMedia(1) and SuspendMedia(0); CheckDeviceReady skips frames while it is set.
int g_MediaSuspended;
// Makes OnMove drop one windowed move, so that a move caused by a display switch is not stored as
// the player's choice.
int g_IgnoreNextMove;
// Set when a click in the client area activates the window, and cleared by the next release of the
// left button.
int g_ActivationClick;
// This mark and the next record what OnActivate really did on deactivation, so that activation
// undoes just that, even if g_InactiveOptions has changed meanwhile.
uint8_t g_MutedWhileInactive;
uint8_t g_PausedWhileInactive;
int32_t g_QuitExitCode;

namespace {

constexpr uint32_t kPlayModeCtrlSkip = 0x4;
constexpr uint32_t kPlayModeMessageSkip = 0x2;
// In a key-down lParam, bit 30 is set when the key was already down, which means an auto-repeat.
constexpr uint32_t kKeyRepeatBit = 1u << 30;

// "要结束游戏吗？"
const char kQuitQuestion[] = "\xD2\xAA\xBD\xE1\xCA\xF8\xD3\xCE\xCF\xB7\xC2\xF0\xA3\xBF";
// "バージョン情報"
const char kAboutTitle[] = "\xA5\xD0\xA9`\xA5\xB8\xA5\xE7\xA5\xF3\xC7\xE9\x88\xF3";
const char kAboutText[] = "KESTO\r\nExecute Program Version 1.0.0.0\r\nScript Version 1.0.0.0";

// The range from VK_LEFT to VK_DOWN, 0x25 to 0x28, holds exactly the four arrow keys.
bool IsNavigationKey(uint32_t key) {
  return key == VK_PRIOR || key == VK_NEXT || key == VK_END || key == VK_HOME || (key >= VK_LEFT && key <= VK_DOWN);
}

void ConfirmAndDestroy(platform::WindowHandle window) {
  if (ConfirmQuit(window)) platform::DestroyWindow(window);
}

// Alt+Enter and its equivalents.
void ToggleFromKeyboard(platform::WindowHandle window) {
  ToggleFullscreen(window);
  // Set after the toggle, for a move message that is handled later.
  g_IgnoreNextMove = 1;
  platform::SetForegroundWindow(window);
}

void RunKeyAction(platform::WindowHandle window, KeyAction action, uint32_t key) {
  switch (action) {
    case KeyAction::kEnter: OnEnterKey(); break;
    case KeyAction::kEscape:
      // Goes one level deep at most: EscapeFallback returns kNone or kConfirmQuit, never kEscape.
      if (OnEscapeKey() == 0) RunKeyAction(window, EscapeFallback(IsFullScreenSetting()), key);
      break;
    case KeyAction::kSpace: OnSpaceKey(); break;
    case KeyAction::kQueue: QueueKey(key); break;
    case KeyAction::kHotKey: OnHotKey(key); break;
    case KeyAction::kToggleFullscreen: ToggleFromKeyboard(window); break;
    case KeyAction::kDestroy: platform::DestroyWindow(window); break;
    case KeyAction::kConfirmQuit: ConfirmAndDestroy(window); break;
    case KeyAction::kNone: break;
  }
}

// Full screen the desktop did not grant: the window stays a window of the
// game's size at its place, and the setting says so, as when the display
// cannot draw full screen; a desktop-sized picture is never squeezed into it.
void StayWindowed(platform::WindowHandle window) {
  SetFullScreenSetting(false);
  platform::SetWindowFullscreen(window, false, kScreenWidth, kScreenHeight);
  platform::SetWindowPosition(window, WindowPosX(g_WindowPos), WindowPosY(g_WindowPos));
}

void OnCreate(platform::WindowHandle window) {
  SetMainWindowHandle(window);
  // Clears what an earlier window left behind, the exit code included, before a step below can set
  // a mark again.
  ResetMainWindowMarks();
  // No input method until a part of the game asks for text.
  platform::SetTextInputEnabled(false);
  if (IsFullScreenSetting()) {
    // Shown first: what the window became is known once it is on the screen.
    platform::ShowWindow(window, true);
    if (!platform::SetWindowFullscreen(window, true, kScreenWidth, kScreenHeight)) StayWindowed(window);
  }
  // The display draws into this window from its first frame on.
  platform::gpu::SetMainWindow(window);
  // DestroyWindow leads to OnDestroy, so ShutdownEngine also runs after a start that ended
  // halfway.
  if (!InitEngine(window)) {
    platform::DestroyWindow(window);
    return;
  }
  ResetScriptMachine();
  SetWindowActive(1);
  g_MediaSuspended = 0;
  platform::SetForegroundWindow(window);
}

// The order matters: the engine shuts down while its window, display and archives still exist, and
// these go afterwards. The quit message comes last and carries the exit code that RunMainLoop
// returns.
void OnDestroy() {
  platform::SetTextInputEnabled(false);
  ShutdownEngine();
  platform::gpu::SetMainWindow(0);
  ShutdownArchives();
  DestroyFileIndex();
  DeleteFileLock();
  SetMainWindowHandle(0);
  platform::PostQuitMessage(g_QuitExitCode);
}

void OnMove(platform::WindowHandle window, LPARAM lParam) {
  if (IsFullScreenSetting()) {
    // The full-screen window stays where it is; the move it causes is ignored.
    g_IgnoreNextMove = 1;
    return;
  }
  // A move seen in full screen leaves the mark set, so the first windowed move after it is dropped
  // as well.
  if (g_IgnoreNextMove) {
    g_IgnoreNextMove = 0;
    return;
  }
  // WM_MOVE gives the corner of the client area, while the stored position is that of the frame. A
  // client area at (108, 131) with insets of 8 and 31 is stored as (100, 100).
  platform::WindowRect frame = platform::GetFrameInsets(window);
  SetWindowPos(PackWindowPos(GetXParam(lParam) - frame.left, GetYParam(lParam) - frame.top));
}

// Shows or hides the cursor until the display count says so.
void SetCursorShown(bool shown) {
  // The cursor is visible while the count is 0 or more. From -2, showing takes two calls, to -1
  // and then 0. Each loop calls at least once, so asking for the state already in force still
  // moves the count by one.
  if (shown) {
    while (platform::ShowCursor(true) < 0) {
    }
  } else {
    while (platform::ShowCursor(false) >= 0) {
    }
  }
}

}  // namespace

void ResetMainWindowMarks() {
  g_QuitExitCode = 0;
  g_MediaSuspended = 0;
  g_IgnoreNextMove = 0;
  g_ActivationClick = 0;
  g_MutedWhileInactive = 0;
  g_PausedWhileInactive = 0;
}

KeyAction ClassifyKeyDown(uint32_t key, bool repeat) {
  // Enter and Space are tested before the repeat flag, so holding them down keeps producing their
  // action.
  if (key == VK_RETURN) return KeyAction::kEnter;
  if (key == VK_SPACE) return KeyAction::kSpace;
  if (repeat) {
    // Held keys repeat paging and arrows, never Esc, End, Home or hot keys.
    bool pages = key == VK_PRIOR || key == VK_NEXT || (key >= VK_LEFT && key <= VK_DOWN);
    return pages ? KeyAction::kQueue : KeyAction::kNone;
  }
  if (key == VK_ESCAPE) return KeyAction::kEscape;
  if (IsNavigationKey(key)) return KeyAction::kQueue;
  return KeyAction::kHotKey;
}

// Used when OnEscapeKey returns 0, meaning that the game had no use for the key.
KeyAction EscapeFallback(bool fullscreen) {
  return fullscreen && g_IsWin7OrLater ? KeyAction::kNone : KeyAction::kConfirmQuit;
}

KeyAction ClassifySysKeyDown(uint32_t key, bool repeat, bool fullscreen) {
  if (key == VK_RETURN) {
    // Holding Alt+Enter must not flip the display at the key-repeat rate.
    return repeat ? KeyAction::kNone : KeyAction::kToggleFullscreen;
  }
  // VK_F1 + 3 is 0x70 + 3 = 0x73, the F4 key, so this is Alt+F4. Full screen on a system with
  // g_IsWin7OrLater set closes at once; otherwise the player is asked.
  if (key == VK_F1 + 3) {
    return fullscreen && g_IsWin7OrLater ? KeyAction::kDestroy : KeyAction::kConfirmQuit;
  }
  return KeyAction::kNone;
}

// Calls are not counted: the first SuspendMedia(0) resumes everything, however many suspensions
// came before. Pairs must therefore not be nested.
void SuspendMedia(int suspend) {
  if (suspend) {
    SetBgmPause(1, 1);
    PauseAllSoundEffects(1);
    if (g_MouseCursor) g_MouseCursor->SetModalShown(1);
    PauseAllMovies(1);
    PauseFrameClock(1);
    g_MediaSuspended = 1;
  } else {
    if (g_MouseCursor) g_MouseCursor->SetModalShown(0);
    SetBgmPause(1, 0);
    PauseAllSoundEffects(0);
    PauseAllMovies(0);
    PauseFrameClock(0);
    g_MediaSuspended = 0;
  }
}

// The low word of active is 0 for deactivation. WM_ACTIVATE and WM_ACTIVATEAPP both end here and
// can report the same change, so g_WindowActive guards each direction and the second report does
// not pause or resume again.
void OnActivate(uint32_t active) {
  const bool fullscreen = IsFullScreenSetting();
  if ((active & 0xFFFF) == 0) {
    ClearPlayModeBits(kPlayModeCtrlSkip);
    if (g_WindowActive) {
      SetWindowActive(0);
      if (fullscreen) RestoreDisplayMode();
      if (g_InactiveOptions & kInactiveMute) {
        MuteAllSound(1);
        g_MutedWhileInactive = 1;
      }
      if (g_InactiveOptions & kInactivePause) {
        PauseAllMovies(1);
        PauseAllSound(1);
        PauseFrameClock(1);
        g_PausedWhileInactive = 1;
      }
    }
    // Outside the guard, so the pointer is let go even when the window was already marked
    // inactive.
    if (fullscreen) platform::ClipCursorToWindow(g_hWnd, false);
    return;
  }
  if (g_WindowActive) return;
  if (fullscreen) {
    // The window counts as active only if the display came back. After a failure the mute and
    // pause stay in force, and the next activation tries again.
    SetWindowActive(ResetDisplayDevice(0));
    if (!g_WindowActive) return;
  } else {
    // A windowed display is reset only when its check reports a problem. If the reset fails, the
    // window is minimised and stays inactive, with its sound and clock marks untouched.
    if (CheckDisplayDevice() != 0) {
      RestoreDisplayMode();
      if (!ResetDisplayDevice(0)) {
        platform::MinimiseWindow(g_hWnd);
        return;
      }
    }
    SetWindowActive(1);
  }
  if (g_MutedWhileInactive) {
    MuteAllSound(0);
    g_MutedWhileInactive = 0;
  }
  // Resumes in the reverse of the order in which deactivation paused.
  if (g_PausedWhileInactive) {
    PauseFrameClock(0);
    PauseAllSound(0);
    PauseAllMovies(0);
    g_PausedWhileInactive = 0;
  }
}

void ToggleFullscreen(platform::WindowHandle window) {
  if (IsFullScreenSetting()) {
    SetFullScreenSetting(false);
    // Copied before the window changes: the setting is already off, so a move caused by the change
    // can pass through OnMove and overwrite g_WindowPos.
    int32_t x = WindowPosX(g_WindowPos);
    int32_t y = WindowPosY(g_WindowPos);
    platform::SetWindowFullscreen(window, false, kScreenWidth, kScreenHeight);
    platform::SetWindowPosition(window, x, y);
    platform::ShowWindow(window, true);
    ResetDisplayDevice(1);
    // Checks the old place against the desktop as it is now; x and y may be rewritten, and are
    // then stored and applied.
    if (PlaceAfterFullscreen(platform::GetDesktopRect(window), &x, &y)) {
      SetWindowPos(PackWindowPos(x, y));
      platform::SetWindowPosition(window, x, y);
    }
    SetAllMenusAutoHide(0);
    return;
  }
  int32_t x = 0, y = 0;
  // Saved while the window is still windowed. Both the way back and StayWindowed, if the desktop
  // refuses, read the place from here.
  if (platform::GetWindowPosition(window, &x, &y)) SetWindowPos(PackWindowPos(x, y));
  SetFullScreenSetting(true);
  // Every full-screen mode is the desktop-sized window; the picture is scaled
  // into it. The device is still the window's when the desktop refuses.
  if (!platform::SetWindowFullscreen(window, true, kScreenWidth, kScreenHeight)) {
    StayWindowed(window);
    return;
  }
  platform::SetForegroundWindow(window);
  // A failed reset minimises the window but keeps the full-screen setting, and the menus are still
  // switched to auto-hide.
  if (!ResetDisplayDevice(1)) {
    RestoreDisplayMode();
    platform::MinimiseWindow(window);
  }
  SetAllMenusAutoHide(1);
}

// A full-screen movie is redrawn whole, whatever rect says. Otherwise the area is repainted, and
// if that fails the display is reset, with minimising as the last resort.
void OnPaint(const Rect& rect) {
  if (g_WaitState == kWaitMovie) {
    BeginSceneAndClear();
    DrawFullscreenMovie();
    EndSceneWithOverlays(kWithOverlays);
    PresentScreen(0);
    return;
  }
  if (!RepaintScreenRect(rect)) {
    RestoreDisplayMode();
    if (!ResetDisplayDevice(0)) platform::MinimiseWindow(g_hWnd);
  }
}

// Returns 1 for OK and 0 for any other answer; destroying the window is left to the caller. The
// media stay suspended while the box is open, so the game does not run on behind it.
int ConfirmQuit(platform::WindowHandle window) {
  PresentIfParityClear();
  SuspendMedia(1);
  platform::ShowCursor(true);
  int answer = platform::MessageBox(window, kQuitQuestion, g_GameIni.caption, MB_OKCANCEL);
  platform::ShowCursor(false);
  SuspendMedia(0);
  return answer == IDOK ? 1 : 0;
}

int ShowAboutDialog() {
  // Leaves full screen before the box opens and does not go back to it afterwards.
  if (IsFullScreenSetting()) ToggleFullscreen(g_hWnd);
  SuspendMedia(1);
  platform::ShowCursor(true);
  // The dialog has one OK button; its end is the box's answer.
  platform::MessageBox(g_hWnd, kAboutText, kAboutTitle, MB_OK);
  platform::ShowCursor(false);
  SuspendMedia(0);
  return 1;
}

// Answers 1 to the two messages that end the dialog, WM_CLOSE and the OK command, and 0 to the
// rest.
int AboutDialogProc(platform::WindowHandle, uint32_t msg, WPARAM wParam, LPARAM) {
  if (msg == WM_CLOSE) return 1;
  if (msg == WM_COMMAND && LoWord(wParam) == IDOK) return 1;
  return 0;
}

LRESULT DefWindowProc(platform::WindowHandle window, uint32_t msg, WPARAM wParam, LPARAM) {
  if (msg == WM_SYSCOMMAND) {
    // The system uses the low four bits of the command itself, so they are masked off: 0xF063
    // becomes 0xF060, SC_CLOSE. That is sent on as WM_CLOSE, so the player is still asked before
    // the window goes.
    uint32_t command = static_cast<uint32_t>(wParam) & 0xFFF0;
    if (command == SC_MINIMIZE) platform::MinimiseWindow(window);
    if (command == SC_CLOSE) platform::SendWindowMessage(window, WM_CLOSE, 0, 0);
  }
  return 0;
}

namespace {

void OnActivateMessage(WPARAM wParam) {
  uint32_t state = LoWord(wParam);
  if (state == WA_INACTIVE) {
    OnActivate(0);
  } else if (state == WA_ACTIVE || state == WA_CLICKACTIVE) {
    // The high word is nonzero for a minimised window, and activating one counts as inactive:
    // wParam 0x00200001 gives OnActivate(0).
    OnActivate(HiWord(wParam) != 0 ? 0 : 1);
  }
}

LRESULT OnMouseActivate(platform::WindowHandle window, WPARAM wParam, LPARAM lParam) {
  if (wParam == window && LoWord(static_cast<uintptr_t>(lParam)) == platform::kHitClient) {
    g_ActivationClick = 1;
    // 1 is MA_ACTIVATE: the window is activated and the click still arrives, so its release can
    // find the mark.
    return 1;
  }
  return 0;
}

void OnKeyMessage(platform::WindowHandle window, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  uint32_t key = static_cast<uint32_t>(wParam);
  if (msg == WM_KEYDOWN) {
    RunKeyAction(window, ClassifyKeyDown(key, (lParam & kKeyRepeatBit) != 0), key);
  } else {
    RunKeyAction(window, ClassifySysKeyDown(key, (lParam & kKeyRepeatBit) != 0, IsFullScreenSetting()), key);
  }
}

// The pointer's moves, buttons and wheel.
void OnMouseMessage(platform::WindowHandle window, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Over the frame, lParam holds screen coordinates, not client ones, so -1 is queued instead.
    case WM_NCMOUSEMOVE: QueueMouseMove(wParam, -1); break;
    case WM_MOUSEMOVE: QueueMouseMove(wParam, lParam); break;
    case WM_LBUTTONDOWN:
      // With the capture held, the release arrives even if the pointer has left the window by
      // then.
      platform::SetCapture(window);
      OnLeftButtonDown(lParam);
      break;
    case WM_LBUTTONUP:
      platform::ReleaseCapture();
      // The release of the click that activated the window goes to its own handler and not to the
      // ordinary one, though its press was already handled above.
      if (g_ActivationClick) {
        OnActivationClickUp();
        g_ActivationClick = 0;
      } else {
        OnLeftButtonUp(wParam, lParam);
      }
      break;
    case WM_RBUTTONDOWN:
      platform::SetCapture(window);
      OnRightButtonDown();
      break;
    case WM_RBUTTONUP:
      platform::ReleaseCapture();
      OnRightButtonUp();
      break;
    case WM_MBUTTONUP: OnMiddleButtonUp(); break;
    case WM_PARENTNOTIFY:
      // The low word names what happened in a child window; a left or right press there is treated
      // like a middle-button release.
      if (LoWord(wParam) == WM_LBUTTONDOWN || LoWord(wParam) == WM_RBUTTONDOWN) OnMiddleButtonUp();
      break;
    case WM_MOUSEWHEEL: OnMouseWheel(wParam, lParam); break;
    case WM_XBUTTONUP:
      // The high word holds the button, 1 or 2, and the low word the keys and buttons held, here
      // none.
      if (wParam == 0x10000 || wParam == 0x20000) OnXButtonUp(wParam);
      break;
    default: break;
  }
}

// The engine's own requests to its window, posted from other threads or
// from the script.
void OnEngineRequest(platform::WindowHandle window, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Closes without the question that WM_CLOSE asks.
    case WM_KESTO_CLOSE: platform::DestroyWindow(window); break;
    case WM_KESTO_TOGGLE_FULLSCREEN:
      // The request names the state wanted, so two queued requests for the
      // same state do not cancel each other out.
      if ((wParam != 0) != IsFullScreenSetting()) ToggleFromKeyboard(window);
      break;
    case WM_KESTO_CURSOR_VISIBILITY: SetCursorShown(wParam != 0); break;
    case WM_KESTO_ABOUT: ShowAboutDialog(); break;
    // lParam carries a pointer to the file name, so the sender must keep that string alive until
    // the message has been handled.
    case WM_KESTO_ERROR: ShowErrorMessage(static_cast<uint32_t>(wParam), reinterpret_cast<const char*>(lParam)); break;
    case platform::kMsgRaiseWindow: platform::RestoreAndRaiseWindow(window); break;
    default: break;
  }
}

}  // namespace

LRESULT MainWindowProc(platform::WindowHandle window, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: OnCreate(window); return 0;
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_MOVE: OnMove(window, lParam); return 0;
    case WM_SIZE:
    case WM_NCLBUTTONDBLCLK:
    case WM_MBUTTONDOWN: return 0;
    case WM_ACTIVATE: OnActivateMessage(wParam); return 0;
    case WM_ACTIVATEAPP: OnActivate(static_cast<uint32_t>(wParam)); return 0;
    case WM_PAINT: {
      // The whole game screen is repainted, whichever part the system asked for.
      Rect all{0, 0, kScreenWidth, kScreenHeight};
      OnPaint(all);
      return 0;
    }
    case WM_CLOSE: ConfirmAndDestroy(window); return 0;
    case WM_MOUSEACTIVATE: return OnMouseActivate(window, wParam, lParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: OnKeyMessage(window, msg, wParam, lParam); return 0;
    case WM_COMMAND:
      if (LoWord(wParam) == kCommandMessageSkip) SetPlayModeBits(kPlayModeMessageSkip);
      return 0;
    case WM_SYSCOMMAND:
      // Maximising means switching to full screen here, so it never reaches the default handling.
      if (wParam == SC_MAXIMIZE) {
        ToggleFromKeyboard(window);
        return 0;
      }
      if (wParam == SC_SCREENSAVE && (g_PlayModeFlags & kPlayModeAuto)) return 0;
      return DefWindowProc(window, msg, wParam, lParam);
    case WM_NCMOUSEMOVE:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_PARENTNOTIFY:
    case WM_MOUSEWHEEL:
    case WM_XBUTTONUP: OnMouseMessage(window, msg, wParam, lParam); return 0;
    case WM_KESTO_CLOSE:
    case WM_KESTO_TOGGLE_FULLSCREEN:
    case WM_KESTO_CURSOR_VISIBILITY:
    case WM_KESTO_ABOUT:
    case WM_KESTO_ERROR:
    case platform::kMsgRaiseWindow: OnEngineRequest(window, msg, wParam, lParam); return 0;
    default: return DefWindowProc(window, msg, wParam, lParam);
  }
}

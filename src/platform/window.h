// The main window and its message queue. SDL events and messages posted from
// any thread reach the window procedure as Win32-style messages with Win32
// numbers (core/window_messages.h), so the engine's handlers read as designed.
#pragma once

#include <cstdint>

#include "core/window_messages.h"

namespace platform {

// 0 is no window. Handles are never reused, so a message posted to a window
// that has been destroyed is recognised and dropped.
using WindowHandle = uint32_t;
using WindowProc = LRESULT (*)(WindowHandle window, uint32_t msg, WPARAM wParam, LPARAM lParam);

struct WindowRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Hit-test code of the client area (low word of WM_MOUSEACTIVATE's lParam).
constexpr uint32_t kHitClient = 1;
// Asks the window to restore and come to the front (sent by a second start).
constexpr uint32_t kMsgRaiseWindow = 0x06FF;

// Starts the video and event side; false when no display can be opened,
// also when the only video driver left is one that shows nothing.
bool InitWindowSystem();
void ShutdownWindowSystem();

// Creates the window with an OpenGL 3.3 core pixel format, hidden, with the
// given client size and the outer top-left corner at x, y (or covering its
// display in full screen), then sends WM_CREATE to proc before returning.
// Returns 0 when creation fails or WM_CREATE destroyed the window.
WindowHandle CreateMainWindow(const char* caption, int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight,
                              bool fullscreen, WindowProc proc);
// Sends WM_DESTROY to the procedure, then removes the window.
void DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);
// The handle the next window made will get.
WindowHandle NextWindowHandle();

void ShowWindow(WindowHandle window, bool show);
bool IsWindowShown(WindowHandle window);
// Outer top-left corner (client position less the frame).
void SetWindowPosition(WindowHandle window, int32_t x, int32_t y);
bool GetWindowPosition(WindowHandle window, int32_t* x, int32_t* y);
// Desktop full screen on the window's own display, or back to a window of
// the given client size. Full screen is true only once the window really
// covers its display (placed there by hand when no window manager does it);
// false leaves the window full screen in SDL's eyes only, for the caller to
// take back.
bool SetWindowFullscreen(WindowHandle window, bool fullscreen, int32_t clientWidth, int32_t clientHeight);
bool IsWindowFullscreen(WindowHandle window);
void MinimiseWindow(WindowHandle window);
void RestoreAndRaiseWindow(WindowHandle window);
void SetForegroundWindow(WindowHandle window);
// The caption is multibyte text as the game data holds it.
void SetWindowCaption(WindowHandle window, const char* caption);
// The caption as the desktop shows it (UTF-8); "" without a window.
const char* GetWindowCaption(WindowHandle window);
// Bounds of the display that holds the window (the first display when none).
WindowRect GetDesktopRect(WindowHandle window);
// Frame sizes around the client area (0 where the system does not tell).
WindowRect GetFrameInsets(WindowHandle window);

// The back buffer the picture is drawn at; mouse positions are reported in its
// pixels, letterboxed inside the drawable as the presenter shows it.
void SetBackBufferSize(int32_t width, int32_t height);
struct Letterbox {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};
// Largest area of the back buffer's aspect centred in the drawable.
Letterbox ComputeLetterbox(int32_t drawableWidth, int32_t drawableHeight, int32_t bufferWidth, int32_t bufferHeight);
// Maps a window position in points to back-buffer pixels.
void MapToBackBuffer(int32_t x, int32_t y, int32_t windowWidth, int32_t windowHeight, int32_t drawableWidth,
                     int32_t drawableHeight, int32_t bufferWidth, int32_t bufferHeight, int32_t* outX, int32_t* outY);

// Queues a message for the window; safe from any thread. text, when given, is
// copied and handed to the procedure as a const char* in lParam.
bool PostWindowMessage(WindowHandle window, uint32_t msg, WPARAM wParam, LPARAM lParam, const char* text = nullptr);
// Sends a message to the procedure at once (window thread only).
LRESULT SendWindowMessage(WindowHandle window, uint32_t msg, WPARAM wParam, LPARAM lParam);
// Counts the messages handed to window procedures and the system events
// taken, so that a caller can tell whether any came since it last looked.
uint64_t WindowMessageSerial();
void PostQuitMessage(int32_t exitCode);
// Delivers every pending event and posted message. Returns 0 once the quit
// message has been taken (its code in *exitCode), else 1.
int PumpMessages(int32_t* exitCode);
// Forgets queued messages and a pending quit (start of a new window's life).
void ResetMessageQueue();
// Sleeps until a window event, a posted message, a quit or a later start's
// request is waiting, or timeoutMs has passed; returns at once when one is
// already there. The messages themselves are left for PumpMessages.
void WaitForMessages(uint32_t timeoutMs);

// Counted cursor visibility like the system's: shown while the count is >= 0.
int32_t ShowCursor(bool show);
void SetCapture(WindowHandle window);
void ReleaseCapture();
void ClipCursorToWindow(WindowHandle window, bool clip);
void SetScreenSaverEnabled(bool enabled);
// Text input (and the input method) on or off; off from the start.
void SetTextInputEnabled(bool enabled);
bool IsTextInputEnabled();
bool IsCtrlKeyDown();

// The pointer in back-buffer pixels of the window; false without one.
bool GetPointerPosition(WindowHandle window, int32_t* x, int32_t* y);
// Puts the pointer on a back-buffer pixel of the window.
void WarpPointer(WindowHandle window, int32_t x, int32_t y);
// Pointer shapes: 0 the system arrow, 1 the engine's own pointer. False for
// any other shape.
bool SetPointerShape(int32_t shape);
// Tests: a pointer that moves only when warped or set, and remembers its shape.
void UseManualPointer(bool enabled);
void SetManualPointer(int32_t x, int32_t y);
int32_t ManualPointerShape();

}  // namespace platform

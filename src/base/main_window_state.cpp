/*
 * Holds two independent globals; setting one leaves the other as it was until a reset.
 */
#include "base/main_window_state.h"

platform::WindowHandle g_hWnd;
int g_WindowActive = 1;

void SetMainWindowHandle(platform::WindowHandle window) { g_hWnd = window; }

void SetWindowActive(int active) { g_WindowActive = active; }

void ResetMainWindowState() {
  g_hWnd = 0;
  g_WindowActive = 1;
}

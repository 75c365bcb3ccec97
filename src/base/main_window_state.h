// The main window as every subsystem sees it: its handle (0 while there is
// none) and whether it is the active window. The window procedure keeps them
// up to date through the setters.
#pragma once

#include "platform/window.h"

extern platform::WindowHandle g_hWnd;
extern int g_WindowActive;

void SetMainWindowHandle(platform::WindowHandle window);
void SetWindowActive(int active);
// No window, active (the state of a fresh start).
void ResetMainWindowState();
